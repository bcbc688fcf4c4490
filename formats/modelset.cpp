/*
 * modelset.cpp -- reading model sets, the scope lists, the track-model filters and
 * the model slot numbering.
 */
#include "formats/modelset.h"

#include <stdio.h>
#include <string.h>

#include "formats/levelmap.h"
#include "formats/worldservices.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxres.h"

ModelSet *ModelScopes[4][MODEL_SCOPE_MAX];
vx_uint32 ModelScopeCount[4];
SetModel *KeptModels[MODEL_KEPT_MAX];
vx_uint32 KeptModelCount;
vx_uint32 ModelSlot[MODEL_KEPT_MAX];

static vx_uint32 g_slotCounter;

static const size_t kFaceBytes = 84;
static const size_t kShortFaceBytes = 20;
static const size_t kPolyBytes = 44;
static const char kShortFaceName[] = "psx model face";

static void readVertex(WorldReader *r, ModelVertex *v)
{
    v->x = WR_S16(r);
    v->y = WR_S16(r);
    v->z = WR_S16(r);
    v->unused = WR_S16(r);
}

/* Bytes 64..83 of a face. */
static void readFaceTail(WorldReader *r, ModelFace *f)
{
    WR_Bytes(r, f->extra1, sizeof f->extra1);
    for (int i = 0; i < 4; i++)
        f->index[i] = WR_U16(r);
    WR_Bytes(r, f->extra2, sizeof f->extra2);
    f->flags = WR_U8(r);
}

static void readPoly(WorldReader *r, CollisionPoly *p)
{
    p->flags = WR_U8(r);
    p->type = WR_U8(r);
    p->edgeBits = WR_U16(r);
    for (int i = 0; i < 4; i++) {
        p->edge[i].a = WR_S16(r);
        p->edge[i].b = WR_S16(r);
        p->edge[i].d = WR_S32(r);
    }
    p->slopeX = WR_S16(r);
    p->slopeZ = WR_S16(r);
    p->height = WR_S32(r);
}

#define MODEL_FAIL(code, ...)                                                                      \
    do {                                                                                           \
        WORLD_GameRelease(mark);                                                                   \
        WORLD_Fail(MODEL_CATEGORY, name, code, __VA_ARGS__);                                       \
        return NULL;                                                                               \
    } while (0)

ModelSet *MODEL_ReadSetBuffer(const char *name, const void *data, size_t size, ModelSet *set, int faceForm,
                              ModelBeforeFn *before, ModelAfterFn *after, void *user)
{
    void *mark = WORLD_GameMark();
    if (!WORLD_GetServices()->gameAlloc) {
        WORLD_Fail(MODEL_CATEGORY, name, WORLD_ERR_NO_MEMORY, "no game arena to load into");
        return NULL;
    }
    WorldReader r;
    WR_Init(&r, data, size);
    ModelSet s;
    memset(&s, 0, sizeof s);
    if (!WR_Fits(&r, 1, 4))
        MODEL_FAIL(WORLD_ERR_TRUNCATED, "file of %zu bytes ends inside the header", size);
    s.modelCount = WR_U16(&r);
    s.flags = WR_U16(&r);
    /* The smallest model: radius, block, two counts. */
    const size_t minModel = 4 + sizeof(ModelBlock) + 4 + 4 + ((s.flags & MODEL_SET_COLLISION) ? 4 : 0);
    if (!WR_Fits(&r, s.modelCount, minModel))
        MODEL_FAIL(WORLD_ERR_BAD_COUNT, "model count %u needs at least %zu bytes, %zu left", s.modelCount,
                   s.modelCount * minModel, WR_Left(&r));
    if (s.modelCount) {
        s.models = (SetModel *)WORLD_GameAlloc(s.modelCount * sizeof(SetModel));
        if (!s.models)
            MODEL_FAIL(WORLD_ERR_NO_MEMORY, "game arena full (%u models)", s.modelCount);
    }
    const size_t faceBytes = faceForm == MODEL_FACES_FULL ? kFaceBytes : kShortFaceBytes;
    for (vx_uint32 i = 0; i < s.modelCount; i++) {
        if (before)
            before(i, faceForm, user);
        SetModel *m = &s.models[i];
        if (!WR_Fits(&r, 1, 4 + sizeof(ModelBlock) + 4))
            MODEL_FAIL(WORLD_ERR_TRUNCATED, "file ends inside model %u", i);
        m->radius = WR_U32(&r);
        for (int k = 0; k < 4; k++)
            ((vx_int16 *)&m->block)[k] = WR_S16(&r);
        WR_Bytes(&r, m->block.rest, sizeof m->block.rest);
        m->vertexCount = WR_U32(&r);
        if (!WR_Fits(&r, m->vertexCount, 2 * sizeof(ModelVertex)))
            MODEL_FAIL(WORLD_ERR_BAD_COUNT, "model %u: vertex count %u needs %llu bytes, %zu left", i,
                       m->vertexCount, (unsigned long long)m->vertexCount * 16, WR_Left(&r));
        if (m->vertexCount) {
            m->vertices = (ModelVertex *)WORLD_GameAlloc((size_t)m->vertexCount * sizeof(ModelVertex));
            m->normals = (ModelVertex *)WORLD_GameAlloc((size_t)m->vertexCount * sizeof(ModelVertex));
            if (!m->vertices || !m->normals)
                MODEL_FAIL(WORLD_ERR_NO_MEMORY, "game arena full (model %u vertices)", i);
            for (vx_uint32 v = 0; v < m->vertexCount; v++)
                readVertex(&r, &m->vertices[v]);
            for (vx_uint32 v = 0; v < m->vertexCount; v++)
                readVertex(&r, &m->normals[v]);
        }
        if (!WR_Fits(&r, 1, 4))
            MODEL_FAIL(WORLD_ERR_TRUNCATED, "file ends before the face count of model %u", i);
        m->faceCount = WR_U32(&r);
        if (!WR_Fits(&r, m->faceCount, faceBytes))
            MODEL_FAIL(WORLD_ERR_BAD_COUNT, "model %u: face count %u needs %llu bytes, %zu left", i, m->faceCount,
                       (unsigned long long)m->faceCount * faceBytes, WR_Left(&r));
        if (m->faceCount) {
            m->faces = (ModelFace *)WORLD_GameAlloc((size_t)m->faceCount * sizeof(ModelFace));
            if (!m->faces)
                MODEL_FAIL(WORLD_ERR_NO_MEMORY, "game arena full (model %u faces)", i);
            for (vx_uint32 f = 0; f < m->faceCount; f++) {
                ModelFace *face = &m->faces[f];
                if (faceForm == MODEL_FACES_FULL) {
                    WR_Bytes(&r, face->material, sizeof face->material);
                    /* A name that fills all 64 bytes keeps its terminator. */
                    face->material[sizeof face->material - 1] = '\0';
                } else {
                    memcpy(face->material, kShortFaceName, sizeof kShortFaceName);
                }
                readFaceTail(&r, face);
            }
        }
        if (s.flags & MODEL_SET_COLLISION) {
            if (!WR_Fits(&r, 1, 4))
                MODEL_FAIL(WORLD_ERR_TRUNCATED, "file ends before the polygon counts of model %u", i);
            m->floorCount = WR_U16(&r);
            m->wallCount = WR_U16(&r);
            vx_uint32 polys = (vx_uint32)m->floorCount + m->wallCount;
            if (!WR_Fits(&r, polys, kPolyBytes))
                MODEL_FAIL(WORLD_ERR_BAD_COUNT, "model %u: %u floor and %u wall polygons need %zu bytes, %zu left",
                           i, m->floorCount, m->wallCount, polys * kPolyBytes, WR_Left(&r));
            if (polys) {
                m->polys = (CollisionPoly *)WORLD_GameAlloc(polys * sizeof(CollisionPoly));
                if (!m->polys)
                    MODEL_FAIL(WORLD_ERR_NO_MEMORY, "game arena full (model %u polygons)", i);
                for (vx_uint32 p = 0; p < polys; p++)
                    readPoly(&r, &m->polys[p]);
            }
        }
        if (r.failed) /* every count was checked above; this is a guard against a slip */
            MODEL_FAIL(WORLD_ERR_TRUNCATED, "read past the end in model %u", i);
        if (after)
            after(i, m, faceForm, user);
    }
    *set = s;
    return set;
}

/* Loads name through the installed file system and parses it. */
static ModelSet *readFile(const char *name, ModelSet *set, int faceForm, ModelBeforeFn *before,
                          ModelAfterFn *after, void *user)
{
    size_t size;
    int exists;
    void *data = WORLD_LoadFile(name, &size, &exists);
    if (!data) {
        if (exists)
            WORLD_Fail(MODEL_CATEGORY, name, WORLD_ERR_TRUNCATED, "empty or unreadable file");
        else
            WORLD_SetError(WORLD_ERR_OPEN, name, "does not open");
        return NULL;
    }
    ModelSet *result = MODEL_ReadSetBuffer(name, data, size, set, faceForm, before, after, user);
    VxResFree(data);
    return result;
}

ModelSet *MODEL_ReadSet(const char *name, ModelSet *set, int faceForm, ModelBeforeFn *before,
                        ModelAfterFn *after, void *user)
{
    return readFile(name, set, faceForm, before, after, user);
}

/* A loose set under the game-data folder through Standard IO. */
static ModelSet *readLoose(const char *name, ModelSet *set, int faceForm, ModelBeforeFn *before,
                           ModelAfterFn *after, void *user)
{
    char path[VX_SCRATCH_STRING_SIZE];
    snprintf(path, sizeof path, "%s", WORLD_DataPath(name));
    WorldFsScope fs;
    WORLD_EnterStdio(&fs);
    ModelSet *result = readFile(path, set, faceForm, before, after, user);
    WORLD_LeaveFs(&fs);
    return result;
}

void MODEL_FileSet(const char *name, ModelSet *set, int scope)
{
    if (scope == MODEL_SCOPE_SUBLEVEL || scope == MODEL_SCOPE_WORLD || scope == MODEL_SCOPE_PERMANENT) {
        if (ModelScopeCount[scope] < MODEL_SCOPE_MAX)
            ModelScopes[scope][ModelScopeCount[scope]++] = set;
        else
            VxLogError(MODEL_CATEGORY, "%s: scope %d is full (%d sets)", name, scope, MODEL_SCOPE_MAX);
    } else if (scope == MODEL_SCOPE_NONE) {
        VxLogVerbose(MODEL_CATEGORY, "%s: SCOPE_NONE", name);
    } else {
        VxLogVerbose(MODEL_CATEGORY, "%s: poo", name);
    }
}

ModelSet *MODEL_LoadSet(const char *name, ModelSet *set, int scope)
{
    ModelSet *result = readLoose(name, set, MODEL_FACES_FULL, NULL, NULL, NULL);
    MODEL_FileSet(name, set, scope);
    return result;
}

ModelSet *MODEL_LoadSetFromWad(const char *name, ModelSet *set, int scope)
{
    WorldFsScope fs;
    WORLD_EnterWad(&fs, WORLD_WAD_OBJECTS);
    ModelSet *result = readFile(name, set, MODEL_FACES_FULL, NULL, NULL, NULL);
    if (result)
        MODEL_FileSet(name, set, scope);
    WORLD_LeaveFs(&fs);
    if (WORLD_GetServices()->linkModel)
        WORLD_GetServices()->linkModel(name, set, scope < 2);
    return result;
}

ModelSet *MODEL_LoadCameraSet(const char *name, ModelSet *set)
{
    return readLoose(name, set, MODEL_FACES_SHORT, NULL, NULL, NULL);
}

/* Keeps model i of the track set: appends it to the kept list. */
static void keepModel(vx_uint32 index, SetModel *model)
{
    if (index >= MODEL_KEPT_MAX || KeptModelCount >= MODEL_KEPT_MAX) {
        VxLogError(MODEL_CATEGORY, "track model %u not kept: only %d models fit", index, MODEL_KEPT_MAX);
        return;
    }
    ModelSlot[index] = KeptModelCount;
    KeptModels[KeptModelCount++] = model;
}

/* A failed read rolled its models out of the arena: forget those it kept. */
static ModelSet *keptOrUndo(ModelSet *result, vx_uint32 keptBefore)
{
    if (!result)
        KeptModelCount = keptBefore;
    return result;
}

typedef struct TrackFilter {
    const LevelMap *map;
    void *mark;
} TrackFilter;

static void trackBefore(vx_uint32, int, void *user)
{
    ((TrackFilter *)user)->mark = WORLD_GameMark();
}

static void trackAfter(vx_uint32 index, SetModel *model, int faceForm, void *user)
{
    TrackFilter *filter = (TrackFilter *)user;
    const LevelMap *map = filter->map;
    int used = 0;
    for (vx_uint32 p = 0; map && p < map->pieceCount; p++)
        if (map->pieceModels[p] == index) {
            used = 1;
            break;
        }
    if (!used) {
        /* Drop the model's data again; its entry stays, emptied so that nothing walking
         * the set reaches the released memory. */
        WORLD_GameRelease(filter->mark);
        model->vertexCount = 0;
        model->vertices = NULL;
        model->normals = NULL;
        model->faceCount = 0;
        model->faces = NULL;
        model->floorCount = 0;
        model->wallCount = 0;
        model->polys = NULL;
        return;
    }
    if (faceForm == MODEL_FACES_FULL)
        keepModel(index, model);
}

ModelSet *MODEL_LoadTrackSet(const char *name, ModelSet *set, const LevelMap *map)
{
    MODEL_ClearKept();
    TrackFilter filter = {map, NULL};
    return keptOrUndo(readLoose(name, set, MODEL_FACES_FULL, trackBefore, trackAfter, &filter), 0);
}

ModelSet *MODEL_LoadTrackSetShort(const char *name, ModelSet *set, const LevelMap *map)
{
    vx_uint32 kept = KeptModelCount;
    TrackFilter filter = {map, NULL};
    return keptOrUndo(readLoose(name, set, MODEL_FACES_SHORT, trackBefore, trackAfter, &filter), kept);
}

typedef struct CutsceneFilter {
    LevelMap *const *maps;
    int mapCount;
    int style;
} CutsceneFilter;

static void cutsceneAfter(vx_uint32 index, SetModel *model, int, void *user)
{
    CutsceneFilter *filter = (CutsceneFilter *)user;
    for (int i = 0; i < filter->mapCount; i++) {
        const LevelMap *map = filter->maps[i];
        if (map && map->style == filter->style && map->pieceCount > 0) {
            if (map->pieceModels[0] == index)
                keepModel(index, model);
            return;
        }
    }
}

ModelSet *MODEL_LoadCutsceneSets(const char *name, ModelSet *set, LevelMap *const *maps, int mapCount, int style)
{
    vx_uint32 kept = KeptModelCount;
    CutsceneFilter filter = {maps, mapCount, style};
    return keptOrUndo(readLoose(name, set, MODEL_FACES_FULL, NULL, cutsceneAfter, &filter), kept);
}

void MODEL_ClearScope(int scope)
{
    if (scope >= 0 && scope < 4)
        ModelScopeCount[scope] = 0;
}

void MODEL_ClearKept(void)
{
    KeptModelCount = 0;
}

void MODEL_ResetSlotCounter(void)
{
    g_slotCounter = 0;
}

void MODEL_Reset(void)
{
    memset(ModelScopes, 0, sizeof ModelScopes);
    memset(ModelScopeCount, 0, sizeof ModelScopeCount);
    memset(KeptModels, 0, sizeof KeptModels);
    KeptModelCount = 0;
    memset(ModelSlot, 0, sizeof ModelSlot);
    g_slotCounter = 0;
}

void MODEL_AssignSlots(ModelSet *set)
{
    set->firstSlot = g_slotCounter + 1;
    g_slotCounter += set->modelCount;
}

void MODEL_AssignAllSlots(void)
{
    static const int order[3] = {MODEL_SCOPE_PERMANENT, MODEL_SCOPE_WORLD, MODEL_SCOPE_SUBLEVEL};
    for (int k = 0; k < 3; k++)
        for (vx_uint32 i = 0; i < ModelScopeCount[order[k]]; i++)
            MODEL_AssignSlots(ModelScopes[order[k]][i]);
}
