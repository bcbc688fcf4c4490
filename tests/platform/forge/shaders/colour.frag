#version 450
// One colour from a constant block.
layout(set = 0, binding = 0) uniform Colour { vec4 colour; } block;
layout(location = 0) out vec4 outColour;

void main()
{
    outColour = block.colour;
}
