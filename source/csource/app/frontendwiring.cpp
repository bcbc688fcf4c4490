/*
 * frontendwiring.cpp -- the title screen's link into the game: the state switch and
 * quitting, the live progress and option blocks, the save file at the platform's save
 * path, the database's texts, and the globals a new game resets.
 */
#include "source/csource/app/appwiring.h"

#include "source/csource/app/gameproc.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/app/platformlayer.h"
#include "source/csource/app/tarqdb.h"
#include "source/csource/app/tarqmain.h"
#include "source/csource/strat/strat.h"
#include "source/csource/strat/stratglobals.h"
#include "ui/screens/frontendlink.h"

static const char *save_path(void)
{
    return g_platform ? PLATFORM_GetPath(g_platform, PLATFORM_PATH_SAVE) : NULL;
}

static int read_save_file(uint8_t *payload)
{
    const char *path = save_path();
    return path && SAVE_ReadFile(path, g_platform, payload) ? 1 : 0;
}

static int write_save_file(const uint8_t *payload)
{
    const char *path = save_path();
    return path ? SAVE_WriteFile(path, g_platform, payload) : -1;
}

void APP_InstallFrontendLink(void)
{
    FrontendGameLink link = {};
    link.setGameState = SetGameState;
    link.requestQuit = RequestQuit;
    link.progress = g_progress.bytes;
    link.options = (uint8_t *)&g_OptionBlock;
    link.readSaveFile = read_save_file;
    link.writeSaveFile = write_save_file;
    link.defaultPayload = SAVE_DefaultPayload;
    link.saveGlobalData = SaveGlobalData;
    link.loadSlot = SAVE_LoadSlot;
    link.dbText = GetDbText;
    link.newGamePending = &g_resetProgress;
    link.playerLives = &lives;
    link.pickupTotal = &crystalTotal;
    link.creditsReturnMode = &g_endingVariant;
    FRONTEND_SetGameLink(&link);
}
