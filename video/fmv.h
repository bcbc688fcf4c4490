/*
 * fmv.h -- film playback as the game sees it: a list of clips played in the film state
 * GS_FMV (row 1 of the game-state table), after which the stored next state is
 * requested; and the film player itself, started once, advanced every frame by the
 * unclamped frame time and stopped at shutdown.
 *
 * The film player never calls into the game by name: its requests (the next game state,
 * the film screen, pausing and resuming the music) go through the FilmGameLink that the
 * game installs at start-up. Without a link the requests are dropped.
 *
 * Platform services: the film kit (decoding worker, clips), the sound module.
 */
#pragma once

#include <stdint.h>

#include <string>

/* What the film player asks of the game; every entry may be null. */
struct SoundContext;
class VideoOverlay;

typedef struct FilmGameLink {
    void (*requestGameState)(int state); /* a state switch, taken at the end of the pass */
    void (*switchScreen)(int screen);    /* the UI screen of that number */
    void (*pauseMusic)(void);
    void (*resumeMusic)(void);
    struct SoundContext *(*soundContext)(void); /* the sound module, for the cut-scene group */
    /* The configured display: window mode and the full-screen and windowed sizes. */
    void (*displaySize)(int *windowMode, int fullscreen[2], int windowed[2]);
    /* The media folder joined with two parts (a scratch string). */
    const char *(*mediaPath)(const char *part1, const char *part2);
    /* Creates the scene's actor handles when none exist yet; 1 when it made them. */
    int (*createSceneHandles)(void);
    void (*destroySceneHandles)(void);
    /* The scene camera for films (parallel, 1 x 1) or back to the game's perspective. */
    void (*filmCamera)(int parallel);
    /* The sound listener at the origin, looking at it. */
    void (*resetListener)(void);
    /* The logo films were seen: they may be skipped from now on (saved with the options). */
    void (*logoFilmsSeen)(void);
} FilmGameLink;

/* Installs the game link (copied); null removes it. */
void FMV_SetGameLink(const FilmGameLink *link);
/* The link in force (empty when none is installed). */
const FilmGameLink &FMV_GetGameLink(void);

/* Log function of the film kit: printf-style text. */
typedef void FmvLogFunction(const char *format, ...);

/* Starts the film player with its decoding workers and log function; 1 on success. */
int FMV_StartPlayer(int workerThreads, FmvLogFunction *log);
/* Advances the player by the real (unclamped) frame time. */
void FMV_UpdatePlayer(float rawFrameTime);
void FMV_StopPlayer(void);

/* Queues the clips (".ogv" appended), pauses the music, stores the next state and
 * requests GS_FMV; refused (logged) while a clip plays. */
void StartFMVPlayback(const char *const *clips, int count, int nextState);
/* Procedure and per-frame function of GS_FMV. */
void FMVProc(int state, int phase);
void FMVUpdate(int state, float frameTime);
int GetFMVNextState(void);
/* Whether a film list is playing. */
int FMVIsPlaying(void);
/* Stops the film sound and requests the next state; returns that state. */
int SkipFMVPlayback(void);
/* Pauses the current film (not the logo films) / plays it on. */
void PauseFMVPlayback(void);
void ResumeFMVPlayback(void);
/* Stops the film sound alone. */
void PauseFMVAudio(void);

/* Where a clip is read from: "fmv/ogv_4k/NAME" under the media folder when the display
 * in use is 2000 pixels or more on a side, else "fmv/ogv_1080/NAME". */
std::string GetFMVClipPath(const std::string &name);
/* Whether the configured display counts as large (above). */
int FMV_IsLargeDisplay(int windowMode, const int fullscreen[2], const int windowed[2]);
/* The audio clock against the video's: played frames p = (cursor - mixed, or 0) +
 * trunc(mixed x fraction), a = p / rate. 1 with *step = a - videoTime when the two
 * differ by more than FMV_SYNC_THRESHOLD seconds (and a > 0). */
int FMV_SyncStep(uint64_t cursor, uint64_t mixed, float fraction, uint32_t rate, float videoTime, float *step);
#define FMV_SYNC_THRESHOLD 0.06666667f /* one fifteenth of a second */

/* Diagnostics and tests: frames handed to the overlays, the clip index, the sync
 * corrections made, and the current clip's overlay (null when none). */
int FMV_GetUploadCount(void);
int FMV_GetClipIndex(void);
int FMV_GetSyncCount(void);
/* Frames of the current clip's sound handed to the mixer (its audio clock); 0 without. */
uint64_t FMV_GetAudioCursor(void);
/* The film frame number of the latest upload; -1 before the first. */
int64_t FMV_GetLastFrameNumber(void);
VideoOverlay *FMV_GetCurrentOverlay(void);
/* Forgets every list and clip (tests). */
void FMV_Reset(void);
