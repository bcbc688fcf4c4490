#version 450
// FILL writes x + 32 y at each pixel; otherwise the pixel takes the largest of its 2x2
// footprint in the next larger mip, read as a storage image.
layout(location = 0) out float outValue;
#ifdef FILL
void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    outValue = float(p.x + 32 * p.y);
}
#else
layout(set = 0, binding = 0, r32f) uniform readonly image2D linearDepth;
void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy) * 2;
    float a = imageLoad(linearDepth, p).r;
    float b = imageLoad(linearDepth, p + ivec2(1, 0)).r;
    float c = imageLoad(linearDepth, p + ivec2(0, 1)).r;
    float d = imageLoad(linearDepth, p + ivec2(1, 1)).r;
    outValue = max(max(a, b), max(c, d));
}
#endif
