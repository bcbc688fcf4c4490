#version 450
// The occlusion target shown in grey over the bound target.
layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColour;

layout(set = 0, binding = 0) uniform texture2D uTexture0;
layout(set = 0, binding = 1) uniform sampler uSampler0;

void main()
{
    float ao = texture(sampler2D(uTexture0, uSampler0), inUv).r;
    outColour = vec4(ao, ao, ao, 1.0);
}
