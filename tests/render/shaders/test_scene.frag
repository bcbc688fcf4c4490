#version 450
// A synthetic scene for the full-screen passes' tests, traced per pixel: a floor at
// y = -1, a back wall at z = 8 and a box standing on the floor (x -1..1, y -1..0.5,
// z 3..4.5), seen from the origin through the projection in SceneParams (P[0][0],
// P[1][1], P[2][2], P[3][2] of a left-handed perspective projection). Writes each
// surface's colour and its hardware depth, so a depth and a colour target hold a scene
// with creases (box on floor, floor on wall) where occlusion gathers.
layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColour;

layout(set = 0, binding = 0) uniform SceneParams { vec4 projection; } scene;

void main()
{
    vec2 ndc = vec2(inUv.x * 2.0 - 1.0, 1.0 - inUv.y * 2.0);
    vec3 dir = vec3(ndc.x / scene.projection.x, ndc.y / scene.projection.y, 1.0);
    float z = 8.0;
    vec3 colour = vec3(0.35, 0.45, 0.8) * (0.6 + 0.4 * inUv.y);
    if (dir.y < 0.0) {
        float t = -1.0 / dir.y;
        if (t < z) {
            z = t;
            vec2 p = dir.xz * t;
            bool check = (int(floor(p.x * 2.0)) + int(floor(p.y * 2.0))) % 2 == 0;
            colour = check ? vec3(0.3, 0.7, 0.25) : vec3(0.2, 0.5, 0.15);
        }
    }
    vec3 lo = vec3(-1.0, -1.0, 3.0), hi = vec3(1.0, 0.5, 4.5);
    vec3 t0 = lo / dir, t1 = hi / dir;
    vec3 tmin = min(t0, t1), tmax = max(t0, t1);
    float enter = max(max(tmin.x, tmin.y), tmin.z);
    float leave = min(min(tmax.x, tmax.y), tmax.z);
    if (enter <= leave && enter > 0.0 && enter < z) {
        z = enter;
        colour = enter == tmin.z ? vec3(0.9, 0.5, 0.1) : vec3(0.7, 0.35, 0.05);
    }
    outColour = vec4(colour, 1.0);
    gl_FragDepth = scene.projection.z + scene.projection.w / z;
}
