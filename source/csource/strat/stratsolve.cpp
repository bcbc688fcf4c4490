/*
 * stratsolve.cpp -- ".BIN" strat programs: loading, checking, and solving their resource
 * tables against the file list.
 */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "formats/animset.h"
#include "formats/levelmap.h"
#include "formats/modelset.h"
#include "formats/worldservices.h"
#include "source/csource/app/tarqdb.h"
#include "source/csource/sound/gamesound.h"
#include "source/csource/strat/filelist.h"
#include "source/csource/strat/stratvm.h"
#include "source/csource/world/levelstate.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxres.h"

#define PROGRAM_MAX (1u << 20) /* far beyond any program that u16 addresses can run */

int StratLastSound = -1;

static vx_uint32 get_u32(const vx_uint8 *p)
{
    return (vx_uint32)p[0] | ((vx_uint32)p[1] << 8) | ((vx_uint32)p[2] << 16) | ((vx_uint32)p[3] << 24);
}

static vx_uint32 get_u16(const vx_uint8 *p)
{
    return (vx_uint32)p[0] | ((vx_uint32)p[1] << 8);
}

static void put_i32(vx_uint8 *p, vx_int32 v)
{
    vx_uint32 u = (vx_uint32)v;
    p[0] = (vx_uint8)u;
    p[1] = (vx_uint8)(u >> 8);
    p[2] = (vx_uint8)(u >> 16);
    p[3] = (vx_uint8)(u >> 24);
}

int stResourceTable(const vx_uint8 *body, const vx_uint8 **entries)
{
    *entries = NULL;
    if (!body)
        return 0;
    vx_uint32 size = stProgramSize(body), at = get_u16(body + 2);
    if (size < STRAT_CODE_START || at < STRAT_CODE_START || at + 2 > size)
        return 0;
    *entries = body + at + 2;
    return body[at];
}

/* The cause when the table of a body does not lie inside it, else null. */
static const char *check_body(const vx_uint8 *body, vx_uint32 size)
{
    if (size < STRAT_CODE_START + 2)
        return "too short";
    vx_uint32 at = get_u16(body + 2);
    if (at < STRAT_CODE_START || at + 2 > size)
        return "its resource table lies outside it";
    vx_uint32 p = at + 2;
    for (int k = 0, count = body[at]; k < count; k++) {
        if (p >= size)
            return "its resource table runs past its end";
        int type = body[p++];
        if (type == STRAT_RES_LINK) {
            if (p >= size || p + 1 + body[p] > size)
                return "a link name runs past its end";
            p += 1 + body[p];
        } else if (type <= STRAT_RES_SWIMSOUND) {
            if (p + 2 > size)
                return "its resource table runs past its end";
            p += 2;
        }
    }
    return NULL;
}

vx_uint8 *stLoadProgramBuffer(const char *name, const void *file, size_t size)
{
    const vx_uint8 *bytes = (const vx_uint8 *)file;
    if (!bytes || size < 4) {
        VxLogError(STRAT_CATEGORY, "%s: bad strat program: no size word.", name);
        return NULL;
    }
    vx_uint32 body = get_u32(bytes);
    if (body > size - 4 || body > PROGRAM_MAX) {
        VxLogError(STRAT_CATEGORY, "%s: bad strat program: its size says %u bytes, the file holds %u.", name,
                   body, (unsigned)(size - 4));
        return NULL;
    }
    const char *cause = check_body(bytes + 4, body);
    if (cause) {
        VxLogError(STRAT_CATEGORY, "%s: bad strat program: %s.", name, cause);
        return NULL;
    }
    vx_uint8 *copy = (vx_uint8 *)WORLD_GameAlloc(body + 4);
    if (!copy) {
        VxLogError(STRAT_CATEGORY, "%s: no room for the program (%u bytes).", name, body);
        return NULL;
    }
    memcpy(copy, bytes, body + 4);
    return copy + 4;
}

vx_uint8 *stLoadProgram(const char *fileName)
{
    char name[32];
    snprintf(name, sizeof name, "%s.BIN", fileName);
    WorldFsScope scope;
    WORLD_EnterWad(&scope, STRAT_WAD_CONTEXT);
    size_t size = 0;
    int exists = 0;
    void *data = WORLD_LoadFile(name, &size, &exists);
    WORLD_LeaveFs(&scope);
    if (!data) {
        VxLogError(STRAT_CATEGORY, "%s: cannot read the strat program.", name);
        return NULL;
    }
    vx_uint8 *body = stLoadProgramBuffer(name, data, size);
    VxResFree(data);
    return body;
}

vx_uint8 *stSolveStrat(const char *name, int keep, StratSolved *out)
{
    StratIndexEntry info;
    vx_int32 number;
    if (!stFindStratProgram(name, &info, &number)) {
        VxLogDebug(STRAT_CATEGORY, "%s: (SOLVE.C) Couldn't find strat.", name);
        return NULL;
    }
    if (out) {
        out->start = (vx_uint16)info.pc;
        out->varClass = info.var_size;
        out->fileNumber = number;
    }
    FileListEntry *entry = FILELIST_Entry(number);
    /* The names are made only for a load or a complaint: a level's many strats of one
     * name find their program loaded. */
    if (entry && entry->data && entry->kind == FILELIST_KIND_PROGRAM)
        return (vx_uint8 *)entry->data;
    char fileName[16], path[32];
    snprintf(fileName, sizeof fileName, "%.*s", (int)strnlen(info.file_name, sizeof info.file_name), info.file_name);
    stStratProgramPath(&info, path, sizeof path);
    if (!entry) {
        VxLogError(STRAT_CATEGORY, "%s: %s not in filelist.", name, path);
        return NULL;
    }
    if (entry->data) {
        VxLogError(STRAT_CATEGORY, "%s: %s holds no strat program.", name, path);
        return NULL;
    }
    vx_uint8 *body = stLoadProgram(fileName);
    if (!body)
        return NULL;
    /* Cached before its table is solved: programs that name each other load once. */
    entry->data = body;
    entry->kind = FILELIST_KIND_PROGRAM;
    entry->state = (vx_uint32)keep;
    stSolveTable(body, keep);
    return body;
}

/* ---- the resource table ---- */

typedef struct Solver {
    vx_uint8 *body;
    vx_uint32 codeEnd;
    int mode;
    int keep;
} Solver;

/* A counted name at the position, copied and terminated; 0 when it leaves the code. */
static int name_at(const Solver *sv, vx_uint32 position, char *out, size_t outSize)
{
    if (position < STRAT_CODE_START || position >= sv->codeEnd || position + 1 + sv->body[position] > sv->codeEnd)
        return 0;
    size_t n = sv->body[position];
    if (n >= outSize)
        n = outSize - 1;
    memcpy(out, sv->body + position + 1, n);
    out[n] = '\0';
    return 1;
}

/* The place of a value written before the position, when it lies in the code. */
static vx_uint8 *slot_at(const Solver *sv, vx_uint32 position, vx_uint32 back, vx_uint32 size)
{
    if (position < back || position - back < STRAT_CODE_START || position - back + size > sv->codeEnd)
        return NULL;
    return sv->body + position - back;
}

/* Finds a model set or animation and loads it into a record of the game arena when its
 * entry holds nothing; file-list number + 1, or 0 (logged) when not listed or when the
 * entry holds another kind of file. An empty name names no file (the look-up would
 * match the list's first entry, whatever it is). */
static vx_int32 solve_data(const char *name, int isAnim, int scope, int state)
{
    const char *what = isAnim ? "Animation" : "Model";
    const vx_uint32 kind = isAnim ? FILELIST_KIND_ANIM : FILELIST_KIND_MODEL;
    vx_int32 number = name[0] ? FILELIST_Find(name) : -1;
    FileListEntry *entry = FILELIST_Entry(number);
    if (!entry) {
        VxLogWarning(STRAT_CATEGORY, "%s \"%s\" not in filelist.", what, name);
        return 0;
    }
    if (entry->data && entry->kind != kind) {
        VxLogError(STRAT_CATEGORY, "%s \"%s\" names a file of another kind; not used.", what, name);
        return 0;
    }
    if (!entry->data) {
        if (isAnim) {
            AnimSet *set = (AnimSet *)WORLD_GameAlloc(sizeof(AnimSet));
            if (!set)
                return 0;
            entry->data = set;
            entry->kind = FILELIST_KIND_ANIM;
            ANIM_LoadFile(name, set, scope);
        } else {
            ModelSet *set = (ModelSet *)WORLD_GameAlloc(sizeof(ModelSet));
            if (!set)
                return 0;
            entry->data = set;
            entry->kind = FILELIST_KIND_MODEL;
            MODEL_LoadSetFromWad(name, set, scope);
        }
        entry->state = (vx_uint32)state;
    }
    return number + 1;
}

/* Finds name + ".CVG" and loads the sound when its entry holds nothing; the sound
 * reference (effects slot + 1), or 0. */
static vx_int32 solve_sound(const char *name, int state)
{
    char file[300];
    snprintf(file, sizeof file, "%s.CVG", name);
    FileListEntry *entry = FILELIST_Entry(name[0] ? FILELIST_Find(file) : -1);
    if (!entry)
        return 0;
    if (entry->data && entry->kind != FILELIST_KIND_SOUND) {
        VxLogError(STRAT_CATEGORY, "Sound \"%s\" names a file of another kind; not used.", name);
        return 0;
    }
    if (!entry->data) {
        int slot = StratSound.loadLevelSample ? StratSound.loadLevelSample(name) : -1;
        StratLastSound = slot;
        entry->data = (void *)(intptr_t)(slot + 1);
        entry->kind = FILELIST_KIND_SOUND;
        entry->state = (vx_uint32)state;
    }
    return (vx_int32)(intptr_t)entry->data;
}

/* The condition that follows a conditional resource's name, ANDed with the level's
 * resource mask. The scratch strat carries the program and the position only; it keeps
 * the condition's value that a run of the expression discards (token 35). */
static int condition_holds(const Solver *sv, vx_uint32 position)
{
    static Strat scratch;
    memset(&scratch, 0, sizeof scratch);
    strcpy(scratch.name, "resolver");
    scratch.program = sv->body;
    scratch.pc = (vx_uint16)(position + 1 + sv->body[position]);
    scratch.flags = STRAT_F_EVAL_KEEP;
    vx_int32 value = stEvaluate(&scratch);
    vx_uint32 mask = CurrentLevelMap ? CurrentLevelMap->value[LEVEL_VALUE_RESOURCE_MASK] : 0;
    return ((vx_uint32)value & mask) != 0;
}

static vx_int32 swim_variant(void)
{
    return CurrentLevelMap ? (vx_int32)CurrentLevelMap->value[LEVEL_VALUE_SWIM_VARIANT] : 0;
}

static void solve_entry(const Solver *sv, int type, vx_uint32 position)
{
    int levelPass = sv->mode == STRAT_SOLVE_HERO_LEVEL;
    if ((type <= STRAT_RES_SPRITE) == levelPass)
        return;
    char name[256];
    vx_uint32 back = type == STRAT_RES_STRAT ? 9 : (type == STRAT_RES_SWIMANIM || type == STRAT_RES_SWIMSOUND) ? 5 : 4;
    vx_uint32 size = type == STRAT_RES_STRAT ? 8 : 4;
    vx_uint8 *slot = slot_at(sv, position, back, size);
    int named = type != STRAT_RES_SWIMANIM && type != STRAT_RES_SWIMSOUND;
    if (!slot || (named && !name_at(sv, position, name, sizeof name))) {
        VxLogError(STRAT_CATEGORY, "Resource %d at 0x%04x lies outside the program's code.", type, position);
        return;
    }
    switch (type) {
    case STRAT_RES_STRAT: {
        StratSolved solved = {0, 0, -1};
        StratIndexEntry info;
        if (!stFindStratInfo(name, &info)) {
            VxLogDebug(STRAT_CATEGORY, "%s: (SOLVE.C) Couldn't find strat.", name);
            return; /* the slot stays unresolved */
        }
        stSolveStrat(name, sv->keep, &solved);
        put_i32(slot, solved.fileNumber);
        slot[4] = (vx_uint8)solved.start;
        slot[5] = (vx_uint8)(solved.start >> 8);
        slot[6] = solved.varClass;
        slot[7] = 0;
        break;
    }
    case STRAT_RES_MODEL:
    case STRAT_RES_SPRITE: put_i32(slot, solve_data(name, 0, sv->keep, sv->keep)); break;
    case STRAT_RES_SOUND: put_i32(slot, solve_sound(name, sv->keep)); break;
    case STRAT_RES_ANIM: put_i32(slot, solve_data(name, 1, sv->keep, sv->keep)); break;
    case STRAT_RES_SWIMANIM: {
        vx_int32 n = swim_variant();
        char file[32];
        snprintf(file, sizeof file, "TARQWA%d.ANI", n);
        put_i32(slot, n ? solve_data(file, 1, 0, 0) : 0);
        break;
    }
    case STRAT_RES_CONDANIM:
        put_i32(slot, condition_holds(sv, position) ? solve_data(name, 1, 0, 0) : 0);
        break;
    case STRAT_RES_CONDSOUND: put_i32(slot, condition_holds(sv, position) ? solve_sound(name, sv->keep) : 0); break;
    case STRAT_RES_SWIMSOUND: {
        vx_int32 n = swim_variant();
        char file[32];
        snprintf(file, sizeof file, "TARQWA%d", n);
        put_i32(slot, n ? solve_sound(file, sv->keep) : 0);
        break;
    }
    default: break;
    }
}

void stSolveTable(vx_uint8 *body, int mode)
{
    const vx_uint8 *e;
    int count = stResourceTable(body, &e);
    if (!e)
        return;
    Solver sv = {body, get_u16(body + 2), mode, (mode == STRAT_SOLVE_HERO || mode == STRAT_SOLVE_PRELOAD) ? mode : 0};
    vx_uint32 size = stProgramSize(body);
    const vx_uint8 *end = body + size;
    for (int k = 0; k < count; k++) {
        if (e >= end)
            return;
        int type = *e++;
        if (type == STRAT_RES_LINK) {
            if (e >= end || e + 1 + *e > end)
                return;
            char name[256];
            int n = *e;
            memcpy(name, e + 1, (size_t)n);
            name[n] = '\0';
            e += 1 + n;
            if (mode == STRAT_SOLVE_LEVEL || mode == STRAT_SOLVE_HERO)
                stSolveStrat(name, sv.keep, NULL);
        } else if (type <= STRAT_RES_SWIMSOUND) {
            if (e + 2 > end)
                return;
            vx_uint32 position = get_u16(e);
            e += 2;
            solve_entry(&sv, type, position);
        } else {
            printf("?\n");
        }
    }
}
