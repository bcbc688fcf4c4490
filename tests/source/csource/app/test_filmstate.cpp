/*
 * The film state: a queued list entered, played on the film screen through a parallel
 * camera to its end and left again, with generated films in the test's media folder; the
 * state that follows a list, a skip or an empty list; the logo films marked seen at their
 * end; a second list refused while one plays; the logo films never paused.
 */
#include <SDL.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "source/csource/app/appwiring.h"
#include "source/csource/app/gameproc.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/app/save.h"
#include "source/csource/world/scene.h"
#include "tests/source/csource/game_test_support.h"
#include "tools/mkfilm/filmwrite.h"
#include "ui/tarqui.h"
#include "video/fmv.h"
#include "vorlex/core/v1db/vxv1db.h"

namespace {

std::string g_filmMedia;

class FilmStates : public GameFileTest {
protected:
    void SetUp() override
    {
        GameFileTest::SetUp();
        VxV1dbBegin();
        SCENE_CreateRoot(); /* the camera actor the films look through */
        CaptureLogs();
        APP_InstallLayerLinks();
        /* The game's own link, with the films read from this test's folder. */
        g_filmMedia = path("media");
        FilmGameLink link = FMV_GetGameLink();
        link.mediaPath = [](const char *a, const char *b) {
            static std::string p;
            p = g_filmMedia + "/" + a + "/" + b;
            return p.c_str();
        };
        FMV_SetGameLink(&link);
        FMV_StartPlayer(1, nullptr);
        g_tarqUI = CreateTarqUI(nullptr);
        SetStartupPreloadDone();
    }
    void TearDown() override
    {
        FMV_StopPlayer();
        GAME_ResetAll();
        VxV1dbEnd();
        GameFileTest::TearDown();
    }
    void WriteFilm(const std::string &name, int frames)
    {
        FilmSpec spec;
        spec.width = 32;
        spec.height = 32;
        spec.frames = frames;
        spec.channels = 0; /* no sound module here */
        std::string bytes, error;
        ASSERT_TRUE(FILMWRITE_Encode(spec, &bytes, &error)) << error;
        writeFile("media/fmv/ogv_1080/" + name + ".ogv", bytes);
    }
    /* Performs the pending switch, as the end of a main-loop pass does. */
    void Switch()
    {
        UpdateGameState();
    }
    /* Runs the film state's frames until a state is asked for; that state. */
    int PlayToTheEnd()
    {
        for (int i = 0; i < 20000 && GetFinalRequestedState() == GS_MAX; i++) {
            FMV_UpdatePlayer(1.0f / 30.0f);
            GameStateTable[GS_FMV].frame(GS_FMV, 1.0f / 30.0f);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return GetFinalRequestedState();
    }
    static int CameraType()
    {
        return CameraActor ? ((vx_camera *)CameraActor->type_data)->type : -1;
    }
};

TEST_F(FilmStates, TheLogoFilmsPlayToTheirEndAndAreMarkedSeen)
{
    WriteFilm("first", 12);
    WriteFilm("second", 12);
    const char *names[] = {"first", "missing", "second"};
    ASSERT_EQ(g_OptionBlock.canSkipPublisher, 0);
    StartFMVPlayback(names, 3, GS_INTRO);
    EXPECT_EQ(GetRequestedGameState(), GS_FMV) << "the film state needs no loading";
    EXPECT_EQ(GetFMVNextState(), GS_INTRO);
    Switch();
    ASSERT_EQ(GetGameState(), GS_FMV);
    EXPECT_TRUE(FMV_IsPlaying());
    EXPECT_EQ(g_tarqUI->ScreenSwitches(), std::vector<int>{GS_FMV}) << "the film screen shows";
    EXPECT_TRUE(SCENE_HandlesExist()) << "films before any level get the scene's handles";
    EXPECT_EQ(CameraType(), VX_CAMERA_PARALLEL);

    /* A second list while one plays is refused and changes nothing; the logo films are
     * not paused (they play on to the intro). */
    StartFMVPlayback(names, 1, GS_MAIN_MENU);
    EXPECT_EQ(CountLog("playback already started"), 1);
    EXPECT_EQ(GetFMVNextState(), GS_INTRO);
    EXPECT_EQ(GetRequestedGameState(), GS_MAX);
    PauseFMVPlayback();
    EXPECT_EQ(FMV_UpdateList(), FMV_LIST_PLAYING);

    EXPECT_EQ(PlayToTheEnd(), GS_INTRO);
    EXPECT_EQ(CountLog("Skipping clip missing.ogv"), 1);
    EXPECT_EQ(g_OptionBlock.canSkipPublisher, 1) << "the logo films may be skipped from now on";

    Switch(); /* through the loading state */
    EXPECT_NE(GetGameState(), GS_FMV);
    EXPECT_FALSE(FMV_IsPlaying());
    EXPECT_FALSE(SCENE_HandlesExist()) << "the handles the films made go with them";
    EXPECT_EQ(CameraType(), VX_CAMERA_PERSPECTIVE);
}

/* What follows a list that is skipped, that has nothing to play, or that was never
 * queued; only the logo films' own end marks them seen. */
TEST_F(FilmStates, TheStateAfterTheFilms)
{
    WriteFilm("long", 240);
    const char *playable[] = {"long"};
    const char *unplayable[] = {"nothing", "neither"};

    StartFMVPlayback(playable, 1, GS_BONUS_CONTENT);
    Switch();
    ASSERT_TRUE(FMV_IsPlaying());
    PauseFMVPlayback();
    EXPECT_EQ(FMV_UpdateList(), FMV_LIST_IDLE) << "a bonus film pauses";
    ResumeFMVPlayback();
    EXPECT_EQ(SkipFMVPlayback(), GS_BONUS_CONTENT);
    EXPECT_EQ(GetFinalRequestedState(), GS_BONUS_CONTENT);
    Switch();
    EXPECT_EQ(GetGameState(), GS_BONUS_CONTENT);
    EXPECT_FALSE(FMV_IsPlaying());
    EXPECT_EQ(SkipFMVPlayback(), 0) << "nothing to skip";
    EXPECT_EQ(GetRequestedGameState(), GS_MAX);

    StartFMVPlayback(unplayable, 2, GS_INTRO);
    Switch();
    EXPECT_EQ(GetFinalRequestedState(), GS_INTRO) << "a list without a playable clip goes on at once";
    EXPECT_EQ(CountLog("No clip of the film list could be played"), 1);
    EXPECT_EQ(g_OptionBlock.canSkipPublisher, 1) << "the logo list ended";
    Switch();

    g_OptionBlock.canSkipPublisher = 0;
    StartFMVPlayback(unplayable, 2, GS_BONUS_CONTENT);
    Switch();
    EXPECT_EQ(GetFinalRequestedState(), GS_BONUS_CONTENT);
    EXPECT_EQ(g_OptionBlock.canSkipPublisher, 0) << "only the logo films mark themselves seen";
    Switch();

    GameStateReset();
    GameProcReset();
    SetStartupPreloadDone();
    SetGameStateDirect(GS_FMV);
    Switch();
    EXPECT_EQ(GetFinalRequestedState(), GS_MAIN_MENU) << "the film state without a list";
    EXPECT_EQ(CountLog("Must call 'StartFMVPlayback'"), 1);
}

} // namespace
