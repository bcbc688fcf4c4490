/* The bonus-content browser's music tracks in the sound module, on SDL's dummy audio
 * driver with the device stopped, so that the test mixes by itself and decides when a
 * track has played to its end: opening the sample tracks, their length, start, the end
 * of a track, rewinding, and a missing or damaged track refused with a log line. */
#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "audio/soundint.h"
#include "source/csource/app/appwiring.h"
#include "source/csource/app/config.h"
#include "source/csource/app/platformlayer.h"
#include "source/csource/sound/gamesound.h"
#include "tests/source/csource/game_test_support.h"
#include "tests/support/log_capture.h"
#include "ui/screens/bonuslink.h"

namespace {

class BonusTracks : public GameFileTest {
protected:
    void SetUp() override
    {
        GameFileTest::SetUp();
        CaptureLogs();
        music_ = TestGameDir() + "/media/music/bonus_content/OGS";
        if (!std::filesystem::exists(music_ + "/om01.ogg"))
            GTEST_SKIP() << "the game folder is not built";
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        audio_ = true;
        g_platform = &platform_;
        CONFIG_SetDefaults(&g_GameConfig);
        ASSERT_EQ(AUDIO_Init(), 1);
        ASSERT_NE(g_soundContext, nullptr);
        SDL_PauseAudioDevice(g_soundContext->device, 1);
        APP_InstallBonusLink();
    }
    void TearDown() override
    {
        BONUS_SetGameLink(nullptr);
        if (audio_) {
            AUDIO_Shutdown();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        ReleaseLogs();
        GameFileTest::TearDown();
    }
    /* Mixes frames as the device would ask for them. */
    void Mix(size_t frames)
    {
        std::vector<float> out(2048);
        for (size_t at = 0; at < frames; at += 1024)
            SOUND_DeviceCallback(g_soundContext, (vx_uint8 *)out.data(), (int)(out.size() * sizeof(float)));
    }
    std::string music_;
    PlatformContext platform_ = {};
    bool audio_ = false;
};

TEST_F(BonusTracks, ATrackPlaysToItsEndAndStartsAgainAfterARewind)
{
    const BonusGameLink &link = BONUS_GetGameLink();
    BonusTrackStream *track = link.openTrack((music_ + "/om01.ogg").c_str());
    ASSERT_NE(track, nullptr);
    /* om01 is four notes over three seconds. */
    EXPECT_NEAR(link.trackLength(track), 3.f, 0.05f);
    EXPECT_FALSE(link.trackAtEnd(track));
    link.startTrack(track);
    EXPECT_TRUE(link.trackPlaying(track));
    const size_t rate = (size_t)g_soundContext->obtained.freq;
    Mix(rate * 2);
    EXPECT_FALSE(link.trackAtEnd(track));
    Mix(rate * 2);
    EXPECT_TRUE(link.trackAtEnd(track));
    /* Stopped and rewound, it stays silent; started again it plays from its start. */
    link.seekTrack(track, 0);
    link.stopTrack(track);
    Mix(1024);
    EXPECT_FALSE(link.trackPlaying(track));
    link.startTrack(track);
    Mix(rate);
    EXPECT_TRUE(link.trackPlaying(track));
    EXPECT_FALSE(link.trackAtEnd(track));
    Mix(rate * 3);
    EXPECT_TRUE(link.trackAtEnd(track));
    /* A finished track started again plays once more. */
    link.startTrack(track);
    Mix(rate);
    EXPECT_FALSE(link.trackAtEnd(track));
    link.closeTrack(track);
    link.closeTrack(nullptr);
}

TEST_F(BonusTracks, MissingOrDamagedTracksAreRefusedWithALogLine)
{
    const BonusGameLink &link = BONUS_GetGameLink();
    std::ofstream("damaged.ogg") << "OggS but not really";
    for (const std::string &p : {std::string("missing.ogg"), std::string("damaged.ogg")}) {
        EXPECT_EQ(link.openTrack(p.c_str()), nullptr) << p;
    }
    /* The missing file is said to be missing; the damaged one is an error. */
    EXPECT_EQ(CountLog("missing.ogg is missing; that sound stays silent.", VX_LOG_WARNING, SOUND_LOG), 1);
    EXPECT_EQ(CountLog("Error loading damaged.ogg: Invalid file", VX_LOG_ERROR, SOUND_LOG), 1);
    EXPECT_EQ(CountLog("Error loading", VX_LOG_ERROR, SOUND_LOG), 1);
    EXPECT_FALSE(link.trackAtEnd(nullptr));
    EXPECT_EQ(link.trackLength(nullptr), 0.f);
}

} // namespace
