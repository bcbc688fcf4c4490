/*
 * tally.h -- the end-of-level tally: the screen dimmed, music and ambience stopped and a
 * jingle played, the legacy panel slid away and the in-game screen's level statistics
 * shown, then the level's crystals moved one by one into the running total, every
 * hundredth becoming an extra life.
 *
 * A strat starts it (stLevelStats, or the sub-level end); the frame driver advances it
 * once per rendered frame after the panel; the in-game screen and the island procedure
 * ask whether it is idle and stop it. The half-transparent overlay it pushes stays
 * across the stop until the next state switch or level stop (TALLY_ClearOverlay).
 *
 * Start, stop, idle query and the overlay's removal are declared in gameplay.h.
 * Main thread only.
 *
 * Platform services, all in one place (TallyCalls, the real ones by default): the
 * renderer's pre-fade overlay stack, the sound module's music, ambience, group volumes
 * and cut-scene streams, the interface sounds, the achievements; besides them the
 * follow camera's hold flag (world/camera.h), the panel (PANEL_HideAll), the UI root
 * and the collectable counters.
 */
#pragma once

#include "source/csource/strat/gameplay.h"
#include "vorlex/core/fw/vxtypes.h"

#define TALLY_START_DELAY 60  /* frames before the first count can begin */
#define TALLY_WAIT 45         /* frames of the statistics shown first */
#define TALLY_RESUME_DELAY 59 /* frames after the wait before the first crystal */
#define TALLY_JINGLE_STREAM 21 /* cut-scene stream "jcomp2" */
#define TALLY_SOUND_VOLUME 50
#define TALLY_LIFE_CRYSTALS 100

typedef struct TallyCalls {
    void (*pushPreFade)(const float rgba[4]);
    void (*popPreFade)(void);
    void (*stopMusic)(void);
    void (*stopAmbient)(void);
    /* The cut-scene group at the effects group's volume, then the jingle stream. */
    void (*playJingle)(void);
    /* An interface sound: "CRYS" (0) or "SEEDRED" (1), at volume 0..127. */
    void (*playSound)(int seed, int volume);
    void (*incrementAchievement)(const char *id, double delta);
} TallyCalls;
#define TALLY_SOUND_CRYS 0
#define TALLY_SOUND_SEEDRED 1
extern TallyCalls Tally;

typedef struct TallyState {
    vx_uint8 active;
    vx_uint8 overlayPushed;
    vx_uint8 started;
    vx_int32 delay;
    vx_int32 wait;
} TallyState;

const TallyState *TALLY_GetState(void);

/* Idle, no overlay, the real calls back (the overlay itself is only forgotten). */
void TALLY_Reset(void);
