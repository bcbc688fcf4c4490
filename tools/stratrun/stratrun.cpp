/*
 * stratrun -- runs a level of a game folder headless: the strats of its map, tick after
 * tick, with the game's own loaders, archives and strat programs, and no window, sound
 * device or renderer. It prints the active list after every tick (each strat's name,
 * place and state), or, with --bench, times one logic tick with all the level's strats,
 * a level start and a restart in place, against the tick's 1/30 s budget (scripts/bench
 * runs it on the sample level and on rooms full of moving strats). With --hold it keeps
 * pad directions held on every tick, with --pad it plays a script of held keys tick by
 * tick, and with --until-end it stops at the level's end: a tick-exact play of a level
 * that needs no window or clock. The keys go through the game's own pad reader. When the
 * hero dies, the tick is printed and the level restarts at its door as the game restarts
 * it (the keys still held acting in its settling ticks), while lives are left.
 *
 * The game folder's database, archives and arenas are set up as the game's platform
 * layer does, without its preference folder: nothing is written anywhere.
 */
#include <stdarg.h>
#include <stdio.h>

#include <SDL2/SDL_log.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "source/csource/app/gameinput.h"
#include "source/csource/app/gameproc.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/app/platformlayer.h"
#include "source/csource/app/tarqdb.h"
#include "source/csource/app/wadfile.h"
#include "source/csource/strat/collect.h"
#include "source/csource/strat/strat.h"
#include "source/csource/strat/stratglobals.h"
#include "source/csource/strat/strattick.h"
#include "source/csource/world/level.h"
#include "source/csource/world/levelstate.h"
#include "source/csource/world/material.h"
#include "source/csource/world/worldcalls.h"
#include "formats/worldservices.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/v1db/vxv1db.h"
#include "source/csource/app/worldwiring.h"

#ifndef STRATRUN_GAME_DIR
#define STRATRUN_GAME_DIR "."
#endif

#define STRATRUN_TICKS 60            /* ticks run by default */
#define STRATRUN_UNTIL_END_TICKS 3000 /* ticks --until-end waits by default: 100 s of play */

static const char *const usage =
    "usage: stratrun [--game DIR] [--level N] [--sub N] [--ticks N] [--bench] [--log LEVEL]\n"
    "                [--hold KEYS] [--pad SCRIPT] [--until-end] [--checksum]\n"
    "  Runs a level of the game folder DIR (default: the build's game folder) headless.\n"
    "  --level N   the world number (default 10, the first level)\n"
    "  --sub N     the sub-level (default 0)\n"
    "  --ticks N   logic ticks to run, printing the active list after each (default 60;\n"
    "              3000, 100 s of play, with --until-end)\n"
    "  --bench     print the time of one logic tick, of a level start and of a restart\n"
    "              in place instead of the active lists\n"
    "  --log LEVEL the game's log lines up to LEVEL (0 none .. 5 all; default 2, errors\n"
    "              and warnings) go to standard error\n"
    "  --hold KEYS the pad keys held on every tick, joined by '+' (up, down, left, right,\n"
    "              jump; e.g. down+left)\n"
    "  --pad SCRIPT keys held tick by tick: steps KEYS*N (KEYS held for N ticks; N 1\n"
    "              when left out; \"none\" for no key) joined by ',', then what --hold\n"
    "              holds (nothing without it);\n"
    "              e.g. up*90,up+jump*12,up*60\n"
    "  --until-end stop at the tick the level ends and print \"level end after N ticks,\n"
    "              C crystals\"; without an end within --ticks, print \"no level end\",\n"
    "              the active list (whose tick is the game's, level start included) and\n"
    "              exit 2\n"
    "  --checksum  after the ticks, print \"world checksum after N ticks: DIGEST\", a\n"
    "              digest of every strat's state (--bench prints it after its ticks)\n"
    "  A death prints \"death at tick N, L lives left\"; the level then restarts at its\n"
    "  door, the keys of the next tick held through it and acting in its settling ticks\n"
    "  as the game's do (\"restart at tick N, the hero facing A\", A its yaw, 4096 a\n"
    "  turn), or, with no life left, the run stops there (\"no lives left\", exit 3).\n";

/* The game's log lines, with their level and category, on standard error. */
static int log_to_stderr(int level, const char *category, const char *format, va_list args)
{
    fprintf(stderr, "%d %s: ", level, category ? category : "");
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    return 0;
}

static char *dup_path(void *parent, const std::string &path)
{
    return VxResStrDup(parent, path.c_str());
}

/* The platform layer's context over the game folder dir: its paths, the 35 archives of
 * its gdata folder and the two arenas; null with the reason printed. */
static PlatformContext *open_game_folder(const std::string &dir)
{
    PlatformContext *p = (PlatformContext *)VxResAllocate(NULL, sizeof(PlatformContext), VX_MEMORY_APPLICATION);
    if (!p)
        return NULL;
    const std::string gdata = dir + "/gdata", remaster = dir + "/remaster";
    p->paths[PLATFORM_PATH_GAMEDIR] = dup_path(p, dir);
    p->paths[PLATFORM_PATH_DB] = dup_path(p, dir + "/tarq.db");
    p->paths[PLATFORM_PATH_GDATA] = dup_path(p, gdata);
    p->paths[PLATFORM_PATH_REMASTER] = dup_path(p, remaster);
    static const char *const remasterNames[] = {"textures", "models", "maps", "anims",
                                                "skies",    "atlases", "lighting", "palettes"};
    for (int i = 0; i < 8; i++)
        p->paths[PLATFORM_PATH_TEXTURES + i] = dup_path(p, remaster + "/" + remasterNames[i]);
    p->paths[PLATFORM_PATH_GAMECONTROLLERDB] = dup_path(p, dir + "/gamecontrollerdb.txt");
    p->paths[PLATFORM_PATH_MEDIA] = dup_path(p, dir + "/media");
    /* No preference folder: the paths that would lie in it point nowhere writable. */
    for (int i : {PLATFORM_PATH_CONFDIR, PLATFORM_PATH_DATADIR, PLATFORM_PATH_CONFIG_INI, PLATFORM_PATH_IMGUI_INI,
                  PLATFORM_PATH_SAVE})
        p->paths[i] = dup_path(p, "/nonexistent");

    p->wadFolders[0] = p->paths[PLATFORM_PATH_GDATA];
    for (int i = 1; i <= PLATFORM_WAD_COUNT; i++) {
        p->wadFolders[i] = dup_path(p, gdata + "/" + PlatformWadNames[i]);
        p->wads[i] = WAD_Open(NULL, p->wadFolders[i]);
        if (!p->wads[i]) {
            fprintf(stderr, "stratrun: the archive %s does not open (is %s a built game folder?)\n",
                    p->wadFolders[i], dir.c_str());
            for (int k = 1; k < i; k++)
                WAD_Close(p->wads[k]);
            VxResFree(p);
            return NULL;
        }
    }
    vx_uint8 *game = (vx_uint8 *)VxResAllocate(p, PLATFORM_ARENA_SIZE, VX_MEMORY_APPLICATION);
    vx_uint8 *level = (vx_uint8 *)VxResAllocate(p, PLATFORM_ARENA_SIZE, VX_MEMORY_APPLICATION);
    if (!game || !level) {
        for (int k = 1; k <= PLATFORM_WAD_COUNT; k++)
            WAD_Close(p->wads[k]);
        VxResFree(p);
        return NULL;
    }
    p->gameBegin = p->gamePos = game;
    p->gameEnd = game + PLATFORM_ARENA_SIZE;
    p->levelBegin = p->levelPos = level;
    p->levelEnd = level + PLATFORM_ARENA_SIZE;
    return p;
}

static void close_game_folder(PlatformContext *p)
{
    for (int k = 1; k <= PLATFORM_WAD_COUNT; k++)
        WAD_Close(p->wads[k]);
    VxResFree(p);
}

static int count_strats(void)
{
    int n = 0;
    for (const Strat *s = StratActiveList; s; s = s->next)
        n++;
    return n;
}

/* The times of a step run count times in batches of batch steps, in microseconds a step:
 * the mean of them all, and the median and the slowest batch. On a loaded machine a
 * batch the scheduler interrupted takes far longer than the others; the median leaves
 * those out, the mean and the slowest show them. */
struct Timing {
    double mean, median, slowest;
};

template <typename Step> static Timing time_steps(int count, int batch, Step step)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> batches;
    double total = 0;
    for (int done = 0; done < count; done += batch) {
        const int n = std::min(batch, count - done);
        const auto t0 = Clock::now();
        for (int i = 0; i < n; i++)
            step();
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        total += us;
        batches.push_back(us / n);
    }
    std::sort(batches.begin(), batches.end());
    return {total / count, batches[batches.size() / 2], batches.back()};
}

static void bench(int level, int sub)
{
    const double budget = 1e6 / 30.0; /* us */
    const int strats = count_strats();

    const int ticks = 3000, starts = 50, restarts = 500;
    const Timing tick = time_steps(ticks, 100, [] { stProcessStrategies(); });
    /* Taken before anything else runs: a change that keeps the tick's results keeps it. */
    const unsigned long long checksum = (unsigned long long)stWorldChecksum();
    const Timing start = time_steps(starts, 1, [&] {
        WorldReload = 1;
        LEVEL_Start(level, sub);
    });
    const Timing restart = time_steps(restarts, 50, [] { stRestartStrategies(CurrentLevelMap); });

    /* The goals, with the strat pool full: a tick within 10 us (0.03% of its budget), a
     * level start within half a millisecond and a restart within a tenth of one. */
    printf("level %d.%d, %d strats\n", level, sub, strats);
    printf("  one logic tick:       %9.2f us  (%.3f%% of the %.1f ms budget; goal 10 us), mean of %d\n", tick.mean,
           100.0 * tick.mean / budget, budget / 1000.0, ticks);
    printf("                        %9.2f us  median of %d runs of 100 ticks, slowest run %.2f us\n", tick.median,
           ticks / 100, tick.slowest);
    printf("  world checksum after %d ticks: %016llx\n", ticks, checksum);
    printf("  level start (world):  %9.2f us  (goal 500 us), mean of %d\n", start.mean, starts);
    printf("                        %9.2f us  median, slowest %.2f us\n", start.median, start.slowest);
    printf("  restart in place:     %9.2f us  (goal 100 us), mean of %d\n", restart.mean, restarts);
    printf("                        %9.2f us  median of %d runs of 50, slowest run %.2f us\n", restart.median,
           restarts / 50, restart.slowest);
}

/* The keys of --hold and --pad, each the logical key a player holds for it. */
static const struct {
    const char *name;
    int key;
} PadKeys[] = {{"up", LKEY_MOVE_FORWARDS},
               {"down", LKEY_MOVE_BACKWARDS},
               {"left", LKEY_ROTATE_LEFT},
               {"right", LKEY_ROTATE_RIGHT},
               {"jump", LKEY_JUMP}};

/* Held keys are a set of logical keys, one bit each (1 << the key). */
static uint32_t key_bit(int key)
{
    return 1u << key;
}

/* The logical keys of the set held, the others let go: what the input layer leaves
 * for the pad reader, which every read of the keys goes through (each tick's, and a
 * restart's own). */
static void hold_keys(uint32_t keys)
{
    for (const auto &k : PadKeys)
        g_LogicalKeys[k.key] = (keys & key_bit(k.key)) != 0;
}

/* "down+left" -> the set of keys; 0 for an unknown key ("none" gives NO_KEYS). */
#define NO_KEYS 0x80000000u /* a step that holds nothing */
static uint32_t pad_arg(const std::string &text)
{
    if (text == "none")
        return NO_KEYS;
    uint32_t held = 0;
    std::string rest = text;
    while (true) {
        const size_t plus = rest.find('+');
        const std::string name = rest.substr(0, plus);
        uint32_t bit = 0;
        for (const auto &k : PadKeys)
            if (name == k.name)
                bit = key_bit(k.key);
        if (!bit)
            return 0;
        held |= bit;
        if (plus == std::string::npos)
            return held;
        rest = rest.substr(plus + 1);
    }
}

/* "up*90,up+jump*12" -> the keys held on each tick; false for a bad script. */
static bool pad_script(const char *text, std::vector<uint32_t> *ticks)
{
    std::string rest = text;
    while (true) {
        const size_t comma = rest.find(',');
        const std::string step = rest.substr(0, comma);
        const size_t star = step.find('*');
        uint32_t keys = pad_arg(step.substr(0, star));
        long count = 1;
        if (star != std::string::npos) {
            const std::string n = step.substr(star + 1);
            char *end = NULL;
            count = strtol(n.c_str(), &end, 10);
            if (n.empty() || *end || count < 1 || count > 1000000)
                return false;
        }
        if (!keys)
            return false;
        ticks->insert(ticks->end(), (size_t)count, keys == NO_KEYS ? 0 : keys);
        if (comma == std::string::npos)
            return true;
        rest = rest.substr(comma + 1);
    }
}

static int int_arg(const char *text, int *out)
{
    char *end = NULL;
    long v = strtol(text, &end, 10);
    if (!*text || *end || v < 0 || v > 1000000)
        return 0;
    *out = (int)v;
    return 1;
}

int main(int argc, char **argv)
{
    std::string game = STRATRUN_GAME_DIR;
    int level = 10, sub = 0, ticks = -1, doBench = 0, logLevel = 2, untilEnd = 0, checksum = 0;
    uint32_t hold = 0;
    std::vector<uint32_t> script;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        const char *v = i + 1 < argc ? argv[i + 1] : NULL;
        if (!strcmp(a, "--help") || !strcmp(a, "-h")) {
            fputs(usage, stdout);
            return 0;
        } else if (!strcmp(a, "--bench")) {
            doBench = 1;
        } else if (!strcmp(a, "--game") && v) {
            game = v;
            i++;
        } else if (!strcmp(a, "--level") && v && int_arg(v, &level)) {
            i++;
        } else if (!strcmp(a, "--sub") && v && int_arg(v, &sub)) {
            i++;
        } else if (!strcmp(a, "--ticks") && v && int_arg(v, &ticks)) {
            i++;
        } else if (!strcmp(a, "--log") && v && int_arg(v, &logLevel)) {
            i++;
        } else if (!strcmp(a, "--hold") && v && (hold = pad_arg(v)) != 0 && hold != NO_KEYS) {
            i++;
        } else if (!strcmp(a, "--pad") && v && pad_script(v, &script)) {
            i++;
        } else if (!strcmp(a, "--until-end")) {
            untilEnd = 1;
        } else if (!strcmp(a, "--checksum")) {
            checksum = 1;
        } else {
            fprintf(stderr, "stratrun: bad argument %s\n%s", a, usage);
            return 1;
        }
    }

    if (ticks < 0)
        ticks = untilEnd ? STRATRUN_UNTIL_END_TICKS : STRATRUN_TICKS;

    VxBegin();
    VxDiagHandlerSet(&_VxStdioDiagHandler);
    static vx_loghandler log = {"stratrun", log_to_stderr};
    VxLogHandlerSet(&log);
    VxLogLevelSet(logLevel);
    /* The game's own lines written through SDL's log follow the same level. */
    SDL_LogSetAllPriority(logLevel >= VX_LOG_INFO      ? SDL_LOG_PRIORITY_INFO
                          : logLevel >= VX_LOG_WARNING ? SDL_LOG_PRIORITY_WARN
                          : logLevel >= VX_LOG_ERROR   ? SDL_LOG_PRIORITY_ERROR
                                                       : SDL_LOG_PRIORITY_CRITICAL);

    g_platform = open_game_folder(game);
    if (!g_platform) {
        VxEnd();
        return 1;
    }
    WORLD_UsePlatform();
    g_TarqDatabase = TARQDB_Open(g_platform->paths[PLATFORM_PATH_DB]);
    if (!g_TarqDatabase) {
        fprintf(stderr, "stratrun: the game database %s does not open\n", g_platform->paths[PLATFORM_PATH_DB]);
        close_game_folder(g_platform);
        g_platform = NULL;
        VxEnd();
        return 1;
    }
    MATERIAL_RegisterBlendTables(); /* as the game's start-up does before GameInit */
    GameInit();
    stPreload(); /* as the first completed loading does */
    WorldMark = WORLD_GameMark();
    LEVEL_NewGame(); /* a new game's lives and counters */
    CurrentWorld = level;
    CurrentSubLevel = sub;
    WorldReload = 1;
    LEVEL_Start(level, sub);
    int rc = 0;
    if (!CurrentLevelMap) {
        fprintf(stderr, "stratrun: level %d.%d did not start\n", level, sub);
        rc = 1;
    } else if (doBench) {
        bench(level, sub);
    } else {
        if (!untilEnd)
            stPrintActiveList(stdout);
        /* The keys held on tick t. */
        auto keys_at = [&](int t) { return (size_t)t < script.size() ? script[t] : hold; };
        int ended = 0, ran = 0;
        for (int t = 0; t < ticks && !ended; t++, ran++) {
            /* The keys of this tick, read into the pad word as the game's tick reads them. */
            hold_keys(keys_at(t));
            ReadPad(LevelTickCount);
            stProcessStrategies();
            if (!untilEnd)
                stPrintActiveList(stdout);
            if (LevelTransition == LEVEL_TRANSITION_DIED) {
                /* The hero's death has taken its life: the game restarts the level at its
                 * door while one is left (after its fade, which has no ticks here). */
                printf("death at tick %d, %d lives left\n", t + 1, (int)lives);
                if (!lives) {
                    printf("no lives left\n");
                    rc = 3;
                    break;
                }
                /* The game restarts at the end of the death's fade, whose ticks are not
                 * run here: the keys held then are the next tick's, and the restart reads
                 * them for its settling ticks as the game's does. */
                hold_keys(keys_at(t + 1));
                RestartLevelInPlace();
                printf("restart at tick %d, the hero facing %d\n", t + 1,
                       PlayerStrat ? (int)PlayerStrat->pose.angle[1] : -1);
            } else if (untilEnd && LevelTransition != LEVEL_TRANSITION_NONE) {
                /* The level end's tally has begun: the crystals it counts are the hero's. */
                printf("level end after %d ticks, %d crystals\n", t + 1, (int)crystalCount);
                ended = 1;
            }
        }
        if (untilEnd && !ended && rc == 0) {
            printf("no level end in %d ticks (the game's tick %llu)\n", ticks,
                   (unsigned long long)GameTickCount);
            stPrintActiveList(stdout);
            rc = 2;
        }
        if (checksum)
            printf("world checksum after %d ticks: %016llx\n", ran, (unsigned long long)stWorldChecksum());
    }
    LEVEL_Stop();
    TARQDB_Close(g_TarqDatabase);
    g_TarqDatabase = NULL;
    close_game_folder(g_platform);
    g_platform = NULL;
    VxEnd();
    return rc;
}
