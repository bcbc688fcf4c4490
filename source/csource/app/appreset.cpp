/*
 * appreset.cpp -- the reset list of the application core: one call per module with
 * state (see gamereset.h for what a reset does and how to add one).
 */
#include "source/csource/app/appwiring.h"
#include "source/csource/app/config.h"
#include "source/csource/app/eventqueue.h"
#include "source/csource/app/gameinput.h"
#include "source/csource/app/gameproc.h"
#include "source/csource/app/gamereset.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/app/menulink.h"
#include "source/csource/app/onefile.h"
#include "source/csource/app/options.h"
#include "source/csource/app/pathlib.h"
#include "source/csource/app/platformlayer.h"
#include "source/csource/app/save.h"
#include "source/csource/app/scriptrun.h"
#include "source/csource/app/savemanager.h"
#include "source/csource/app/tarqdb.h"
#include "source/csource/app/tarqlog.h"
#include "source/csource/app/tarqmain.h"
#include "source/csource/app/virtualpad.h"
#include "source/csource/app/wadfile.h"

void GAME_ResetAppModules(void)
{
    APP_ResetWiring(); /* destroys the input context before the pad forgets its actions */
    PAD_Reset();
    VIRTUALPAD_Reset();
    EVENTQUEUE_Reset();
    CONFIG_Reset();
    OPTIONS_Reset();
    GameStateReset();
    GameProcReset();
    ACHIEVEMENTS_Reset();
    FILE_Reset();
    PATH_SetStyle(PATH_STYLE_UNIX);
    WAD_Reset();
    PLATFORM_Reset();
    SAVE_Reset();
    SaveManager::Reset();
    TARQDB_Reset();
    LOG_Reset();
    MAIN_Reset();
    MENULINK_Reset();
    SCRIPTRUN_Reset();
}
