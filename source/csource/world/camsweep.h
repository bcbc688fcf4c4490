/*
 * camsweep.h -- a small sphere swept from the follow camera's look-at point toward its
 * eye, against one-sided triangles, so the eye can be pulled in before a wall.
 *
 * Three kinds of geometry, in the follow camera's float space (world units / 4096):
 * the level's high-definition map model, the high-definition models of this tick's door
 * colliders (both one-sided, nearest hit wins), and the model sets of this tick's camera
 * blockers. For blockers the entry and exit along the ray are paired: an object the ray
 * passes right through does not stop the eye, while the eye stops at the entry of an
 * object it would end inside. A sweep asked to draw, while the debug overlay's
 * "Collisions" switch is on, appends the boxes it tested, the triangles and points it
 * hit and its ray's segments to the overlay's debug lines.
 *
 * The sweep itself is pure functions over caller-given geometry, without state;
 * CAMSWEEP_FillFromLevel gathers that geometry from the running level.
 *
 * Platform services: the renderer's views of high-definition models (render/hdsweep.h);
 * the debug overlay's lines (render/debugui.h).
 */
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <stdint.h>
#include <deque>
#include <vector>

struct HDSweepPart;
struct ModelSet;
struct Strat;

/* origin + t * direction, direction of unit length. */
struct SweepRay {
    glm::vec3 origin;
    glm::vec3 direction;
};

/* Corners and unit normal normalize((u - w) x (u - v)). */
struct SweepTriangle {
    glm::vec3 u, v, w;
    glm::vec3 n;
};

/* What a sweep touched; the caller zeroes it, the sweep sets distance first. */
struct SweepHit {
    float distance;
    uint8_t frontFacing; /* the triangle's normal points along the ray */
    SweepTriangle triangle;
};

/* One sub-mesh of a high-definition model: positions, index triples, its box (model space). */
struct SweepMeshPart {
    const glm::vec3 *positions;
    uint32_t vertexCount;
    const uint32_t *indices;
    uint32_t indexCount;
    glm::vec3 boxMin, boxMax;
};

struct SweepMesh {
    const SweepMeshPart *parts;
    uint32_t partCount;
};

/* A door collider's model placed in the world. */
struct SweepPlacedMesh {
    const SweepMesh *mesh;
    glm::mat4 world;
};

/* One model of a camera blocker's model set, already split into triangles (model space). */
struct SweepBlockerModel {
    glm::vec3 boxMin, boxMax;
    std::vector<SweepTriangle> triangles;
};

/* A camera blocker: its identity, world matrix and models. */
struct SweepBlocker {
    uint32_t id;
    glm::mat4 world;
    std::vector<SweepBlockerModel> models;
};

/* Everything one sweep looks at; any part may be empty. */
struct CameraSweepScene {
    const SweepMesh *levelModel; /* null: the level has no high-definition map model */
    std::vector<SweepPlacedMesh> doorColliders;
    std::vector<SweepBlocker> blockers;
};

/* A blocker's entry (kind 0) or exit (kind 1) along the ray. */
struct SweepEvent {
    uint32_t object;
    uint8_t kind;
    float distance;
    SweepHit hit;
};
#define SWEEP_EVENT_ENTRY 0
#define SWEEP_EVENT_EXIT 1

/* The triangle with its normal built from the corners. */
SweepTriangle COLL_MakeSweepTriangle(const glm::vec3 &u, const glm::vec3 &v, const glm::vec3 &w);
/* The point of segment a-b closest to p. */
glm::vec3 COLL_ClosestPointOnSegment(const glm::vec3 &p, const glm::vec3 &a, const glm::vec3 &b);
/* The sphere against the capsule around a-b; true with *distance > 0, or 0 when the
 * origin already lies within r of the segment. */
bool COLL_SweepSphereSegment(const SweepRay &ray, const glm::vec3 &a, const glm::vec3 &b, float r, float *distance);
/* The sphere against one triangle (back faces skipped unless bothSides); on a hit fills
 * *hit (distance, facing, triangle) and returns true. */
bool COLL_SweepSphereTriangle(const SweepRay &ray, const SweepTriangle &tri, float radius, bool bothSides,
                              SweepHit *hit, bool debugDraw);
/* The distance at which the ray enters the box, or -1 when it misses it within
 * [0, maxDistance]; an origin inside gives 0. */
float COLL_RayBoxEntry(const SweepRay &ray, const glm::vec3 &boxMin, const glm::vec3 &boxMax, float maxDistance);

/* Every part of a model whose box (placed by world, grown by radius) the ray crosses
 * before maxDistance: a nearer one-sided hit replaces *hit. */
void CAMSWEEP_Model(const SweepRay &ray, float radius, float maxDistance, SweepHit *hit, const SweepMesh &mesh,
                    const glm::mat4 &world, bool debugDraw);
/* Pairs the blockers' entries and exits: events sorted by distance (at equal distances
 * exits before entries, then by object), walked from the objects the origin lies in;
 * returns the candidate entry's index, or -1 when the earlier result stands. */
int CAMSWEEP_PickBlockerEntry(std::vector<SweepEvent> &events, const std::vector<uint32_t> &insideAtStart);
/* The whole sweep: level model, door colliders, then (blockerRadius >= 0) the blockers.
 * hit->distance starts at maxDistance; true when something lies before it. */
bool CAMSWEEP_Sweep(const CameraSweepScene &scene, const SweepRay &ray, float maxDistance, float radius,
                    float blockerRadius, SweepHit *hit, bool debugDraw);

/* A scene filled from the running level, with the storage its pointers lead into (kept
 * while it lives; filling again replaces everything). */
struct CameraSweepLevel {
    CameraSweepScene scene = {};
    std::deque<SweepMesh> meshes;
    std::deque<std::vector<SweepMeshPart>> parts;
};

/* The sub-meshes of a high-definition part as sweep parts over its arrays; a sub-mesh
 * whose index range leaves the part's indices is left out. */
void CAMSWEEP_PartsFromHD(const HDSweepPart &part, std::vector<SweepMeshPart> *out);
/* A model of a legacy model set as a blocker model: its faces as triangles (a quad as
 * U V W and W V Z), vertices / 4096, its box around the vertices; faces naming a vertex
 * the model lacks are left out. */
void CAMSWEEP_BlockerModel(const ModelSet &set, uint32_t model, SweepBlockerModel *out);
/* A strat's world matrix: translation(position / 4096) x yawPitchRoll(second, first,
 * third angle) x scale(scale / 4096). */
glm::mat4 CAMSWEEP_StratMatrix(const Strat &s);
/* Fills level from the renderer's map model, this tick's door colliders (the "original"
 * object models linked to their model sets) and camera blockers (their model sets,
 * placed by their interpolation nodes at interpolation factor t of a tick when they
 * interpolate). */
void CAMSWEEP_FillFromLevel(CameraSweepLevel *level, float interpolation);
