#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "formats/animset.h"
#include "formats/levelmap.h"
#include "formats/modelset.h"
#include "formats/worldservices.h"
#include "source/csource/app/appwiring.h"
#include "source/csource/app/config.h"
#include "source/csource/app/gameinput.h"
#include "source/csource/app/gameproc.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/app/menulink.h"
#include "source/csource/app/pathlib.h"
#include "source/csource/app/platformlayer.h"
#include "source/csource/app/save.h"
#include "source/csource/app/savemanager.h"
#include "source/csource/app/tarqdb.h"
#include "source/csource/app/tarqmain.h"
#include "source/csource/app/wadfile.h"
#include "source/csource/sound/gamesound.h"
#include "source/csource/strat/filelist.h"
#include "source/csource/strat/strat.h"
#include "source/csource/world/interp.h"
#include "source/csource/world/levelstate.h"
#include "source/csource/world/texanim.h"
#include "tests/source/csource/game_test_support.h"
#include "ui/tarqui.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxres.h"

namespace {

class GameReset : public GameFileTest {};

/* One module's state: how a test dirties it and whether it is back at program start. */
struct ModuleState {
    const char *name;
    std::function<void()> dirty;
    std::function<bool()> atStart;
};

std::vector<ModuleState> Modules()
{
    static ProgressBlock progress;
    static FileListEntry entry;
    static AnimSet anim;
    static ModelSet set;
    return {
        {"level state", [] { LevelTickCount = 9; GamePaused = 1; CurrentStyle = 4; },
         [] { return LevelTickCount == 0 && GamePaused == 0 && CurrentStyle == LEVEL_STYLE_NONE; }},
        {"tick counters", [] { GameTickCount = 5; FrameTickCount = 2; },
         [] { return GameTickCount == 0 && FrameTickCount == 0; }},
        {"progress", [] { ProgressSetI32(&g_progress, PROGRESSBLOCK_LIVES, 3); },
         [] { return memcmp(&g_progress, &progress, sizeof progress) == 0; }},
        {"file list", [] { FileList = &entry; FileListCount = 1; FileListIndex['A'] = 1; },
         [] { return FileList == nullptr && FileListCount == 0 && FileListIndex['A'] == 0; }},
        {"animation lists", [] { AnimLists[1][0] = &anim; AnimListCount[1] = 1; },
         [] { return AnimLists[1][0] == nullptr && AnimListCount[1] == 0; }},
        {"model scopes", [] { ModelScopes[1][0] = &set; ModelScopeCount[1] = 1; KeptModelCount = 2; },
         [] { return ModelScopes[1][0] == nullptr && ModelScopeCount[1] == 0 && KeptModelCount == 0; }},
        {"map pieces", [] { MapRawPieces[0][0][0] = 7; }, [] { return MapRawPieces[0][0][0] == 0; }},
        {"interpolation", [] { InterpEnabled = 0; }, [] { return InterpEnabled == 1; }},
        {"world services", [] { WorldServices s = {}; s.gameAlloc = [](size_t) -> void * { return nullptr; };
                                WORLD_SetServices(&s); WORLD_SetError(WORLD_ERR_BAD_VALUE, "x", "y"); },
         [] { return WORLD_GetServices()->gameAlloc == nullptr && WORLD_LastError() == WORLD_OK; }},
        {"game states", [] { SetStartupPreloadDone(); SetDeferredGameState(GS_GAME); },
         [] { return !IsStartupPreloadDone() && GetDeferredGameState() == GS_MAX; }},
        {"state procedures", [] { g_levelNumber = 4; strcpy(g_namedMap, "X"); },
         [] { return g_levelNumber == 0 && g_namedMap[0] == '\0'; }},
        {"config", [] { CONFIG_SetDefaults(&g_GameConfig); g_GameConfig.windowMode = 2; },
         [] { GameConfig zero = {}; return memcmp(&g_GameConfig, &zero, sizeof zero) == 0; }},
        {"pad", [] { g_PadHeld = 1; g_PadType = PAD_NORMAL; g_DemoLength = 3; },
         [] { return g_PadHeld == 0 && g_PadType == PAD_REMASTER && g_DemoLength == 0; }},
        {"input context", [] { ASSERT_EQ(APP_CreateInput(), 1); }, [] { return g_input == nullptr; }},
        {"path style", [] { PATH_SetStyle(PATH_STYLE_WINDOWS); }, [] { return PATH_GetStyle() == PATH_STYLE_UNIX; }},
        {"option block", [] { g_OptionBlock.musicVolume = 1; },
         [] { return memcmp(&g_OptionBlock, &OptionBlockDefaults, sizeof g_OptionBlock) == 0; }},
        {"save manager", [] { ASSERT_TRUE(SaveManager::Initialize("save/")); },
         [] { return !SaveManager::IsInitialized(); }},
        {"database choice", [] { g_LanguageIndex = 2; g_PseudoLocalisation = 1; },
         [] { return g_LanguageIndex == -1 && g_PseudoLocalisation == 0 && g_TarqDatabase == nullptr; }},
        {"main function", [] { g_tarqUI = CreateTarqUI(nullptr); g_activeController = 3; g_frameCounter = 8; },
         [] { return g_tarqUI == nullptr && g_activeController == -1 && g_frameCounter == 0; }},
        {"menu link", [] { APP_InstallMenuLink(); }, [] { return MENULINK_Get()->switchScreen == nullptr; }},
        {"platform", [] { g_platform = (PlatformContext *)&set; }, [] { return g_platform == nullptr; }},
        {"sound interface", [] { g_audioSlotSelect = 2; g_audioSlotDeathFx = 0; g_audioPreloadMark = 3;
                                 g_audioHeroMark = 4; g_audioTop = 5; },
         [] { return g_soundContext == nullptr && g_audioSlotSelect == -1 && g_audioSlotDeathFx == -1 &&
                     g_audioPreloadMark == 0 && g_audioHeroMark == 0 && g_audioTop == 0; }},
    };
}

/* Each module dirtied alone, then the one reset: a module missing from the reset lists,
 * or a reset that forgets a value, leaves its state as the test set it. */
TEST_F(GameReset, EveryModuleReturnsToItsProgramStartState)
{
    for (const ModuleState &m : Modules()) {
        m.dirty();
        ASSERT_FALSE(m.atStart()) << m.name << ": the test did not change the state";
        GAME_ResetAll();
        EXPECT_TRUE(m.atStart()) << m.name;
    }
}

/* A reset right after the library ended and began again only forgets what lived in it.
 * The stand-in context hangs under the library's own anchor, so the library's end frees
 * it and the pointer the reset finds is truly stale: a reset that freed or read it would
 * be a use after free under the address sanitizer, and nothing is left to leak. */
TEST_F(GameReset, ResetAfterTheLibraryRestartsTouchesNoStaleResource)
{
    ASSERT_EQ(APP_CreateInput(), 1);
    g_platform = (PlatformContext *)VxResAllocate(fw.res, sizeof(PlatformContext), VX_MEMORY_APPLICATION);
    VxTestBeginLibrary();
    GAME_ResetAll();
    EXPECT_EQ(g_platform, nullptr);
    EXPECT_EQ(g_input, nullptr);
}

} // namespace
