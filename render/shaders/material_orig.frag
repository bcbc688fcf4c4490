#version 450
// Original lighting: the atlas texel times the vertex colour (the model's baked lighting)
// and the item's tint; DETAIL adds the detail texture. Texels under the alpha cut-off are
// discarded.
#include "material_common.glsl"
#include "material_lighting.glsl"

layout(location = VARYING_UV) in vec2 inUv;
layout(location = VARYING_COLOUR) in vec4 inColour;
layout(location = VARYING_NORMAL) in vec3 inNormal;
layout(location = VARYING_WORLD) in vec3 inWorld;
layout(location = 0) out vec4 outColour;

void main()
{
    vec4 texel = SampleAtlas(inUv);
    if (CutOff(texel.a))
        discard;
    vec3 c = texel.rgb * inColour.rgb * model.tint.rgb;
#ifdef DETAIL
    c = ApplyDetail(c, inUv);
#endif
    outColour = vec4(c, texel.a * inColour.a);
}
