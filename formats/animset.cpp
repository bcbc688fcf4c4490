/*
 * animset.cpp -- reading, listing and unpacking vertex animation sets.
 */
#include "formats/animset.h"

#include <string.h>

#include "formats/modelset.h"
#include "formats/worldservices.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxres.h"

AnimSet *AnimLists[2][ANIM_LIST_MAX];
vx_uint32 AnimListCount[2];

void ANIM_Reset(void)
{
    memset(AnimLists, 0, sizeof AnimLists);
    memset(AnimListCount, 0, sizeof AnimListCount);
}

static const size_t kFrameBytes = 24;

static void readFrame(WorldReader *r, MATH_AnimFrame *f)
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            f->m.m[i][j] = WR_S16(r);
    for (int i = 0; i < 3; i++)
        f->point[i] = WR_S16(r);
}

/* Fails the read: logs, rolls the arena back. */
#define ANIM_FAIL(code, ...)                                                                       \
    do {                                                                                           \
        WORLD_GameRelease(mark);                                                                   \
        return WORLD_Fail(ANIM_CATEGORY, name, code, __VA_ARGS__);                                 \
    } while (0)

int ANIM_ReadBuffer(const char *name, const void *data, size_t size, AnimSet *set)
{
    void *mark = WORLD_GameMark();
    if (!WORLD_GetServices()->gameAlloc)
        return WORLD_Fail(ANIM_CATEGORY, name, WORLD_ERR_NO_MEMORY, "no game arena to load into");
    WorldReader r;
    WR_Init(&r, data, size);
    AnimSet a;
    memset(&a, 0, sizeof a);

    if (!WR_Fits(&r, 1, 4))
        ANIM_FAIL(WORLD_ERR_TRUNCATED, "file of %zu bytes ends inside the header", size);
    a.kind = WR_U16(&r);
    a.tableCount = WR_U16(&r);
    if (!WR_Fits(&r, a.tableCount, 2))
        ANIM_FAIL(WORLD_ERR_BAD_COUNT, "table count %u needs %u bytes, %zu left", a.tableCount,
                  a.tableCount * 2u, WR_Left(&r));
    if (a.tableCount) {
        a.table = (vx_uint16 *)WORLD_GameAlloc(a.tableCount * sizeof(vx_uint16));
        if (!a.table)
            ANIM_FAIL(WORLD_ERR_NO_MEMORY, "game arena full (table)");
        for (vx_uint32 i = 0; i < a.tableCount; i++)
            a.table[i] = WR_U16(&r);
    }

    if (!WR_Fits(&r, 1, 4))
        ANIM_FAIL(WORLD_ERR_TRUNCATED, "file ends before the frame count");
    a.frameCount = WR_U32(&r);
    if (!WR_Fits(&r, a.frameCount, kFrameBytes))
        ANIM_FAIL(WORLD_ERR_BAD_COUNT, "frame count %u needs %llu bytes, %zu left", a.frameCount,
                  (unsigned long long)a.frameCount * kFrameBytes, WR_Left(&r));
    if (a.frameCount) {
        a.frames = (MATH_AnimFrame *)WORLD_GameAlloc((size_t)a.frameCount * sizeof(MATH_AnimFrame));
        if (!a.frames)
            ANIM_FAIL(WORLD_ERR_NO_MEMORY, "game arena full (%u frames)", a.frameCount);
        for (vx_uint32 i = 0; i < a.frameCount; i++)
            readFrame(&r, &a.frames[i]);
    }

    if (!WR_Fits(&r, 1, 4))
        ANIM_FAIL(WORLD_ERR_TRUNCATED, "file ends before the offsets per frame");
    a.offsetsPerFrame = WR_U32(&r);
    if (a.offsetsPerFrame) {
        vx_uint64 total = (vx_uint64)a.frameCount * a.offsetsPerFrame;
        if (!WR_Fits(&r, total, 4))
            ANIM_FAIL(WORLD_ERR_BAD_COUNT, "%u offsets in each of %u frames need %llu bytes, %zu left",
                      a.offsetsPerFrame, a.frameCount, (unsigned long long)total * 4, WR_Left(&r));
        if (a.frameCount) {
            a.packed = (vx_uint32 **)WORLD_GameAlloc((size_t)a.frameCount * sizeof(vx_uint32 *));
            a.vectors = (AnimVector **)WORLD_GameAlloc((size_t)a.frameCount * sizeof(AnimVector *));
            if (!a.packed || !a.vectors)
                ANIM_FAIL(WORLD_ERR_NO_MEMORY, "game arena full (frame tables)");
        }
        for (vx_uint32 j = 0; j < a.frameCount; j++) {
            a.packed[j] = (vx_uint32 *)WORLD_GameAlloc((size_t)a.offsetsPerFrame * sizeof(vx_uint32));
            if (!a.packed[j])
                ANIM_FAIL(WORLD_ERR_NO_MEMORY, "game arena full (offsets of frame %u)", j);
            for (vx_uint32 i = 0; i < a.offsetsPerFrame; i++)
                a.packed[j][i] = WR_U32(&r);
        }
    }

    if (!WR_Fits(&r, 1, 4))
        ANIM_FAIL(WORLD_ERR_TRUNCATED, "file ends before the extra records per frame");
    a.extraPerFrame = WR_U32(&r);
    if (a.extraPerFrame) {
        vx_uint64 total = (vx_uint64)a.frameCount * a.extraPerFrame;
        if (!WR_Fits(&r, total, kFrameBytes))
            ANIM_FAIL(WORLD_ERR_BAD_COUNT, "%u extra records in each of %u frames need %llu bytes, %zu left",
                      a.extraPerFrame, a.frameCount, (unsigned long long)total * kFrameBytes, WR_Left(&r));
        if (a.frameCount) {
            a.extra = (AnimExtra **)WORLD_GameAlloc((size_t)a.frameCount * sizeof(AnimExtra *));
            if (!a.extra)
                ANIM_FAIL(WORLD_ERR_NO_MEMORY, "game arena full (extra tables)");
        }
        for (vx_uint32 j = 0; j < a.frameCount; j++) {
            a.extra[j] = (AnimExtra *)WORLD_GameAlloc((size_t)a.extraPerFrame * sizeof(AnimExtra));
            if (!a.extra[j])
                ANIM_FAIL(WORLD_ERR_NO_MEMORY, "game arena full (extra records of frame %u)", j);
            WR_Bytes(&r, a.extra[j], (size_t)a.extraPerFrame * sizeof(AnimExtra));
        }
    }
    if (r.failed) /* every count was checked above; this is a guard against a slip */
        ANIM_FAIL(WORLD_ERR_TRUNCATED, "read past the end");

    /* Only the fields the file gives: the two reserved words and the morph link stay as
     * the caller has them. */
    set->kind = a.kind;
    set->tableCount = a.tableCount;
    set->table = a.table;
    set->frameCount = a.frameCount;
    set->frames = a.frames;
    set->offsetsPerFrame = a.offsetsPerFrame;
    set->packed = a.packed;
    set->vectors = a.vectors;
    set->extraPerFrame = a.extraPerFrame;
    set->extra = a.extra;
    return 1;
}

int ANIM_LoadFile(const char *name, AnimSet *set, int scope)
{
    WorldFsScope fs;
    WORLD_EnterWad(&fs, WORLD_WAD_ANIMS);
    size_t size;
    int exists;
    void *data = WORLD_LoadFile(name, &size, &exists);
    if (!data && !exists) {
        WORLD_LeaveFs(&fs);
        WORLD_SetError(WORLD_ERR_OPEN, name, "does not open");
        return 0;
    }
    int ok = data ? ANIM_ReadBuffer(name, data, size, set)
                  : WORLD_Fail(ANIM_CATEGORY, name, WORLD_ERR_TRUNCATED, "empty or unreadable file");
    if (data)
        VxResFree(data);
    if (ok && set->offsetsPerFrame) {
        if (scope == 0 || scope == 1) {
            if (AnimListCount[scope] < ANIM_LIST_MAX)
                AnimLists[scope][AnimListCount[scope]++] = set;
            else
                VxLogError(ANIM_CATEGORY, "%s: animation list %d is full (%d sets)", name, scope, ANIM_LIST_MAX);
        } else {
            VxLogError(ANIM_CATEGORY, "poo");
        }
    }
    if (ok && WORLD_GetServices()->linkMorph)
        WORLD_GetServices()->linkMorph(name, set, scope < 2);
    WORLD_LeaveFs(&fs);
    return ok;
}

void ANIM_ClearList(int list)
{
    if (list == 0 || list == 1)
        AnimListCount[list] = 0;
}

AnimVector ANIM_UnpackOffset(vx_uint32 p)
{
    AnimVector v;
    v.x = (float)((vx_int32)(p << 22) >> 16) / 65536.0f;
    v.y = (float)(vx_int16)((vx_int16)(p >> 4) & ~63) / 65536.0f;
    v.z = (float)(vx_int16)((vx_int16)(p >> 14) & ~63) / 65536.0f;
    return v;
}

int ANIM_UnpackSet(AnimSet *set)
{
    vx_uint32 k = set->offsetsPerFrame, frames = set->frameCount;
    if (!k || !frames || !set->packed || !set->vectors)
        return 1;
    AnimVector *block = (AnimVector *)WORLD_LevelAlloc((size_t)k * frames * sizeof(AnimVector));
    if (!block) {
        /* Vectors of an earlier level point into the reset arena: drop them. */
        for (vx_uint32 j = 0; j < frames; j++)
            set->vectors[j] = NULL;
        VxLogError(ANIM_CATEGORY, "level arena full: %u x %u vectors not unpacked", frames, k);
        return 0;
    }
    for (vx_uint32 j = 0; j < frames; j++) {
        set->vectors[j] = block + (size_t)j * k;
        for (vx_uint32 i = 0; i < k; i++)
            set->vectors[j][i] = ANIM_UnpackOffset(set->packed[j][i]);
    }
    return 1;
}

void ANIM_UnpackAll(void)
{
    MODEL_AssignAllSlots();
    for (int list = 1; list >= 0; list--)
        for (vx_uint32 i = 0; i < AnimListCount[list]; i++)
            ANIM_UnpackSet(AnimLists[list][i]);
}
