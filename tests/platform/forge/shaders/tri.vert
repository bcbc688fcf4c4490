#version 450
// The standard 24-byte vertex: position, normal, uv, tangent; per-item constants.
#include "blocks.glsl"

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec4 inNormal;   // R10G10B10A2 unorm
layout(location = 2) in vec2 inUv;       // R16G16 unorm
layout(location = 3) in vec4 inTangent;  // R10G10B10A2 unorm

layout(location = 0) out vec2 outUv;
layout(location = 1) flat out vec4 outTint;

void main()
{
    gl_Position = model.viewProjWorld * vec4(inPosition, 1.0);
    outUv = inUv + model.flipbook;
    outTint = model.tint;
}
