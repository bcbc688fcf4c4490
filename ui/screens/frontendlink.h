/*
 * frontendlink.h -- what the title screen needs of the game, as a table of calls and
 * records the game installs at start-up (the UI sits below the game and never calls it
 * by name): the state switch and quitting, the live progress block and option block,
 * the save file's payload, the global data and slot loads, the database's texts, and
 * the few globals a new game resets.
 *
 * Every entry may be null; a screen skips what is missing (a save file that cannot be
 * read is then treated as missing, and nothing is written).
 *
 * Platform services: none of its own (the game's, through the link).
 */
#pragma once

#include <stdint.h>

typedef struct FrontendGameLink {
    /* Requests a game state (SetGameState) and ends the program (RequestQuit). */
    void (*setGameState)(int state);
    void (*requestQuit)(void);
    /* The live 202-byte progress block and the live 76-byte option block (save.h). */
    uint8_t *progress;
    uint8_t *options;
    /* The save file's 898-byte payload: read into payload (1, or 0 when it cannot be
     * read, payload untouched) and written (0, or -1). */
    int (*readSaveFile)(uint8_t *payload);
    int (*writeSaveFile)(const uint8_t *payload);
    /* The default payload (SAVE_DefaultPayload). */
    void (*defaultPayload)(uint8_t *payload);
    /* The option block into the save file and config.ini (SAVE_SaveGlobalData); 0 or -1. */
    int (*saveGlobalData)(void);
    /* The option block's current slot into the live progress (SAVE_LoadSlot); 0 or -1. */
    int (*loadSlot)(void);
    /* The localised text of a token, the token itself when it has none (GetDbText). */
    const char *(*dbText)(const char *token);
    /* The next island entry starts a new game (non-zero). */
    int *newGamePending;
    /* The player's lives and the crystal bank toward the next life. */
    int32_t *playerLives;
    int32_t *pickupTotal;
    /* Where the credits return when they end: 2 after the title screen started them. */
    int *creditsReturnMode;
} FrontendGameLink;

/* Installs the link (copied); null removes it. */
void FRONTEND_SetGameLink(const FrontendGameLink *link);
/* The installed link (all entries null when none is installed). */
const FrontendGameLink &FRONTEND_GetGameLink(void);
