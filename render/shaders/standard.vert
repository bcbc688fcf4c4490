#version 450
// The standard 24-byte vertex: position, normal and colour (10:10:10:2), uv. The uv
// takes the item's flipbook offset; normals go to world space through the normal matrix.
// The high-definition rows' files (standard_hd_map.vert, standard_hd_obj.vert) are this
// source built with HD_MAP or HD_OBJ: they need the same transform.
#include "material_common.glsl"

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec4 inNormal;
layout(location = 2) in vec2 inUv;
layout(location = 3) in vec4 inColour;

layout(location = VARYING_UV) out vec2 outUv;
layout(location = VARYING_COLOUR) out vec4 outColour;
layout(location = VARYING_NORMAL) out vec3 outNormal;
layout(location = VARYING_WORLD) out vec3 outWorld;
#if defined(HD_MAP) || defined(HD_OBJ)
layout(location = VARYING_CLIP) out vec4 outClip; // for the lighting's occlusion read
#endif

void main()
{
    gl_Position = model.viewProjWorld * vec4(inPosition, 1.0);
#if defined(HD_MAP) || defined(HD_OBJ)
    outClip = gl_Position;
#endif
    outWorld = (model.world * vec4(inPosition, 1.0)).xyz;
    vec3 n = inNormal.xyz * 2.0 - 1.0;
    outNormal = (model.normalMatrix * vec4(n, 0.0)).xyz;
    outUv = inUv + model.flipbookOffset;
    outColour = inColour;
}
