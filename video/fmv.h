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

/* What the film player asks of the game; every entry may be null. */
typedef struct FilmGameLink {
    void (*requestGameState)(int state); /* a state switch, taken at the end of the pass */
    void (*switchScreen)(int screen);    /* the UI screen of that number */
    void (*pauseMusic)(void);
    void (*resumeMusic)(void);
} FilmGameLink;

/* Installs the game link (copied); null removes it. */
void FMV_SetGameLink(const FilmGameLink *link);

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
