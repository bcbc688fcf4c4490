/*
 * camsweep.cpp -- the follow camera's sphere sweep.
 */
#include "source/csource/world/camsweep.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <math.h>

#include <glm/gtc/type_ptr.hpp>

#include "render/debugui.h"

/* The sweep's debug lines (a sweep asked to draw, with the debug overlay's "Collisions"
 * switch on), in fixed colours of the overlay's packed form: the tested part boxes grey,
 * the blockers' boxes blue, each triangle hit yellow with the sphere's centre where it
 * touched as a red cross, and the ray's segments green up to the result and orange
 * beyond it. */
#define CAMSWEEP_DEBUG_BOX 0xFF808080u
#define CAMSWEEP_DEBUG_BLOCKER 0xFFFF8040u
#define CAMSWEEP_DEBUG_TRIANGLE 0xFF00FFFFu
#define CAMSWEEP_DEBUG_POINT 0xFF0000FFu
#define CAMSWEEP_DEBUG_CLEAR 0xFF00FF00u
#define CAMSWEEP_DEBUG_BLOCKED 0xFF0080FFu
/* The words of a drawn line: kept for 30 frames, one pixel wide. */
#define CAMSWEEP_DEBUG_LINE_FRAMES 30
#define CAMSWEEP_DEBUG_LINE_WIDTH 1

static bool debugLines(bool debugDraw)
{
    return debugDraw && g_debugShowCollisions;
}

static void debugSegment(const glm::vec3 &from, const glm::vec3 &to, uint32_t colour)
{
    DebugDrawLine(glm::value_ptr(from), glm::value_ptr(to), colour, CAMSWEEP_DEBUG_LINE_FRAMES,
                  CAMSWEEP_DEBUG_LINE_WIDTH, 0);
}

/* A triangle hit and the sphere's centre touching it. */
static void debugHit(const SweepRay &ray, const SweepTriangle &tri, float distance, float radius)
{
    DebugDrawTriangle(glm::value_ptr(tri.u), glm::value_ptr(tri.v), glm::value_ptr(tri.w), CAMSWEEP_DEBUG_TRIANGLE);
    const glm::vec3 at = ray.origin + ray.direction * distance;
    DebugDrawCross(glm::value_ptr(at), radius > 0.0f ? radius : 0.01f, CAMSWEEP_DEBUG_POINT, CAMSWEEP_DEBUG_LINE_FRAMES,
                   CAMSWEEP_DEBUG_LINE_WIDTH, 0);
}

SweepTriangle COLL_MakeSweepTriangle(const glm::vec3 &u, const glm::vec3 &v, const glm::vec3 &w)
{
    SweepTriangle t;
    t.u = u;
    t.v = v;
    t.w = w;
    const glm::vec3 c = glm::cross(u - w, u - v);
    const float len = glm::length(c);
    /* A degenerate triangle gets no normal and so can never be hit face-on. */
    t.n = len > 0.0f ? c / len : glm::vec3(0.0f);
    return t;
}

glm::vec3 COLL_ClosestPointOnSegment(const glm::vec3 &p, const glm::vec3 &a, const glm::vec3 &b)
{
    const glm::vec3 e = b - a;
    const float ee = glm::dot(e, e);
    if (ee <= 0.0f)
        return a;
    float s = glm::dot(p - a, e) / ee;
    s = s < 0.0f ? 0.0f : s > 1.0f ? 1.0f : s;
    return a + e * s;
}

/* The sphere of radius r around c: the nearer entry, if ahead of the origin. */
static bool sweepEndSphere(const SweepRay &ray, const glm::vec3 &c, float r, float *distance)
{
    const glm::vec3 m = ray.origin - c;
    const float b = glm::dot(ray.direction, m);
    const float disc = b * b - (glm::dot(m, m) - r * r);
    if (disc <= 0.0f)
        return false;
    const float t = -b - sqrtf(disc);
    if (!(t > 0.0f))
        return false;
    *distance = t;
    return true;
}

bool COLL_SweepSphereSegment(const SweepRay &ray, const glm::vec3 &a, const glm::vec3 &b, float r, float *distance)
{
    const glm::vec3 &o = ray.origin, &d = ray.direction;
    const glm::vec3 near = COLL_ClosestPointOnSegment(o, a, b);
    if (glm::dot(o - near, o - near) <= r * r) {
        *distance = 0.0f;
        return true;
    }
    const glm::vec3 e = b - a;
    const float ee = glm::dot(e, e);
    if (ee <= 0.0f)
        return sweepEndSphere(ray, a, r, distance);
    const glm::vec3 m = o - a;
    const glm::vec3 dp = d - e * (glm::dot(d, e) / ee);
    const glm::vec3 mp = m - e * (glm::dot(m, e) / ee);
    const float A = glm::dot(dp, dp), B = 2.0f * glm::dot(mp, dp), C = glm::dot(mp, mp) - r * r;
    float along;
    if (A > 0.0f) {
        const float disc = B * B - 4.0f * A * C;
        if (disc < 0.0f)
            return false; /* the cylinder is missed, so are the spheres inside it */
        const float t = (-B - sqrtf(disc)) / (2.0f * A);
        along = glm::dot(o + d * t - a, e) / ee;
        if (along > 0.0f && along < 1.0f) {
            if (!(t > 0.0f))
                return false;
            *distance = t;
            return true;
        }
    } else {
        /* Parallel to the segment: only an origin within the cylinder can reach an end. */
        if (C > 0.0f)
            return false;
        along = glm::dot(m, e) / ee;
    }
    return sweepEndSphere(ray, along <= 0.0f ? a : b, r, distance);
}

static bool insideMoved(const glm::vec3 &p, const glm::vec3 &u, const glm::vec3 &v, const glm::vec3 &w,
                        const glm::vec3 &n)
{
    return glm::dot(glm::cross(v - u, p - u), n) <= 0.0f && glm::dot(glm::cross(w - v, p - v), n) <= 0.0f &&
           glm::dot(glm::cross(u - w, p - w), n) <= 0.0f;
}

bool COLL_SweepSphereTriangle(const SweepRay &ray, const SweepTriangle &tri, float radius, bool bothSides,
                              SweepHit *hit, bool debugDraw)
{
    if (radius < 0.0f)
        return false;
    const glm::vec3 &o = ray.origin, &d = ray.direction, &n = tri.n;
    const float k = glm::dot(n, d);
    const bool front = k > 0.0f;
    if (front && !bothSides)
        return false;
    const glm::vec3 off = n * radius;
    const glm::vec3 u = tri.u + off, v = tri.v + off, w = tri.w + off;
    float s = glm::dot(n, u) - glm::dot(n, o);
    if (s > 0.0f) {
        s -= 2.0f * radius;
        if (s < 0.0f)
            s = 0.0f;
    }
    /* A ray along the plane (k = 0) never meets it; only the edges can stop it. */
    if (k != 0.0f && k * s >= 0.0f) {
        const float t = s / k;
        if (insideMoved(o + d * t, u, v, w, n)) {
            hit->distance = t;
            hit->frontFacing = front ? 1 : 0;
            hit->triangle = tri;
            if (debugLines(debugDraw))
                debugHit(ray, tri, t, radius);
            return true;
        }
    }
    if (radius == 0.0f)
        return false;
    float best = -1.0f;
    const glm::vec3 *corners[3] = {&tri.u, &tri.v, &tri.w};
    for (int i = 0; i < 3; ++i) {
        float t;
        if (COLL_SweepSphereSegment(ray, *corners[i], *corners[(i + 1) % 3], radius, &t) && (best < 0.0f || t < best))
            best = t;
    }
    if (best < 0.0f)
        return false;
    hit->distance = best;
    hit->frontFacing = front ? 1 : 0;
    hit->triangle = tri;
    if (debugLines(debugDraw))
        debugHit(ray, tri, best, radius);
    return true;
}

float COLL_RayBoxEntry(const SweepRay &ray, const glm::vec3 &boxMin, const glm::vec3 &boxMax, float maxDistance)
{
    float lo = 0.0f, hi = maxDistance;
    for (int i = 0; i < 3; ++i) {
        const float o = ray.origin[i], d = ray.direction[i];
        if (d == 0.0f) {
            if (o < boxMin[i] || o > boxMax[i])
                return -1.0f;
            continue;
        }
        float t0 = (boxMin[i] - o) / d, t1 = (boxMax[i] - o) / d;
        if (t0 > t1)
            std::swap(t0, t1);
        lo = t0 > lo ? t0 : lo;
        hi = t1 < hi ? t1 : hi;
        if (lo > hi)
            return -1.0f;
    }
    return lo;
}

/* The box's eight corners placed by world, boxed again and grown by radius. */
static void placeBox(const glm::vec3 &mn, const glm::vec3 &mx, const glm::mat4 &world, float radius, glm::vec3 *outMin,
                     glm::vec3 *outMax)
{
    glm::vec3 lo(INFINITY), hi(-INFINITY);
    for (int c = 0; c < 8; ++c) {
        const glm::vec3 p((c & 1) ? mx.x : mn.x, (c & 2) ? mx.y : mn.y, (c & 4) ? mx.z : mn.z);
        const glm::vec3 q = glm::vec3(world * glm::vec4(p, 1.0f));
        lo = glm::min(lo, q);
        hi = glm::max(hi, q);
    }
    *outMin = lo - glm::vec3(radius);
    *outMax = hi + glm::vec3(radius);
}

static glm::vec3 place(const glm::mat4 &world, const glm::vec3 &p)
{
    return glm::vec3(world * glm::vec4(p, 1.0f));
}

void CAMSWEEP_Model(const SweepRay &ray, float radius, float maxDistance, SweepHit *hit, const SweepMesh &mesh,
                    const glm::mat4 &world, bool debugDraw)
{
    for (uint32_t p = 0; p < mesh.partCount; ++p) {
        const SweepMeshPart &part = mesh.parts[p];
        glm::vec3 bmin, bmax;
        placeBox(part.boxMin, part.boxMax, world, radius, &bmin, &bmax);
        if (COLL_RayBoxEntry(ray, bmin, bmax, maxDistance) < 0.0f)
            continue;
        if (debugLines(debugDraw)) {
            const glm::vec3 centre = (part.boxMin + part.boxMax) * 0.5f, extents = (part.boxMax - part.boxMin) * 0.5f;
            DebugDrawBox(glm::value_ptr(centre), glm::value_ptr(extents), glm::value_ptr(world), CAMSWEEP_DEBUG_BOX);
        }
        for (uint32_t i = 0; i + 2 < part.indexCount; i += 3) {
            const uint32_t a = part.indices[i], b = part.indices[i + 1], c = part.indices[i + 2];
            /* An index past the part's vertices is a broken model: skip the triangle. */
            if (a >= part.vertexCount || b >= part.vertexCount || c >= part.vertexCount)
                continue;
            const SweepTriangle tri = COLL_MakeSweepTriangle(place(world, part.positions[a]),
                                                             place(world, part.positions[b]),
                                                             place(world, part.positions[c]));
            SweepHit local = {};
            local.distance = -1.0f;
            if (COLL_SweepSphereTriangle(ray, tri, radius, false, &local, debugDraw) && local.distance >= 0.0f &&
                local.distance < maxDistance && local.distance < hit->distance)
                *hit = local;
        }
    }
}

int CAMSWEEP_PickBlockerEntry(std::vector<SweepEvent> &events, const std::vector<uint32_t> &insideAtStart)
{
    std::stable_sort(events.begin(), events.end(), [](const SweepEvent &x, const SweepEvent &y) {
        if (x.distance != y.distance)
            return x.distance < y.distance;
        if (x.kind != y.kind)
            return x.kind == SWEEP_EVENT_EXIT; /* leave one object before entering the next */
        return x.object < y.object;
    });
    std::vector<uint32_t> inside = insideAtStart;
    size_t smallest = inside.size();
    int candidate = -1;
    for (size_t i = 0; i < events.size(); ++i) {
        const SweepEvent &ev = events[i];
        auto at = std::find(inside.begin(), inside.end(), ev.object);
        if (ev.kind == SWEEP_EVENT_EXIT) {
            if (at != inside.end())
                inside.erase(at);
            continue;
        }
        if (inside.size() <= smallest) {
            candidate = (int)i;
            smallest = inside.size();
        }
        if (at == inside.end())
            inside.push_back(ev.object);
    }
    return inside.size() > smallest ? candidate : -1;
}

static void sweepBlockers(const CameraSweepScene &scene, const SweepRay &ray, float blockerRadius, SweepHit *hit,
                          bool debugDraw)
{
    std::vector<SweepEvent> events;
    std::vector<uint32_t> insideAtStart;
    for (const SweepBlocker &obj : scene.blockers) {
        const float start = hit->distance + 1.0f;
        const SweepRay back = {ray.origin + ray.direction * start, -ray.direction};
        SweepHit fwd = {}, rev = {};
        fwd.distance = start;
        rev.distance = start;
        for (const SweepBlockerModel &model : obj.models) {
            glm::vec3 bmin, bmax;
            placeBox(model.boxMin, model.boxMax, obj.world, blockerRadius, &bmin, &bmax);
            const float entry = COLL_RayBoxEntry(ray, bmin, bmax, hit->distance);
            if (entry < 0.0f || !(entry < hit->distance))
                continue;
            if (debugLines(debugDraw))
                DebugDrawAABB(glm::value_ptr(bmin), glm::value_ptr(bmax), CAMSWEEP_DEBUG_BLOCKER);
            for (const SweepTriangle &local : model.triangles) {
                const SweepTriangle tri = COLL_MakeSweepTriangle(place(obj.world, local.u), place(obj.world, local.v),
                                                                 place(obj.world, local.w));
                SweepHit h = {};
                if (COLL_SweepSphereTriangle(ray, tri, blockerRadius, false, &h, debugDraw) && h.distance >= 0.0f &&
                    h.distance < fwd.distance)
                    fwd = h;
                h = SweepHit{};
                if (COLL_SweepSphereTriangle(back, tri, blockerRadius, false, &h, debugDraw) && h.distance >= 0.0f &&
                    h.distance < rev.distance)
                    rev = h;
            }
        }
        const float F = fwd.distance < start ? fwd.distance : INFINITY;
        const float x = start - rev.distance;
        if (rev.distance < start && x > 0.0f && x < hit->distance) {
            if (F > x)
                insideAtStart.push_back(obj.id);
            SweepEvent ev = {obj.id, SWEEP_EVENT_EXIT, x, rev};
            ev.hit.distance = x;
            events.push_back(ev);
        }
        if (F < hit->distance)
            events.push_back(SweepEvent{obj.id, SWEEP_EVENT_ENTRY, F, fwd});
    }
    const int pick = CAMSWEEP_PickBlockerEntry(events, insideAtStart);
    if (pick >= 0)
        *hit = events[(size_t)pick].hit;
}

bool CAMSWEEP_Sweep(const CameraSweepScene &scene, const SweepRay &ray, float maxDistance, float radius,
                    float blockerRadius, SweepHit *hit, bool debugDraw)
{
    hit->distance = maxDistance;
    if (scene.levelModel)
        CAMSWEEP_Model(ray, radius, maxDistance, hit, *scene.levelModel, glm::mat4(1.0f), debugDraw);
    for (const SweepPlacedMesh &door : scene.doorColliders)
        if (door.mesh)
            CAMSWEEP_Model(ray, radius, maxDistance, hit, *door.mesh, door.world, debugDraw);
    if (blockerRadius >= 0.0f && !scene.blockers.empty())
        sweepBlockers(scene, ray, blockerRadius, hit, debugDraw);
    if (debugLines(debugDraw)) {
        const glm::vec3 stop = ray.origin + ray.direction * hit->distance;
        debugSegment(ray.origin, stop, CAMSWEEP_DEBUG_CLEAR);
        if (hit->distance < maxDistance)
            debugSegment(stop, ray.origin + ray.direction * maxDistance, CAMSWEEP_DEBUG_BLOCKED);
    }
    return hit->distance < maxDistance;
}
