#version 450
// Three vertices without a vertex buffer covering the viewport, uv (0,0) at the top-left,
// counter-clockwise on screen so that the default front face sees them.
layout(location = 0) out vec2 outUv;

void main()
{
    const vec2 corners[3] = vec2[3](vec2(-1.0, 1.0), vec2(-1.0, -3.0), vec2(3.0, 1.0));
    const vec2 uvs[3] = vec2[3](vec2(0.0, 0.0), vec2(0.0, 2.0), vec2(2.0, 0.0));
    gl_Position = vec4(corners[gl_VertexIndex], 0.0, 1.0);
    outUv = uvs[gl_VertexIndex];
}
