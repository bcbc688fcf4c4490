#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Averages the SAMPLES samples of a multisampled texture at this pixel.
layout(set = 0, binding = 0) uniform texture2DMS texture0;
layout(location = 0) out vec4 outColour;

void main()
{
    vec4 sum = vec4(0.0);
    for (int i = 0; i < SAMPLES; ++i)
        sum += texelFetch(texture0, ivec2(gl_FragCoord.xy), i);
    outColour = sum / float(SAMPLES);
}
