#version 450
#extension GL_EXT_samplerless_texture_functions : require
// The palettised image drawn over the whole post target. BlitParams is the source
// rectangle (normalised): the upper 240 lines for CRT, all 480 for VGA. RetroParams is
// the post target's size in pixels.
// CRT: a slightly curved tube, soft horizontal blending, dark gaps between the scan
// lines and an aperture-grille mask of red, green and blue stripes one post pixel wide,
// with the corners outside the tube black; on a post target too small for them the gaps
// and the mask fade out. VGA: square pixels, each source texel drawn
// as a sharp block.
layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColour;

layout(set = 0, binding = 0) uniform texture2D texture0;
layout(set = 0, binding = 1) uniform sampler sampler0;
layout(set = 0, binding = 2) uniform BlitParams { vec4 sourceRect; } blitParams;
layout(set = 0, binding = 3) uniform RetroParams {
    uint width;
    uint height;
} retroParams;

vec3 Fetch(vec2 uv)
{
    ivec2 size = textureSize(texture0, 0);
    vec2 source = blitParams.sourceRect.xy + uv * blitParams.sourceRect.zw;
    ivec2 texel = clamp(ivec2(source * vec2(size)), ivec2(0), size - 1);
    return texelFetch(texture0, texel, 0).rgb;
}

void main()
{
#ifdef VGA
    outColour = vec4(Fetch(inUv), 1.0);
#else
    vec2 centred = inUv * 2.0 - 1.0;
    centred *= 1.0 + 0.04 * dot(centred.yx, centred.yx);
    vec2 uv = centred * 0.5 + 0.5;
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) {
        outColour = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
    ivec2 size = textureSize(texture0, 0);
    float lines = blitParams.sourceRect.w * float(size.y);
    float texelWidth = 1.0 / (blitParams.sourceRect.z * float(size.x));
    vec3 colour = Fetch(uv) * 0.6 + Fetch(uv - vec2(texelWidth * 0.5, 0.0)) * 0.2 +
                  Fetch(uv + vec2(texelWidth * 0.5, 0.0)) * 0.2;
    float line = fract(uv.y * lines);
    // Scan-line gaps and the mask need a few post pixels per line and per stripe to show
    // without moire: on a small post target they fade out.
    float pixelsPerLine = float(retroParams.height) / lines;
    float strength = clamp((pixelsPerLine - 1.0) * 0.5, 0.0, 1.0);
    float scan = mix(1.0, 0.45 + 0.55 * sin(3.14159265 * line), strength);
    uint column = uint(gl_FragCoord.x) % 3u;
    float off = mix(1.0, 0.7, strength * float(retroParams.width >= 3u * uint(size.x)));
    vec3 mask = vec3(column == 0u ? 1.0 : off, column == 1u ? 1.0 : off, column == 2u ? 1.0 : off);
    outColour = vec4(clamp(colour * scan * mask * mix(1.0, 1.25, strength), 0.0, 1.0), 1.0);
#endif
}
