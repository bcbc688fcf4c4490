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

typedef void WorldLoadFn(void *arg);

/* Runs load(arg) under the guard: 1 when it ran through, 0 after a failure (logged as
 * "file: message" at error level under category, its leftovers freed). */
int WORLD_GuardedLoad(const char *category, const char *file, WorldLoadFn *load, void *arg);
