#version 450
// The sky: one triangle over the viewport at the far plane (z = w, depth 1.0), drawn
// first in the main pass with a less-or-equal test against the pre-pass depth, so it
// shows only where no opaque item stands. It hands the fragment its clip position; the
// fragment turns that into a view ray through the inverse view-projection.
layout(location = 0) out vec2 outClip;

void main()
{
    const vec2 corners[3] = vec2[3](vec2(-1.0, 1.0), vec2(-1.0, -3.0), vec2(3.0, 1.0));
    vec2 c = corners[gl_VertexIndex];
    gl_Position = vec4(c, 1.0, 1.0);
    outClip = c;
}
