#version 120
// The ground's texture coordinates come from the world position: one grass texture
// covers grassSize units and the map of marks markSize units from the origin. Lit per
// vertex as the fixed pipeline does: ambient, then two lights, each with its attenuation.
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
    gl_Position = worldViewProj * gl_Vertex;
}
