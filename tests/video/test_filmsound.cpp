/* The film sound bridge: its ring buffer (whole frames only, drops what does not fit,
 * silence when empty with the cursor standing still), its data-source face, and a film
 * from the film kit played through it by a miniaudio engine without a device; the
 * player's start, update and stop of the kit; the sample game's logo films. */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/filmkit/theoraplayer/theoraplayer.h"
#include "tests/support/test_support.h"
#include "tools/mkfilm/filmwrite.h"
#include "video/filmsound.h"
#include "video/fmv.h"

namespace tp = theoraplayer;

namespace {

std::mutex g_logMutex;
std::vector<std::string> g_logLines;

void capture_log(const char *format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_logLines.push_back(text);
}

class FilmSound : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        g_logLines.clear();
        tp::setLogFunction(capture_log);
    }
    void TearDown() override
    {
        delete bridge_;
        tp::destroy();
        tp::setLogFunction(nullptr);
        TempDirTest::TearDown();
    }
    MA_AudioInterface *make(int channels, int frequency)
    {
        delete bridge_;
        bridge_ = MA_AudioInterface::create(nullptr, channels, frequency);
        return bridge_;
    }
    /* Reads through the data-source interface, as the mixer does. */
    ma_uint64 read(std::vector<float> *out, ma_uint64 frames)
    {
        out->assign((size_t)frames * bridge_->getChannelsCount(), 123.0f);
        ma_uint64 got = 0;
        EXPECT_EQ(ma_data_source_read_pcm_frames(bridge_->getDataSource(), out->data(), frames, &got), MA_SUCCESS);
        return got;
    }
    ma_uint64 cursor()
    {
        ma_uint64 c = 99;
        EXPECT_EQ(ma_data_source_get_cursor_in_pcm_frames(bridge_->getDataSource(), &c), MA_SUCCESS);
        return c;
    }

    MA_AudioInterface *bridge_ = nullptr;
};

std::vector<float> ramp(size_t n, float from = 1.0f)
{
    std::vector<float> v(n);
    for (size_t i = 0; i < n; i++)
        v[i] = from + (float)i;
    return v;
}

} // namespace

TEST_F(FilmSound, InsertsWholeFramesOnly)
{
    ASSERT_NE(make(2, 48000), nullptr);
    std::vector<float> seven = ramp(7);
    bridge_->insertData(seven.data(), 7);
    EXPECT_EQ(bridge_->getFramesQueued(), 3u);
    bridge_->insertData(seven.data(), 1);
    EXPECT_EQ(bridge_->getFramesQueued(), 3u);
    bridge_->insertData(nullptr, 8);
    EXPECT_EQ(bridge_->getFramesQueued(), 3u);

    std::vector<float> out;
    EXPECT_EQ(read(&out, 3), 3u);
    EXPECT_EQ(out, std::vector<float>(seven.begin(), seven.begin() + 6));
    EXPECT_EQ(cursor(), 3u);
}

TEST_F(FilmSound, KeepsTheFirstFiveSecondsAndDropsTheRest)
{
    const int rate = 8000, channels = 2;
    ASSERT_NE(make(channels, rate), nullptr);
    std::vector<float> six = ramp((size_t)6 * rate * channels, 0.0f);
    bridge_->insertData(six.data(), (int)six.size());
    EXPECT_EQ(bridge_->getFramesQueued(), (uint32_t)(5 * rate));
    /* Full: more is dropped at once. */
    bridge_->insertData(six.data(), 2);
    EXPECT_EQ(bridge_->getFramesQueued(), (uint32_t)(5 * rate));

    std::vector<float> out;
    EXPECT_EQ(read(&out, (ma_uint64)5 * rate), (ma_uint64)5 * rate);
    EXPECT_EQ(out, std::vector<float>(six.begin(), six.begin() + (size_t)5 * rate * channels));

    /* Room again: inserting wraps around the buffer's end. */
    bridge_->insertData(six.data(), 2 * 100);
    EXPECT_EQ(read(&out, 100), 100u);
    EXPECT_EQ(out, std::vector<float>(six.begin(), six.begin() + 200));
}

TEST_F(FilmSound, ReadsPadWithSilenceAndOnlyRealFramesMoveTheCursor)
{
    ASSERT_NE(make(2, 48000), nullptr);
    std::vector<float> out;
    /* Empty: n frames of silence, the cursor stands still. */
    EXPECT_EQ(read(&out, 256), 256u);
    EXPECT_EQ(out, std::vector<float>(512, 0.0f));
    EXPECT_EQ(cursor(), 0u);
    EXPECT_EQ(bridge_->getFramesRead(), 0u);

    /* Short: what there is, then silence; the cursor counts the real frames. */
    std::vector<float> some = ramp(60);
    bridge_->insertData(some.data(), 60);
    EXPECT_EQ(read(&out, 100), 100u);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 60), some);
    EXPECT_EQ(std::vector<float>(out.begin() + 60, out.end()), std::vector<float>(140, 0.0f));
    EXPECT_EQ(cursor(), 30u);
}

TEST_F(FilmSound, DescribesItselfAsAnEndlessFloatStream)
{
    ASSERT_NE(make(1, 22050), nullptr);
    ma_format format = ma_format_unknown;
    ma_uint32 channels = 0, rate = 0;
    ma_channel map[4] = {};
    ASSERT_EQ(ma_data_source_get_data_format(bridge_->getDataSource(), &format, &channels, &rate, map, 4), MA_SUCCESS);
    EXPECT_EQ(format, ma_format_f32);
    EXPECT_EQ(channels, 1u);
    EXPECT_EQ(rate, 22050u);
    EXPECT_EQ(map[0], MA_CHANNEL_MONO);
    ma_uint64 length = 7;
    EXPECT_EQ(ma_data_source_get_length_in_pcm_frames(bridge_->getDataSource(), &length), MA_NOT_IMPLEMENTED);
    EXPECT_EQ(length, 0u);
    EXPECT_NE(ma_data_source_seek_to_pcm_frame(bridge_->getDataSource(), 10), MA_SUCCESS);
}

TEST_F(FilmSound, BridgesThatCannotBeMadeAreLoggedAndNull)
{
    struct Case {
        int channels, frequency;
    } cases[] = {{0, 48000}, {2, 0}, {2, -44100}};
    for (const Case &c : cases) {
        g_logLines.clear();
        EXPECT_EQ(MA_AudioInterface::create(nullptr, c.channels, c.frequency), nullptr);
        ASSERT_EQ(g_logLines.size(), 1u);
        EXPECT_EQ(g_logLines[0].rfind("Unable to initialise ring buffer: ", 0), 0u) << g_logLines[0];
        EXPECT_EQ(g_logLines[0].back(), '\n');
    }
    /* The factory makes the same bridges. */
    tp::AudioInterface *a = g_fmvAudioFactory.createInstance(nullptr, 2, 44100);
    ASSERT_NE(dynamic_cast<MA_AudioInterface *>(a), nullptr);
    EXPECT_EQ(a->getChannelsCount(), 2);
    EXPECT_EQ(a->getFrequency(), 44100);
    delete a;
}

TEST_F(FilmSound, AFilmPlaysThroughAnEngineInStepWithItsTimer)
{
    FilmSpec spec;
    spec.width = 64;
    spec.height = 48;
    spec.frames = 72; /* three seconds at 24 */
    spec.channels = 2;
    spec.sampleRate = 48000;
    std::string bytes, error;
    ASSERT_TRUE(FILMWRITE_Encode(spec, &bytes, &error)) << error;
    writeFile("film.ogv", bytes);

    tp::init(1);
    tp::manager->setAudioInterfaceFactory(&g_fmvAudioFactory);
    tp::VideoClip *clip = tp::manager->createVideoClip(path("film.ogv"));
    ASSERT_NE(clip, nullptr);
    auto *bridge = dynamic_cast<MA_AudioInterface *>(clip->getAudioInterface());
    ASSERT_NE(bridge, nullptr);

    ma_engine_config config = ma_engine_config_init();
    config.noDevice = MA_TRUE;
    config.channels = 2;
    config.sampleRate = 48000;
    ma_engine engine;
    ASSERT_EQ(ma_engine_init(&config, &engine), MA_SUCCESS);
    ma_sound sound;
    ASSERT_EQ(ma_sound_init_from_data_source(&engine, bridge->getDataSource(), 0, nullptr, &sound), MA_SUCCESS);
    ma_uint32 soundRate = 0;
    ASSERT_EQ(ma_sound_get_data_format(&sound, nullptr, nullptr, &soundRate, nullptr, 0), MA_SUCCESS);
    EXPECT_EQ(soundRate, 48000u);
    ASSERT_EQ(ma_sound_start(&sound), MA_SUCCESS);

    /* Picture and mixer run together in steps of a tenth of a second. */
    std::vector<float> out(4800 * 2);
    double energy = 0;
    for (int step = 0; step < 20; step++) {
        tp::manager->update(0.1f);
        while (clip->fetchNextFrame())
            clip->popFrame();
        /* The worker decodes on its own time: wait (a busy machine may be slow) until
         * the kit has handed over the tenth of a second the mixer is about to take. */
        for (int i = 0; i < 5000 && bridge->getFramesQueued() < 4800; i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            tp::manager->update(0.0f);
        }
        ma_uint64 got = 0;
        ASSERT_EQ(ma_engine_read_pcm_frames(&engine, out.data(), 4800, &got), MA_SUCCESS);
        ASSERT_EQ(got, 4800u);
        for (float s : out)
            energy += (double)s * s;
        /* The sound's cursor is the film's audio clock: it keeps within a fifteenth of a
         * second of the timer (the film player's tolerance) once both run. */
        ma_uint64 cursorFrames = 0;
        ASSERT_EQ(ma_sound_get_cursor_in_pcm_frames(&sound, &cursorFrames), MA_SUCCESS);
        double audio = (double)cursorFrames / 48000.0, video = clip->getTimer()->getTimePrecise();
        EXPECT_NEAR(audio, video, 1.0 / 15) << "step " << step;
        EXPECT_EQ(cursorFrames, bridge->getFramesRead());
    }
    /* The tone was heard: a quarter-level sine has a mean square near 1/32. */
    double meanSquare = energy / (20.0 * 4800 * 2);
    EXPECT_GT(meanSquare, 0.01);

    ma_sound_uninit(&sound);
    ma_engine_uninit(&engine);
    tp::manager->destroyVideoClip(clip);
}

TEST_F(FilmSound, ThePlayerRunsTheKitWithTheBridgeFactory)
{
    ASSERT_EQ(FMV_StartPlayer(2, capture_log), 1);
    ASSERT_NE(tp::manager, nullptr);
    EXPECT_EQ(tp::manager->getWorkerThreadsCount(), 2);
    EXPECT_EQ(tp::manager->getAudioInterfaceFactory(), &g_fmvAudioFactory);

    /* The kit logs through the player's log function. */
    g_logLines.clear();
    EXPECT_EQ(tp::manager->createVideoClip(path("media/fmv/ogv_1080/none.ogv")), nullptr);
    ASSERT_FALSE(g_logLines.empty());
    EXPECT_EQ(g_logLines[0], "Can't open or find video file: " + path("media/fmv/ogv_1080/none.ogv"));

    FilmSpec spec;
    spec.width = 32;
    spec.height = 32;
    std::string bytes, error;
    ASSERT_TRUE(FILMWRITE_Encode(spec, &bytes, &error)) << error;
    writeFile("a.ogv", bytes);
    tp::VideoClip *clip = tp::manager->createVideoClip(path("a.ogv"));
    ASSERT_NE(clip, nullptr);
    EXPECT_NE(dynamic_cast<MA_AudioInterface *>(clip->getAudioInterface()), nullptr);
    FMV_UpdatePlayer(0.25f);
    EXPECT_FLOAT_EQ(clip->getTimer()->getTime(), 0.25f);

    FMV_StopPlayer();
    EXPECT_EQ(tp::manager, nullptr);
    FMV_UpdatePlayer(0.1f); /* nothing to advance */
}

TEST(SampleFilms, TheLogoFilmsOpenInBothVariants)
{
    const char *logos[] = {"logo_anims/VelmoranRoom/VelmoranRoom", "logo_anims/MorvanelLogo/MorvanelLogo",
                           "logo_anims/OlvLogo/OlvLogo"};
    const struct {
        const char *folder;
        int w, h;
    } variants[] = {{"ogv_1080", 1920, 1080}, {"ogv_4k", 3840, 2160}};
    tp::init(1);
    tp::manager->setAudioInterfaceFactory(&g_fmvAudioFactory);
    for (const auto &v : variants)
        for (const char *logo : logos) {
            std::string file = TestGameDir() + "/media/fmv/" + v.folder + "/" + logo + ".ogv";
            SCOPED_TRACE(file);
            tp::VideoClip *clip = tp::manager->createVideoClip(file, tp::PLANE_LAYOUT_DEFAULT, 1);
            ASSERT_NE(clip, nullptr);
            EXPECT_EQ(clip->getWidth(), v.w);
            EXPECT_EQ(clip->getHeight(), v.h);
            EXPECT_DOUBLE_EQ(clip->getFps(), 24.0);
            /* The last logo is the sample's silent film. */
            bool silent = strstr(logo, "OlvLogo") != nullptr;
            EXPECT_EQ(clip->getAudioInterface() == nullptr, silent);
            tp::VideoFrame *first = nullptr;
            for (int i = 0; i < 20000 && !(first = clip->fetchNextFrame()); i++)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(first->getFrameNumber(), 0);
            tp::manager->destroyVideoClip(clip);
        }
    tp::destroy();
}
