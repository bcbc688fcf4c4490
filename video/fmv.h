/*
 * fmv.h -- film playback as the game sees it: a list of clips played in the film state
 * GS_FMV (row 1 of the game-state table), after which the stored next state is
 * requested; and the film player itself, started once, advanced every frame by the
 * unclamped frame time and stopped at shutdown.
 *
 * Platform services: the film kit (decoding worker, clips), the sound module.
 */
#pragma once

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
