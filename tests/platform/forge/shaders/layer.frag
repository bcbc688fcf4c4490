#version 450
layout(location = 0) flat in vec4 inColour;
layout(location = 0) out vec4 outColour;

void main()
{
    outColour = inColour;
}
