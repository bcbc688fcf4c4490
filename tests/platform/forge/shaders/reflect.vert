#version 450
// Declares resources of sets 2 and 3 (and "Lights", shared with the fragment stage).
#include "blocks.glsl"

layout(set = 3, binding = 0) readonly buffer vertexStencils { uint data[]; } stencils;
layout(set = 3, binding = 1) readonly buffer stencilWeights { float data[]; } weights;
layout(set = 3, binding = 2) readonly buffer points { vec4 data[]; } pts;
layout(set = 3, binding = 3) uniform StencilParams { uint current; uint previous; } stencilParams;

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec4 inNormal;
layout(location = 2) in vec2 inUv;
layout(location = 3) in vec4 inTangent;

layout(location = 0) out vec2 outUv;

void main()
{
    uint first = stencils.data[gl_VertexIndex * 2];
    vec4 p = pts.data[stencilParams.current + first] * weights.data[first];
    gl_Position = model.viewProjWorld * vec4(inPosition + p.xyz * lights.tickFraction, 1.0);
    outUv = inUv + inNormal.xy * 0.0 + inTangent.xy * 0.0;
}
