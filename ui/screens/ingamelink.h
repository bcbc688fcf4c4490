/*
 * ingamelink.h -- what the in-game screen needs of the game beyond the menus' common
 * link (uilink.h): the pickup counters it shows, the secrets, the level and its intro,
 * the holds and fades that gate a pause, the end-of-level tally, the veil over the
 * scene, the sound streams, the state switch, the save file and the boss events.
 *
 * The game installs one at start-up. Every entry may be null: a null counter reads 0,
 * a null query answers as when nothing runs (no fade, no hold, no intro, the tally
 * idle), and a null call does nothing.
 *
 * Platform services: none of its own (the game's, through the link).
 */
#pragma once

#include <stddef.h>
#include <stdint.h>

/* A boss of the running fight as the screen shows it. The game hands the screen the
 * same object for the same boss for as long as the game runs, so that the screen can
 * tell which boss an event is about by its address. */
class IngameBoss {
public:
    virtual int GetBossId() const = 0;                     /* 0..10: its portrait and name */
    virtual const char *GetName(size_t *length) const = 0; /* the boss strat's name, counted */
    virtual int32_t GetValue() const = 0;                  /* hit points or countdown shown */
    virtual int32_t GetMaxValue() const = 0;

protected:
    ~IngameBoss() = default;
};

/* What hears the game's boss events, in the order the game reports them. */
class IngameBossListener {
public:
    virtual void OnBossStart(IngameBoss *boss, int world, int subLevel) = 0;
    virtual void OnBossHealthChanged(IngameBoss *boss, uint32_t from, uint32_t to) = 0;
    virtual void OnBossDefeated(IngameBoss *boss) = 0;
    virtual void OnBossChanged(IngameBoss *boss) = 0; /* a boss, or null */

protected:
    ~IngameBossListener() = default;
};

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
    /* Adds a listener to the game's boss events, and removes it (nothing when it is not
     * listening). */
    void (*addBossListener)(IngameBossListener *listener);
    void (*removeBossListener)(IngameBossListener *listener);
} IngameGameLink;

/* Installs the link (copied); null removes it. */
void UI_SetIngameLink(const IngameGameLink *link);
/* The installed link (all entries null when none is installed). */
const IngameGameLink &UI_GetIngameLink(void);
