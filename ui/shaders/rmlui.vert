#version 450
// UI geometry: a 20-byte vertex (position, 8-bit colour, texture coordinate) moved by the
// geometry's translation, then by the combined transform (projection x base x element).
layout(set = 3, binding = 0) uniform UserData {
    mat4 transform;
    vec2 translation;
} userData;

layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec4 inColour; // R8G8B8A8 unorm
layout(location = 2) in vec2 inTexCoord;

layout(location = 0) out vec4 outColour;
layout(location = 1) out vec2 outTexCoord;

void main()
{
    outColour = inColour;
    outTexCoord = inTexCoord;
    gl_Position = userData.transform * vec4(inPosition + userData.translation, 0.0, 1.0);
}
