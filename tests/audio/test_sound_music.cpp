/* The music cache: entries, eviction, shared track ids, the loop section on the frames
 * mixed, modes and volumes. */
#include "tests/audio/sound_test_support.h"

using namespace soundtest;

namespace {

class SoundMusic : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        ASSERT_NE(make(22050, 1024), nullptr);
        SOUND_SetMusicVolume(ctx_, 1.0f);
    }
    /* Tracks 100..100+n-1 on map numbers 0..n-1 in mode 0, all of one file. */
    void tracks(int n, const std::string &file = "tune.ogg", int start = 0, int end = -1)
    {
        for (int i = 0; i < n; i++)
            Link().tracks[{0, i}] = {file, 100 + i, start, end};
    }
    std::vector<int> cachedIds()
    {
        std::vector<int> ids;
        for (const MusicCacheEntry &e : ctx_->musicCache)
            ids.push_back(e.fileTrack);
        return ids;
    }
    ma_uint64 cursor(int entry)
    {
        ma_uint64 c = 0;
        ma_sound_get_cursor_in_pcm_frames(ctx_->musicCache[entry].slot.live, &c);
        return c;
    }
};

TEST_F(SoundMusic, TheSeventeenthTrackEvictsAfterThePlayingEntry)
{
    ogg("music", "tune.ogg", Tone(22050, 1, 0.2), 1, 22050);
    tracks(20);
    for (int i = 0; i < 16; i++)
        ASSERT_EQ(SOUND_PreloadMusic(ctx_, i), 0) << i;
    EXPECT_EQ(cachedIds(), (std::vector<int>{100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113,
                                             114, 115}));
    EXPECT_EQ(SoundLog("Music track 3 => 103 == " + dir_ + "/gdata/music/tune.ogg", VX_LOG_DEBUG), 1);
    /* Nothing plays: the 17th takes entry 0. */
    ASSERT_EQ(SOUND_PreloadMusic(ctx_, 16), 0);
    EXPECT_EQ(SoundLog("Cache full, evicting track 100.", VX_LOG_WARNING), 1);
    EXPECT_EQ(ctx_->musicCache[0].fileTrack, 116);
    EXPECT_EQ(ctx_->musicCache[0].requestedTrack, 16);

    /* With entry 5 playing, entry 6 goes. */
    SOUND_PlayMusic(ctx_, 5);
    EXPECT_EQ(ctx_->playingEntry, 5);
    EXPECT_EQ(SOUND_GetPlayingTrack(ctx_), 5);
    EXPECT_EQ(SOUND_GetPlayingFileTrack(ctx_), 105);
    SOUND_PlayMusic(ctx_, 17);
    EXPECT_EQ(SoundLog("Cache full, evicting track 106.", VX_LOG_WARNING), 1);
    EXPECT_EQ(ctx_->playingEntry, 6);
    EXPECT_EQ(ctx_->musicCache[6].fileTrack, 117);
    EXPECT_FALSE(ma_sound_is_playing(ctx_->musicCache[5].slot.live)) << "the previous track stops";

    /* With entry 15 playing, the count wraps to entry 0. */
    SOUND_PlayMusic(ctx_, 15);
    EXPECT_EQ(ctx_->playingEntry, 15);
    SOUND_PreloadMusic(ctx_, 18);
    EXPECT_EQ(SoundLog("Cache full, evicting track 116.", VX_LOG_WARNING), 1);
    EXPECT_EQ(ctx_->musicCache[0].fileTrack, 118);
    EXPECT_EQ(ctx_->playingEntry, 15);
}

TEST_F(SoundMusic, ATrackAskedForAgainIsNotRestartedAndSharesItsEntry)
{
    ogg("music", "tune.ogg", Tone(22050, 1, 2.0), 1, 22050);
    Link().tracks[{0, 3}] = {"tune.ogg", 1, 0, -1};
    Link().tracks[{0, 4}] = {"tune.ogg", 1, 0, -1}; /* the same track id */
    Link().tracks[{-1, 1}] = {"tune.ogg", 1, 0, -1};
    SOUND_PlayMusic(ctx_, 3);
    ASSERT_EQ(ctx_->playingEntry, 0);
    mix(4096);
    ma_uint64 before = cursor(0);
    EXPECT_GE(before, 4096u - 64);
    SOUND_PlayMusic(ctx_, 4);
    EXPECT_EQ(ctx_->playingEntry, 0);
    EXPECT_EQ(ctx_->musicCache[0].requestedTrack, 3) << "an entry keeps the number that filled it";
    EXPECT_EQ(ctx_->musicCache[1].fileTrack, -1);
    mix(1024);
    EXPECT_GT(cursor(0), before) << "it went on, not from the start";
    /* A negative mode asks by track id. */
    SOUND_PlayMusicTrack(ctx_, 1, -1);
    EXPECT_EQ(ctx_->playingEntry, 0);

    /* A stopped track continues from where it stopped when played again. */
    SOUND_StopMusic(ctx_);
    EXPECT_EQ(ctx_->playingEntry, -1);
    settle();
    ma_uint64 stopped = cursor(0);
    EXPECT_EQ(Peak(mix(2048)), 0.0f);
    EXPECT_EQ(cursor(0), stopped);
    SOUND_PlayMusic(ctx_, 3);
    EXPECT_EQ(cursor(0), stopped);
    settle();
    EXPECT_GT(Peak(mix(2048)), 0.1f);

    /* A number without a row stops the music. */
    SOUND_PlayMusic(ctx_, 99);
    EXPECT_EQ(SoundLog("Request for invalid music track 99, mode 0.", VX_LOG_WARNING), 1);
    EXPECT_EQ(ctx_->playingEntry, -1);
    settle();
    EXPECT_EQ(Peak(mix(2048)), 0.0f);
    SOUND_PlayMusic(ctx_, 3);
    SOUND_PlayMusic(ctx_, -1);
    EXPECT_EQ(ctx_->playingEntry, -1);
    EXPECT_EQ(SOUND_GetPlayingTrack(ctx_), -1);
    EXPECT_EQ(SOUND_PreloadMusic(ctx_, 99), -1);
}

TEST_F(SoundMusic, TheLoopSectionIsHonouredOnTheFramesMixed)
{
    /* 0.5 s of tone, then 0.5 s of silence after the loop end: if the loop were not
     * honoured the silence would be heard. */
    std::vector<float> samples = Tone(22050, 1, 0.5, 300.0, 0.5);
    samples.resize(22050, 0.0f);
    ogg("music", "looped.ogg", samples, 1, 22050);
    struct Case {
        int start, end;
        ma_uint64 begin, finish;
    } cases[] = {
        {4000, 11025, 4000, 11025},
        {0, 11025, 0, 11025},
        {1, 11025, 1, 11025},
        {-5, 11025, 0, 11025},
        {0, -1, 0, ~(ma_uint64)0},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start);
        Link().tracks[{0, number}] = {"looped.ogg", 10 + number, c.start, c.end};
        SOUND_PlayMusic(ctx_, number);
        MusicCacheEntry *entry = &ctx_->musicCache[ctx_->playingEntry];
        ma_data_source *source = ma_sound_get_data_source(entry->slot.live);
        ma_uint64 begin = 0, finish = 0;
        ma_data_source_get_loop_point_in_pcm_frames(source, &begin, &finish);
        EXPECT_EQ(begin, c.begin);
        EXPECT_EQ(finish, c.finish);
        EXPECT_TRUE(ma_sound_is_looping(entry->slot.live));
        number++;
    }
    /* The first: plays 0..11025 once, then 4000..11025 again and again. */
    SOUND_PlayMusic(ctx_, 0);
    for (int period = 0; period < 60; period++) {
        std::vector<float> out = mix(1024);
        ASSERT_GT(Peak(out), 0.3f) << "period " << period;
        ma_uint64 c = cursor(ctx_->playingEntry);
        ASSERT_LE(c, 11025u) << "period " << period;
        if (period > 12) {
            ASSERT_GE(c, 4000u) << "period " << period;
        }
    }
    /* The whole-file loop runs into the silence and comes back round. */
    SOUND_PlayMusic(ctx_, 4);
    int silent = 0, loud = 0;
    for (int period = 0; period < 80; period++) {
        float p = Peak(mix(1024));
        (p < 0.01f ? silent : loud)++;
    }
    EXPECT_GT(silent, 10);
    EXPECT_GT(loud, 30);
}

TEST_F(SoundMusic, ModesVolumesAndFailures)
{
    ogg("music", "tune.ogg", Tone(22050, 1, 0.5), 1, 22050);
    tracks(3);
    Link().tracks[{1, 0}] = {"tune.ogg", 200, 0, -1};
    SOUND_PreloadMusic(ctx_, 0);
    SOUND_PlayMusic(ctx_, 1);
    EXPECT_EQ(SOUND_SetMusicMode(ctx_, 2), -1) << "the mode count itself is out of range";
    EXPECT_EQ(SOUND_SetMusicMode(ctx_, -1), -1);
    EXPECT_EQ(ctx_->playingEntry, 1) << "a refused mode changes nothing";
    /* Setting a mode, even the current one, empties the cache. */
    EXPECT_EQ(SOUND_SetMusicMode(ctx_, 0), 0);
    EXPECT_EQ(ctx_->playingEntry, -1);
    EXPECT_EQ(cachedIds(), std::vector<int>(16, -1));
    EXPECT_EQ(SOUND_SetMusicMode(ctx_, 1), 0);
    EXPECT_EQ(SOUND_GetMusicMode(ctx_), 1);
    SOUND_PlayMusic(ctx_, 0);
    EXPECT_EQ(SOUND_GetPlayingFileTrack(ctx_), 200);
    /* Without the mode count the database gives, no mode is valid. */
    Link().modeCount = -1;
    EXPECT_EQ(SOUND_SetMusicMode(ctx_, 0), -1);
    Link().modeCount = 2;

    /* The music group's volume, clamped; the track itself plays at 1. */
    EXPECT_EQ(SOUND_SetMusicVolume(ctx_, 2.0f), 1.0f);
    EXPECT_EQ(SOUND_SetMusicVolume(ctx_, -1.0f), 0.0f);
    EXPECT_EQ(SOUND_GetMusicVolume(ctx_), 0.0f);
    settle();
    EXPECT_EQ(Peak(mix(2048)), 0.0f);
    SOUND_SetMusicVolume(ctx_, 0.5f);
    settle();
    EXPECT_NEAR(Peak(mix(2048)), 0.25f, 0.03f);
    SOUND_PauseMusic(ctx_);
    settle();
    EXPECT_EQ(Peak(mix(1024)), 0.0f);
    SOUND_ResumeMusic(ctx_);
    SOUND_RewindMusicCache(ctx_);
    mix(1024);
    EXPECT_LE(cursor(ctx_->playingEntry), 1024u + kLatency);

    /* A file that does not open leaves its entry free; the eviction was still logged. */
    Link().tracks[{1, 1}] = {"missing.ogg", 201, 0, -1};
    EXPECT_EQ(SOUND_PreloadMusic(ctx_, 1), -1);
    EXPECT_EQ(SoundLog("missing.ogg is missing; that sound stays silent.", VX_LOG_WARNING), 1);
    EXPECT_EQ(ctx_->musicCache[1].fileTrack, -1);
    EXPECT_EQ(ctx_->musicCache[1].slot.live, nullptr);
    /* A loop that ends before it begins is refused by the data source: the track plays once. */
    Link().tracks[{1, 2}] = {"tune.ogg", 202, 500, 100};
    SOUND_PlayMusic(ctx_, 2);
    EXPECT_EQ(SoundLog("Error setting loop points: ", VX_LOG_WARNING), 1);
    EXPECT_FALSE(ma_sound_is_looping(ctx_->musicCache[ctx_->playingEntry].slot.live));
}

} // namespace
