#version 450
#extension GL_EXT_samplerless_texture_functions : require
// The VGA palette lookup: texel (red + 32 * blue, green) of the 1024 x 32 target holds the
// palette entry nearest to that colour of 5 bits a channel. The palette is every texel of
// texture0 (at most 256 are searched), read once per lookup texel instead of once per
// pixel of every frame.
layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColour;

layout(set = 0, binding = 0) uniform texture2D texture0;
layout(set = 0, binding = 1) uniform sampler sampler0;
layout(set = 0, binding = 2) uniform BlitParams { vec4 sourceRect; } blitParams;

void main()
{
    ivec2 c = ivec2(gl_FragCoord.xy);
    vec3 colour = vec3(float(c.x % 32), float(c.y), float(c.x / 32)) / 31.0;
    ivec2 size = textureSize(texture0, 0);
    int entries = min(size.x * size.y, 256);
    vec3 best = vec3(0.0);
    float bestDistance = 1e9;
    for (int i = 0; i < entries; ++i) {
        vec3 entry = texelFetch(texture0, ivec2(i % size.x, i / size.x), 0).rgb;
        vec3 d = entry - colour;
        float distance = dot(d, d);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = entry;
        }
    }
    outColour = vec4(best, 1.0);
}
