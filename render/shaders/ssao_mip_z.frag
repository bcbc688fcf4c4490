#version 450
// One level of the linear depth chain from the level above it (bound as a read-write
// texture of that one mip): each pixel takes one texel of its 2x2 block, alternating
// the texel in a rotated grid so that thin features are not dropped along whole rows.
layout(location = 0) in vec2 inUv;
layout(location = 0) out float outZ;

layout(set = 0, binding = 0, r32f) uniform readonly image2D linearDepth;

void main()
{
    ivec2 c = ivec2(gl_FragCoord.xy);
    ivec2 size = imageSize(linearDepth);
    ivec2 s = clamp(c * 2 + ivec2(c.y & 1, c.x & 1), ivec2(0), size - 1);
    outZ = imageLoad(linearDepth, s).r;
}
