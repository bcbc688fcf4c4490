#version 450
// Overlay geometry: a 20-byte vertex (position in display pixels, texture coordinate,
// 8-bit colour) through the 64-byte projection of the frame's ring slot.
layout(set = 1, binding = 0) uniform uniformBlockVS {
    mat4 ProjectionMatrix;
} projection;

layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec2 inTexCoord;
layout(location = 2) in vec4 inColour; // R8G8B8A8 unorm

layout(location = 0) out vec4 outColour;
layout(location = 1) out vec2 outTexCoord;

void main()
{
    outColour = inColour;
    outTexCoord = inTexCoord;
    gl_Position = projection.ProjectionMatrix * vec4(inPosition, 0.0, 1.0);
}
