/*
 * appwiring.h -- the main function's calls into the settings, the game database, the
 * input context and the save file, gathered in one place.
 *
 * Each entry is what a step of start-up, the main loop or shutdown needs from those
 * modules. Until a module is wired in here, its entries run with the defaults a fresh
 * install would have (a window of 1280 by 720, log level 2, no saved options, no key
 * bindings), so the game starts and runs without it.
 *
 * Platform services: none beyond the modules it calls.
 */
#pragma once

#include "vorlex/core/fw/vxtypes.h"

union SDL_Event;

/* The settings the main function reads and writes (config.ini and the option block). */
typedef struct AppSettings {
    int logLevel;          /* Vorlex log level after start-up */
    int windowMode;        /* 0 windowed, 1 fullscreen, 2 borderless */
    int windowedWidth, windowedHeight;
    int fullscreenWidth, fullscreenHeight;
    int defaultWindowIsBorderless;
    int keepVolume;        /* focus changes leave the master volume alone */
    int sampleCount;       /* MSAA samples of the option block */
    int vsync;
    int refreshRate;
    int musicMode;
    int effectsVolume, musicVolume, ambientVolume; /* 0..16 */
} AppSettings;

/* The settings in force. */
AppSettings *APP_Settings(void);

/* Save manager and option block. */
void APP_SaveInit(void);
void APP_SaveShutdown(void);
void APP_LoadGlobalData(void);
void APP_SaveGlobalData(void);

/* Defaults, then config.ini (a missing or bad file logs the warning and keeps defaults). */
void APP_LoadConfig(void);
/* Writes config.ini with the settings in force (nothing reported when it cannot). */
void APP_SaveConfig(void);

/* The game database at path: 1 when open; texts by token (the token itself when none). */
int APP_OpenDatabase(const char *path);
void APP_CloseDatabase(void);
const char *APP_DatabaseText(const char *token);
void APP_InitAchievements(void);
void APP_ShutdownAchievements(void);

/* The input context. */
int APP_CreateInput(void);
void APP_DestroyInput(void);
void APP_InputHandleEvent(const union SDL_Event *event);
void APP_InputUpdate(void);
/* Escape or a pad's Start is down. */
int APP_InputNavStart(void);
/* The first key or button down is a plain (non-modifier) key. */
int APP_InputAnyPlainKey(void);
