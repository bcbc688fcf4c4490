/*
 * ingamelink.h -- what the in-game screen needs of the game beyond the menus' common
 * link (uilink.h): the pickup counters it shows, the secrets, the level and its intro,
 * the holds and fades that gate a pause, the end-of-level tally, the veil over the
 * scene, the sound streams, the state switch, the save file and the boss hub.
 *
 * The game installs one at start-up. Every entry may be null: a null counter reads 0,
 * a null query answers as when nothing runs (no fade, no hold, no intro, the tally
 * idle), and a null call does nothing.
 *
 * Platform services: none of its own (the game's, through the link).
 */
#pragma once

#include <stdint.h>

class BossListener;

typedef struct IngameGameLink {
    /* The counters, read live by the "pickups" model: crystals of the level, the crystal
     * bank, rescued creatures, lives, the two keys, the bonus letters (bits 0..4), and the
     * eight jigsaw-piece flags. Banking the level's crystals writes the first, second and
     * fourth. */
    int32_t *pickupCount;
    int32_t *pickupTotal;
    const int32_t *plimmCount;
    int32_t *playerLives;
    const int32_t *keyCollected;
    const int32_t *littleKeyCollected;
    const int32_t *bonusLetters;
    const int32_t *jigsawPieces;
    /* The option block's debug-unlocked byte. */
    const uint8_t *debugUnlocked;

    /* The progress block's secret masks (bit i: secret i, 0..4). setSecretsOn stores the
     * switched-on mask and sets the game's secret-mode flags from it; when the
     * no-collision mode goes off it also gives the hero its collision back at once. */
    uint32_t (*secretsUnlocked)(void);
    uint32_t (*secretsOn)(void);
    void (*setSecretsOn)(uint32_t mask);
    /* Writes the live progress into the current save slot; 0, or -1. */
    int (*saveCurrentSlot)(void);
    /* Writes the option block and the configuration; 0, or -1. */
    int (*saveGlobalData)(void);

    /* The current level number (tens digit the island), and whether a level's intro
     * cut-scene was set up since the island was last shown. */
    int (*currentLevel)(void);
    int (*levelIntroStarted)(void);
    /* Non-zero while actor programs hold the hero. */
    int (*playerPauseCount)(void);
    /* Non-zero while the game's Start control is held (its key as config.ini binds it,
     * Enter by default, or a pad's Start). */
    int (*startHeld)(void);
    /* Non-zero while a screen fade runs; starts a fade of a kind (8: out to black). */
    int (*fadeRunning)(void);
    void (*fadeStart)(int kind);
    /* Sets (1) or clears (0) the request that ends the running in-engine cut-scene. */
    void (*setCutsceneSkip)(int skip);
    /* 1 while no end-of-level tally runs; stops a running tally. */
    int (*tallyIdle)(void);
    void (*tallyStop)(void);
    /* The renderer's pre-fade colour stack (red, green, blue, alpha). */
    void (*pushPreFade)(const float colour[4]);
    void (*popPreFade)(void);
    /* Music, ambience and cut-scene sound paused and resumed together. */
    void (*pauseStreams)(void);
    void (*resumeStreams)(void);
    /* Asks for a game state (GS_*); ends the program in order. */
    void (*setGameState)(int state);
    void (*requestQuit)(void);
    /* The boss hub's listener list. */
    void (*addBossListener)(BossListener *listener);
    void (*removeBossListener)(BossListener *listener);
} IngameGameLink;

/* Installs the link (copied); null removes it. */
void UI_SetIngameLink(const IngameGameLink *link);
/* The installed link (all entries null when none is installed). */
const IngameGameLink &UI_GetIngameLink(void);
