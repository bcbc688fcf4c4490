/*
 * camsweeplevel.cpp -- the camera sweep's scene gathered from the running level: the
 * renderer's map model, the door colliders' object models and the camera blockers'
 * model sets.
 */
#include "source/csource/world/camsweep.h"

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "formats/modelset.h"
#include "render/hdassets.h"
#include "render/hdsweep.h"
#include "source/csource/strat/strat.h"
#include "source/csource/strat/strattick.h"
#include "source/csource/world/interp.h"

static_assert(sizeof(glm::vec3) == 3 * sizeof(float), "positions are read as three floats");

static const float kUnit = 1.0f / 4096.0f;
static const float kAngle = 6.2831855f / 4096.0f;

void CAMSWEEP_PartsFromHD(const HDSweepPart &part, std::vector<SweepMeshPart> *out)
{
    out->clear();
    if (!part.positions || !part.indices || !part.subMeshes)
        return;
    for (uint32_t i = 0; i < part.subMeshCount; ++i) {
        const HDSweepSubMesh &sm = part.subMeshes[i];
        if (sm.firstIndex > part.indexCount || sm.indexCount > part.indexCount - sm.firstIndex)
            continue;
        SweepMeshPart p;
        p.positions = reinterpret_cast<const glm::vec3 *>(part.positions);
        p.vertexCount = part.vertexCount;
        p.indices = part.indices + sm.firstIndex;
        p.indexCount = sm.indexCount;
        p.boxMin = glm::vec3(sm.boxMin[0], sm.boxMin[1], sm.boxMin[2]);
        p.boxMax = glm::vec3(sm.boxMax[0], sm.boxMax[1], sm.boxMax[2]);
        out->push_back(p);
    }
}

static glm::vec3 vertexAt(const SetModel &m, vx_uint32 i)
{
    const ModelVertex &v = m.vertices[i];
    return glm::vec3(v.x, v.y, v.z) * kUnit;
}

void CAMSWEEP_BlockerModel(const ModelSet &set, uint32_t model, SweepBlockerModel *out)
{
    out->triangles.clear();
    out->boxMin = glm::vec3(0.0f);
    out->boxMax = glm::vec3(0.0f);
    if (!set.models || model >= set.modelCount)
        return;
    const SetModel &m = set.models[model];
    if (!m.vertices || m.vertexCount == 0)
        return;
    glm::vec3 lo(INFINITY), hi(-INFINITY);
    for (vx_uint32 i = 0; i < m.vertexCount; ++i) {
        const glm::vec3 p = vertexAt(m, i);
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    out->boxMin = lo;
    out->boxMax = hi;
    for (vx_uint32 f = 0; f < m.faceCount && m.faces; ++f) {
        const ModelFace &face = m.faces[f];
        const bool quad = (face.flags & MODEL_FACE_QUAD) != 0;
        const int corners = quad ? 4 : 3;
        bool ok = true;
        for (int c = 0; c < corners; ++c)
            ok = ok && face.index[c] < m.vertexCount;
        if (!ok)
            continue;
        const glm::vec3 u = vertexAt(m, face.index[0]), v = vertexAt(m, face.index[1]), w = vertexAt(m, face.index[2]);
        out->triangles.push_back(COLL_MakeSweepTriangle(u, v, w));
        if (quad)
            out->triangles.push_back(COLL_MakeSweepTriangle(w, v, vertexAt(m, face.index[3])));
    }
}

static glm::mat4 placeMatrix(const glm::vec3 &position, const glm::vec3 &pitchYawRoll, const glm::vec3 &scale)
{
    return glm::translate(glm::mat4(1.0f), position) *
           glm::yawPitchRoll(pitchYawRoll.y, pitchYawRoll.x, pitchYawRoll.z) * glm::scale(glm::mat4(1.0f), scale);
}

glm::mat4 CAMSWEEP_StratMatrix(const Strat &s)
{
    const glm::vec3 pos(s.pose.pos[0] * kUnit, s.pose.pos[1] * kUnit, s.pose.pos[2] * kUnit);
    const glm::vec3 rot(s.pose.angle[0] * kAngle, s.pose.angle[1] * kAngle, s.pose.angle[2] * kAngle);
    const glm::vec3 scale(s.scale[0] * kUnit, s.scale[1] * kUnit, s.scale[2] * kUnit);
    return placeMatrix(pos, rot, scale);
}

/* A drawn strat's body node is stored every tick; one that is not drawn keeps a stale
 * node, so its pose is read from the record instead. */
static glm::mat4 blockerMatrix(const Strat &s, float interpolation)
{
    if (!(s.visible && InterpEnabled))
        return CAMSWEEP_StratMatrix(s);
    const float t = interpolation * INTERP_TICK;
    const InterpVec3 p = INTERP_GetPosition(&s.bodyNode, t);
    const InterpVec3 r = INTERP_GetRotation(&s.bodyNode, t);
    const InterpVec3 k = INTERP_GetScale(&s.bodyNode, t);
    return placeMatrix(glm::vec3(p.x, p.y, p.z), glm::vec3(r.x, r.y, r.z), glm::vec3(k.x, k.y, k.z));
}

static const SweepMesh *addMesh(CameraSweepLevel *level, const HDSweepPart &part)
{
    level->parts.emplace_back();
    std::vector<SweepMeshPart> &parts = level->parts.back();
    CAMSWEEP_PartsFromHD(part, &parts);
    level->meshes.push_back(SweepMesh{parts.data(), (uint32_t)parts.size()});
    return &level->meshes.back();
}

void CAMSWEEP_FillFromLevel(CameraSweepLevel *level, float interpolation)
{
    level->scene = CameraSweepScene{};
    level->meshes.clear();
    level->parts.clear();
    if (const HDSweepPart *map = RendererGetLevelMapModel())
        level->scene.levelModel = addMesh(level, *map);
    for (const Strat *s : StratDoorColliders) {
        if (!s || !s->modelSet)
            continue;
        const HDSweepModel *model = HDAssetsGetSweepModel(s->modelSet);
        if (!model || !model->parts)
            continue;
        const glm::mat4 world = CAMSWEEP_StratMatrix(*s);
        for (uint32_t p = 0; p < model->partCount; ++p)
            level->scene.doorColliders.push_back(SweepPlacedMesh{addMesh(level, model->parts[p]), world});
    }
    uint32_t id = 0;
    for (const Strat *s : StratPolygonColliders) {
        ++id;
        if (!s || !s->modelSet)
            continue;
        SweepBlocker blocker;
        blocker.id = id;
        blocker.world = blockerMatrix(*s, interpolation);
        blocker.models.resize(s->modelSet->modelCount);
        for (uint32_t m = 0; m < s->modelSet->modelCount; ++m)
            CAMSWEEP_BlockerModel(*s->modelSet, m, &blocker.models[m]);
        level->scene.blockers.push_back(std::move(blocker));
    }
}
