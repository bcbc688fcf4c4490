/*
 * stratlevel.cpp -- a level's strats made from its map (the hero first, then every
 * placed object, ordered player first and then by height), the restart in place, and
 * the run-wide preload of the common models and programs.
 *
 * Map objects removed from the map are neither solved nor created; collected ones are
 * solved but not created again, so both stay absent after a restart. Waypoints go back
 * to their initial poses every time the level's strats are created.
 */
#include <string.h>

#include "formats/levelmap.h"
#include "formats/modelset.h"
#include "formats/worldservices.h"
#include "source/csource/sound/gamesound.h"
#include "source/csource/strat/filelist.h"
#include "source/csource/strat/strattick.h"
#include "source/csource/strat/stratvm.h"
#include "vorlex/core/fw/vxdiag.h"

#define STRAT_PRELOAD_CATEGORY "TARQ"
#define STRAT_MODEL_SET_RECORD 96 /* bytes of a preloaded model-set record */

StratEntry StratCrystalSparkEntry, StratPickUpScatterEntry, StratDeathFxEntry;
ModelSet *StratPreloadedCrystal, *StratPreloadedHero;

static void *s_heroMark;  /* game arena after the hero's program, or null */
static int s_heroMarkTaken;

void STRATLEVEL_Reset(void)
{
    StratCrystalSparkEntry = StratEntry();
    StratPickUpScatterEntry = StratEntry();
    StratDeathFxEntry = StratEntry();
    StratPreloadedCrystal = StratPreloadedHero = NULL;
    s_heroMark = NULL;
    s_heroMarkTaken = 0;
}

const char *stHeroName(int style)
{
    return style == STRAT_STYLE_WATER || style == STRAT_STYLE_WATER2 ? "SwimmingTarq" : "Tarq";
}

void stSolveLevel(LevelMap *map, int withHero, int keep)
{
    if (!map)
        return;
    if (withHero) {
        StratSolved solved = {0, 0, -1};
        vx_uint8 *body = stSolveStrat(stHeroName(map->style), STRAT_SOLVE_HERO, &solved);
        if (keep) {
            s_heroMark = WORLD_GameMark();
            s_heroMarkTaken = 1;
            g_audioHeroMark = StratLastSound < 0 ? 0 : StratLastSound;
        }
        if (body)
            stSolveTable(body, STRAT_SOLVE_HERO_LEVEL);
    } else {
        s_heroMark = NULL;
        s_heroMarkTaken = 0;
    }
    for (vx_uint32 i = 0; i < map->objectCount; i++) {
        MapObject *o = &map->objects[i];
        if (o->flags & MAPOBJ_REMOVED)
            continue;
        StratSolved solved = {0, 0, -1};
        stSolveStrat(o->name, STRAT_SOLVE_LEVEL, &solved);
    }
}

/* Player first, then by rising height. */
static int level_order(const Strat *b, const Strat *a)
{
    if (b->flags & STRAT_F_PLAYER)
        return 1;
    return !(a->flags & STRAT_F_PLAYER) && a->pose.pos[1] > b->pose.pos[1];
}

void stCreateLevelStrats(LevelMap *map, int withHero)
{
    if (!map)
        return;
    if (withHero) {
        StratPlacement zero = {};
        stAddStrategy(stHeroName(map->style), NULL, &zero, NULL, NULL, NULL, STRAT_MODE_HERO, NULL);
    }
    for (vx_uint32 i = 0; i < map->waypointCount; i++)
        map->waypoints[i].state = map->waypoints[i].initial;
    for (vx_uint32 i = 0; i < map->objectCount; i++) {
        MapObject *o = &map->objects[i];
        if (o->flags & (MAPOBJ_REMOVED | MAPOBJ_COLLECTED))
            continue;
        StratPlacement p = {};
        memcpy(p.rotation, o->angle, sizeof p.rotation);
        p.position[0] = o->x;
        p.position[1] = o->y;
        p.position[2] = o->z;
        stAddStrategy(o->name, NULL, &p, NULL, (const vx_int32 *)o->params, o->firstWaypoint, STRAT_MODE_PLAIN, o);
    }
    stSortActiveList(level_order);
    StratReorderCountdown = STRAT_REORDER_HOLD;
}

void stSetupLevel(LevelMap *map, int withHero, int keep)
{
    if (!keep && s_heroMarkTaken) {
        WORLD_GameRelease(s_heroMark);
        FILELIST_ForgetLevelFiles();
    }
    stForgetStratInfo();
    stSolveLevel(map, withHero, keep);
    stCreateLevelStrats(map, withHero);
}

void stRestartStrategies(LevelMap *map)
{
    stInitStrategies(1);
    stCreateLevelStrats(map, 1);
    stResolveLinks();
}

static ModelSet *preload_model(const char *name)
{
    ModelSet *set = (ModelSet *)WORLD_GameAlloc(STRAT_MODEL_SET_RECORD > sizeof(ModelSet) ? STRAT_MODEL_SET_RECORD
                                                                                           : sizeof(ModelSet));
    FileListEntry *e = FILELIST_Entry(FILELIST_Find(name));
    if (!set || !e) {
        VxLog(2, STRAT_PRELOAD_CATEGORY, "Preloaded model %s is not in the file list.", name);
        return set;
    }
    if (e->data) {
        VxLog(2, STRAT_PRELOAD_CATEGORY, "Preloaded model %s has already been loaded!", name);
        return set;
    }
    if (MODEL_LoadSetFromWad(name, set, MODEL_SCOPE_PERMANENT)) {
        e->data = set;
        e->kind = FILELIST_KIND_MODEL;
        e->state = FILELIST_STATE_KEPT;
    }
    return set;
}

static void preload_entry(const char *name, StratEntry *out)
{
    StratSolved solved = {0, 0, -1};
    vx_uint8 *body = stSolveStrat(name, STRAT_SOLVE_PRELOAD, &solved);
    out->program = body;
    out->start = body ? solved.start : 0;
    out->varClass = body ? solved.varClass : 0;
}

void stPreload(void)
{
    VxLog(5, STRAT_PRELOAD_CATEGORY, "PreLoading....");
    StratPreloadedCrystal = preload_model("CRYSTAL1.MOD");
    StratPreloadedHero = preload_model("TARQ.MOD");
    static const char *const common[] = {"SmashBlock", "PlatformDead", "NormalDoor", "Crystal", "HitCloud", "SkidCloud"};
    for (const char *name : common) {
        StratSolved solved = {0, 0, -1};
        stSolveStrat(name, STRAT_SOLVE_PRELOAD, &solved);
    }
    preload_entry("CrystalSpark", &StratCrystalSparkEntry);
    preload_entry("PickUpScatter", &StratPickUpScatterEntry);
    preload_entry("DeathFX", &StratDeathFxEntry);
    g_audioPreloadMark = StratLastSound < 0 ? 0 : StratLastSound;
}
