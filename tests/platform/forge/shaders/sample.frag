#version 450
// Samples "texture0" over the whole viewport (uv from fullscreen.vert): a texture drawn
// into a target of its size lands texel for texel.
layout(set = 0, binding = 0) uniform texture2D texture0;
layout(set = 0, binding = 1) uniform sampler sampler0;
layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColour;

void main()
{
    outColour = texture(sampler2D(texture0, sampler0), inUv);
}
