#version 450
// The full-screen triangle as one flat layer: its depth and colour come from the layer's
// entry in a root constant buffer.
layout(set = 2, binding = 0) uniform Layer_rootcbv {
    vec4 colour;
    float depth;
} layer;

layout(location = 0) flat out vec4 outColour;

void main()
{
    const vec2 corners[3] = vec2[3](vec2(-1.0, 1.0), vec2(-1.0, -3.0), vec2(3.0, 1.0));
    gl_Position = vec4(corners[gl_VertexIndex], layer.depth, 1.0);
    outColour = layer.colour;
}
