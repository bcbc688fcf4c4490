#version 450
// The fade colour over the whole frame; the pipeline blends it by its alpha.
layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColour;

layout(set = 0, binding = 0) uniform Fade { vec4 colour; } fade;

void main()
{
    outColour = fade.colour;
}
