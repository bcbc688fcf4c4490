#version 450
// Untextured UI geometry: the vertex colour as it is (straight alpha).
layout(location = 0) in vec4 inColour;
layout(location = 1) in vec2 inTexCoord;
layout(location = 0) out vec4 outColour;

void main()
{
    outColour = inColour;
}
