#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Copies the source rectangle (BlitParams, normalised; the whole texture unless a caller
// set another) into the viewport. uv runs over the viewport, so a viewport of any size
// reads the whole rectangle (the retro pass copies the low-resolution corner the frame
// was drawn into). With SAMPLES > 1 the source is multisampled and the copy is the
// resolve: the samples of the source texel under each destination pixel are averaged.
// With SRGB the colour is decoded to linear, so that the sRGB destination's encoding
// stores the source bytes.
layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColour;

#if SAMPLES > 1
layout(set = 0, binding = 0) uniform texture2DMS texture0;
#else
layout(set = 0, binding = 0) uniform texture2D texture0;
#endif
layout(set = 0, binding = 1) uniform sampler sampler0;
layout(set = 0, binding = 2) uniform BlitParams { vec4 sourceRect; } blitParams;

vec3 SrgbToLinear(vec3 c)
{
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c));
}

void main()
{
    vec2 uv = blitParams.sourceRect.xy + inUv * blitParams.sourceRect.zw;
#if SAMPLES > 1
    ivec2 size = textureSize(texture0);
    ivec2 texel = clamp(ivec2(uv * vec2(size)), ivec2(0), size - 1);
    vec4 colour = vec4(0.0);
    for (int i = 0; i < SAMPLES; ++i)
        colour += texelFetch(texture0, texel, i);
    colour /= float(SAMPLES);
#else
    vec4 colour = texture(sampler2D(texture0, sampler0), uv);
#endif
#ifdef SRGB
    colour.rgb = SrgbToLinear(colour.rgb);
#endif
    outColour = colour;
}
