#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Linear view depth from the hardware depth: with the inverse projection Q of a
// perspective projection, view z = Q[3][2] / (Q[2][3] * d + Q[3][3]). A multisampled depth
// target is read at its first sample (the edges' samples disagree; any one is a depth the
// geometry has). At half resolution each target pixel reads the top-left texel of its 2x2
// block of the depth target.
layout(location = 0) in vec2 inUv;
layout(location = 0) out float outZ;

#if SAMPLES > 1
layout(set = 0, binding = 0) uniform texture2DMS mainDepth;
#else
layout(set = 0, binding = 0) uniform texture2D mainDepth;
#endif
layout(set = 0, binding = 1) uniform sampler sampler0;
layout(set = 0, binding = 2) uniform DepthToZParams {
    float q32;
    float q23;
    float q33;
    float unused;
} params;

void main()
{
#ifdef HALF
    ivec2 texel = ivec2(gl_FragCoord.xy) * 2;
#else
    ivec2 texel = ivec2(gl_FragCoord.xy);
#endif
#if SAMPLES > 1
    ivec2 size = textureSize(mainDepth);
    float d = texelFetch(mainDepth, clamp(texel, ivec2(0), size - 1), 0).r;
#else
    ivec2 size = textureSize(mainDepth, 0);
    float d = texelFetch(mainDepth, clamp(texel, ivec2(0), size - 1), 0).r;
#endif
    outZ = params.q32 / (params.q23 * d + params.q33);
}
