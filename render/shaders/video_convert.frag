#version 450
// Film frames: planar YUV 4:2:0 (BT.601 studio range, as Theora stores it) converted to
// RGB. Y is full size; the chroma planes are half size each way, so the sampler's
// bilinear filter upsamples them. Y_U_V reads U and V from two planes; Y_UV and Y_VU
// read them from one interleaved two-channel plane, in either order.
layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColour;

layout(set = 0, binding = 0) uniform texture2D tex0;
#if defined(Y_U_V)
layout(set = 0, binding = 1) uniform texture2D tex1;
layout(set = 0, binding = 2) uniform texture2D tex2;
#else
layout(set = 0, binding = 1) uniform texture2D tex1;
#endif
layout(set = 0, binding = 3) uniform sampler sampler0;

void main()
{
    float y = texture(sampler2D(tex0, sampler0), inUv).r;
#if defined(Y_U_V)
    float u = texture(sampler2D(tex1, sampler0), inUv).r;
    float v = texture(sampler2D(tex2, sampler0), inUv).r;
#elif defined(Y_UV)
    vec2 c = texture(sampler2D(tex1, sampler0), inUv).rg;
    float u = c.r;
    float v = c.g;
#else
    vec2 c = texture(sampler2D(tex1, sampler0), inUv).rg;
    float u = c.g;
    float v = c.r;
#endif
    float l = 1.164383 * (y - 16.0 / 255.0);
    float d = u - 128.0 / 255.0;
    float e = v - 128.0 / 255.0;
    vec3 rgb = vec3(l + 1.596027 * e, l - 0.391762 * d - 0.812968 * e, l + 2.017232 * d);
    outColour = vec4(clamp(rgb, 0.0, 1.0), 1.0);
}
