/*
 * bonuslink.h -- what the bonus-content browser needs of the game beyond the UI's own
 * link: the game-state request, the title music, the database's token search for the
 * glyph preloads, the film player, and the streamed music tracks of its music pages.
 *
 * The UI sits below the game and the sound module: the game installs this table at
 * start-up (bonuswiring.cpp). Every entry may be null; without one the browser still
 * runs and simply does without (no film, no sound).
 *
 * Platform services: none of its own (the game's, through the link).
 */
#pragma once

#include <string>
#include <vector>

/* A streamed music track opened for the browser's music player; owned by the game side. */
typedef struct BonusTrackStream BonusTrackStream;

typedef struct BonusGameLink {
    /* Requests a game state (SetGameState). */
    void (*setGameState)(int state);
    /* The title-screen music: stops the playing music track (SOUND_StopMusic) and plays
     * a track by its number (SOUND_PlayMusic). */
    void (*stopMusic)(void);
    void (*playMusic)(int track);
    /* Every localised text, of every language, whose token contains text
     * (TARQDB_FindTokens). */
    std::vector<std::string> (*findTokens)(const std::string &text);
    /* The film folder chosen for the display now (GetFMVClipPath of an empty name). */
    std::string (*filmFolder)(void);
    /* Plays films (names below the film folder, without extension) and then asks for the
     * next game state (StartFMVPlayback). False when the player refuses. */
    bool (*startFilms)(const std::vector<std::string> &names, int next_state);
    /* A streamed Ogg Vorbis track in the music group (SOUND_OpenOggStream): null when the
     * file cannot be opened or decoded (logged by the sound module). */
    BonusTrackStream *(*openTrack)(const char *path);
    /* Stops and releases a track (SOUND_CloseOggStream); nothing for null. */
    void (*closeTrack)(BonusTrackStream *track);
    /* Starts, stops (keeping the position) and seeks a track to a sample frame. */
    void (*startTrack)(BonusTrackStream *track);
    void (*stopTrack)(BonusTrackStream *track);
    void (*seekTrack)(BonusTrackStream *track, unsigned long long frame);
    /* True once a started track has played to its end; safe to poll from the UI. */
    bool (*trackAtEnd)(BonusTrackStream *track);
    /* Whether the track is playing now, and its length in seconds (0 when unknown). */
    bool (*trackPlaying)(BonusTrackStream *track);
    float (*trackLength)(BonusTrackStream *track);
    /* The music group paused and started again (SOUND_PauseMusic, SOUND_ResumeMusic). */
    void (*pauseMusic)(void);
    void (*resumeMusic)(void);
    /* A pad axis of the input context (INPUT2_GetAxis): 3 and 4 pad 1's right stick,
     * 5 and 6 its triggers. */
    float (*padAxis)(int axis);
} BonusGameLink;

/* Installs the link (copied); null removes it. */
void BONUS_SetGameLink(const BonusGameLink *link);
/* The installed link (all entries null when none is installed). */
const BonusGameLink &BONUS_GetGameLink(void);
