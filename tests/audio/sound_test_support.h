/*
 * sound_test_support.h -- what the sound module's tests share: a context on SDL's dummy
 * driver whose device never calls back (the tests mix by calling the callback
 * themselves, so every run reads the same frames), a game link over the test's own
 * folder and track table, sound files written by the project's sound writer, and the
 * shared log capture.
 */
#pragma once

#include <SDL.h>
#include <math.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "audio/soundint.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "tools/mksound/soundwrite.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfw.h"

namespace soundtest {

/* Lines of the "SOUND" log containing text (of that level when given). */
inline int SoundLog(const std::string &text, int level = 0)
{
    return CountLog(text, level, SOUND_LOG);
}

/* All lines of the "SOUND" log. */
inline size_t SoundLines()
{
    size_t n = 0;
    for (const CapturedLine &line : CapturedLog())
        n += line.category == SOUND_LOG;
    return n;
}

/* The music the tests' link knows: (mode, number) -> file, track id, loop samples. */
struct Track {
    std::string file;
    int id;
    int start, end;
};

struct TestLink {
    std::string dataDir; /* the game-data folder */
    std::map<std::pair<int, int>, Track> tracks;
    int modeCount = 2;
};

inline TestLink &Link()
{
    static TestLink link;
    return link;
}

inline const char *LinkDataPath(PlatformContext *, const char *folder, const char *name)
{
    static std::string path;
    path = Link().dataDir + "/" + folder + "/" + name;
    return path.c_str();
}

inline const char *LinkGetTrack(TarqDatabase *, int mode, vx_uint32 number, vx_int32 *id, vx_int32 *start,
                                vx_int32 *end)
{
    auto it = Link().tracks.find({mode < 0 ? -1 : mode, (int)number});
    if (it == Link().tracks.end())
        return nullptr;
    if (id)
        *id = it->second.id;
    if (start)
        *start = it->second.start;
    if (end)
        *end = it->second.end;
    return it->second.file.c_str();
}

inline int LinkModeCount(TarqDatabase *)
{
    return Link().modeCount;
}

/* Mono or stereo samples of a tone. */
inline std::vector<float> Tone(int rate, int channels, double seconds, double freq = 440.0, double amp = 0.5,
                               const char *wave = "sine")
{
    soundwrite::Sound s;
    s.rate = rate;
    s.channels = channels;
    soundwrite::Part p;
    p.wave = wave;
    p.freqs = {freq};
    p.seconds = seconds;
    p.amp = amp;
    p.attack = 0;
    p.release = 0;
    s.parts.push_back(p);
    return soundwrite::Synthesise(s);
}

/* A fresh folder, the library, SDL's audio on the dummy driver, the link and the log
 * capture. make() builds a context whose device stays stopped. */
class SoundTest : public VxLibraryFileTest {
protected:
    void SetUp() override
    {
        VxLibraryFileTest::SetUp();
        CaptureLogs();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        Link() = TestLink();
        Link().dataDir = dir_ + "/gdata";
        SoundGameLink link = {};
        link.dataPath = LinkDataPath;
        link.getTrack = LinkGetTrack;
        link.getTrackRemapModeCount = LinkModeCount;
        SOUND_SetGameLink(&link);
    }
    void TearDown() override
    {
        SOUND_Destroy(ctx_);
        ctx_ = nullptr;
        SOUND_SetGameLink(nullptr);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ReleaseLogs();
        VxLibraryFileTest::TearDown();
    }
    SoundContext *make(int rate = 48000, vx_uint16 frames = 1024, vx_uint32 flags = 0)
    {
        ctx_ = SOUND_CreateStopped(nullptr, nullptr, flags, rate, frames);
        return ctx_;
    }
    /* Mixes frames through the device callback, one device period at a time. */
    std::vector<float> mix(size_t frames)
    {
        std::vector<float> out(frames * 2);
        size_t period = ctx_->obtained.samples ? ctx_->obtained.samples : 1024;
        for (size_t at = 0; at < frames; at += period) {
            size_t n = frames - at < period ? frames - at : period;
            SOUND_DeviceCallback(ctx_, (vx_uint8 *)&out[at * 2], (int)(n * 2 * sizeof(float)));
        }
        return out;
    }
    /* miniaudio's node graph reads ahead up to 480 frames into each group node's cache
     * and each sound's resampler holds a frame: a change reaches the output within this. */
    static constexpr size_t kLatency = 512;
    /* Mixes past the latency, so that what follows reflects the last change. */
    void settle() { mix(kLatency * 2); }
    /* A WAV in the test folder (where the standard file system finds it). */
    void wav(const std::string &name, const std::vector<float> &samples, int channels, int rate,
             const soundwrite::WavFormat &format = {})
    {
        writeFile(name + ".WAV", soundwrite::WriteWav(samples, channels, rate, format));
    }
    /* An Ogg file under gdata/folder. */
    std::string ogg(const std::string &folder, const std::string &file, const std::vector<float> &samples,
                    int channels, int rate)
    {
        std::string bytes = soundwrite::EncodeOgg(samples, channels, rate, 0.0f, 1);
        writeFile("gdata/" + folder + "/" + file, bytes);
        return bytes;
    }
    SoundContext *ctx_ = nullptr;
};

inline float Peak(const std::vector<float> &v, size_t from = 0, size_t to = (size_t)-1)
{
    float p = 0.0f;
    for (size_t i = from; i < v.size() && i < to; i++)
        p = fmaxf(p, fabsf(v[i]));
    return p;
}

} // namespace soundtest
