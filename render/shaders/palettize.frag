#version 450
#extension GL_EXT_samplerless_texture_functions : require
// The low-resolution image reduced to few colours. The viewport covers the low-resolution
// image once (CRT: 240 lines) or line-doubled (VGA: 480 lines); each pixel reads the
// low-resolution texel under it. CRT: 5 bits per channel after a 4x4 ordered dither, as a
// console's 15-bit colour. VGA: the palette entry nearest to the dithered colour, the
// palette being every texel of the "palette" texture (at most 256 are searched).
layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColour;

layout(set = 0, binding = 0) uniform texture2D texture0;
layout(set = 0, binding = 1) uniform sampler sampler0;
layout(set = 0, binding = 2) uniform BlitParams { vec4 sourceRect; } blitParams;
#ifdef VGA
layout(set = 0, binding = 3) uniform texture2D palette;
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
    colour = clamp(colour + threshold / 16.0, 0.0, 1.0);
    ivec2 paletteSize = textureSize(palette, 0);
    int entries = min(paletteSize.x * paletteSize.y, 256);
    vec3 best = vec3(0.0);
    float bestDistance = 1e9;
    for (int i = 0; i < entries; ++i) {
        vec3 entry = texelFetch(palette, ivec2(i % paletteSize.x, i / paletteSize.x), 0).rgb;
        vec3 d = entry - colour;
        float distance = dot(d, d);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = entry;
        }
    }
    outColour = vec4(best, 1.0);
#else
    colour = clamp(colour + threshold / 31.0, 0.0, 1.0);
    outColour = vec4(floor(colour * 31.0 + 0.5) / 31.0, 1.0);
#endif
}
