#version 450
// The atlas (a per-frame texture) through a static sampler, times the item's tint.
layout(set = 0, binding = 4) uniform sampler samplerAtlas;
layout(set = 1, binding = 0) uniform texture2D atlas;

layout(location = 0) in vec2 inUv;
layout(location = 1) flat in vec4 inTint;
layout(location = 0) out vec4 outColour;

void main()
{
    outColour = texture(sampler2D(atlas, samplerAtlas), inUv) * inTint;
}
