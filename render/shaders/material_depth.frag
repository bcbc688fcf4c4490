#version 450
// Depth only: the pipeline writes no colour. MASKED (detail materials) discards texels
// of the atlas below half alpha, so cut-out leaves leave holes in the depth too.
#include "material_common.glsl"

layout(location = VARYING_UV) in vec2 inUv;
layout(location = VARYING_COLOUR) in vec4 inColour;
layout(location = VARYING_NORMAL) in vec3 inNormal;
layout(location = VARYING_WORLD) in vec3 inWorld;

void main()
{
#ifdef MASKED
    if (SampleAtlas(inUv).a < 0.5)
        discard;
#endif
}
