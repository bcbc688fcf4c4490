/*
 * fmv.h -- the film player: a list of clips played one after another, their pictures
 * through the renderer's video overlay and their sound in the sound module's cut-scene
 * group; and the film kit behind it, started once, advanced every frame by the
 * unclamped frame time and stopped at shutdown.
 *
 * The player knows nothing of the game's flow: it does not say what comes after a list
 * nor when the film screen shows. The caller queues a list, plays it, advances it once a
 * frame until the update reports its end, and closes it; the music, the camera and the
 * state that follows are the caller's.
 *
 * The few services it needs of the game (the sound module, the display's size, the
 * media folder, the listener) come through the FilmGameLink that the game installs at
 * start-up. Without a link they are missing: no film sound, the folder "fmv" relative.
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
    struct SoundContext *(*soundContext)(void); /* the sound module, for the cut-scene group */
    /* The configured display: window mode and the full-screen and windowed sizes. */
    void (*displaySize)(int *windowMode, int fullscreen[2], int windowed[2]);
    /* The media folder joined with two parts (a scratch string). */
    const char *(*mediaPath)(const char *part1, const char *part2);
    /* The sound listener at the origin, looking at it (as each clip starts). */
    void (*resetListener)(void);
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

/* Queues a list of clips (names below the film folder, ".ogv" appended), replacing a
 * list that is queued but not playing; 0 (logged) while a clip plays. A list stays
 * queued after it is closed and plays again from its start. */
int FMV_QueueList(const char *const *clips, int count);
/* The number of clips queued (0 before the first list). */
int FMV_GetListLength(void);
/* Plays the queued list from its start: the first clip that opens plays, its picture on
 * the renderer's overlay. 1 when a clip plays; 0 when none of the list could be opened
 * (each logged), the list then being over. */
int FMV_PlayList(void);
/* What FMV_UpdateList found. */
#define FMV_LIST_IDLE 0    /* no clip plays, or it is paused */
#define FMV_LIST_PLAYING 1 /* a clip plays on (its next decoded frame handed to the overlay) */
#define FMV_LIST_ENDED 2   /* the last clip ended on this call; the list is over */
/* One frame of the list: a finished clip gives way to the next playable one, the
 * current clip's frame goes to the overlay and the video is kept in step with the sound. */
int FMV_UpdateList(void);
/* Stops the current clip's sound and pauses the cut-scene group (at a skip or the end). */
void FMV_StopSound(void);
/* Pauses the current clip, picture and sound / plays it on; nothing without one. */
void FMV_PauseList(void);
void FMV_ResumeList(void);
/* Lets go of the clips (sound, decoder, overlay) and takes the overlay off the renderer;
 * no clip plays afterwards. */
void FMV_CloseList(void);
/* Whether the list has a current clip: from the first clip played until FMV_CloseList,
 * also while it is paused and after the list's end. */
int FMV_IsPlaying(void);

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
