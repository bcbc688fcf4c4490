#version 450
// Declares every kind of resource the kit binds, in sets 0 and 1; most are unused, and
// must still be reflected. CONFLICT moves "atlas" to another binding.
#include "blocks.glsl"

layout(set = 0, binding = 0) uniform sampler samplerDefault;
layout(set = 0, binding = 1) uniform texture2D detail;
layout(set = 0, binding = 3) uniform texture2D ao;
layout(set = 0, binding = 4) uniform sampler samplerAtlas;
layout(set = 0, binding = 5) uniform texture3D volume0;
layout(set = 0, binding = 6) uniform texture3D volume1;
layout(set = 0, binding = 7) uniform texture3D volume2;
layout(set = 0, binding = 8, r32f) uniform readonly image2D linearDepth;
layout(set = 0, binding = 9) uniform texture2DMS mainDepth;
layout(set = 0, binding = 10) uniform texture2D layers[4];
#ifdef CONFLICT
layout(set = 1, binding = 1) uniform texture2D atlas;
#else
layout(set = 1, binding = 0) uniform texture2D atlas;
#endif

layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColour;

void main()
{
    outColour = texture(sampler2D(atlas, samplerAtlas), inUv) * lights.brightness;
}
