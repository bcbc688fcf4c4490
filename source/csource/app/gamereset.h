/*
 * gamereset.h -- one call that puts the whole game back to its state at program start,
 * for tests: every module with process-wide state offers one reset, and the subsystem's
 * reset list calls it.
 *
 * What a reset does: its module's values go back to what they were when the program
 * started. What the module allocated from the process heap, or opened (files, the
 * database, UI objects), is freed or closed. What lives in the Vorlex library (resources,
 * arenas, pixelmaps) is only forgotten: the library's end frees what hangs under its
 * anchor, and a test fixture may reset after the library has ended and begun again,
 * when those pointers are stale. A resource made without a parent (the platform
 * context) is freed by its module's shutdown, never by a reset.
 *
 * Adding a module with state:
 *  1. declare its reset in its own header (MODULE_Reset, one line saying what it clears);
 *  2. add one call to the reset list of its subsystem: app/appreset.cpp,
 *     world/worldreset.cpp, strat/stratreset.cpp or sound/soundreset.cpp;
 *  3. a stand-in keeps no state: the module that replaces it owns the values.
 * The tests' fixtures (tests/source/csource/game_test_support.h) call GAME_ResetAll and
 * never clear chosen globals themselves.
 */
#pragma once

/* Every module of the game, subsystem by subsystem (app, world, strat, sound). */
void GAME_ResetAll(void);

/* The reset lists, one per subsystem folder. */
void GAME_ResetAppModules(void);
void GAME_ResetWorldModules(void);
void GAME_ResetStratModules(void);
void GAME_ResetSoundModules(void);
