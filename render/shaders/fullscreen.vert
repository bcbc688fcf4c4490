#version 450
// One triangle that covers the viewport, made from the vertex index (no vertex buffer).
// uv is (0,0) at the viewport's top-left and (1,1) at its bottom-right. The corners run
// counter-clockwise on screen, so the default front face sees the triangle and pipelines
// that cull back faces still draw it.
layout(location = 0) out vec2 outUv;

void main()
{
    const vec2 corners[3] = vec2[3](vec2(-1.0, 1.0), vec2(-1.0, -3.0), vec2(3.0, 1.0));
    const vec2 uvs[3] = vec2[3](vec2(0.0, 0.0), vec2(0.0, 2.0), vec2(2.0, 0.0));
    gl_Position = vec4(corners[gl_VertexIndex], 0.0, 1.0);
    outUv = uvs[gl_VertexIndex];
}
