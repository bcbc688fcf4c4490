/* The film player: the 4K / 1080 folder rule, the audio-video sync rule, and lists of
 * generated films played headless to their end (frames handed to the overlay, the films'
 * sound mixed in the cut-scene group, a missing clip skipped, an unplayable list over at
 * once, a paused clip still). */
#include <SDL.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "audio/sound.h"
#include "audio/soundint.h"
#include "platform/filmkit/theoraplayer/theoraplayer.h"
#include "render/videooverlay.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "tools/mkfilm/filmwrite.h"
#include "video/filmsound.h"
#include "video/fmv.h"

namespace tp = theoraplayer;

namespace {

TEST(FilmPaths, LargeDisplaysTakeThe4KFolder)
{
    struct Case {
        int mode, full[2], windowed[2];
        int large;
    } const cases[] = {
        {1, {1920, 2000}, {800, 600}, 1},   /* full screen, 2000 lines */
        {1, {1999, 1999}, {4000, 4000}, 0}, /* full screen reads only the full-screen size */
        {0, {4000, 4000}, {2000, 1080}, 1}, /* windowed reads the window size */
        {2, {4000, 4000}, {1999, 1999}, 0}, /* borderless too */
    };
    for (const Case &c : cases)
        EXPECT_EQ(FMV_IsLargeDisplay(c.mode, c.full, c.windowed), c.large)
            << c.mode << " " << c.full[0] << "x" << c.full[1] << " " << c.windowed[0] << "x" << c.windowed[1];
}

TEST(FilmSync, TheVideoIsMovedOnlyWhenItDriftsMoreThanAFifteenth)
{
    struct Case {
        uint64_t cursor, mixed;
        float fraction, video;
        int moved;
        float step;
    } const cases[] = {
        {52800, 0, 0.0f, 1.0f, 1, 0.1f},       /* sound 0.1 s ahead */
        {50400, 0, 0.0f, 1.0f, 0, 0.0f},       /* 0.05 s: left alone */
        {48000, 0, 0.0f, 1.1f, 1, -0.1f},      /* video ahead: a negative step */
        {53760, 1920, 0.5f, 1.0f, 1, 0.1f},    /* half of the last callback played */
        {1000, 2000, 0.0f, 0.5f, 0, 0.0f},     /* nothing played yet */
    };
    for (const Case &c : cases) {
        float step = 0.0f;
        EXPECT_EQ(FMV_SyncStep(c.cursor, c.mixed, c.fraction, 48000, c.video, &step), c.moved) << c.cursor;
        if (c.moved) {
            EXPECT_NEAR(step, c.step, 1e-4f) << c.cursor;
        }
    }
    float step = 0.0f;
    EXPECT_EQ(FMV_SyncStep(52800, 0, 0.0f, 0, 1.0f, &step), 0) << "no sample rate, no clock";
}

int g_listeners = 0;
SoundContext *g_sound = nullptr;
std::string g_media;
int g_displayMode = 0;

class FilmPlayer : public VxLibraryFileTest {
protected:
    void SetUp() override
    {
        VxLibraryFileTest::SetUp();
        CaptureLogs();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        g_listeners = 0;
        g_displayMode = 0;
        g_sound = SOUND_CreateStopped(nullptr, nullptr, 0, 48000, 1024);
        ASSERT_NE(g_sound, nullptr);
        g_media = path("media");
        FilmGameLink link{};
        link.soundContext = []() { return g_sound; };
        link.displaySize = [](int *mode, int full[2], int windowed[2]) {
            *mode = g_displayMode;
            full[0] = 3840, full[1] = 2160;
            windowed[0] = 1280, windowed[1] = 720;
        };
        link.mediaPath = [](const char *a, const char *b) {
            static std::string p;
            p = g_media + "/" + a + "/" + b;
            return p.c_str();
        };
        link.resetListener = []() { g_listeners++; };
        FMV_SetGameLink(&link);
        FMV_StartPlayer(1, nullptr);
    }
    void TearDown() override
    {
        FMV_StopPlayer();
        FMV_SetGameLink(nullptr);
        SOUND_Destroy(g_sound);
        g_sound = nullptr;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ReleaseLogs();
        VxLibraryFileTest::TearDown();
    }
    void WriteFilm(const std::string &name, const FilmSpec &spec)
    {
        std::string bytes, error;
        ASSERT_TRUE(FILMWRITE_Encode(spec, &bytes, &error)) << error;
        writeFile("media/fmv/ogv_1080/" + name + ".ogv", bytes);
    }
    /* Mixes a device callback's worth; whether any sample was loud. */
    bool Mix()
    {
        std::vector<float> out(1024 * 2, 0.0f);
        SOUND_DeviceCallback(g_sound, (vx_uint8 *)out.data(), (int)(out.size() * sizeof(float)));
        for (float s : out)
            if (s > 0.01f || s < -0.01f)
                return true;
        return false;
    }
};

TEST_F(FilmPlayer, AListPlaysToItsEndSkippingAMissingClip)
{
    FilmSpec spec;
    spec.width = 64;
    spec.height = 48;
    spec.frames = 24;
    spec.sampleRate = 48000;
    WriteFilm("first", spec);
    spec.variant = 1;
    WriteFilm("second", spec);
    const char *names[] = {"first", "missing", "second"};
    ASSERT_EQ(FMV_QueueList(names, 3), 1);
    EXPECT_EQ(FMV_GetListLength(), 3);
    EXPECT_FALSE(FMV_IsPlaying()) << "queued, not yet played";

    ASSERT_EQ(FMV_PlayList(), 1);
    EXPECT_TRUE(FMV_IsPlaying());
    EXPECT_EQ(RendererGetVideoOverlay(), FMV_GetCurrentOverlay());
    EXPECT_EQ(g_listeners, 1) << "the listener is reset as a clip starts";
    /* A second list while a clip plays is refused and leaves the first alone. */
    EXPECT_EQ(FMV_QueueList(names, 1), 0);
    EXPECT_EQ(CountLog("cannot be queued while a clip plays"), 1);
    EXPECT_EQ(FMV_GetListLength(), 3);

    bool heard = false, cursorMoved = false;
    int lastIndex = FMV_GetClipIndex(), result = FMV_LIST_PLAYING, ends = 0;
    std::vector<int> indices{lastIndex};
    for (int i = 0; i < 20000 && result != FMV_LIST_ENDED; i++) {
        FMV_UpdatePlayer(1.0f / 60.0f);
        result = FMV_UpdateList();
        ends += result == FMV_LIST_ENDED;
        uint64_t cursor = FMV_GetAudioCursor();
        heard |= Mix();
        if (FMV_GetClipIndex() == lastIndex && FMV_GetAudioCursor() > cursor)
            cursorMoved = true;
        if (FMV_GetClipIndex() != lastIndex)
            indices.push_back(lastIndex = FMV_GetClipIndex());
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(ends, 1) << "the list ends once";
    EXPECT_EQ(indices, (std::vector<int>{0, 2, 3})) << "the missing clip is passed over, then the list ends";
    EXPECT_EQ(CountLog("Skipping clip missing.ogv"), 1);
    EXPECT_GE(FMV_GetUploadCount(), 24) << "frames of both films reach the overlay";
    EXPECT_TRUE(heard) << "the films' sound is mixed";
    EXPECT_TRUE(cursorMoved) << "mixing moves the sound's cursor, the films' audio clock";
    EXPECT_EQ(g_listeners, 2);

    FMV_StopSound();
    FMV_CloseList();
    EXPECT_FALSE(FMV_IsPlaying());
    EXPECT_EQ(RendererGetVideoOverlay(), nullptr);
    EXPECT_EQ(FMV_UpdateList(), FMV_LIST_IDLE) << "a closed list does nothing";
}

TEST_F(FilmPlayer, AListWithoutAPlayableClipIsOverAtOnce)
{
    const char *names[] = {"nothing", nullptr, "neither"};
    ASSERT_EQ(FMV_QueueList(names, 3), 1);
    EXPECT_EQ(FMV_PlayList(), 0);
    EXPECT_EQ(CountLog("Skipping clip"), 3);
    EXPECT_FALSE(FMV_IsPlaying());
    EXPECT_EQ(FMV_UpdateList(), FMV_LIST_IDLE); /* no clip: nothing happens, nothing crashes */
    FMV_StopSound();
    FMV_PauseList();
    FMV_ResumeList();
    FMV_CloseList();
    EXPECT_EQ(FMV_GetListLength(), 3) << "the list stays queued";
}

TEST_F(FilmPlayer, ClipPathsFollowTheDisplay)
{
    g_displayMode = 1; /* full screen at 3840 x 2160 */
    EXPECT_EQ(GetFMVClipPath("a.ogv"), g_media + "/fmv/ogv_4k/a.ogv");
    g_displayMode = 0; /* a 1280 x 720 window */
    EXPECT_EQ(GetFMVClipPath("a.ogv"), g_media + "/fmv/ogv_1080/a.ogv");
    FMV_SetGameLink(nullptr);
    EXPECT_EQ(GetFMVClipPath("a.ogv"), "fmv/ogv_1080/a.ogv") << "without the game's media folder";
}

TEST_F(FilmPlayer, APausedClipShowsNoNewFramesAndAClosedListPlaysAgain)
{
    FilmSpec spec;
    spec.width = 32;
    spec.height = 32;
    spec.frames = 240;
    WriteFilm("long", spec);
    const char *names[] = {"long"};
    ASSERT_EQ(FMV_QueueList(names, 1), 1);
    ASSERT_EQ(FMV_PlayList(), 1);
    FMV_PauseList();
    int before = FMV_GetUploadCount();
    for (int i = 0; i < 10; i++) {
        FMV_UpdatePlayer(0.1f);
        EXPECT_EQ(FMV_UpdateList(), FMV_LIST_IDLE);
    }
    EXPECT_EQ(FMV_GetUploadCount(), before) << "a paused film shows no new frames";
    FMV_ResumeList();
    for (int i = 0; i < 5000 && FMV_GetUploadCount() == before; i++) {
        FMV_UpdatePlayer(1.0f / 30.0f);
        EXPECT_EQ(FMV_UpdateList(), FMV_LIST_PLAYING);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_GT(FMV_GetUploadCount(), before) << "resumed, it shows frames again";
    FMV_CloseList();
    ASSERT_EQ(FMV_PlayList(), 1) << "a closed list plays again from its start";
    EXPECT_EQ(FMV_GetClipIndex(), 0);
    EXPECT_EQ(FMV_GetUploadCount(), 0);
    FMV_CloseList();
}

} // namespace
