/* A film's sound through the sound module: the bridge made into a sound of the
 * "cutscenes" group, mixed by the module's device callback (called by the test, so that
 * every run mixes the same frames), heard at the group's volume, stopped with the group,
 * and its cursor counting what the mixer took. */
#include <SDL.h>

#include <chrono>
#include <thread>
#include <vector>

#include "audio/sound.h"
#include "audio/soundint.h" /* the context whose device stays stopped */
#include "platform/filmkit/theoraplayer/theoraplayer.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "tools/mkfilm/filmwrite.h"
#include "video/filmsound.h"

namespace tp = theoraplayer;

namespace {

class FilmSoundGroup : public VxLibraryFileTest {
protected:
    void SetUp() override
    {
        VxLibraryFileTest::SetUp();
        CaptureLogs();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        tp::init(1);
        tp::manager->setAudioInterfaceFactory(&g_fmvAudioFactory);
    }
    void TearDown() override
    {
        tp::destroy();
        SOUND_Destroy(ctx_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ReleaseLogs();
        VxLibraryFileTest::TearDown();
    }
    /* Mixes one tenth of a second; its mean square. */
    double mix()
    {
        std::vector<float> out(4800 * 2, 9.0f);
        SOUND_DeviceCallback(ctx_, (vx_uint8 *)out.data(), (int)(out.size() * sizeof(float)));
        double sum = 0;
        for (float s : out)
            sum += (double)s * s;
        return sum / out.size();
    }
    /* Advances the film a tenth of a second and waits until the kit has handed over the
     * sound for it. */
    void step(tp::VideoClip *clip, MA_AudioInterface *bridge)
    {
        tp::manager->update(0.1f);
        while (clip->fetchNextFrame())
            clip->popFrame();
        for (int i = 0; i < 5000 && bridge->getFramesQueued() < 4800; i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            tp::manager->update(0.0f);
        }
    }

    SoundContext *ctx_ = nullptr;
};

} // namespace

TEST_F(FilmSoundGroup, AFilmSoundsInTheCutsceneGroup)
{
    ctx_ = SOUND_CreateStopped(nullptr, nullptr, 0, 48000, 1024);
    ASSERT_NE(ctx_, nullptr);
    ASSERT_NE(SOUND_GetGroupNode(ctx_, SOUND_GROUP_CUTSCENE), nullptr);

    FilmSpec spec;
    spec.width = 64;
    spec.height = 48;
    spec.frames = 72;
    spec.sampleRate = 48000;
    std::string bytes, error;
    ASSERT_TRUE(FILMWRITE_Encode(spec, &bytes, &error)) << error;
    writeFile("film.ogv", bytes);
    tp::VideoClip *clip = tp::manager->createVideoClip(path("film.ogv"));
    ASSERT_NE(clip, nullptr);
    auto *bridge = dynamic_cast<MA_AudioInterface *>(clip->getAudioInterface());
    ASSERT_NE(bridge, nullptr);

    /* As the film player makes it: from the bridge's data source, in the group, no flags. */
    ma_sound sound;
    ASSERT_EQ(ma_sound_init_from_data_source(SOUND_GetEngine(ctx_), bridge->getDataSource(), 0,
                                             SOUND_GetGroupNode(ctx_, SOUND_GROUP_CUTSCENE), &sound),
              MA_SUCCESS);
    ma_uint32 rate = 0;
    ASSERT_EQ(ma_sound_get_data_format(&sound, nullptr, nullptr, &rate, nullptr, 0), MA_SUCCESS);
    EXPECT_EQ(rate, 48000u);
    SOUND_ResumeGroup(ctx_, SOUND_GROUP_CUTSCENE);
    ASSERT_EQ(ma_sound_start(&sound), MA_SUCCESS);

    /* Heard, and its cursor is what the mixer took. */
    double heard = 0;
    for (int i = 0; i < 5; i++) {
        step(clip, bridge);
        heard += mix();
    }
    EXPECT_GT(heard / 5, 0.005);
    ma_uint64 cursor = 0;
    ASSERT_EQ(ma_sound_get_cursor_in_pcm_frames(&sound, &cursor), MA_SUCCESS);
    EXPECT_EQ(cursor, 5u * 4800);
    EXPECT_NEAR((double)cursor / rate, clip->getTimer()->getTimePrecise(), 1.0 / 15);

    /* At the group's volume: silent at 0. */
    SOUND_SetGroupVolume(ctx_, SOUND_GROUP_CUTSCENE, 0.0f);
    step(clip, bridge);
    EXPECT_LT(mix(), 1e-8);
    SOUND_SetGroupVolume(ctx_, SOUND_GROUP_CUTSCENE, 1.0f);

    /* A stopped group takes nothing: the cursor, the film's audio clock, stands. */
    SOUND_PauseGroup(ctx_, SOUND_GROUP_CUTSCENE);
    ASSERT_EQ(ma_sound_get_cursor_in_pcm_frames(&sound, &cursor), MA_SUCCESS);
    mix();
    ma_uint64 after = 0;
    ASSERT_EQ(ma_sound_get_cursor_in_pcm_frames(&sound, &after), MA_SUCCESS);
    EXPECT_EQ(after, cursor);
    SOUND_ResumeGroup(ctx_, SOUND_GROUP_CUTSCENE);
    step(clip, bridge);
    EXPECT_GT(mix(), 0.005);

    ma_sound_uninit(&sound);
    tp::manager->destroyVideoClip(clip);
}
