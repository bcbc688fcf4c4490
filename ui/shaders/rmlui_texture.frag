#version 450
// Textured UI geometry: the texture through the static sampler, times the vertex colour.
layout(set = 0, binding = 0) uniform texture2D uTexture0;
layout(set = 0, binding = 1) uniform sampler uSampler0;

layout(location = 0) in vec4 inColour;
layout(location = 1) in vec2 inTexCoord;
layout(location = 0) out vec4 outColour;

void main()
{
    outColour = texture(sampler2D(uTexture0, uSampler0), inTexCoord) * inColour;
}
