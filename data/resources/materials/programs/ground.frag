#version 120
// One texture lit per vertex: software GL draws this much faster than anything more.
uniform sampler2D grassMap;
varying vec2 grassUv;
varying vec3 light;

void main()
{
    gl_FragColor = vec4(texture2D(grassMap, grassUv).rgb * light, 1.0);
}
