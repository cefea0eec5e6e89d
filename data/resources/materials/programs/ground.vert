#version 120
// The ground's texture coordinates come from the world position: one grass texture
// covers grassSize units and the map of marks markSize units from the origin. Lit per
// vertex as the fixed pipeline does (ambient, then two lights, each with its attenuation),
// and shaded lighter or darker, yellower or bluer from corner to corner of the cells, so
// that the repeated grass does not show its repeat.
uniform mat4 worldViewProj;
uniform mat4 world;
uniform float grassSize;
uniform float markSize;
uniform vec4 ambient;
uniform vec4 lightPos[2];
uniform vec4 lightColour[2];
uniform vec4 lightAtt[2];
varying vec2 grassUv;
varying vec2 markUv;
varying vec3 light;

float hash(vec2 p)
{
    return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453);
}

// Smooth noise in 0..1 over cells of the given size.
float noise(vec2 p, float size)
{
    vec2 cell = floor(p / size);
    vec2 f = fract(p / size);
    f = f * f * (3.0 - 2.0 * f);
    float a = mix(hash(cell), hash(cell + vec2(1.0, 0.0)), f.x);
    float b = mix(hash(cell + vec2(0.0, 1.0)), hash(cell + vec2(1.0, 1.0)), f.x);
    return mix(a, b, f.y);
}

void main()
{
    vec3 worldPos = (world * gl_Vertex).xyz;
    grassUv = worldPos.xz / grassSize;
    markUv = worldPos.xz / markSize;
    light = ambient.rgb;
    for (int i = 0; i < 2; ++i)
    {
        vec3 toLight = lightPos[i].xyz - worldPos * lightPos[i].w;
        float distance = length(toLight);
        float facing = max(toLight.y / max(distance, 0.0001), 0.0);
        float attenuation = 1.0;
        if (lightPos[i].w > 0.0)
        {
            attenuation = distance > lightAtt[i].x
                              ? 0.0
                              : 1.0 / (lightAtt[i].y + lightAtt[i].z * distance + lightAtt[i].w * distance * distance);
        }
        light += lightColour[i].rgb * facing * attenuation;
    }
    float shade = 0.6 * noise(worldPos.xz, 13.0) + 0.4 * hash(floor(worldPos.xz + 0.5));
    float hue = noise(worldPos.xz + vec2(31.0, 17.0), 21.0) - 0.5;
    light *= (0.82 + 0.3 * shade) * vec3(1.0 + 0.12 * hue, 1.0, 1.0 - 0.15 * hue);
    gl_Position = worldViewProj * gl_Vertex;
}
