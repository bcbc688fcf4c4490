/* The game's sound interface on the sample game's sounds: start-up and its preloads
 * from the sound archive, the unit conversions into the option block and the groups,
 * handles, the level reset's marks and the music mode. */
#include <SDL.h>
#include <math.h>

#include <filesystem>
#include <string>

#include "audio/soundint.h"
#include "source/csource/app/config.h"
#include "source/csource/app/platformlayer.h"
#include "source/csource/app/save.h"
#include "source/csource/app/tarqdb.h"
#include "source/csource/app/wadfile.h"
#include "source/csource/sound/gamesound.h"
#include "source/csource/strat/strat.h"
#include "tests/source/csource/game_test_support.h"
#include "tests/support/log_capture.h"

namespace {

#define SOUND_WAD 34

/* The interface over the built game folder's sound archive, music and database, on
 * SDL's dummy audio driver. */
class AudioLayer : public GameFileTest {
protected:
    void SetUp() override
    {
        GameFileTest::SetUp();
        CaptureLogs();
        std::string game = TestGameDir();
        if (!std::filesystem::exists(game + "/gdata/sound.idx") || !std::filesystem::exists(game + "/tarq.db"))
            GTEST_SKIP() << "the game folder is not built: " << game;
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        audio_ = true;
        gdata_ = game + "/gdata";
        platform_.paths[PLATFORM_PATH_GDATA] = gdata_.data();
        platform_.wads[SOUND_WAD] = WAD_Open(NULL, (gdata_ + "/sound").c_str());
        ASSERT_NE(platform_.wads[SOUND_WAD], nullptr);
        g_platform = &platform_;
        g_TarqDatabase = TARQDB_Open((game + "/tarq.db").c_str());
        ASSERT_NE(g_TarqDatabase, nullptr);
        CONFIG_SetDefaults(&g_GameConfig);
    }
    void TearDown() override
    {
        AUDIO_Shutdown();
        WAD_SetContext(0);
        if (platform_.wads[SOUND_WAD])
            WAD_Close(platform_.wads[SOUND_WAD]);
        if (audio_)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ReleaseLogs();
        GameFileTest::TearDown();
    }
    /* Starts the interface and stops its device, so that the test mixes by itself. */
    void start()
    {
        ASSERT_EQ(AUDIO_Init(), 1);
        ASSERT_NE(g_soundContext, nullptr);
        SDL_PauseAudioDevice(g_soundContext->device, 1);
    }
    std::vector<float> mix(size_t frames)
    {
        std::vector<float> out(frames * 2);
        for (size_t at = 0; at < frames; at += 1024) {
            size_t n = frames - at < 1024 ? frames - at : 1024;
            SOUND_DeviceCallback(g_soundContext, (vx_uint8 *)&out[at * 2], (int)(n * 2 * sizeof(float)));
        }
        return out;
    }
    static float peak(const std::vector<float> &v)
    {
        float p = 0;
        for (float x : v)
            p = fmaxf(p, fabsf(x));
        return p;
    }
    bool effectLoaded(int slot) { return g_soundContext->effects.slots[slot].live != nullptr; }
    std::string gdata_;
    PlatformContext platform_ = {};
    bool audio_ = false;
};

TEST_F(AudioLayer, StartUpPreloadsTheSevenSoundsFromTheSoundArchive)
{
    start();
    EXPECT_EQ(g_audioSlotSelect, 0);
    EXPECT_EQ(g_audioSlotStart, 1);
    EXPECT_EQ(g_audioSlotBonBeep, 2);
    EXPECT_EQ(g_audioSlotCrys, 3);
    EXPECT_EQ(g_audioSlotSeedRed, 4);
    EXPECT_EQ(g_audioSlotDeathFx, 0);
    EXPECT_EQ(g_audioSlotSfxCrys, 1);
    EXPECT_EQ(g_soundContext->obtained.freq, 48000) << "the configuration's rate";
    EXPECT_EQ(CountLog("", VX_LOG_ERROR, SOUND_LOG), 0);
    /* Started twice is started once. */
    SoundContext *ctx = g_soundContext;
    EXPECT_EQ(AUDIO_Init(), 1);
    EXPECT_EQ(g_soundContext, ctx);

    /* The preloaded interface sound plays at volume / 127 through the mixer. */
    EXPECT_EQ(AUDIO_PlayUI(g_audioSlotSelect, 127, 99), g_audioSlotSelect + 1);
    float full = peak(mix(2048));
    EXPECT_GT(full, 0.2f);
    mix(8192);
    EXPECT_EQ(AUDIO_PlayUI(g_audioSlotSelect, 64, 0), 1);
    EXPECT_NEAR(peak(mix(2048)), full * 64.0f / 127.0f, 0.01f);
    /* The death effect is stereo and plays from the effects group. */
    EXPECT_EQ(AUDIO_PlaySfx(g_audioSlotDeathFx, 127, 0), 1);
    EXPECT_GT(peak(mix(4096)), 0.1f);
}

TEST_F(AudioLayer, MusicCanBeDisabledAndAFailedStartLeavesTheGameSilent)
{
    g_GameConfig.musicEnabled = 0;
    start();
    EXPECT_EQ(g_soundContext->musicAvailable, 0);
    EXPECT_EQ(AUDIO_GetMusicMode(), -1);
    AUDIO_Shutdown();
    EXPECT_EQ(g_soundContext, nullptr);

    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio_ = false;
    EXPECT_EQ(AUDIO_Init(), 0);
    EXPECT_EQ(CountLog("Can't open audio device: ", VX_LOG_ERROR, SOUND_LOG), 1);
    EXPECT_EQ(g_soundContext, nullptr);
    EXPECT_EQ(AUDIO_PlayUI(0, 127, 0), -1);
    EXPECT_EQ(AUDIO_PlaySfx(0, 127, 0), -1);
    EXPECT_EQ(AUDIO_PlaySfxAt(0, 127, 0, nullptr), -1);
    EXPECT_EQ(AUDIO_LoadLevelSample("CRYS"), -1);
    EXPECT_EQ(AUDIO_GetEffectsVolume(), 0);
    AUDIO_StopSfx(1);
    AUDIO_MoveSfx(0, 1, nullptr);
    AUDIO_SetSfxPitch(1, 5);
    AUDIO_ResetLevel(1);
    AUDIO_SetEffectsVolume(9);
    EXPECT_EQ(g_OptionBlock.effectsVolume, 9) << "the player's choice is kept without sound";
    AUDIO_Shutdown();
}

TEST_F(AudioLayer, OptionVolumesAreClampedKeptAndApplied)
{
    start();
    struct Case {
        int given, kept;
    } cases[] = {{20, 16}, {16, 16}, {11, 11}, {1, 1}, {0, 0}, {-3, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given);
        AUDIO_SetMusicVolume(c.given);
        EXPECT_EQ(g_OptionBlock.musicVolume, c.kept);
        EXPECT_EQ(SOUND_GetMusicVolume(g_soundContext), c.kept / 16.0f);
        EXPECT_EQ(AUDIO_GetMusicVolume(), c.kept);

        AUDIO_SetAmbientVolume(c.given);
        EXPECT_EQ(g_OptionBlock.ambienceVolume, c.kept);
        EXPECT_EQ(SOUND_GetGroupVolume(g_soundContext, SOUND_GROUP_AMBIENT), c.kept / 16.0f);
        EXPECT_EQ(AUDIO_GetAmbientVolume(), c.kept);

        AUDIO_SetEffectsVolume(c.given);
        EXPECT_EQ(g_OptionBlock.effectsVolume, c.kept);
        for (int g : {SOUND_GROUP_EFFECTS, SOUND_GROUP_UI, SOUND_GROUP_CUTSCENE})
            EXPECT_EQ(SOUND_GetGroupVolume(g_soundContext, g), c.kept / 16.0f) << g;
        EXPECT_EQ(AUDIO_GetEffectsVolume(), c.kept);
    }
    /* The option block's bytes as the save file keeps them. */
    AUDIO_SetEffectsVolume(3);
    AUDIO_SetMusicVolume(4);
    AUDIO_SetAmbientVolume(5);
    const vx_uint8 *bytes = (const vx_uint8 *)&g_OptionBlock;
    EXPECT_EQ(bytes[2], 3);
    EXPECT_EQ(bytes[4], 4);
    EXPECT_EQ(bytes[5], 5);
}

TEST_F(AudioLayer, HandlesPitchesAndPositions)
{
    start();
    /* A free slot plays nothing: handle 0. */
    EXPECT_EQ(AUDIO_PlaySfx(40, 127, 0), 0);
    EXPECT_EQ(AUDIO_PlayUI(-1, 127, 0), 0);
    EXPECT_EQ(AUDIO_PlaySfx(g_audioSlotSfxCrys, 127, 0), g_audioSlotSfxCrys + 1);
    /* Handle 0 stops and moves nothing; a handle stops its slot. */
    AUDIO_StopSfx(0);
    AUDIO_MoveSfx(0, 0, nullptr);
    EXPECT_TRUE(ma_sound_is_playing(g_soundContext->effects.slots[g_audioSlotSfxCrys].live));
    AUDIO_StopSfx(g_audioSlotSfxCrys + 1);
    EXPECT_FALSE(ma_sound_is_playing(g_soundContext->effects.slots[g_audioSlotSfxCrys].live));

    EXPECT_EQ(AUDIO_PitchFactor(0), 1.0f);
    EXPECT_EQ(AUDIO_PitchFactor(127), 0.8f + 0.3f * 255.0f / 256.0f);
    EXPECT_EQ(AUDIO_PitchFactor(-128), 0.8f);
    EXPECT_EQ(AUDIO_PitchFactor(1), 0.8f + 0.3f * 129.0f / 256.0f);
    AUDIO_SetSfxPitch(1, 127);
    EXPECT_EQ(ma_sound_get_pitch(g_soundContext->effects.slots[0].live), 1.0f) << "pitch changes nothing";

    struct Case {
        vx_int32 fixed;
        float world;
    } cases[] = {{0, 0.0f},          {4096, 1.0f},          {-4096 * 3, -3.0f},          {2048, 0.5f},
                 {1, 1.0f / 4096.0f}, {4096 * 32767, 32767.0f}, {4096 * 32768, -32768.0f} /* wraps */};
    for (const Case &c : cases)
        EXPECT_EQ(AUDIO_FixedToFloat(c.fixed), c.world) << c.fixed;

    /* Effects played at a strat sit at its position, and move with it. */
    Strat strat = {};
    strat.pose.pos[0] = 4096 * 3;
    strat.pose.pos[1] = -2048;
    strat.pose.pos[2] = 4096;
    int handle = AUDIO_PlaySfxAt(g_audioSlotSfxCrys, 127, 0, &strat);
    ASSERT_EQ(handle, g_audioSlotSfxCrys + 1);
    ma_vec3f at = ma_sound_get_position(g_soundContext->effects.slots[g_audioSlotSfxCrys].live);
    EXPECT_EQ(at.x, 3.0f);
    EXPECT_EQ(at.y, -0.5f);
    EXPECT_EQ(at.z, 1.0f);
    strat.pose.pos[2] = -4096;
    AUDIO_MoveSfx(0, handle, &strat);
    at = ma_sound_get_position(g_soundContext->effects.slots[g_audioSlotSfxCrys].live);
    EXPECT_EQ(at.z, -1.0f);

    /* The listener stands at the first point and looks at the second, +y up. */
    vx_int32 from[3] = {4096, 0, -8192}, to[3] = {4096, 4096, 0};
    AUDIO_SetListener(from, to);
    ma_vec3f p = ma_engine_listener_get_position(&g_soundContext->engine, 0);
    ma_vec3f d = ma_engine_listener_get_direction(&g_soundContext->engine, 0);
    ma_vec3f up = ma_engine_listener_get_world_up(&g_soundContext->engine, 0);
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, -2.0f);
    EXPECT_EQ(d.x, 0.0f);
    EXPECT_EQ(d.y, 1.0f);
    EXPECT_EQ(d.z, 2.0f);
    EXPECT_EQ(up.y, 1.0f);
}

TEST_F(AudioLayer, LevelResetsUnloadTheLevelsEffectsAboveTheirMarks)
{
    start();
    /* The strat system's start-up preload: slots 2 and 3; the hero: 4; the level: 5, 6. */
    ASSERT_EQ(AUDIO_LoadLevelSample("SELECT"), 2);
    ASSERT_EQ(AUDIO_LoadLevelSample("START"), 3);
    g_audioPreloadMark = 3;
    ASSERT_EQ(AUDIO_LoadLevelSample("SEEDRED"), 4);
    g_audioHeroMark = 4;
    ASSERT_EQ(AUDIO_LoadLevelSample("BON_BEEP"), 5);
    ASSERT_EQ(AUDIO_LoadLevelSample("CRYS"), 6);
    EXPECT_EQ(g_audioTop, 6);
    EXPECT_EQ(AUDIO_LoadLevelSample("NOSUCH"), -1);
    EXPECT_EQ(g_audioTop, 6) << "a failed load is not the top";

    /* Everything stops. */
    AUDIO_PlaySfx(5, 127, 0);
    SOUND_PlayAmbient(g_soundContext, 2);
    SOUND_PlayStream(g_soundContext, 0);
    AUDIO_ResetLevel(0);
    EXPECT_FALSE(ma_sound_is_playing(g_soundContext->effects.slots[5].live));
    EXPECT_FALSE(ma_sound_is_playing(g_soundContext->ambience.slots[0].live));
    EXPECT_FALSE(ma_sound_is_playing(g_soundContext->cutscenes.slots[0].live));

    /* Partial: above the hero's mark. */
    for (int s = 0; s <= 4; s++)
        EXPECT_TRUE(effectLoaded(s)) << s;
    EXPECT_FALSE(effectLoaded(5));
    EXPECT_FALSE(effectLoaded(6));
    EXPECT_EQ(g_audioTop, 5);
    EXPECT_EQ(g_audioHeroMark, 4);

    /* Full: above the start-up preload's mark, and the hero's mark is forgotten. */
    ASSERT_EQ(AUDIO_LoadLevelSample("CRYS"), 5);
    AUDIO_ResetLevel(1);
    for (int s = 0; s <= 3; s++)
        EXPECT_TRUE(effectLoaded(s)) << s;
    EXPECT_FALSE(effectLoaded(4));
    EXPECT_FALSE(effectLoaded(5));
    EXPECT_EQ(g_audioTop, 4);
    EXPECT_EQ(g_audioHeroMark, 0);

    /* A partial reset after a level without a hero mark unloads above the preload mark. */
    ASSERT_EQ(AUDIO_LoadLevelSample("SELECT"), 4);
    ASSERT_EQ(AUDIO_LoadLevelSample("START"), 5);
    AUDIO_ResetLevel(0);
    EXPECT_TRUE(effectLoaded(3));
    EXPECT_FALSE(effectLoaded(4));
    EXPECT_FALSE(effectLoaded(5));

    /* Without a start-up preload mark the two effects loaded at start-up stay. */
    g_audioPreloadMark = 0;
    AUDIO_ResetLevel(1);
    EXPECT_TRUE(effectLoaded(g_audioSlotDeathFx));
    EXPECT_TRUE(effectLoaded(g_audioSlotSfxCrys));
    EXPECT_FALSE(effectLoaded(2));
    EXPECT_EQ(g_audioTop, 0);
}

TEST_F(AudioLayer, MusicModeKeepsTheNumberPlayingAndAFullResetStopsIt)
{
    start();
    AUDIO_SetMusicVolume(16);
    SOUND_PlayMusic(g_soundContext, 3); /* the first level's music number */
    EXPECT_EQ(SOUND_GetPlayingFileTrack(g_soundContext), 1) << "mode 0: marsh";
    AUDIO_SetMusicMode(1);
    EXPECT_EQ(AUDIO_GetMusicMode(), 1);
    EXPECT_EQ(g_OptionBlock.musicMode, 1);
    EXPECT_EQ(SOUND_GetPlayingTrack(g_soundContext), 3);
    EXPECT_EQ(SOUND_GetPlayingFileTrack(g_soundContext), 11) << "mode 1: title";
    mix(4096);
    EXPECT_GT(peak(mix(4096)), 0.1f);
    /* A mode the database does not have changes nothing that plays, and the option
     * block keeps the mode that plays, with a line. */
    AUDIO_SetMusicMode(2);
    EXPECT_EQ(AUDIO_GetMusicMode(), 1);
    EXPECT_EQ(SOUND_GetPlayingFileTrack(g_soundContext), 11);
    EXPECT_EQ(g_OptionBlock.musicMode, 1);
    EXPECT_EQ(CountLog("Music mode 2 is not one of the game's 2; 1 is used.", VX_LOG_WARNING, "AUDIO"), 1);

    /* The full level reset stops the music and empties the cache. */
    AUDIO_ResetLevel(1);
    EXPECT_EQ(SOUND_GetPlayingTrack(g_soundContext), -1);
    for (const MusicCacheEntry &e : g_soundContext->musicCache)
        EXPECT_EQ(e.fileTrack, -1);
    EXPECT_EQ(AUDIO_GetMusicMode(), 1);
}

/* A save file's music mode of 200 is not written back as 200: with the sound started or
 * not (no device), the option block holds the mode the game uses, and a line says so. */
TEST_F(AudioLayer, AMusicModeTheGameDoesNotHaveIsReplacedWithALine)
{
    g_OptionBlock.musicMode = 200;
    AUDIO_SetMusicMode(200);
    EXPECT_EQ(g_OptionBlock.musicMode, 0) << "no sound started: the default";
    EXPECT_EQ(CountLog("Music mode 200 is not one of the game's 2; 0 is used.", VX_LOG_WARNING, "AUDIO"), 1);

    start();
    AUDIO_SetMusicMode(1);
    AUDIO_SetMusicMode(-4);
    EXPECT_EQ(g_OptionBlock.musicMode, 1) << "the mode that plays";
    EXPECT_EQ(AUDIO_GetMusicMode(), 1);
    EXPECT_EQ(CountLog("Music mode -4 is not one of the game's 2; 1 is used."), 1);
    AUDIO_SetMusicMode(0);
    EXPECT_EQ(CountLog("is not one of the game's"), 2) << "a mode the game has is said nothing of";
}

} // namespace
