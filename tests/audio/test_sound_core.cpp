/* The sound module's core driven through its device callback: creation, slots, group
 * and master volumes, the reverb's routing and bypass, the audio clock and the log; and
 * what the main thread changes for the callback, which the device runs on its own thread. */
#include <unistd.h>

#include <atomic>
#include <thread>

#include "tests/audio/sound_test_support.h"

using namespace soundtest;

namespace {

class SoundCore : public SoundTest {};

TEST_F(SoundCore, CreatesGroupsAndRunsAtTheGrantedFormat)
{
    ASSERT_NE(make(48000, 1024), nullptr);
    EXPECT_EQ(ma_engine_get_sample_rate(&ctx_->engine), (ma_uint32)ctx_->obtained.freq);
    EXPECT_EQ(ma_engine_get_channels(&ctx_->engine), 2u);
    EXPECT_EQ(ctx_->obtained.format, AUDIO_F32LSB);
    for (int g : {SOUND_GROUP_EFFECTS, SOUND_GROUP_UI, SOUND_GROUP_AMBIENT, SOUND_GROUP_CUTSCENE}) {
        EXPECT_NE(SOUND_GetGroupNode(ctx_, g), nullptr) << g;
        EXPECT_EQ(SOUND_GetGroupVolume(ctx_, g), 1.0f) << g;
    }
    /* Music exists but is silent until the game applies the saved volume. */
    EXPECT_EQ(ctx_->musicAvailable, 1);
    EXPECT_EQ(SOUND_GetMusicVolume(ctx_), 0.0f);
    EXPECT_EQ(SOUND_GetMusicMode(ctx_), 0);
    EXPECT_EQ(SOUND_GetPlayingTrack(ctx_), -1);
    /* The reverb follows the granted rate: Hall at this rate, its buffer a power of two. */
    EXPECT_EQ(ctx_->reverb.sampleRate, (float)ctx_->obtained.freq);
    EXPECT_EQ(ctx_->reverb.preset, REVERB_PRESET_HALL);
    EXPECT_EQ(ctx_->reverbOff, 0);
    EXPECT_EQ(SoundLog("miniaudio version: ", VX_LOG_VERBOSE), 1);

    /* Other ids select nothing. */
    for (int g : {0, 3, 16, -1}) {
        EXPECT_EQ(SOUND_GetGroupNode(ctx_, g), nullptr) << g;
        EXPECT_EQ(SOUND_GetGroupVolume(ctx_, g), 0.0f) << g;
        EXPECT_EQ(SOUND_SetGroupVolume(ctx_, g, 0.5f), 0.0f) << g;
        EXPECT_EQ(SOUND_PlaySlot(ctx_, g, 0, 1.0f), -1) << g;
        EXPECT_EQ(SOUND_LoadSample(ctx_, g, "SELECT"), -1) << g;
    }
}

TEST_F(SoundCore, MusicDisabledByTheFlagAndEveryCallTakesANullContext)
{
    ASSERT_NE(make(48000, 1024, SOUND_FLAG_MUSIC_DISABLED), nullptr);
    EXPECT_EQ(ctx_->musicAvailable, 0);
    EXPECT_EQ(SOUND_GetMusicMode(ctx_), -1);
    EXPECT_EQ(SOUND_PreloadMusic(ctx_, 11), 0);
    EXPECT_EQ(SOUND_SetMusicMode(ctx_, 0), -1);
    SOUND_PlayMusic(ctx_, 11);
    EXPECT_EQ(Peak(mix(2048)), 0.0f);

    SOUND_Destroy(nullptr);
    EXPECT_EQ(SOUND_SetMasterVolume(nullptr, 1.0f), 0.0f);
    EXPECT_EQ(SOUND_PlaySlot(nullptr, SOUND_GROUP_UI, 0, 1.0f), -1);
    EXPECT_EQ(SOUND_LoadSample(nullptr, SOUND_GROUP_UI, "SELECT"), -1);
    EXPECT_EQ(SOUND_GetGroupVolume(nullptr, SOUND_GROUP_UI), 0.0f);
    EXPECT_EQ(SOUND_GetMusicMode(nullptr), -1);
    EXPECT_EQ(SOUND_GetEngine(nullptr), nullptr);
    vx_uint64 frames = 7;
    float fraction = 7.0f;
    EXPECT_EQ(SOUND_GetClock(nullptr, &frames, &fraction), 0u);
    EXPECT_EQ(frames, 0u);
    EXPECT_EQ(fraction, 0.0f);
    SOUND_PlayAmbient(nullptr, 1);
    SOUND_PlayStream(nullptr, 1);
    SOUND_PauseStreams(nullptr);
    SOUND_ResumeStreams(nullptr);
}

TEST_F(SoundCore, WithoutAnAudioSubsystemCreationFailsWithTheReason)
{
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    EXPECT_EQ(make(), nullptr);
    EXPECT_EQ(SoundLog("Can't open audio device: ", VX_LOG_ERROR), 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0);
}

TEST_F(SoundCore, ALoadedSlotPlaysNonSilentAndStops)
{
    ASSERT_NE(make(48000, 1024), nullptr);
    wav("BLIP", Tone(48000, 1, 0.05, 1000.0, 0.5), 1, 48000); /* 2400 frames */
    int slot = SOUND_LoadSample(ctx_, SOUND_GROUP_UI, "BLIP");
    ASSERT_EQ(slot, 0);
    ma_sound *sound = ctx_->uiSounds.slots[slot].live;

    EXPECT_EQ(Peak(mix(1024)), 0.0f) << "loaded, not yet played";
    EXPECT_EQ(SOUND_PlaySlot(ctx_, SOUND_GROUP_UI, slot, 1.0f), slot);
    std::vector<float> out = mix(8192);
    EXPECT_GT(Peak(out, 0, 2 * 2400), 0.45f);
    EXPECT_EQ(Peak(out, 2 * (2400 + kLatency)), 0.0f) << "silent after its last frame";
    EXPECT_FALSE(ma_sound_is_playing(sound));
    /* Mono is heard on both sides alike. */
    for (size_t i = 0; i < out.size(); i += 2)
        ASSERT_EQ(out[i], out[i + 1]) << i;

    /* Played again while it plays, it starts over from its first frame. */
    EXPECT_EQ(SOUND_PlaySlot(ctx_, SOUND_GROUP_UI, slot, 1.0f), slot);
    mix(1536);
    ma_uint64 cursor = 0;
    ma_sound_get_cursor_in_pcm_frames(sound, &cursor);
    EXPECT_GE(cursor, 1536u);
    EXPECT_EQ(SOUND_PlaySlot(ctx_, SOUND_GROUP_UI, slot, 1.0f), slot);
    mix(256);
    ma_sound_get_cursor_in_pcm_frames(sound, &cursor);
    EXPECT_LE(cursor, 256u + kLatency);
    EXPECT_TRUE(ma_sound_is_playing(sound));

    /* Stopped, it is silent; the pitch setter changes nothing. */
    SOUND_SetSlotPitch(ctx_, SOUND_GROUP_UI, slot, 2.0f);
    EXPECT_EQ(ma_sound_get_pitch(sound), 1.0f);
    SOUND_StopSlot(ctx_, SOUND_GROUP_UI, slot);
    settle();
    EXPECT_EQ(Peak(mix(1024)), 0.0f);
    EXPECT_FALSE(ma_sound_is_playing(sound));

    /* Free slots, slots outside 0..63 and unloaded slots do not play. */
    for (int bad : {1, 63, 64, -1})
        EXPECT_EQ(SOUND_PlaySlot(ctx_, SOUND_GROUP_UI, bad, 1.0f), -1) << bad;
    SOUND_UnloadSample(ctx_, SOUND_GROUP_UI, slot);
    EXPECT_EQ(SOUND_PlaySlot(ctx_, SOUND_GROUP_UI, slot, 1.0f), -1);
    EXPECT_EQ(ctx_->uiSounds.slots[slot].decoded, nullptr);
}

TEST_F(SoundCore, GroupAndMasterVolumesScaleTheMix)
{
    ASSERT_NE(make(48000, 1024), nullptr);
    wav("HUM", Tone(48000, 1, 1.0, 500.0, 0.5, "square"), 1, 48000);
    int slot = SOUND_LoadSample(ctx_, SOUND_GROUP_UI, "HUM");
    ASSERT_EQ(slot, 0);
    auto level = [&](float slotVolume) {
        SOUND_PlaySlot(ctx_, SOUND_GROUP_UI, slot, slotVolume);
        settle();
        return Peak(mix(2048));
    };
    float full = level(1.0f);
    ASSERT_NEAR(full, 0.5f, 0.001f);
    EXPECT_NEAR(level(0.5f), full * 0.5f, 0.001f);
    EXPECT_NEAR(level(7.0f), full, 0.001f) << "slot volumes are clamped to 1";

    EXPECT_EQ(SOUND_SetGroupVolume(ctx_, SOUND_GROUP_UI, 0.25f), 0.25f);
    EXPECT_EQ(SOUND_GetGroupVolume(ctx_, SOUND_GROUP_UI), 0.25f);
    EXPECT_NEAR(level(1.0f), full * 0.25f, 0.001f);
    EXPECT_EQ(SOUND_SetGroupVolume(ctx_, SOUND_GROUP_UI, 1.5f), 1.5f) << "stored as given";
    SOUND_SetGroupVolume(ctx_, SOUND_GROUP_UI, 1.0f);

    EXPECT_EQ(SOUND_SetMasterVolume(ctx_, 0.5f), 0.5f);
    EXPECT_NEAR(level(1.0f), full * 0.5f, 0.001f);
    EXPECT_EQ(SOUND_SetMasterVolume(ctx_, -1.0f), 0.0f);
    EXPECT_EQ(level(1.0f), 0.0f);
    EXPECT_EQ(SOUND_SetMasterVolume(ctx_, 3.0f), 1.0f);
    EXPECT_NEAR(level(1.0f), full, 0.001f);

    /* A stopped group is silent and keeps its sounds' places. */
    SOUND_PlaySlot(ctx_, SOUND_GROUP_UI, slot, 1.0f);
    SOUND_PauseGroup(ctx_, SOUND_GROUP_UI);
    settle();
    ma_uint64 before = 0, after = 0;
    ma_sound_get_cursor_in_pcm_frames(ctx_->uiSounds.slots[slot].live, &before);
    EXPECT_EQ(Peak(mix(1024)), 0.0f);
    ma_sound_get_cursor_in_pcm_frames(ctx_->uiSounds.slots[slot].live, &after);
    EXPECT_EQ(after, before);
    SOUND_ResumeGroup(ctx_, SOUND_GROUP_UI);
    settle();
    EXPECT_NEAR(Peak(mix(1024)), full, 0.001f);
}

TEST_F(SoundCore, EffectsPassThroughTheReverbUnlessItIsOff)
{
    ASSERT_NE(make(48000, 1024), nullptr);
    wav("THUD", Tone(48000, 1, 0.05, 200.0, 0.8), 1, 48000);
    ASSERT_EQ(SOUND_LoadSample(ctx_, SOUND_GROUP_EFFECTS, "THUD"), 0);
    ASSERT_EQ(SOUND_LoadSample(ctx_, SOUND_GROUP_UI, "THUD"), 0);
    auto tail = [&](int group) {
        SOUND_PlaySlot(ctx_, group, 0, 1.0f);
        std::vector<float> out = mix(48000);
        return Peak(out, 2 * (2400 + kLatency)); /* after the effect's own 2400 frames */
    };
    /* The interface group never passes the reverb. */
    EXPECT_EQ(tail(SOUND_GROUP_UI), 0.0f);
    EXPECT_GT(tail(SOUND_GROUP_EFFECTS), 0.001f) << "the hall's echoes follow the effect";

    ctx_->reverbOff = 1; /* copied into the node at the next callback */
    EXPECT_EQ(tail(SOUND_GROUP_EFFECTS), 0.0f) << "the buffer's echoes are not heard while bypassed";
    EXPECT_EQ(ctx_->reverb.bypass, 1);
    ctx_->reverbOff = 0;
    mix(1024);
    EXPECT_EQ(ctx_->reverb.bypass, 0);
}

TEST_F(SoundCore, PositionedSlotsAreSpatialisedFromTheListener)
{
    ASSERT_NE(make(48000, 1024), nullptr);
    wav("HUM", Tone(48000, 1, 0.5, 500.0, 0.5, "square"), 1, 48000);
    ASSERT_EQ(SOUND_LoadSample(ctx_, SOUND_GROUP_UI, "HUM"), 0);
    SOUND_SetListenerPosition(ctx_, 0.0f, 0.0f, 0.0f);
    SOUND_SetListenerDirection(ctx_, 0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(SOUND_PlaySlotAt(ctx_, SOUND_GROUP_UI, 0, 1.0f, 5.0f, 0.0f, 0.0f), 0);
    mix(4096); /* past the panner's smoothing */
    std::vector<float> out = mix(2048);
    float left = 0, right = 0;
    for (size_t i = 0; i < out.size(); i += 2) {
        left = fmaxf(left, fabsf(out[i]));
        right = fmaxf(right, fabsf(out[i + 1]));
    }
    EXPECT_GT(right, left * 2.0f) << "a sound to the listener's right is heard on the right";
    SOUND_SetSlotPosition(ctx_, SOUND_GROUP_UI, 0, -5.0f, 0.0f, 0.0f);
    mix(4096);
    out = mix(2048);
    left = right = 0;
    for (size_t i = 0; i < out.size(); i += 2) {
        left = fmaxf(left, fabsf(out[i]));
        right = fmaxf(right, fabsf(out[i + 1]));
    }
    EXPECT_GT(left, right * 2.0f);
    /* Played without a position, it is centred again. */
    SOUND_PlaySlot(ctx_, SOUND_GROUP_UI, 0, 1.0f);
    settle();
    out = mix(1024);
    for (size_t i = 0; i < out.size(); i += 2)
        ASSERT_EQ(out[i], out[i + 1]) << i;
}

TEST_F(SoundCore, ClockCountsTheLastCallbackAndCapsItsFraction)
{
    ASSERT_NE(make(48000, 1024), nullptr);
    vx_uint64 frames = 99;
    float fraction = 99.0f;
    EXPECT_EQ(SOUND_GetClock(ctx_, &frames, &fraction), (vx_uint32)ctx_->obtained.freq);
    EXPECT_EQ(frames, 0u) << "before the first callback";
    EXPECT_EQ(fraction, 0.0f);

    std::vector<float> out(2 * 512);
    SOUND_DeviceCallback(ctx_, (vx_uint8 *)out.data(), (int)(out.size() * sizeof(float)));
    SOUND_GetClock(ctx_, &frames, &fraction);
    EXPECT_EQ(frames, 512u);
    EXPECT_GE(fraction, 0.0f);
    EXPECT_LE(fraction, 1.0f);
    /* Later than one period after the last callback: exactly 1. */
    usleep(2 * 512 * 1000000 / 48000 + 5000);
    SOUND_GetClock(ctx_, &frames, &fraction);
    EXPECT_EQ(fraction, 1.0f);
    EXPECT_EQ(frames, 512u);
}

TEST_F(SoundCore, MiniaudioLogLinesReachTheGameLogAtTheirLevels)
{
    struct Case {
        ma_uint32 level;
        int expected;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 1}, {99, 1}};
    for (const Case &c : cases)
        EXPECT_EQ(SOUND_LogLevel(c.level), c.expected) << c.level;

    CapturedLog().clear();
    SOUND_ForwardLog(nullptr, MA_LOG_LEVEL_WARNING, "first line\nsecond line\n");
    SOUND_ForwardLog(nullptr, MA_LOG_LEVEL_INFO, "no line feed");
    EXPECT_EQ(CapturedTexts(VX_LOG_WARNING, SOUND_LOG), std::vector<std::string>{"first line\nsecond line"});
    EXPECT_EQ(CapturedTexts(VX_LOG_INFO, SOUND_LOG), std::vector<std::string>{"no line feed"});

    /* While another user holds the shared scratch block, a line still gets through. */
    void *scratch = VxScratchAllocate(64);
    SOUND_ForwardLog(nullptr, MA_LOG_LEVEL_ERROR, "held\n");
    VxScratchFree(scratch);
    EXPECT_EQ(CapturedTexts(VX_LOG_ERROR, SOUND_LOG), std::vector<std::string>{"held"});
}

/* SDL runs the callback on the device's thread, holding the device's lock. A thread of the
 * test stands in for it: it takes that lock and calls back, at one point of the main
 * thread's work, held there by a flag. The flag is relaxed on purpose: it orders the two
 * threads in time but tells ThreadSanitizer of no order between them, as the device's own
 * timing does in the game. What the main thread changes of what the callback reads must be
 * ordered by the device's lock (or be miniaudio's atomics), else ThreadSanitizer reports
 * it (scripts/test --thread); in every build the change must reach the mix. */
class SoundThreads : public SoundTest {
protected:
    /* Calls back `frames` on a thread of its own, under the device's lock, once `go` is
     * set (at once when null); `done` is set after. */
    std::thread device(std::atomic<bool> *go, std::atomic<bool> *done, size_t frames)
    {
        return std::thread([this, go, done, frames] {
            while (go && !go->load(std::memory_order_relaxed))
                std::this_thread::yield();
            std::vector<float> out(2 * frames);
            SDL_LockAudioDevice(ctx_->device);
            SOUND_DeviceCallback(ctx_, (vx_uint8 *)out.data(), (int)(out.size() * sizeof(float)));
            SDL_UnlockAudioDevice(ctx_->device);
            if (done)
                done->store(true, std::memory_order_relaxed);
        });
    }
};

/* The ambience's reverb flag, changed before the callback reads it. */
TEST_F(SoundThreads, AnAmbiencesReverbSettingReachesTheDevicesThreadUnderItsLock)
{
    ASSERT_NE(make(48000, 1024), nullptr);
    const struct {
        vx_uint32 row;
        vx_uint8 bypass; /* the reverb node's, after the callback */
    } cases[] = {
        {0, 1}, /* silence, dry */
        {2, 0}, /* "drip", reverb 12 */
        {1, 1}, /* "bird", reverb 0 */
        {7, 0}, /* "tunl", reverb 12 */
    };
    for (const auto &c : cases) {
        std::atomic<bool> changed{false};
        std::thread mixer = device(&changed, nullptr, 256);
        SOUND_PlayAmbient(ctx_, c.row);
        changed.store(true, std::memory_order_relaxed);
        mixer.join();
        EXPECT_EQ(ctx_->reverb.bypass, c.bypass) << "ambience row " << c.row;
    }
}

/* The listener's up, changed after the callback read it to place a sound: the next
 * callbacks place the sound on the side the new up gives. */
TEST_F(SoundThreads, TheListenersUpIsChangedUnderTheDevicesLock)
{
    ASSERT_NE(make(48000, 1024), nullptr);
    wav("HUM", Tone(48000, 1, 3.0, 500.0, 0.5, "square"), 1, 48000);
    ASSERT_EQ(SOUND_LoadSample(ctx_, SOUND_GROUP_UI, "HUM"), 0);
    SOUND_SetListenerPosition(ctx_, 0.0f, 0.0f, 0.0f);
    SOUND_SetListenerDirection(ctx_, 0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f);
    ASSERT_EQ(SOUND_PlaySlotAt(ctx_, SOUND_GROUP_UI, 0, 1.0f, 5.0f, 0.0f, 0.0f), 0);
    const struct {
        float up;   /* the world's up: 0, up, 0 */
        bool right; /* the side a sound at +x is heard on, facing -z */
    } cases[] = {{1.0f, true}, {-1.0f, false}, {-1.0f, false}, {1.0f, true}};
    for (const auto &c : cases) {
        std::atomic<bool> mixed{false};
        std::thread mixer = device(nullptr, &mixed, 1024);
        while (!mixed.load(std::memory_order_relaxed))
            std::this_thread::yield();
        SOUND_SetListenerDirection(ctx_, 0.0f, 0.0f, -1.0f, 0.0f, c.up, 0.0f);
        mixer.join();
        mix(4096); /* past the panner's smoothing */
        std::vector<float> out = mix(2048);
        float left = 0, right = 0;
        for (size_t i = 0; i < out.size(); i += 2) {
            left = fmaxf(left, fabsf(out[i]));
            right = fmaxf(right, fabsf(out[i + 1]));
        }
        if (c.right)
            EXPECT_GT(right, left * 2.0f) << "up " << c.up;
        else
            EXPECT_GT(left, right * 2.0f) << "up " << c.up;
    }
}

} // namespace
