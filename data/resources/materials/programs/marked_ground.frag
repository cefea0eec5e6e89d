#version 120
// Grass with the region's dirt paths (red marks) and cobbled square (green marks) where
// its map of marks has them.
uniform sampler2D grassMap;
uniform sampler2D pathMap;
uniform sampler2D plazaMap;
uniform sampler2D markMap;
uniform float grassSize;
varying vec2 grassUv;
varying vec2 markUv;
varying vec3 light;

void main()
{
    vec3 ground = texture2D(grassMap, grassUv).rgb;
    vec2 marks = texture2D(markMap, markUv).rg;
    if (marks.r + marks.g > 0.0)
    {
        // The path and the cobbles repeat every 3 and 4 units.
        ground = mix(ground, texture2D(pathMap, grassUv * grassSize / 3.0).rgb, marks.r);
        ground = mix(ground, texture2D(plazaMap, grassUv * grassSize / 4.0).rgb, marks.g);
    }
    gl_FragColor = vec4(ground * light, 1.0);
}
