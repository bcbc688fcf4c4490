/*
 * scriptrun.h -- the scripted run: a test drives the real game, headless, through the
 * steps a player and the menus would take, from a script named by the environment
 * variable TARQ_RUN_SCRIPT. Without the variable nothing here runs.
 *
 * A script has one step per line, "STATE FRAMES ACTION [ARGUMENTS]", '#' starting a
 * comment. Steps run in order, once each. A step waits until the game is in STATE (a
 * state name such as GS_MAIN_MENU), whether it entered it before or after the previous
 * step ran, and has been in it for FRAMES frames since the later of its entry and the
 * previous step; a state the game has been asked to leave (a state switch pending, as
 * after a warp) counts only once entered again. STATE "*" instead waits FRAMES frames
 * after the previous step in whatever state the game is. The actions are what the menus, the hero and the strats
 * do where they are not there to do it:
 *   state NAME       SetGameState (NAME), as a screen asks for a state (the main menu's
 *                    idle time-out for GS_DEMO, a new game for GS_ISLAND, the island
 *                    screen's level start for GS_GAME);
 *   warp L S         WarpToLevel (L, S), as the debug panel asks for a level (refused
 *                    with its sound as WarpToLevel refuses);
 *   drop X Z H       the hero lifted to H units above the centre of cell (X, Z), so it
 *                    leaves the ground and lands there, as a jump would take it;
 *   keydown KEY, keyup KEY
 *                    the key (an SDL key name such as Up or Space) pressed or released,
 *                    as the keyboard would: the scripted pad of the hero;
 *   levelend N       the level-end state N, as the level-end strat commands set it (1,
 *                    a death, as the hero's death command: a life taken, the restart
 *                    at the start door);
 *   code SYMBOLS     PROGRESS_DecodePassword of 15 symbols 1..4, as the title screen's
 *                    password entry passes a password or a secret code;
 *   where            nothing but the step's log line, which tells where the hero is and
 *                    the level's tick count: a test reads the hero's place from these as
 *                    the game goes on, and measures a wait in the game's own time (a key
 *                    event would show on screen: the heads-up display hides at input);
 *   capture NAME     the next frame presented written as NAME.png (letters, digits, '_'
 *                    and '-') in the kit's capture folder KIT_CAPTURE_DIR, so a test
 *                    sees the same moment of the game however long the loading took;
 *   holdpreload      the next preload of the high-definition assets to start waits
 *                    before its first asset until the quit stops it, so that a quit
 *                    comes while that level loads however fast the machine loads it
 *                    (the loading screen waits with it);
 *   quit             ends the run as closing the window does.
 * Each step that runs is logged ("Script: step N: ..."). A script that cannot be read
 * or has a bad line is refused whole with a logged error, and the game runs unscripted.
 *
 * Main thread only.
 */
#pragma once

#include <string>

/* Reads the script of TARQ_RUN_SCRIPT, when set; false when it is set but refused. */
bool SCRIPTRUN_Load(void);
/* Reads a script's text; false (and no script) with the line and cause in *error. */
bool SCRIPTRUN_Parse(const std::string &text, std::string *error);
/* Called once per main-loop pass, after the state switch: runs the step that is due. */
void SCRIPTRUN_Frame(void);
/* Steps still to run. */
int SCRIPTRUN_StepsLeft(void);
/* Back to program start: no script. */
void SCRIPTRUN_Reset(void);
