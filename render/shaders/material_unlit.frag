#version 450
// No lighting: the atlas texel times the vertex colour and the tint. MODE 0 draws it
// (alpha cut-off applies), MODE 1 gives what an additive pipeline adds (colour weighted by
// its alpha), MODE 2 what a subtractive one takes away: the shadow atlases are white where
// the shadow falls, with the shape in alpha, so a tint of 0.6 darkens by 0.6 at the core.
#include "material_common.glsl"

layout(location = VARYING_UV) in vec2 inUv;
layout(location = VARYING_COLOUR) in vec4 inColour;
layout(location = VARYING_NORMAL) in vec3 inNormal;
layout(location = VARYING_WORLD) in vec3 inWorld;
layout(location = 0) out vec4 outColour;

void main()
{
    vec4 texel = SampleAtlas(inUv) * inColour;
#if MODE == 0
    if (CutOff(texel.a))
        discard;
    outColour = vec4(texel.rgb * model.tint.rgb, texel.a);
#else
    outColour = vec4(texel.rgb * texel.a * model.tint.rgb, 0.0);
#endif
}
