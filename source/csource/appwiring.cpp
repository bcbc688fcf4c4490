/*
 * appwiring.cpp -- the main function's calls into settings, database, input and save
 * file. The modules that are not wired in yet run with a fresh install's defaults.
 */
#include "source/csource/appwiring.h"

#include <SDL.h>

#include "vorlex/core/fw/vxdiag.h"

static AppSettings settings;

static void set_defaults(void)
{
    settings = AppSettings{};
    settings.logLevel = 2;
    settings.windowMode = 0;
    settings.windowedWidth = 1280;
    settings.windowedHeight = 720;
    settings.fullscreenWidth = 1920;
    settings.fullscreenHeight = 1080;
    settings.sampleCount = 2;
    settings.vsync = 1;
    settings.refreshRate = 60;
    settings.effectsVolume = settings.musicVolume = settings.ambientVolume = 16;
}

AppSettings *APP_Settings(void)
{
    return &settings;
}

void APP_SaveInit(void) {}
void APP_SaveShutdown(void) {}
void APP_LoadGlobalData(void) {}
void APP_SaveGlobalData(void) {}

void APP_LoadConfig(void)
{
    set_defaults();
}

void APP_SaveConfig(void) {}

int APP_OpenDatabase(const char *path)
{
    (void)path;
    return 1;
}

void APP_CloseDatabase(void) {}

const char *APP_DatabaseText(const char *token)
{
    return token;
}

void APP_InitAchievements(void) {}
void APP_ShutdownAchievements(void) {}

int APP_CreateInput(void)
{
    return 1;
}

void APP_DestroyInput(void) {}
void APP_InputHandleEvent(const SDL_Event *event)
{
    (void)event;
}
void APP_InputUpdate(void) {}

int APP_InputNavStart(void)
{
    return 0;
}

int APP_InputAnyPlainKey(void)
{
    return 0;
}
