#version 450
#extension GL_EXT_samplerless_texture_functions : require
// One direction of the separable bilateral blur of the occlusion target: a Gaussian over
// nine taps along the axis whose weights drop to zero across depth edges (the depth key
// the sampling step packed into green and blue), so occlusion does not bleed from one
// surface onto another. Taps are one pixel apart at both resolutions: wider steps would
// keep the sampling step's per-pixel noise apart in alternate columns.
layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outAO;

layout(set = 0, binding = 0) uniform texture2D ssao;
layout(set = 0, binding = 1) uniform sampler sampler0;

#ifdef VERTICAL
const ivec2 AXIS = ivec2(0, 1);
#else
const ivec2 AXIS = ivec2(1, 0);
#endif
const int STEP = 1;
const int RADIUS = 4;
const float EDGE_SHARPNESS = 0.1; // taps about 0.3 view units off the centre's depth drop out
const float GAUSSIAN[RADIUS + 1] = float[](0.153170, 0.144893, 0.122649, 0.092902, 0.062970);

float Key(vec2 packed)
{
    return packed.x * (256.0 / 257.0) + packed.y * (1.0 / 257.0);
}

void main()
{
    ivec2 size = textureSize(ssao, 0);
    ivec2 c = ivec2(gl_FragCoord.xy);
    vec4 centre = texelFetch(ssao, c, 0);
    float key = Key(centre.gb);
    float sum = centre.r * GAUSSIAN[0];
    float total = GAUSSIAN[0];
    for (int r = -RADIUS; r <= RADIUS; ++r) {
        if (r == 0)
            continue;
        vec4 tap = texelFetch(ssao, clamp(c + AXIS * r * STEP, ivec2(0), size - 1), 0);
        float w = (0.3 + GAUSSIAN[abs(r)]) * max(0.0, 1.0 - EDGE_SHARPNESS * 2000.0 * abs(Key(tap.gb) - key));
        sum += tap.r * w;
        total += w;
    }
    outAO = vec4(sum / total, centre.gb, 1.0);
}
