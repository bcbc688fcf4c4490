#version 450
// Copies "texture0" into the viewport: destination pixel p reads source texel p scaled
// by the size ratio, so the whole source lands in the whole target.
layout(set = 0, binding = 0) uniform texture2D texture0;
layout(set = 0, binding = 1) uniform sampler sampler0;
layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColour;

void main()
{
    outColour = texture(sampler2D(texture0, sampler0), inUv);
}
