/* The film kit against films made by the film writer: what the writer put in comes out
 * (frame count, size, pattern, tone), sound reaches the audio interface in step with
 * the clip's timer, and missing or broken films give no clip or end with a log line. */
#include <SDL.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include <stb/stb_image_write.h>

#include "platform/filmkit/theoraplayer/theoraplayer.h"
#include "tests/support/corrupt_cases.h"
#include "tests/support/test_support.h"
#include "tools/mkfilm/filmwrite.h"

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

std::vector<std::string> log_lines()
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    return g_logLines;
}

bool logged(const std::string &fragment)
{
    for (const std::string &l : log_lines())
        if (l.find(fragment) != std::string::npos)
            return true;
    return false;
}

/* Records every insert with the clip's time when it came. */
struct Recorder : tp::AudioInterface {
    Recorder(tp::VideoClip *clip, int channels, int frequency) : tp::AudioInterface(clip, channels, frequency) {}
    void insertData(float *data, int samplesCount) override
    {
        samples.insert(samples.end(), data, data + samplesCount);
        inserts++;
    }
    double seconds() const { return (double)samples.size() / channelsCount / frequency; }
    std::vector<float> samples;
    int inserts = 0;
};

struct RecorderFactory : tp::AudioInterfaceFactory {
    tp::AudioInterface *createInstance(tp::VideoClip *clip, int channels, int frequency) override
    {
        made++;
        return new Recorder(clip, channels, frequency);
    }
    int made = 0;
};

/* Polls until the condition holds or five seconds pass (the workers run meanwhile). */
template <class F> bool eventually(F condition)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class FilmKit : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        {
            std::lock_guard<std::mutex> lock(g_logMutex);
            g_logLines.clear();
        }
        tp::setLogFunction(capture_log);
        tp::init(1);
        tp::manager->setAudioInterfaceFactory(&factory_);
    }
    void TearDown() override
    {
        tp::destroy();
        tp::setLogFunction(nullptr);
        TempDirTest::TearDown();
    }

    std::string film(const std::string &name, const FilmSpec &spec, const std::string &corruption = "")
    {
        std::string bytes, error;
        EXPECT_TRUE(FILMWRITE_Encode(spec, &bytes, &error)) << error;
        if (!corruption.empty()) {
            std::string twin;
            EXPECT_TRUE(FILMWRITE_Corrupt(bytes, corruption, &twin, &error)) << corruption << ": " << error;
            bytes = twin;
        }
        writeFile(name, bytes);
        return path(name);
    }

    /* Plays a clip to its end one frame time at a time, calling `seen` with every frame
     * shown; false when it did not end within twice its length. */
    template <class F> bool playThrough(tp::VideoClip *clip, int expectedFrames, F seen)
    {
        const float step = (float)(1.0 / clip->getFps());
        for (int i = 0; i < 2 * expectedFrames + 10; i++) {
            tp::VideoFrame *frame = nullptr;
            if (!eventually([&] { return (frame = clip->fetchNextFrame()) != nullptr || clip->isDone(); }))
                return false;
            if (clip->isDone())
                return true;
            seen(frame);
            clip->popFrame();
            tp::manager->update(step);
        }
        return clip->isDone();
    }

    RecorderFactory factory_;
};

FilmSpec small_spec(int w, int h, int frames = 12)
{
    FilmSpec s;
    s.width = w;
    s.height = h;
    s.frames = frames;
    s.fpsNumerator = 24;
    s.channels = 2;
    s.sampleRate = 22050;
    return s;
}

/* The RGB of a decoded pixel, whatever the layout. */
void frame_rgb(const tp::VideoFrame *f, int x, int y, uint8_t rgb[3])
{
    int yv = f->getPlaneData(tp::PLANE_Y)[(size_t)y * f->getPlaneSize(tp::PLANE_Y).stride + x];
    int u, v;
    if (f->getLayout() == tp::PLANE_LAYOUT_Y_U_V) {
        u = f->getPlaneData(tp::PLANE_U)[(size_t)(y / 2) * f->getPlaneSize(tp::PLANE_U).stride + x / 2];
        v = f->getPlaneData(tp::PLANE_V)[(size_t)(y / 2) * f->getPlaneSize(tp::PLANE_V).stride + x / 2];
    } else {
        int slot = f->getLayout() == tp::PLANE_LAYOUT_Y_UV ? tp::PLANE_UV : tp::PLANE_VU;
        const uint8_t *row = f->getPlaneData(slot) + (size_t)(y / 2) * f->getPlaneSize(slot).stride;
        int a = row[(x / 2) * 2], b = row[(x / 2) * 2 + 1];
        u = slot == tp::PLANE_UV ? a : b;
        v = slot == tp::PLANE_UV ? b : a;
    }
    FILMWRITE_YuvToRgb(yv, u, v, rgb);
}

/* How near a decoded frame is to the pattern as the writer encoded it (its colours at
 * 4:2:0), in RGB. */
struct Likeness {
    double meanError = 0; /* mean absolute difference per channel, 0..255 */
    double farShare = 0;  /* share of pixels with a channel off by more than 64 */
};

Likeness compare_with_pattern(const FilmSpec &spec, const tp::VideoFrame *f)
{
    Likeness l;
    long far = 0;
    double sum = 0;
    for (int y = 0; y < spec.height; y++)
        for (int x = 0; x < spec.width; x++) {
            uint8_t got[3], want[3], yuv[3];
            frame_rgb(f, x, y, got);
            FILMWRITE_PatternYuv(spec, (int)f->getFrameNumber(), x, y, yuv);
            FILMWRITE_YuvToRgb(yuv[0], yuv[1], yuv[2], want);
            int worst = 0;
            for (int c = 0; c < 3; c++) {
                int d = std::abs((int)got[c] - (int)want[c]);
                sum += d;
                worst = std::max(worst, d);
            }
            far += worst > 64;
        }
    double n = (double)spec.width * spec.height;
    l.meanError = sum / (3 * n);
    l.farShare = far / n;
    return l;
}

void write_png(const std::string &file, const FilmSpec &spec, const tp::VideoFrame *f)
{
    std::vector<uint8_t> rgb((size_t)spec.width * spec.height * 3);
    for (int y = 0; y < spec.height; y++)
        for (int x = 0; x < spec.width; x++)
            frame_rgb(f, x, y, &rgb[((size_t)y * spec.width + x) * 3]);
    stbi_write_png(file.c_str(), spec.width, spec.height, 3, rgb.data(), spec.width * 3);
}

} // namespace

TEST_F(FilmKit, GeneratedFilmDecodesToWhatTheWriterWroteInEveryLayout)
{
    struct Case {
        int w, h, layout;
    } cases[] = {
        {96, 64, tp::PLANE_LAYOUT_DEFAULT}, {96, 64, tp::PLANE_LAYOUT_Y_UV}, {96, 64, tp::PLANE_LAYOUT_Y_VU},
        {99, 57, tp::PLANE_LAYOUT_Y_U_V},   {99, 57, tp::PLANE_LAYOUT_Y_VU},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " layout " << c.layout);
        FilmSpec spec = small_spec(c.w, c.h);
        tp::VideoClip *clip = tp::manager->createVideoClip(film("pattern.ogv", spec), c.layout);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->getWidth(), c.w);
        EXPECT_EQ(clip->getHeight(), c.h);
        EXPECT_DOUBLE_EQ(clip->getFps(), 24.0);
        EXPECT_EQ(clip->getLayout(), c.layout == 0 ? tp::PLANE_LAYOUT_Y_U_V : c.layout);

        int count = 0;
        bool wrote = false;
        ASSERT_TRUE(playThrough(clip, spec.frames, [&](tp::VideoFrame *f) {
            EXPECT_EQ(f->getFrameNumber(), count);
            EXPECT_EQ(f->getWidth(), c.w);
            EXPECT_EQ(f->getHeight(), c.h);
            EXPECT_EQ(f->getLayout(), clip->getLayout());
            /* Y, then the chroma slots of the layout, the others empty. */
            EXPECT_EQ(f->getPlaneSize(tp::PLANE_Y).stride, (uint32_t)c.w);
            EXPECT_EQ(f->getPlaneSize(tp::PLANE_Y).rows, (uint32_t)c.h);
            uint32_t cw = (c.w + 1) / 2, ch = (c.h + 1) / 2;
            for (int slot = 1; slot < tp::PLANE_SLOTS; slot++) {
                bool used = (clip->getLayout() == 1 && (slot == 1 || slot == 2)) || clip->getLayout() == slot;
                EXPECT_EQ(f->getPlaneData(slot) != nullptr, used) << slot;
                EXPECT_EQ(f->getPlaneSize(slot).stride, used ? cw * (slot >= 3 ? 2 : 1) : 0) << slot;
                EXPECT_EQ(f->getPlaneSize(slot).rows, used ? ch : 0) << slot;
            }
            Likeness l = compare_with_pattern(spec, f);
            EXPECT_LT(l.meanError, 4.0) << "frame " << count;
            EXPECT_LT(l.farShare, 0.005) << "frame " << count;
            if (count == spec.frames / 2 && !wrote) {
                std::string png = std::string(FILMKIT_TEST_OUTPUT_DIR) + "/film_frame_" + std::to_string(c.w) +
                                  "x" + std::to_string(c.h) + "_layout" + std::to_string(clip->getLayout()) + ".png";
                write_png(png, spec, f);
                wrote = true;
            }
            count++;
        }));
        EXPECT_EQ(count, spec.frames);
        EXPECT_TRUE(clip->isDone());
        tp::manager->destroyVideoClip(clip);
    }
    EXPECT_TRUE(log_lines().empty()) << log_lines()[0];
}

TEST_F(FilmKit, SoundReachesTheAudioInterfaceInStepWithTheTimer)
{
    FilmSpec spec = small_spec(64, 48, 72); /* three seconds */
    tp::VideoClip *clip = tp::manager->createVideoClip(film("tone.ogv", spec));
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(factory_.made, 1);
    Recorder *rec = static_cast<Recorder *>(clip->getAudioInterface());
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->getClip(), clip);
    EXPECT_EQ(rec->getChannelsCount(), 2);
    EXPECT_EQ(rec->getFrequency(), 22050);

    /* Sound the worker has decoded is handed over once the timer is near it: never
     * more than the lead (a quarter second) and one block ahead. */
    const double lead = 0.25, block = 0.1;
    for (int i = 1; i <= 10; i++) {
        tp::manager->update(0.1f);
        double t = clip->getTimer()->getTimePrecise();
        EXPECT_TRUE(eventually([&] {
            tp::manager->update(0.0f);
            return rec->seconds() >= t + lead - block;
        })) << "at " << t << " only " << rec->seconds();
        EXPECT_LE(rec->seconds(), t + lead + block) << "at " << t;
    }
    EXPECT_NEAR(clip->getTimer()->getTime(), 1.0, 1e-5);

    /* A negative step moves the timer back; no sound comes until it is near again. */
    double had = rec->seconds();
    tp::manager->update(-0.5f);
    EXPECT_NEAR(clip->getTimer()->getTime(), 0.5, 1e-5);
    tp::manager->update(0.2f);
    /* The worker had decoded past what was handed before the step back: that sound is
     * waiting now, and is not due until the timer is near it again. */
    ASSERT_TRUE(eventually([&] { return clip->getWaitingSoundBlocksCount() > 0; }));
    tp::manager->update(0.0f);
    EXPECT_EQ(rec->seconds(), had);
    EXPECT_GT(clip->getWaitingSoundBlocksCount(), 0);
    tp::manager->update(0.5f);
    EXPECT_TRUE(eventually([&] {
        tp::manager->update(0.0f);
        return rec->seconds() > had;
    }));
    /* Never below zero. */
    tp::manager->update(-100.0f);
    EXPECT_EQ(clip->getTimer()->getTime(), 0.0f);

    /* What arrived is the tone: channel c at 440 * (1 + c / 2) Hz. Compare after the
     * codec's start-up, by the error relative to the tone's power. */
    size_t frames = rec->samples.size() / 2;
    ASSERT_GT(frames, 22050u);
    for (int c = 0; c < 2; c++) {
        double err = 0, power = 0;
        for (size_t i = 2048; i < frames; i++) {
            double want = FILMWRITE_ToneSample(spec, c, (int64_t)i);
            double d = rec->samples[i * 2 + c] - want;
            err += d * d;
            power += want * want;
        }
        EXPECT_LT(err / power, 0.05) << "channel " << c;
    }
    tp::manager->destroyVideoClip(clip);
}

TEST_F(FilmKit, PausedClipsStandStillAndStopStartsAgainFromTheFirstFrame)
{
    FilmSpec spec = small_spec(64, 48, 24);
    tp::VideoClip *clip = tp::manager->createVideoClip(film("pause.ogv", spec));
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(clip->isPaused());
    clip->pause();
    EXPECT_TRUE(clip->isPaused());
    tp::manager->update(0.5f);
    EXPECT_EQ(clip->getTimer()->getTime(), 0.0f);
    Recorder *rec = static_cast<Recorder *>(clip->getAudioInterface());
    ASSERT_TRUE(eventually([&] { return clip->getReadyFramesCount() == clip->getPrecachedFramesCount(); }));
    tp::manager->update(0.0f);
    double atStart = rec->seconds();
    EXPECT_LE(atStart, 0.25 + 0.1);

    clip->play();
    for (int i = 0; i < 10; i++) {
        tp::manager->update(0.05f);
        tp::VideoFrame *f = nullptr;
        eventually([&] { return (f = clip->fetchNextFrame()) != nullptr; });
        if (f)
            clip->popFrame();
    }
    EXPECT_NEAR(clip->getTimer()->getTime(), 0.5, 1e-5);

    clip->stop();
    EXPECT_TRUE(clip->isPaused());
    EXPECT_EQ(clip->getTimer()->getTime(), 0.0f);
    EXPECT_FALSE(clip->isDone());
    clip->play();
    tp::VideoFrame *first = nullptr;
    ASSERT_TRUE(eventually([&] { return (first = clip->fetchNextFrame()) != nullptr; }));
    EXPECT_EQ(first->getFrameNumber(), 0);
    EXPECT_LT(compare_with_pattern(spec, first).meanError, 4.0);
    clip->popFrame();
    tp::manager->update((float)(1.0 / clip->getFps()));
    int count = 1;
    ASSERT_TRUE(playThrough(clip, spec.frames, [&](tp::VideoFrame *f) { EXPECT_EQ(f->getFrameNumber(), count++); }));
    EXPECT_EQ(count, spec.frames);
    tp::manager->destroyVideoClip(clip);
}

TEST_F(FilmKit, LateFramesAreDroppedAndTheClipStillEnds)
{
    FilmSpec spec = small_spec(64, 48, 24);
    tp::VideoClip *clip = tp::manager->createVideoClip(film("late.ogv", spec));
    ASSERT_NE(clip, nullptr);
    std::vector<int64_t> shown;
    for (int i = 0; i < 100 && !clip->isDone(); i++) {
        /* A full queue first (near the end it cannot fill), so that what is dropped
         * is dropped for lateness, not for a slow machine. */
        for (int w = 0; w < 300 && clip->getReadyFramesCount() < clip->getPrecachedFramesCount(); w++)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        tp::manager->update(0.125f); /* three frame times */
        tp::VideoFrame *f = nullptr;
        eventually([&] { return (f = clip->fetchNextFrame()) != nullptr || clip->isDone(); });
        if (f) {
            shown.push_back(f->getFrameNumber());
            clip->popFrame();
        }
    }
    EXPECT_TRUE(clip->isDone());
    ASSERT_GE(shown.size(), 4u);
    EXPECT_LT(shown.size(), 12u);
    for (size_t i = 1; i < shown.size(); i++)
        EXPECT_GT(shown[i], shown[i - 1]);
    tp::manager->destroyVideoClip(clip);
}

TEST_F(FilmKit, SilentFilmsAndFilmsWithoutAFactoryPlayWithoutAnAudioInterface)
{
    FilmSpec silent = small_spec(64, 48, 6);
    silent.channels = 0;
    tp::VideoClip *clip = tp::manager->createVideoClip(film("silent.ogv", silent));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getAudioInterface(), nullptr);
    EXPECT_EQ(clip->getAudioChannelsCount(), 0);
    EXPECT_EQ(factory_.made, 0);
    int count = 0;
    EXPECT_TRUE(playThrough(clip, silent.frames, [&](tp::VideoFrame *) { count++; }));
    EXPECT_EQ(count, silent.frames);
    tp::manager->destroyVideoClip(clip);

    tp::manager->setAudioInterfaceFactory(nullptr);
    FilmSpec loud = small_spec(64, 48, 6);
    clip = tp::manager->createVideoClip(film("loud.ogv", loud));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getAudioInterface(), nullptr);
    EXPECT_EQ(clip->getAudioChannelsCount(), 2);
    count = 0;
    EXPECT_TRUE(playThrough(clip, loud.frames, [&](tp::VideoFrame *) { count++; }));
    EXPECT_EQ(count, loud.frames);
    tp::manager->destroyVideoClip(clip);
}

TEST_F(FilmKit, MissingFilesAndUnknownFormatsGiveNoClip)
{
    tp::VideoClip *clip = tp::manager->createVideoClip(path("media/fmv/nothere.ogv"));
    EXPECT_EQ(clip, nullptr);
    EXPECT_TRUE(logged("Can't open or find video file: " + path("media/fmv/nothere.ogv")));

    film("notafilm.avi", small_spec(32, 32, 2));
    EXPECT_EQ(tp::manager->createVideoClip(path("notafilm.avi")), nullptr);
    EXPECT_TRUE(logged("no decoder"));
    EXPECT_EQ(tp::manager->createVideoClip(film("layout.ogv", small_spec(32, 32, 2)), 2), nullptr);
    EXPECT_TRUE(logged("no plane layout 2"));
    EXPECT_EQ(tp::manager->getVideoClipsCount(), 0);
    EXPECT_EQ(factory_.made, 0);
}

TEST_F(FilmKit, BrokenTwinsGiveNoClipOrEndWithALogLine)
{
    const FilmSpec spec = small_spec(80, 48, 48);
    struct Case {
        const char *kind;
        bool opens;         /* the headers are whole: a clip is made */
        const char *why;    /* a fragment of the log line */
    } cases[] = {
        {"cut-headers", false, "ends inside its headers"},
        {"huge-frame", false, "impossible picture header"},
        {"zero-rate", false, "picture header"},
        {"sound-setup", false, "damaged sound header"},
        {"garbage", false, "not an Ogg file"},
        {"cut", true, "the film ends here"},
        {"page-crc", true, "damaged page"},
        {"sound-data", true, "damaged sound packet"},
        {"picture-data", true, "damaged picture packet"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        {
            std::lock_guard<std::mutex> lock(g_logMutex);
            g_logLines.clear();
        }
        std::string file = film(std::string(c.kind) + ".ogv", spec, c.kind);
        tp::VideoClip *clip = tp::manager->createVideoClip(file);
        if (!c.opens) {
            EXPECT_EQ(clip, nullptr);
            EXPECT_TRUE(logged(c.why)) << (log_lines().empty() ? "(no log)" : log_lines()[0]);
            continue;
        }
        ASSERT_NE(clip, nullptr);
        int count = 0;
        EXPECT_TRUE(playThrough(clip, spec.frames, [&](tp::VideoFrame *) { count++; }));
        /* The frames before the damage show; the film ends at it. */
        EXPECT_GT(count, 0);
        EXPECT_LT(count, spec.frames);
        EXPECT_TRUE(logged(c.why)) << (log_lines().empty() ? "(no log)" : log_lines()[0]);
        tp::manager->destroyVideoClip(clip);
    }

    /* An empty file and one that is only a page header. */
    writeFile("empty.ogv", "");
    EXPECT_EQ(tp::manager->createVideoClip(path("empty.ogv")), nullptr);
    writeFile("stub.ogv", std::string("OggS\0\x02", 6));
    EXPECT_EQ(tp::manager->createVideoClip(path("stub.ogv")), nullptr);
    EXPECT_EQ(tp::manager->getVideoClipsCount(), 0);
}

/* A source that never ends: zeros, or noise from a fixed seed, as /dev/zero and
 * /dev/urandom would give. */
struct EndlessSource : tp::DataSource {
    explicit EndlessSource(bool noise) : noise(noise) {}
    std::string getFormatName() override { return "Theora"; }
    int64_t getSize() override { return INT64_MAX; }
    int64_t getPosition() override { return at; }
    int read(void *output, int n) override
    {
        uint8_t *out = static_cast<uint8_t *>(output);
        for (int i = 0; i < n; i++) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            out[i] = noise ? (uint8_t)(state >> 56) : 0;
        }
        at += n;
        return n;
    }
    void seek(int64_t to) override { at = to; }
    std::string toString() override { return noise ? "noise" : "zeros"; }
    bool noise;
    uint64_t state = 12345;
    int64_t at = 0;
};

/* A film name that is not a plain file is refused before it is opened (a FIFO would hold
 * the worker until a writer came), and a source without an Ogg page in it is given up
 * after the header scan's bound instead of being read for ever. */
TEST_F(FilmKit, OddFilesAndEndlessSourcesGiveNoClip)
{
    ASSERT_EQ(mkfifo(path("pipe.ogv").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", path("zero.ogv").c_str()), 0);
    ASSERT_EQ(symlink("/dev/urandom", path("noise.ogv").c_str()), 0);
    ASSERT_EQ(mkdir(path("folder.ogv").c_str(), 0700), 0);
    for (const char *name : {"pipe.ogv", "zero.ogv", "noise.ogv", "folder.ogv"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(tp::manager->createVideoClip(path(name)), nullptr);
        EXPECT_TRUE(logged("Video file is not a file: " + path(name)));
    }
    for (bool noise : {false, true}) {
        SCOPED_TRACE(noise ? "noise" : "zeros");
        EndlessSource *source = new EndlessSource(noise);
        EXPECT_EQ(tp::manager->createVideoClip(source), nullptr);
        EXPECT_TRUE(logged("no page in the first 4 MiB"));
    }
    EXPECT_EQ(tp::manager->getVideoClipsCount(), 0);
}

/* A film in memory whose reads fail past a given byte, as a stream gone bad would. */
struct FailingSource : tp::DataSource {
    FailingSource(const std::string &bytes, size_t failAt) : bytes(bytes), failAt(failAt) {}
    std::string getFormatName() override { return "Theora"; }
    int64_t getSize() override { return (int64_t)bytes.size(); }
    int64_t getPosition() override { return (int64_t)at; }
    int read(void *output, int n) override
    {
        if (at >= failAt)
            throw std::runtime_error("the stream went away");
        size_t take = std::min({(size_t)n, bytes.size() - at, failAt - at});
        memcpy(output, bytes.data() + at, take);
        at += take;
        return (int)take;
    }
    void seek(int64_t to) override { at = std::min((size_t)to, bytes.size()); }
    std::string toString() override { return "memory film"; }
    std::string bytes;
    size_t failAt, at = 0;
};

TEST_F(FilmKit, SourcesThatFailGiveNoClipOrEndTheFilm)
{
    FilmSpec spec = small_spec(64, 48, 48);
    std::string bytes, error;
    ASSERT_TRUE(FILMWRITE_Encode(spec, &bytes, &error));

    EXPECT_EQ(tp::manager->createVideoClip(new FailingSource(bytes, 100)), nullptr);
    EXPECT_TRUE(logged("memory film: reading failed: the stream went away"));

    tp::VideoClip *clip = tp::manager->createVideoClip(new FailingSource(bytes, bytes.size() / 2));
    ASSERT_NE(clip, nullptr);
    int count = 0;
    EXPECT_TRUE(playThrough(clip, spec.frames, [&](tp::VideoFrame *) { count++; }));
    EXPECT_GT(count, 0);
    EXPECT_LT(count, spec.frames);
    EXPECT_TRUE(logged("memory film: reading failed: the stream went away; the film ends here"));
    tp::manager->destroyVideoClip(clip);
}

TEST_F(FilmKit, SeededDamageGivesNoClipOrAFilmThatEnds)
{
    FilmSpec spec = small_spec(48, 32, 12);
    std::string good, error;
    ASSERT_TRUE(FILMWRITE_Encode(spec, &good, &error));
    CorruptPlan plan;
    plan.truncate_up_to = 48;
    plan.truncate_stride = 211;
    plan.flips = 120;
    plan.flip_bytes = 4;
    plan.fields = 80;
    plan.slices = 40;
    int made = 0, cases = 0;
    for (const CorruptCase &c : CorruptCasesOf(good, 2107, plan)) {
        /* As damaged, and with the page checksums mended so the damage reaches the
         * picture and sound decoders. */
        std::string mended = c.bytes;
        FILMWRITE_MendChecksums(&mended);
        for (const std::string *bytes : {&c.bytes, (const std::string *)&mended}) {
            SCOPED_TRACE(c.what + (bytes == &mended ? " (checksums mended)" : ""));
            cases++;
            tp::VideoClip *clip = tp::manager->createVideoClip(new FailingSource(*bytes, bytes->size()));
            if (!clip)
                continue;
            made++;
            int count = 0;
            EXPECT_TRUE(playThrough(clip, 2 * spec.frames + 10, [&](tp::VideoFrame *f) {
                count++;
                EXPECT_EQ(f->getWidth(), clip->getWidth());
            }));
            tp::manager->destroyVideoClip(clip);
        }
    }
    /* Most damage past the headers still makes a clip. */
    EXPECT_GT(made, cases / 4) << made << " of " << cases;
}

TEST_F(FilmKit, ClipsAreDestroyedSafelyWhileWorkersDecodeThem)
{
    tp::init(3);
    tp::manager->setAudioInterfaceFactory(&factory_);
    EXPECT_EQ(tp::manager->getWorkerThreadsCount(), 3);
    std::string file = film("busy.ogv", small_spec(160, 96, 48));
    for (int round = 0; round < 4; round++) {
        std::vector<tp::VideoClip *> clips;
        for (int i = 0; i < 5; i++) {
            clips.push_back(tp::manager->createVideoClip(file, 0, 2 + i));
            ASSERT_NE(clips.back(), nullptr);
        }
        for (int step = 0; step < 3 + round; step++) {
            tp::manager->update(0.04f);
            for (tp::VideoClip *c : clips)
                if (c->fetchNextFrame())
                    c->popFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        clips[round]->stop();
        for (size_t i = 0; i < clips.size(); i += 2)
            tp::manager->destroyVideoClip(clips[i]);
    }
    /* The rest go with the manager. */
    EXPECT_EQ(tp::manager->getVideoClipsCount(), 8);
}

/* ---- data sources ----------------------------------------------------------------- */

TEST(FilmKitSource, StreamSourceReadsSeeksAndDescribesItself)
{
    static const char bytes[] = "0123456789";
    tp::SDLRWDataSource src(SDL_RWFromConstMem(bytes, 10), "Theora", "media/fmv/a.ogv");
    EXPECT_EQ(src.toString(), "media/fmv/a.ogv (format: Theora)");
    EXPECT_EQ(src.getFormatName(), "Theora");
    EXPECT_EQ(src.getSize(), 10);
    char buf[8] = {};
    EXPECT_EQ(src.read(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(src.getPosition(), 4);
    src.seek(8);
    EXPECT_EQ(src.read(buf, 8), 2);
    EXPECT_EQ(std::string(buf, 2), "89");
    EXPECT_EQ(src.read(buf, 8), 0);
    EXPECT_EQ(src.read(buf, -1), 0);
}

class FilmKitFileSource : public TempDirTest {};

TEST_F(FilmKitFileSource, OpensOnFirstUseAndKeepsItsSize)
{
    tp::FileDataSource missing("/nonexistent/film.ogv");
    EXPECT_EQ(missing.getPosition(), 0); /* no open for a position */
    EXPECT_EQ(missing.toString(), "/nonexistent/film.ogv (format: Theora)");
    EXPECT_THROW(missing.getSize(), tp::Exception);

    writeFile("film", "abcdef");
    tp::FileDataSource file(path("film"));
    EXPECT_EQ(file.getFileSize(), -1);
    EXPECT_EQ(file.getFormatName(), ""); /* no extension, no decoder */
    char buf[4];
    EXPECT_EQ(file.read(buf, 4), 4);
    EXPECT_EQ(file.getFileSize(), 6);
    EXPECT_EQ(file.getSize(), 6);

    EXPECT_EQ(tp::formatNameForFile("logo_anims/a/A.OGV"), "Theora");
    EXPECT_EQ(tp::formatNameForFile("a.ogv/b"), "");
    EXPECT_EQ(tp::formatNameForFile("film.ogg"), "");
}

TEST(FilmKitSourceDeathTest, TheBaseDelayedLoadEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            tp::setLogFunction(nullptr);
            tp::SDLRWDataSource src(nullptr, "Theora", "x.ogv");
            char c;
            src.read(&c, 1);
        },
        "_delayLoad\\(\\) called in SDLRWDataSource");
}
