#version 450
// Overlay geometry: the font atlas through the static sampler, times the vertex colour.
// One source for every sample count: only the pipeline's sample count differs.
layout(set = 0, binding = 0) uniform texture2D uTex;
layout(set = 0, binding = 1) uniform sampler uSampler;

layout(location = 0) in vec4 inColour;
layout(location = 1) in vec2 inTexCoord;
layout(location = 0) out vec4 outColour;

void main()
{
    outColour = inColour * texture(sampler2D(uTex, uSampler), inTexCoord);
}
