#version 450
#extension GL_EXT_samplerless_texture_functions : require
// The low-resolution image reduced to few colours. The viewport covers the low-resolution
// image once (CRT: 240 lines) or line-doubled (VGA: 480 lines); each pixel reads the
// low-resolution texel under it. CRT: 5 bits per channel after a 4x4 ordered dither, as a
// console's 15-bit colour. VGA: the palette entry nearest to the dithered colour, read
// from the lookup the pass draws from the "palette" texture for every 15-bit colour.
layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColour;

layout(set = 0, binding = 0) uniform texture2D texture0;
layout(set = 0, binding = 1) uniform sampler sampler0;
layout(set = 0, binding = 2) uniform BlitParams { vec4 sourceRect; } blitParams;
#ifdef VGA
layout(set = 0, binding = 3) uniform texture2D palette;
layout(set = 0, binding = 4) uniform texture2D paletteLookup;
#endif

const float BAYER[16] = float[](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0,
                                3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);

void main()
{
    ivec2 size = textureSize(texture0, 0);
    ivec2 texel = clamp(ivec2(inUv * vec2(size)), ivec2(0), size - 1);
    vec3 colour = texelFetch(texture0, texel, 0).rgb;
    float threshold = BAYER[(texel.y & 3) * 4 + (texel.x & 3)] / 16.0 - 0.5;
#ifdef VGA
    colour = clamp(colour + threshold / 31.0, 0.0, 1.0);
    ivec3 q = ivec3(floor(colour * 31.0 + 0.5));
    outColour = vec4(texelFetch(paletteLookup, ivec2(q.r + 32 * q.b, q.g), 0).rgb, 1.0);
#else
    colour = clamp(colour + threshold / 31.0, 0.0, 1.0);
    outColour = vec4(floor(colour * 31.0 + 0.5) / 31.0, 1.0);
#endif
}
