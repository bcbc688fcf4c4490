#version 450
// High-definition lighting of a map (HD_MAP) or object (HD_OBJ) part: the atlas texel
// times the tint, lit by HDLighting; DETAIL adds the detail texture, CAUSTICS the moving
// light of water above (level styles 1 and 11). Object parts take their vertex colour as
// a tint; map parts' vertex colour is the original game's baked light, which the
// lighting here replaces.
#include "material_common.glsl"
#include "material_lighting.glsl"

layout(location = VARYING_UV) in vec2 inUv;
layout(location = VARYING_COLOUR) in vec4 inColour;
layout(location = VARYING_NORMAL) in vec3 inNormal;
layout(location = VARYING_WORLD) in vec3 inWorld;
layout(location = 0) out vec4 outColour;

float Caustics(vec3 world, float t)
{
    vec2 p = world.xz * 0.04;
    float a = sin(p.x * 3.1 + t * 1.3) + sin(p.y * 2.7 - t * 1.1) + sin((p.x + p.y) * 2.3 + t * 0.7);
    return pow(clamp(1.0 - abs(a) / 3.0, 0.0, 1.0), 6.0);
}

void main()
{
    vec4 texel = SampleAtlas(inUv);
    if (CutOff(texel.a))
        discard;
    vec3 albedo = texel.rgb * model.tint.rgb;
#ifdef HD_OBJ
    albedo *= inColour.rgb;
#endif
#ifdef DETAIL
    albedo = ApplyDetail(albedo, inUv);
#endif
    vec3 light = HDLighting(inNormal, inWorld);
#ifdef CAUSTICS
    light += Caustics(inWorld, lights.totalTime) * 0.35 * max(lights.levelColourB.rgb, vec3(0.5));
#endif
    outColour = vec4(TextureModeFinish(albedo * light), texel.a);
}
