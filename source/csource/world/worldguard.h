/*
 * worldguard.h -- loads of one file that a malformed file cannot end the program with.
 *
 * The library's readers end a malformed file with a failure, which in the game stops
 * the program. WORLD_GuardedLoad runs a load under a diagnostic handler of its own: a
 * failure is logged with the file's name under the caller's category, the load is
 * abandoned, and what it left open or half-built is closed and freed (data files and
 * their object stack, lexers, files, and the pixelmaps, models and materials it made
 * that nothing registered), so a corrupt file costs what it would have given. Warnings
 * still reach the handler installed before. Guards nest.
 *
 * Main thread only.
 *
 * Platform services: the library's diagnostic handlers and resource anchors.
 */
#pragma once

#include "vorlex/core/fw/vxdiag.h"

typedef void WorldLoadFn(void *arg);

/* Nonzero for a resource the rollback must leave alone although the load made it and
 * nothing registered it (a stand-in its module keeps for itself). */
typedef int WorldKeepFn(void *res);

/* One guarded load. The caller fills category, file and keep (may be null); the guard
 * fills warned and warning: whether a warning arrived during the load, or during a load
 * nested in it, and the last one's text. */
struct WorldGuard {
    const char *category;
    const char *file;
    WorldKeepFn *keep;
    int warned;
    char warning[VX_DIAG_BUFFER_SIZE];
    WorldGuard *outer; /* the guard this one runs inside; set while it runs */
};

/* Runs load(arg) under guard: 1 when it ran through, 0 after a failure (logged as
 * "file: message" at error level under the guard's category, its leftovers freed). */
int WORLD_GuardedRun(WorldGuard *guard, WorldLoadFn *load, void *arg);

/* WORLD_GuardedRun with a guard of category and file that keeps nothing extra. */
int WORLD_GuardedLoad(const char *category, const char *file, WorldLoadFn *load, void *arg);
