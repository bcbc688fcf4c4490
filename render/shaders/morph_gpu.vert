#version 450
// A subdivision part's vertex: vertex i is stencil i, a weighted sum of control points of
// the bound morph frames ("points" at the current offset, "prevPoints" at the previous
// one), blended by the tick fraction; the tangents come from the derivative weights and
// the normal is their cross product. Only the uv comes from the vertex buffer. Morph
// entries are (x, y, z, unused). morph_gpu_hd_obj.vert is this source built with HD_OBJ.
#include "material_common.glsl"

layout(location = 0) in vec2 inUv;

layout(location = VARYING_UV) out vec2 outUv;
layout(location = VARYING_COLOUR) out vec4 outColour;
layout(location = VARYING_NORMAL) out vec3 outNormal;
layout(location = VARYING_WORLD) out vec3 outWorld;
#if defined(HD_MAP) || defined(HD_OBJ)
layout(location = VARYING_CLIP) out vec4 outClip; // for the lighting's occlusion read
#endif

void main()
{
    uint i = uint(gl_VertexIndex);
    uint first = vertexStencilData[2u * i];
    uint count = vertexStencilData[2u * i + 1u];
    vec3 current = vec3(0.0), previous = vec3(0.0), du = vec3(0.0), dv = vec3(0.0);
    for (uint k = first; k < first + count; ++k) {
        uint point = stencilIndexData[k];
        vec3 p = pointData[stencilParams.currentOffset + point].xyz;
        current += stencilWeightData[k] * p;
        previous += stencilWeightData[k] * prevPointData[stencilParams.previousOffset + point].xyz;
        du += stencilDuData[k] * p;
        dv += stencilDvData[k] * p;
    }
    vec3 position = mix(previous, current, clamp(lights.tickFraction, 0.0, 1.0));
    gl_Position = model.viewProjWorld * vec4(position, 1.0);
#if defined(HD_MAP) || defined(HD_OBJ)
    outClip = gl_Position;
#endif
    outWorld = (model.world * vec4(position, 1.0)).xyz;
    vec3 n = cross(du, dv);
    n = dot(n, n) > 0.0 ? normalize(n) : vec3(0.0, 0.0, -1.0);
    outNormal = (model.normalMatrix * vec4(n, 0.0)).xyz;
    outUv = inUv + model.flipbookOffset;
    outColour = vec4(1.0);
}
