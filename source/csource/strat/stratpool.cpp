/*
 * stratpool.cpp -- the strat pool: records, free and active lists, the variable pools,
 * named links, creation and freeing.
 */
#include <stdio.h>
#include <string.h>

#include "formats/animset.h"
#include "formats/levelmap.h"
#include "formats/worldservices.h"
#include "source/csource/app/tarqdb.h"
#include "source/csource/strat/filelist.h"
#include "source/csource/strat/gameplay.h"
#include "source/csource/strat/stratglobals.h"
#include "source/csource/strat/stratvm.h"
#include "source/csource/world/levelstate.h"
#include "vorlex/core/fw/vxdiag.h"

Strat *StratPool;
Strat *StratFreeList;
Strat *StratActiveList;
Strat *PlayerStrat;
StratLink StratLinks[STRAT_LINK_COUNT];

/* ---- variable pools ---- */

#define VAR_BLOCKS_MAX 60

static const struct {
    int blocks;
    int vars;
    const char *name;
} s_varClasses[STRAT_VAR_CLASSES] = {
    {0, 0, ""}, {60, 4, "S"}, {28, 8, "M"}, {14, 16, "L"}, {6, 32, "XL"}, {1, 64, "XXL"}, {1, 192, "SXXL"},
};

static vx_int32 s_poolS[60 * 4], s_poolM[28 * 8], s_poolL[14 * 16], s_poolXL[6 * 32], s_poolXXL[64],
    s_poolSXXL[192];
static vx_int32 *const s_poolBlocks[STRAT_VAR_CLASSES] = {NULL,     s_poolS,   s_poolM,   s_poolL,
                                                          s_poolXL, s_poolXXL, s_poolSXXL};
static vx_int32 s_poolInUse[STRAT_VAR_CLASSES][VAR_BLOCKS_MAX];

/* The pool remembered for a restart in place (keep 1). */
static Strat *s_keptPool;

int stVarCount(const Strat *s)
{
    if (!s->vars || s->varClass >= STRAT_VAR_CLASSES)
        return 0;
    return s_varClasses[s->varClass].vars;
}

AnimSet *STRAT_AnimSetOf(const Strat *s)
{
    return s->anim;
}

int ANIM_UnpackStratSet(Strat *strat)
{
    AnimSet *set = strat ? STRAT_AnimSetOf(strat) : NULL;
    return set ? ANIM_UnpackSet(set) : 1;
}

int stPoolIndex(const Strat *s)
{
    if (!StratPool || s < StratPool || s >= StratPool + STRAT_POOL_SIZE)
        return -1;
    return (int)(s - StratPool);
}

/* Takes a block of the class: classes 1..4 the lowest free slot, 5 and 6 their single
 * block. Blocks are not cleared: a strat finds its variables as the last owner left them. */
static void take_variables(Strat *s, const char *name)
{
    s->vars = NULL;
    s->varSlotFlag = NULL;
    int cls = s->varClass;
    if (cls == STRAT_VARS_NONE)
        return;
    if (cls >= STRAT_VAR_CLASSES) {
        VxLogWarning(STRAT_CATEGORY, "%s: Unknown variable class %d, no variables", name, cls);
        return;
    }
    for (int i = 0; i < s_varClasses[cls].blocks; i++) {
        if (s_poolInUse[cls][i])
            continue;
        s_poolInUse[cls][i] = 1;
        s->varSlotFlag = &s_poolInUse[cls][i];
        s->vars = s_poolBlocks[cls] + i * s_varClasses[cls].vars;
        return;
    }
    VxLogWarning(STRAT_CATEGORY, "%s: Out of %s variables", name, s_varClasses[cls].name);
}

/* ---- records ---- */

static void reset_common(Strat *s)
{
    s->verticalSpeed = 0;
    s->animFrame = 0;
    s->waitCounter = 0;
    s->returnDepth = 0;
    s->flags2 = 0;
    s->eyeFrameCount = 0;
    s->anim = NULL;
    s->waypoint = NULL;
    s->parent = NULL;
    s->child = NULL;
    for (int i = 0; i < STRAT_TRIGGERS; i++) {
        s->triggers[i].type = STRAT_TRIGGER_END;
        s->triggers[i].index = i;
    }
    s->triggerCursor = &s->triggers[0];
    s->scale[0] = s->scale[1] = s->scale[2] = 4096;
    for (int i = 0; i < STRAT_PROBES; i++) {
        s->probes[i].floorPiece = -2;
        s->probes[i].floorPolygon = 0xFFFF;
        s->probes[i].ceilingPiece = -1;
        s->probes[i].ceilingPolygon = 0xFFFF;
    }
    s->contact = 0;
    s->modelSet = NULL;
    s->collPointCount = 0;
    s->rendererVariant = 0;
    s->shadowScale = 65536;
    s->visible = 0;
    s->light.on = 0;
    s->doorState = STRAT_DOOR_UNASKED;
    INTERP_ResetNode(&s->bodyNode);
    INTERP_ResetNode(&s->shadowNode);
}

void stResetRecord(Strat *s)
{
    reset_common(s);
    s->name[0] = '\0';
    s->pc = 0;
    s->flags = 0;
    s->eyeState = 0;
    s->next = NULL;
    s->prev = NULL;
}

void stClearRecord(Strat *s)
{
    reset_common(s);
}

/* ---- the pool ---- */

void stInitStrategies(int keep)
{
    stBuildCommandTable();
    memset(s_poolInUse, 0, sizeof s_poolInUse);
    StratFreeList = NULL;
    StratActiveList = NULL;
    PlayerStrat = NULL;
    PlayerPauseCount = 0;
    if (keep == 0 || !s_keptPool) {
        if (keep == 0)
            FILELIST_ForgetUnkept();
        s_keptPool = (Strat *)WORLD_GameAlloc(STRAT_POOL_SIZE * sizeof(Strat));
        if (!s_keptPool)
            VxLogError(STRAT_CATEGORY, "No room for the pool of %d strats.", STRAT_POOL_SIZE);
    }
    StratPool = s_keptPool;
    for (int i = 0; i < STRAT_LINK_COUNT; i++)
        StratLinks[i].pending = 0;
    if (!StratPool)
        return;
    /* Pushed in pool order: the last record is the first one handed out. */
    for (int i = 0; i < STRAT_POOL_SIZE; i++) {
        Strat *s = &StratPool[i];
        stResetRecord(s);
        s->next = StratFreeList;
        StratFreeList = s;
    }
}

/* ---- the strat index entries of the level ---- */

/* Every strat a level creates, and again at each restart, looks its name up in the
 * database: the entries found are kept by name from the level's start (names the
 * database does not know are asked again, and logged again, each time). */
#define STRAT_INFO_SLOTS 512   /* open-addressed table, a power of two */
#define STRAT_INFO_MAX 384     /* entries kept at most, so that probes stay short */
#define STRAT_INFO_NAME_LEN 32 /* longer names are not kept */

#define STRAT_FILE_UNASKED (-2) /* the program's file number not looked up yet */

typedef struct StratInfoSlot {
    char name[STRAT_INFO_NAME_LEN]; /* empty: a free slot */
    StratIndexEntry entry;
    vx_int32 fileNumber;       /* of its program in the file list, or STRAT_FILE_UNASKED */
    vx_uint32 fileListSerial;  /* the list it was found in */
} StratInfoSlot;

static StratInfoSlot s_infoSlots[STRAT_INFO_SLOTS];
static int s_infoCount;
static vx_uint32 s_infoDatabase; /* the serial of the database they came from, or 0 */

void stForgetStratInfo(void)
{
    memset(s_infoSlots, 0, sizeof s_infoSlots);
    s_infoCount = 0;
    s_infoDatabase = 0;
}

/* FNV-1a of the name; its slot, the one holding it or the free one where it would go. */
static StratInfoSlot *info_slot(const char *name)
{
    vx_uint32 h = 2166136261u;
    for (const char *c = name; *c; c++)
        h = (h ^ (vx_uint8)*c) * 16777619u;
    for (vx_uint32 i = 0;; i++) {
        StratInfoSlot *slot = &s_infoSlots[(h + i) & (STRAT_INFO_SLOTS - 1)];
        if (!slot->name[0] || !strcmp(slot->name, name))
            return slot;
    }
}

/* The entry of a name into out: 0 when unknown; *kept is its slot when it is kept. */
static int lookup_info(const char *name, StratIndexEntry *out, StratInfoSlot **kept)
{
    *kept = NULL;
    if (!g_TarqDatabase || !name || !out)
        return 0;
    /* By serial: a database opened after another one was closed may get its address. */
    if (s_infoDatabase != g_TarqDatabase->serial) {
        stForgetStratInfo();
        s_infoDatabase = g_TarqDatabase->serial;
    }
    const size_t len = strlen(name);
    StratInfoSlot *slot = len > 0 && len < STRAT_INFO_NAME_LEN ? info_slot(name) : NULL;
    if (slot && slot->name[0]) {
        *out = slot->entry;
        *kept = slot;
        return 1;
    }
    if (TARQDB_GetStratIndex(g_TarqDatabase, name, out) != 1)
        return 0;
    if (slot && s_infoCount < STRAT_INFO_MAX) {
        memcpy(slot->name, name, len + 1);
        slot->entry = *out;
        slot->fileNumber = STRAT_FILE_UNASKED;
        s_infoCount++;
        *kept = slot;
    }
    return 1;
}

struct StratIndexEntry *stFindStratInfo(const char *name, struct StratIndexEntry *out)
{
    StratInfoSlot *slot;
    return lookup_info(name, out, &slot) ? out : NULL;
}

void stStratProgramPath(const StratIndexEntry *info, char *out, size_t size)
{
    snprintf(out, size, "STRATS\\%.*s.BIN", (int)strnlen(info->file_name, sizeof info->file_name), info->file_name);
}

int stFindStratProgram(const char *name, StratIndexEntry *out, vx_int32 *fileNumber)
{
    StratInfoSlot *slot;
    if (!lookup_info(name, out, &slot))
        return 0;
    if (slot && slot->fileNumber != STRAT_FILE_UNASKED && slot->fileListSerial == FileListSerial) {
        *fileNumber = slot->fileNumber;
        return 1;
    }
    char path[32];
    stStratProgramPath(out, path, sizeof path);
    *fileNumber = FILELIST_Find(path);
    if (slot) {
        slot->fileNumber = *fileNumber;
        slot->fileListSerial = FileListSerial;
    }
    return 1;
}

/* Records a pending link for every type 0 entry of the program's resource table. */
static void add_links(Strat *s)
{
    const vx_uint8 *e;
    int count = stResourceTable(s->program, &e);
    for (int k = 0; k < count; k++) {
        int type = *e++;
        if (type != STRAT_RES_LINK) {
            e += type <= STRAT_RES_SWIMSOUND ? 2 : 0;
            continue;
        }
        int n = *e++;
        const char *name = (const char *)e;
        e += n;
        for (int i = 0; i < STRAT_LINK_COUNT; i++) {
            StratLink *l = &StratLinks[i];
            if (l->pending)
                continue;
            int copy = n < STRAT_LINK_NAME_LEN - 1 ? n : STRAT_LINK_NAME_LEN - 1;
            memcpy(l->name, name, (size_t)copy);
            l->name[copy] = '\0';
            l->owner = s;
            l->pending = 1;
            break;
        }
    }
}

void stResolveLinks(void)
{
    int slot = 0;
    Strat *owner = NULL;
    for (int i = 0; i < STRAT_LINK_COUNT; i++) {
        StratLink *l = &StratLinks[i];
        if (!l->pending)
            continue;
        if (l->owner != owner)
            slot = 0;
        owner = l->owner;
        l->pending = 0;
        /* A program names at most four links that its strats can use. */
        if (slot < STRAT_LINK_SLOTS)
            for (Strat *s = StratActiveList; s; s = s->next)
                if (strcmp(s->name, l->name) == 0)
                    owner->link[slot] = s;
        slot++;
    }
}

Strat *stAddStrategy(const char *name, const StratEntry *entry, const StratPlacement *placement, Strat *parent,
                     const vx_int32 *params, struct MapWaypoint *waypoints, int mode, struct MapObject *mapObject)
{
    StratEntry looked = {NULL, 0, 0};
    if (!name)
        name = "";
    if (!entry) {
        VxLogVerbose(STRAT_CATEGORY, "%s: Loading...", name);
        StratIndexEntry info;
        vx_int32 number;
        if (!stFindStratProgram(name, &info, &number)) {
            VxLogError(STRAT_CATEGORY, "%s: Couldn't find strat.", name);
            return NULL;
        }
        char file[32] = "";
        if (VxLogLevelGet() >= VX_LOG_VERBOSE) {
            stStratProgramPath(&info, file, sizeof file);
            VxLogVerbose(STRAT_CATEGORY, "%s => %s", name, file);
        }
        FileListEntry *listed = FILELIST_Entry(number);
        if (!listed || !listed->data || listed->kind != FILELIST_KIND_PROGRAM) {
            /* The strat cannot run without its program: it is left out. */
            stStratProgramPath(&info, file, sizeof file);
            VxLogError(STRAT_CATEGORY, "Strategy not in filelist (%s)", file);
            return NULL;
        }
        looked.program = (vx_uint8 *)listed->data;
        looked.start = (vx_uint16)info.pc;
        looked.varClass = info.var_size;
        entry = &looked;
    }
    if (!entry->program) {
        VxLogError(STRAT_CATEGORY, "%s: No program to run.", name);
        return NULL;
    }
    Strat *s = StratFreeList;
    if (!s) {
        VxLogError(STRAT_CATEGORY, "%s: stAddStrategy(%s): Out of strats.", parent ? parent->name : "", name);
        printf("%s: out of slots.\n", name);
        return NULL;
    }
    if (mode == STRAT_MODE_CHILD && !parent) {
        VxLogWarning(STRAT_CATEGORY, "%s: A child strat needs a parent; created unattached.", name);
        mode = STRAT_MODE_PLAIN;
    }
    StratFreeList = s->next;
    stClearRecord(s);
    s->mapObject = mapObject;
    s->flags = STRAT_F_DRAWABLE;

    if (placement) {
        for (int i = 0; i < 3; i++) {
            s->pose.angle[i] = s->startPose.angle[i] = placement->rotation[i];
            s->pose.pos[i] = s->startPose.pos[i] = placement->position[i];
        }
        MATH_RotMatrixYXZ(s->pose.angle, &s->matrix.m);
        for (int i = 0; i < 3; i++)
            s->matrix.t[i] = s->pose.pos[i];
    }

    s->waypoint = s->firstWaypoint = s->lastWaypoint = waypoints;
    /* A map's waypoint chain is finite; the bound keeps a damaged one from hanging us. */
    for (int n = 0; s->lastWaypoint && s->lastWaypoint->next && n < 65536; n++)
        s->lastWaypoint = s->lastWaypoint->next;

    s->parent = parent;
    if (mode == STRAT_MODE_CHILD) {
        parent->child = s;
        s->flags |= STRAT_F_ATTACHED;
    }

    s->program = entry->program;
    s->pc = entry->start;
    s->varClass = entry->varClass;
    take_variables(s, name);

    for (int i = 0; i < STRAT_PARAMS; i++)
        s->params[i] = params ? params[i] : 0;

    size_t n = strnlen(name, STRAT_NAME_LEN - 1);
    memcpy(s->name, name, n);
    s->name[n] = '\0';

    if (mode == STRAT_MODE_CHILD) {
        memcpy(s->link, parent->link, sizeof s->link);
    } else {
        /* The record's last owner may have left links to strats long gone. */
        memset(s->link, 0, sizeof s->link);
        add_links(s);
        if (mode == STRAT_MODE_SPAWNED)
            stResolveLinks();
    }

    s->prev = NULL;
    s->next = StratActiveList;
    if (StratActiveList)
        StratActiveList->prev = s;
    StratActiveList = s;

    if (mode == STRAT_MODE_HERO) {
        PlayerStrat = s;
        s->flags |= STRAT_F_PLAYER | STRAT_F_JUMP_CONTROL;
    }
    return s;
}

Strat *stFreeStrat(Strat *s)
{
    Strat *next = s->next;
    s->flags = 0;
    s->flags2 = 0;
    BOSS_OnStratRemoved(s);
    if (strcmp(s->name, "DeathFX") == 0)
        DeathEffectSeen = 1;
    if (s->prev)
        s->prev->next = s->next;
    else if (StratActiveList == s)
        StratActiveList = s->next;
    if (s->next)
        s->next->prev = s->prev;
    s->prev = NULL;
    s->next = StratFreeList;
    StratFreeList = s;
    if (s->varSlotFlag)
        *s->varSlotFlag = 0;
    return next;
}

void STRAT_ResetPool(void)
{
    StratPool = StratFreeList = StratActiveList = PlayerStrat = NULL;
    s_keptPool = NULL;
    memset(StratLinks, 0, sizeof StratLinks);
    memset(s_poolInUse, 0, sizeof s_poolInUse);
    stForgetStratInfo();
}
