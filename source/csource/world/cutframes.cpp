/*
 * cutframes.cpp -- reading ".an2" frames and the ring's camera smoothing.
 */
#include "source/csource/world/cutframes.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <stdexcept>

#include "formats/levelmap.h"
#include "source/csource/app/onefile.h"
#include "source/csource/strat/strat.h"
#include "source/csource/world/followcamera.h"
#include "source/csource/world/interp.h"
#include "source/csource/world/levelstate.h"
#include "vorlex/core/fw/vxdiag.h"

CutsceneRing g_cutsceneRing(CUTSCENE_RING_HALF);

static const float kUnit = 1.0f / 4096.0f;
static const float kAngle = 6.2831855f / 4096.0f;
static const float kReverseSlack = 0.0034906585f; /* 0.2 degrees of change in a turn's rate */
static const float kFullWeightTurn = 0.004363323f; /* 0.25 degrees a frame */
static const float kWeightFade = 0.021816617f;     /* weight 0 from 1.5 degrees a frame */
static const int kBlendSteps = 5;                  /* a reversal this near stops frame blending */
static const size_t kBlockMinBytes = CUTSCENE_OBJECT_BYTES + 4;

/* Logs why the frame is refused; CUTSCENE_FRAME_BAD. */
static int refuse(const char *format, ...) __attribute__((format(printf, 1, 2)));
static int refuse(const char *format, ...)
{
    char text[160];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    VxLog(VX_LOG_ERROR, "CUTSCENE", "Bad cut-scene frame in \"%s\": %s", FILE_CurrentName(), text);
    return CUTSCENE_FRAME_BAD;
}

static vx_uint32 u32At(const vx_uint8 *p)
{
    return (vx_uint32)p[0] | (vx_uint32)p[1] << 8 | (vx_uint32)p[2] << 16 | (vx_uint32)p[3] << 24;
}

static vx_int16 i16At(const vx_uint8 *p)
{
    return (vx_int16)(vx_uint16)(p[0] | p[1] << 8);
}

static bool readU32(vx_uint32 *out)
{
    vx_uint8 b[4];
    if (FILE_Read(b, 4) != 4)
        return false;
    *out = u32At(b);
    return true;
}

static void decodeObject(const vx_uint8 *p, CutsceneObject *o)
{
    o->model = u32At(p);
    for (int i = 0; i < 9; ++i)
        o->rotation[i] = i16At(p + 4 + 2 * i);
    o->pad[0] = p[22];
    o->pad[1] = p[23];
    o->x = (vx_int32)u32At(p + 24);
    o->y = (vx_int32)u32At(p + 28);
    o->z = (vx_int32)u32At(p + 32);
}

static bool readObject(CutsceneObject *o)
{
    vx_uint8 b[CUTSCENE_OBJECT_BYTES];
    if (FILE_Read(b, sizeof b) != sizeof b)
        return false;
    decodeObject(b, o);
    return true;
}

int CUTSCENE_ReadFrame(CutsceneFrame *f)
{
    vx_uint32 tag;
    if (!readU32(&tag))
        return refuse("the file ends before the frame's tag");
    if (tag > CUTSCENE_MAX_TAG)
        return refuse("tag %lu is over %d", (unsigned long)tag, CUTSCENE_MAX_TAG);
    f->tag = tag;
    vx_uint8 cam[24];
    if (FILE_Read(cam, sizeof cam) != sizeof cam)
        return refuse("the file ends inside the camera");
    f->camera.x = (vx_int32)u32At(cam);
    f->camera.y = (vx_int32)u32At(cam + 4);
    f->camera.z = (vx_int32)u32At(cam + 8);
    f->camera.w = (vx_int32)u32At(cam + 12);
    f->camera.pitch = i16At(cam + 16);
    f->camera.yaw = i16At(cam + 18);
    f->camera.roll = i16At(cam + 20);
    f->camera.lens = i16At(cam + 22);

    vx_uint32 objects;
    if (!readU32(&objects))
        return refuse("the file ends before the object count");
    if (objects > CUTSCENE_MAX_OBJECTS)
        return refuse("%lu objects are over %d", (unsigned long)objects, CUTSCENE_MAX_OBJECTS);
    /* Nothing is sized before the rest of the file is known to hold it. */
    if ((vx_uint64)objects * CUTSCENE_OBJECT_BYTES > FILE_Remaining())
        return refuse("%lu objects do not fit in the %lu bytes left", (unsigned long)objects, (unsigned long)FILE_Remaining());
    f->objects.resize(objects);
    f->objectCount = objects;
    for (vx_uint32 i = 0; i < objects; ++i)
        if (!readObject(&f->objects[i]))
            return refuse("the file ends inside object %lu", (unsigned long)i);

    vx_uint32 blocks;
    if (!readU32(&blocks))
        return refuse("the file ends before the block count");
    if (blocks > CUTSCENE_MAX_BLOCKS)
        return refuse("%lu blocks are over %d", (unsigned long)blocks, CUTSCENE_MAX_BLOCKS);
    if ((vx_uint64)blocks * kBlockMinBytes > FILE_Remaining())
        return refuse("%lu blocks do not fit in the %lu bytes left", (unsigned long)blocks, (unsigned long)FILE_Remaining());
    f->blocks.resize(blocks);
    f->blockCount = blocks;
    for (vx_uint32 i = 0; i < blocks; ++i) {
        CutsceneBlock &b = f->blocks[i];
        vx_uint32 vertices;
        if (!readObject(&b.object) || !readU32(&vertices))
            return refuse("the file ends inside block %lu", (unsigned long)i);
        if ((vx_uint64)vertices * CUTSCENE_VERTEX_BYTES > FILE_Remaining())
            return refuse("%lu vertices do not fit in the %lu bytes left", (unsigned long)vertices, (unsigned long)FILE_Remaining());
        b.vertices.resize(vertices);
        b.vertexCount = vertices;
        for (vx_uint32 v = 0; v < vertices; ++v) {
            vx_uint8 p[CUTSCENE_VERTEX_BYTES];
            if (FILE_Read(p, sizeof p) != sizeof p)
                return refuse("the file ends inside block %lu's vertices", (unsigned long)i);
            b.vertices[v] = CutsceneVertex{i16At(p), i16At(p + 2), i16At(p + 4), i16At(p + 6)};
        }
    }
    return tag == 0 ? CUTSCENE_FRAME_LAST : CUTSCENE_FRAME_OK;
}

CutsceneRing::CutsceneRing(int half)
    : frames(half >= 0 ? (size_t)(2 * half + 1) : 0), current(-1), size(2 * half + 1), n(half), lookBack(0), ahead(0),
      endReached(0)
{
}

int CutsceneRing::ReadSlot(int slot)
{
    return CUTSCENE_ReadFrame(&frames[(size_t)slot]);
}

bool CutsceneRing::Fill()
{
    current = -1;
    lookBack = 1;
    ahead = 0;
    endReached = 0;
    for (int slot = 0; slot < n; ++slot) {
        ahead += 1;
        const int r = ReadSlot(slot);
        if (r != CUTSCENE_FRAME_OK) {
            endReached = 1;
            /* A bad frame ends the stream like the last one, but is not shown. */
            if (r == CUTSCENE_FRAME_BAD)
                ahead -= 1;
            break;
        }
    }
    return true;
}

bool CutsceneRing::Advance()
{
    if (ahead <= 0)
        return false;
    current += 1;
    lookBack = lookBack - 1 > -n ? lookBack - 1 : -n;
    if (endReached) {
        ahead -= 1;
    } else {
        const int r = ReadSlot((n + current) % size);
        if (r != CUTSCENE_FRAME_OK) {
            endReached = 1;
            if (r == CUTSCENE_FRAME_BAD)
                ahead -= 1;
        }
    }
    ApplyCamera();
    return ahead > 0;
}

CutsceneFrame &CutsceneRing::At(int k)
{
    if (k > n || k < -n)
        throw std::out_of_range("Offset out of range");
    k = k < lookBack ? lookBack : k;
    k = k > ahead ? ahead : k;
    const int slot = ((current + k) % size + size) % size;
    return frames[(size_t)slot];
}

static glm::vec3 framePosition(const CutsceneFrame &f)
{
    return glm::vec3((float)f.camera.x, (float)f.camera.y, (float)f.camera.z) * kUnit;
}

static glm::vec3 frameAngles(const CutsceneFrame &f)
{
    return glm::vec3((float)f.camera.pitch, (float)f.camera.yaw, (float)f.camera.roll) * kAngle;
}

static glm::vec3 wrapDifference(const glm::vec3 &a, const glm::vec3 &b)
{
    const InterpVec3 x = {a.x, a.y, a.z}, y = {b.x, b.y, b.z};
    const InterpVec3 d = INTERP_WrapAngles(&x, &y);
    return glm::vec3(d.x, d.y, d.z);
}

static int sign(float v)
{
    return (v > 0.0f) - (v < 0.0f);
}

void CutsceneRing::SmoothSide(int dir, const glm::vec3 &basePosition, const glm::vec3 &baseAngles, int count,
                              CutsceneCameraSums *sums)
{
    glm::vec3 s = wrapDifference(baseAngles, frameAngles(At(-dir)));
    glm::vec3 lastPosition = basePosition, lastAngles = baseAngles;
    float wp = 1.0f;
    glm::vec3 wa(1.0f);
    bool open = true;
    for (int i = 1; i <= n; ++i) {
        if (open && i <= count) {
            const CutsceneFrame &f = At(dir * i);
            const glm::vec3 d = wrapDifference(frameAngles(f), lastAngles);
            for (int axis = 0; axis < 3 && open; ++axis) {
                const int sd = sign(d[axis]), ss = sign(s[axis]);
                if (sd != ss && ((sd != 0 && ss != 0) || fabsf(d[axis] - s[axis]) > kReverseSlack))
                    open = false;
            }
            if (open) {
                float weight = 1.0f;
                for (int axis = 0; axis < 3; ++axis) {
                    float w = 1.0f - (fabsf(d[axis]) - kFullWeightTurn) / kWeightFade;
                    w = w < 0.0f ? 0.0f : w > 1.0f ? 1.0f : w;
                    weight = w < weight ? w : weight;
                }
                lastPosition = framePosition(f);
                lastAngles += d;
                wp *= weight;
                wa *= weight;
                s = d;
            } else if (i <= kBlendSteps) {
                FrameTickCount += (vx_uint32)(kBlendSteps + 1 - i);
            }
        }
        sums->position += wp * lastPosition;
        sums->angles += wa * lastAngles;
        sums->positionWeight += wp;
        sums->angleWeights += wa;
    }
}

void CutsceneRing::FindChanges(int dir, const glm::vec3 &basePosition, const glm::vec3 &baseAngles, int count,
                               float values[6], int offsets[6])
{
    const float base[6] = {basePosition.x, basePosition.y, basePosition.z, baseAngles.x, baseAngles.y, baseAngles.z};
    for (int j = 0; j < 6; ++j) {
        values[j] = base[j];
        offsets[j] = -1;
    }
    for (int i = 1; i <= count && i <= n; ++i) {
        const CutsceneFrame &f = At(dir * i);
        const glm::vec3 p = framePosition(f), a = frameAngles(f);
        const float v[6] = {p.x, p.y, p.z, a.x, a.y, a.z};
        for (int j = 0; j < 6; ++j)
            if (offsets[j] < 0 && v[j] != base[j]) {
                values[j] = v[j];
                offsets[j] = dir * i;
            }
    }
}

void CutsceneRing::ApplyCamera()
{
    if (n <= 0)
        throw std::out_of_range("Offset out of range");
    const CutsceneFrame &base = At(0);
    const glm::vec3 P = framePosition(base), A = frameAngles(base);
    CutsceneCameraSums sums;
    sums.position = P;
    sums.positionWeight = 1.0f;
    sums.angles = A;
    sums.angleWeights = glm::vec3(1.0f);
    SmoothSide(-1, P, A, -lookBack, &sums);
    SmoothSide(+1, P, A, ahead, &sums);
    const glm::vec3 pos = sums.position / sums.positionWeight;
    const glm::vec3 angles = sums.angles / sums.angleWeights;

    /* Frames are recorded relative to the sub-level's first map piece. */
    glm::vec3 origin(0.0f);
    float theta = 0.0f;
    const LevelMap *map = CurrentLevelMap;
    if (map && map->pieces && map->pieceCount > 0) {
        const MapPiece &piece = map->pieces[0];
        origin = glm::vec3((float)piece.x, (float)piece.y, (float)piece.z) * kUnit;
        theta = (float)piece.angle[1] * kAngle;
    }
    const float c = cosf(theta), s = sinf(theta);
    const glm::vec3 eye(c * pos.x + s * pos.z + origin.x, pos.y + origin.y, c * pos.z - s * pos.x + origin.z);
    g_followCamera.SetEyeAndLookAt(eye, glm::vec3(angles.x, angles.y + theta, angles.z));
}

void CUTSCENE_ResetRing(void)
{
    g_cutsceneRing = CutsceneRing(CUTSCENE_RING_HALF);
}
