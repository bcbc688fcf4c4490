#version 450
// Animated special surfaces of map parts, SURFACE choosing which: 1 lava (slow flow,
// glowing, not lit), 2 goo (wobbling, lit), 3 icla (ice, lit with a cold sheen),
// 4 slph (sulphur pools, pulsing yellow glow), 5 smd (drifting mud, lit and darkened).
// HD lights them with the high-definition lighting, else with the vertex colour (the
// original lighting). RETRO (the two retro texture modes) steps the animation at 8 frames a
// second and snaps the flow to whole texels of a 256-texel atlas, as the original did.
#include "material_common.glsl"
#include "material_lighting.glsl"

layout(location = VARYING_UV) in vec2 inUv;
layout(location = VARYING_COLOUR) in vec4 inColour;
layout(location = VARYING_NORMAL) in vec3 inNormal;
layout(location = VARYING_WORLD) in vec3 inWorld;
layout(location = 0) out vec4 outColour;

vec2 Snap(vec2 offset)
{
#ifdef RETRO
    return floor(offset * 256.0) / 256.0;
#else
    return offset;
#endif
}

void main()
{
    float t = lights.totalTime;
#ifdef RETRO
    t = floor(t * 8.0) / 8.0;
#endif
    vec2 uv = inUv;
    vec3 glow = vec3(0.0);
    float lit = 1.0;
#if SURFACE == 1
    uv += Snap(vec2(0.020, 0.012) * t);
    lit = 0.0;
#elif SURFACE == 2
    uv += Snap(0.01 * vec2(sin(t * 1.7 + inUv.y * 12.0), cos(t * 1.3 + inUv.x * 12.0)));
#elif SURFACE == 3
    uv += Snap(vec2(0.002, 0.0) * t);
#elif SURFACE == 4
    uv += Snap(vec2(0.0, 0.008) * t);
#else
    uv += Snap(vec2(0.004, 0.003) * t);
#endif
    vec4 texel = SampleAtlas(uv);
    vec3 albedo = texel.rgb * model.tint.rgb;
#if SURFACE == 1
    glow = albedo * (1.1 + 0.25 * sin(t * 2.0 + inUv.x * 9.0));
#elif SURFACE == 3
    glow = vec3(0.08, 0.12, 0.18) * (0.5 + 0.5 * sin(t * 0.8 + inWorld.x * 0.02));
#elif SURFACE == 4
    glow = vec3(0.9, 0.8, 0.1) * albedo * (0.25 + 0.2 * sin(t * 3.0 + inWorld.z * 0.03));
#elif SURFACE == 5
    albedo *= 0.8;
#endif
#ifdef HD
    vec3 light = HDLighting(inNormal, inWorld);
#else
    vec3 light = inColour.rgb;
#endif
    vec3 c = albedo * light * lit + glow;
#ifdef RETRO
    c = floor(c * 31.0 + 0.5) / 31.0;
#endif
    outColour = vec4(c, texel.a);
}
