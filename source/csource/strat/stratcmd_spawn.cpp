/*
 * stratcmd_spawn.cpp -- the commands by which a strat makes others during play (a free
 * strat at its place, an attached child, one at a point of its animation), removes
 * itself, and dies the standard death: eight "DeathFX" bursts around it, a sound and a
 * short rise. The standard death is how an enemy is beaten, so it also marks the level's
 * achievement record as a level with a kill.
 *
 * A spawn's slot was written by the resolver: the file-list number of the program, its
 * start address and variable class. Program bytes are outside data, so a slot that was
 * never resolved, a number that names no strat program of the file list and more than
 * eight parameters are refused with a warning; the spawner goes on either way.
 */
#include <string.h>

#include "formats/animset.h"
#include "formats/modelset.h"
#include "source/csource/app/achievements.h"
#include "source/csource/sound/gamesound.h"
#include "source/csource/strat/filelist.h"
#include "source/csource/strat/strattick.h"
#include "source/csource/strat/stratvm.h"
#include "source/csource/world/levelstate.h"
#include "vorlex/core/fw/vxdiag.h"

#define STRAT_DEATH_BURSTS 8
#define STRAT_DEATH_TURN 512      /* yaw between two bursts: an eighth of a turn */
#define STRAT_DEATH_VOLUME 40
#define STRAT_DEATH_RISE_STEPS 7  /* stDoDeath lifts while parameter 0 is at most this */
#define STRAT_DEATH_RISE 20       /* position units per step */
#define STRAT_ANGLE_MASK 0xfffu
#define STRAT_PROGRAM_SUFFIX ".BIN"

/* What a spawn operand holds. */
typedef struct SpawnOperand {
    StratEntry entry;
    int resolved;              /* the slot names a loaded strat program */
    char name[STRAT_NAME_LEN];
    vx_int32 values[255];      /* the expressions after the name */
    int count;
} SpawnOperand;

/* 1 when the file-list entry is a strat program that is loaded. */
static int program_entry(const FileListEntry *e)
{
    if (!e || !e->data)
        return 0;
    size_t n = strnlen(e->name, FILELIST_NAME_LEN), k = sizeof STRAT_PROGRAM_SUFFIX - 1;
    return n >= k && memcmp(e->name + n - k, STRAT_PROGRAM_SUFFIX, k) == 0;
}

/* Reads the operand after the opcode; 0 when the strat was killed reading it. */
static int read_spawn(Strat *s, SpawnOperand *op)
{
    s->pc++;
    vx_int32 number = stReadI32(s);
    vx_uint32 start = stReadU16(s);
    vx_uint32 varClass = stReadU8(s);
    stReadU8(s);
    vx_uint32 k = stReadU8(s);
    int length = 0;
    const char *name = stReadCounted(s, &length);
    if (s->flags & STRAT_F_KILLED)
        return 0;
    int n = length < STRAT_NAME_LEN ? length : STRAT_NAME_LEN - 1;
    memcpy(op->name, name, (size_t)n);
    op->name[n] = '\0';
    op->count = k > 0 ? (int)k - 1 : 0;
    for (int i = 0; i < op->count; i++)
        op->values[i] = stEvaluate(s);
    if (s->flags & STRAT_F_KILLED)
        return 0;
    FileListEntry *e = FILELIST_Entry(number);
    op->resolved = program_entry(e);
    op->entry.program = op->resolved ? (vx_uint8 *)e->data : NULL;
    op->entry.start = (vx_uint16)start;
    op->entry.varClass = (vx_uint8)varClass;
    if (!op->resolved)
        VxLog(2, STRAT_CATEGORY, "%s: Spawn of %s refused: its slot names no loaded strat program (%d).", s->name,
              op->name, number);
    return 1;
}

/* The parameters after `skip` values: null when there are more than eight (logged). */
static const vx_int32 *spawn_params(Strat *s, const SpawnOperand *op, int skip, vx_int32 params[STRAT_PARAMS])
{
    int n = op->count - skip;
    if (n > STRAT_PARAMS) {
        VxLog(2, STRAT_CATEGORY, "%s: Spawn of %s refused: %d parameters, at most %d.", s->name, op->name, n,
              STRAT_PARAMS);
        return NULL;
    }
    for (int i = 0; i < STRAT_PARAMS; i++)
        params[i] = i < n ? op->values[skip + i] : 0;
    return params;
}

static void placement_of(const Strat *s, StratPlacement *p)
{
    memset(p, 0, sizeof *p);
    memcpy(p->rotation, s->pose.angle, sizeof p->rotation);
    memcpy(p->position, s->pose.pos, sizeof p->position);
}

static void stSpawn(Strat *s)
{
    SpawnOperand op;
    if (!read_spawn(s, &op) || !op.resolved)
        return;
    vx_int32 params[STRAT_PARAMS];
    if (!spawn_params(s, &op, 0, params))
        return;
    StratPlacement place;
    placement_of(s, &place);
    stAddStrategy(op.name, &op.entry, &place, s, params, s->firstWaypoint, STRAT_MODE_SPAWNED, NULL);
}

static void stSpawnChild(Strat *s)
{
    SpawnOperand op;
    if (!read_spawn(s, &op) || !op.resolved)
        return;
    vx_int32 params[STRAT_PARAMS];
    if (!spawn_params(s, &op, 0, params))
        return;
    StratPlacement place;
    memset(&place, 0, sizeof place);
    stAddStrategy(op.name, &op.entry, &place, s, params, s->firstWaypoint, STRAT_MODE_CHILD, NULL);
}

/* The point of the spawner's current animation frame that a spawn comes from: the point
 * records' count decides whether point numbers start at 1 (with below 1.0 the spawner's
 * own place) or at 0. A number outside the frame's records is logged and gives the
 * spawner's own place. */
static void spawn_point(Strat *s, vx_int32 p, vx_int32 out[3])
{
    MATH_Transform t;
    const MATH_Matrix scale = {{{s->scale[0], 0, 0}, {0, s->scale[1], 0}, {0, 0, s->scale[2]}}};
    MATH_MulMatrixTo(&s->matrix.m, &scale, &t.m);
    memcpy(t.t, s->matrix.t, sizeof t.t);
    memcpy(out, s->matrix.t, 3 * sizeof out[0]);
    vx_int32 n = p >> 16;
    const AnimSet *a = s->anim;
    if (!a) {
        VxLog(2, STRAT_CATEGORY, "%s: Doesn't have an animation for spawnfrom.", s->name);
        const ModelSet *set = s->modelSet;
        if (set && set->modelCount > 0 && set->models)
            MATH_TransformPoint(&t, set->models[0].block.centre, out);
        return;
    }
    if (a->extraPerFrame != 0) {
        if ((vx_uint32)p < 0x10000u)
            return;
        n -= 1;
    }
    if (n < 0 || (vx_uint32)n >= a->extraPerFrame || !a->extra || s->animFrame >= a->frameCount) {
        VxLog(2, STRAT_CATEGORY, "%s: SpawnFrom point %d is not in the animation's frame.", s->name, n);
        return;
    }
    MATH_AnimFrame record;
    memcpy(&record, a->extra[s->animFrame][n].bytes, sizeof record);
    MATH_TransformAnimPoint(&t, &record, out);
}

static void stSpawnFrom(Strat *s)
{
    SpawnOperand op;
    if (!read_spawn(s, &op) || !op.resolved)
        return;
    if (op.count < 1) {
        VxLog(2, STRAT_CATEGORY, "%s: SpawnFrom of %s refused: no point given.", s->name, op.name);
        return;
    }
    vx_int32 params[STRAT_PARAMS];
    if (!spawn_params(s, &op, 1, params))
        return;
    StratPlacement place;
    placement_of(s, &place); /* facing the spawner's way, as a plain spawn does */
    spawn_point(s, op.values[0], place.position);
    stAddStrategy(op.name, &op.entry, &place, s, params, s->firstWaypoint, STRAT_MODE_SPAWNED, NULL);
}

static void stRemove(Strat *s)
{
    s->flags |= STRAT_F_YIELD | STRAT_F_KILLED;
}

static void stCreateDeath(Strat *s)
{
    s->pc++;
    const StratEntry *entry = StratDeathFxEntry.program ? &StratDeathFxEntry : NULL;
    for (int i = 0; i < STRAT_DEATH_BURSTS; i++) {
        StratPlacement place;
        placement_of(s, &place);
        place.rotation[1] = (vx_uint16)((s->pose.angle[1] + STRAT_DEATH_TURN * i) & STRAT_ANGLE_MASK);
        stAddStrategy("DeathFX", entry, &place, s, NULL, NULL, STRAT_MODE_PLAIN, NULL);
    }
    if (LevelKind != LEVEL_KIND_SPECIAL && StratSound.playSfxAt)
        StratSound.playSfxAt(g_audioSlotDeathFx, STRAT_DEATH_VOLUME, 0, s);
    s->params[0] = 0;
    s->flags |= STRAT_F_HIDDEN | STRAT_F_TRIGGERS_PAUSED;
    /* The hero's own death is no kill: the no-kill credit is about the foes. */
    if (!(s->flags & STRAT_F_PLAYER))
        LevelAchievementFlags.killed = 1;
}

/* Runs again at once until the strat has risen by eight steps. */
static void stDoDeath(Strat *s)
{
    if (s->params[0] <= STRAT_DEATH_RISE_STEPS) {
        s->params[0]++;
        s->pose.pos[1] += STRAT_DEATH_RISE;
    } else {
        s->pc++;
    }
}

void stRegisterSpawnCommands(void)
{
    static const struct {
        int opcode;
        StratCommand *handler;
    } commands[] = {
        {0x30, stSpawn}, {0x35, stRemove}, {0x77, stSpawnChild}, {0xa5, stCreateDeath}, {0xa6, stDoDeath}, {0xb1, stSpawnFrom},
    };
    for (const auto &c : commands)
        stRegisterCommand(c.opcode, c.handler);
}
