/*
 * panel.h -- the legacy heads-up panel: three counters (creatures rescued, crystals,
 * lives) that slide in from the screen edges when their value changes and slide out a
 * while after, the five coloured crystals and the two keys, all built from the game
 * world's sprites in the scene's 2-D overlay.
 *
 * A counter is an anchor sprite without picture carrying its icon and digit instances;
 * sliding means setting the anchor's target position, toward which the sprite eases
 * every rendered frame. Display times count rendered frames (g_frameCounter), not ticks.
 *
 * The entry points the frame driver and the state procedures call are declared in
 * gameplay.h; this header adds the collectables' calls, the view of the state that the
 * tests read, and the reset.
 *
 * Every operation except PANEL_Init, PANEL_SetExtents and PANEL_HideAll does nothing
 * while the panel is not ready (it is never ready in the demo, the secret round and the
 * title scene). Main thread only.
 *
 * Platform services, all in one place: the sprites (world/sprite.h), the frame counter
 * and the UI root (app/tarqmain.h), the demo state (app/gamestate.h), the level index and
 * kind (world/levelstate.h), the collectable counters (strat/stratglobals.h).
 */
#pragma once

#include "source/csource/strat/gameplay.h"
#include "vorlex/core/fw/vxtypes.h"

struct Sprite;

#define PANEL_DIGITS 3          /* a counter shows at most three digits */
#define PANEL_COLOUR_CRYSTALS 5 /* red, green, blue, yellow, purple */
#define PANEL_SHOW_FRAMES 90    /* frames a settled counter stays before sliding out */

/* Counter timers: idle, sliding in, hide at the next update; larger values are the
 * frame number after which the counter slides out. */
#define PANEL_TIMER_IDLE 0
#define PANEL_TIMER_SLIDING 1
#define PANEL_TIMER_HIDE 2

enum PanelCounterId { PANEL_CREATURES, PANEL_CRYSTALS, PANEL_LIVES, PANEL_COUNTERS };

typedef struct PanelCounter {
    struct Sprite *anchor;
    struct Sprite *icon;
    struct Sprite *digits[PANEL_DIGITS];
    int digitCount;
    vx_int32 timer;
} PanelCounter;

typedef struct PanelState {
    vx_int8 ready;                     /* panelReady */
    struct Sprite *templates[10];      /* the digit pictures 0..9, hidden */
    PanelCounter counters[PANEL_COUNTERS];
    struct Sprite *colourCrystals[PANEL_COLOUR_CRYSTALS];
    struct Sprite *keys[2];
    vx_int32 colourTimer;
    float plimmPanelX, crystalPanelX, livesPanelX; /* the counters' hidden-side x */
} PanelState;

/* The panel's state (read by tests and the debug overlay). */
const PanelState *PANEL_GetState(void);

/* 1 when the level carries a creature counter (not the secret and closing levels). */
int PANEL_LevelHasCreatures(int levelIndex);
/* The digits of a counter value, left to right, each capped at 9; returns the count. */
int PANEL_Digits(vx_int32 value, int out[PANEL_DIGITS]);

/* The counters' slides as the collectables change (see gameplay.h for the rest). */
void PANEL_PlimmsOn(void);
void PANEL_PlimmsOff(void);

/* Forgets every sprite pointer and puts the values back to program start (the sprites
 * themselves belong to the sprite list). */
void PANEL_Reset(void);
