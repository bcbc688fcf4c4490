/*
 * fade.h -- screen fades and the star wipe.
 *
 * A fade moves a level between 0 (clear) and 255 (covered), one step per rendered
 * frame by the frame time, at its rate per second (the old per-tick rate x 30). The
 * renderer's overlay draws it as a full-screen colour with alpha level / 255
 * (RendererSetFadeColour); in the Vorlex scene a quad "FadePoly" just in front of the
 * camera mirrors it. The star wipe ("WazPoly", the model "frontend/star.vxm") grows and
 * turns a star over the screen. Every game-state switch waits for the running fade to
 * finish, so state changes happen behind a covered screen.
 *
 * Kinds (FADE_Start):
 *   0, 4, above 12   cancel: no step, the actors freed, done
 *   1, 7             in from black (from 288 and 256)
 *   2, 6             out to white
 *   3                in from white
 *   5, 10, 11, 12    star wipe
 *   8                out to black
 *   9                dim: black rising to 96 and staying
 * When a fade of kind 5, 8, 10, 11 or 12 finishes and the hold flag is clear, the back
 * pixelmap is cleared.
 *
 * Main thread only.
 *
 * Platform services, all in one place: the renderer's fade overlay, the back pixelmap
 * and the frame time of the main loop (app/tarqmain.h), the scene's camera actor
 * (scene.h), the game-data folder for the star model (worldservices.h), the sound
 * interface's fade calls, and the long-black check the game installs.
 */
#pragma once

#include "vorlex/core/v1db/vxv1db.h"

#define FADE_CATEGORY "FADE"
#define FADE_STAR_MODEL "frontend/star.vxm"

/* The fade kinds the game uses by name. */
#define FADE_CANCEL 0
#define FADE_IN_BLACK 1
#define FADE_OUT_BLACK 8

/* The running step. */
enum {
    FADE_STEP_NONE = 0,
    FADE_STEP_OUT_BLACK,
    FADE_STEP_IN_BLACK,
    FADE_STEP_DIM,
    FADE_STEP_OUT_WHITE,
    FADE_STEP_IN_WHITE,
    FADE_STEP_STAR,
};

typedef struct FadeState {
    int step;          /* FADE_STEP_* */
    int kind;          /* the kind last started */
    float level;
    int done;          /* set at start-up */
    int hold;          /* set by FADE_Suspend */
    vx_actor *quad;    /* "FadePoly" */
    vx_actor *star;    /* "WazPoly" */
} FadeState;

extern FadeState g_fade;

/* While this answers 1 (a level end through a door), a finished fade to black keeps
 * rising past 255 to 275, holding the black screen about two thirds of a second
 * longer. The game installs it; none: never. */
typedef int FadeLongBlackFn(void);
void FADE_SetLongBlackCheck(FadeLongBlackFn *check);

/* Starts a fade of kind and runs its first step with the frame time. */
void FADE_Start(int kind);
/* Runs the running step with the main loop's frame time. */
void FADE_Update(void);
/* The same with a given frame time (seconds). */
void FADE_Step(float frameTime);
/* 1 once the last fade has finished (or was cancelled). */
int FADE_IsDone(void);
/* 1 while a step runs (a finished dim keeps its step). */
int FADE_IsRunning(void);
/* Hides the quad and the star and holds: the quad shows level 0 and a finishing fade
 * does not clear the back pixelmap (around level loads). */
void FADE_Suspend(void);
void FADE_Resume(void);
/* Frees the quad and the star with their models and materials. */
void FADE_Free(void);
/* The quad at level (0..255), white or black, and the renderer's overlay. */
void FADE_DrawQuad(int white, float level);
/* The star at the current level, and one step of its growth. */
void FADE_DrawStar(float frameTime);

/* Back to start-up: no step, done, nothing held, the actors forgotten (tests). */
void FADE_Reset(void);
