/*
 * Screen fades and the star wipe: every kind's run at 30 and at 144 frames a second (its
 * total time, the fade colours the renderer was given, what stays at the end), the
 * cancel, the hold flag, the clearing of the back pixelmap, the long black at a level
 * end, the quad and star actors under the camera, and a look at the back and screen
 * pixelmaps written as PNG by vxdata.
 */
#include <math.h>
#include <stdlib.h>

#include <stb/stb_image.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/source/csource/world/scene_test_support.h"

namespace {

using namespace scenetest;

class FadeTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        SCENE_CreateRoot();
        BackPixelmap = VxPixelmapAllocate(VX_PMT_RGBA_8888, 8, 8, NULL, 0);
        VxPixelmapFill(BackPixelmap, 0xFF336699);
    }
    vx_uint32 BackPixel() { return VxPixelmapPixelQuery(BackPixelmap, 0, 0); }
};

struct FadeRun {
    int updates = 0; /* frames after the start until done */
    std::vector<std::vector<float>> colours; /* after the start and after every frame */
};

/* Starts kind and steps frames of dt until the fade is done (or 2000 frames). */
FadeRun RunFade(int kind, float dt)
{
    FadeRun r;
    g_frameTime = dt;
    FADE_Start(kind);
    r.colours.push_back(Fade());
    while (!FADE_IsDone() && r.updates < 2000) {
        FADE_Update();
        r.updates++;
        r.colours.push_back(Fade());
    }
    return r;
}

/* The overlay's alpha at each of frames frames of a kind's run (frame 0 drawn by the
 * start), from the kinds' levels and rates: the level starts at `from` and moves `rate`
 * levels a second toward `to` (out to black: 720 a second below level 60, 1920 above,
 * held at 254 for one frame before 255), drawn clamped to 0..255. The star wipe draws
 * no overlay. */
std::vector<float> ExpectedAlpha(int kind, float dt, size_t frames)
{
    struct Rate {
        int kind;
        double from, to, rate;
    } rates[] = {
        {1, 288, 0, -960}, {7, 256, 0, -960}, {3, 256, 0, -960}, {2, 0, 255, 960},
        {6, 0, 255, 960},  {9, 0, 96, 960},   {8, 0, 255, 1920},
    };
    std::vector<float> out(frames, 0.0f);
    const Rate *r = nullptr;
    for (const Rate &x : rates)
        r = x.kind == kind ? &x : r;
    if (!r)
        return out; /* the star wipe */
    double level = r->from;
    for (size_t i = 0; i < frames; i++) {
        out[i] = (float)(std::min(255.0, std::max(0.0, level)) / 255.0);
        if (kind == 8) {
            level = level >= 254 ? 255 : std::min(254.0, level + dt * (level < 60 ? 720.0 : 1920.0));
        } else {
            level += r->rate * dt;
            level = r->rate < 0 ? std::max(level, r->to) : std::min(level, r->to);
        }
    }
    return out;
}

TEST_F(FadeTest, EveryKindAtTwoFrameRates)
{
    struct Case {
        int kind;
        double seconds;  /* the level's travel at its rate */
        int extra;       /* frames after the travel before done */
        float grey;      /* the overlay's grey while it runs */
        std::vector<float> end; /* the overlay at the end */
        bool running;    /* a step is left */
        bool clears;     /* the back pixelmap is cleared */
    } cases[] = {
        {1, 288.0 / 960.0, 1, 0.0f, {0, 0, 0, 0}, false, false},
        {7, 256.0 / 960.0, 1, 0.0f, {0, 0, 0, 0}, false, false},
        {3, 256.0 / 960.0, 1, 1.0f, {0, 0, 0, 0}, false, false},
        {2, 255.0 / 960.0, 1, 1.0f, {1, 1, 1, 1}, true, false},
        {6, 255.0 / 960.0, 1, 1.0f, {1, 1, 1, 1}, true, false},
        {8, 60.0 / 720.0 + 194.0 / 1920.0, 2, 0.0f, {0, 0, 0, 1}, true, true},
        {9, 96.0 / 960.0, 1, 0.0f, {0, 0, 0, 96.0f / 255.0f}, true, false},
        {5, 400.0 / 480.0, 1, -1.0f, {0, 0, 0, 0}, true, true},
        {10, 400.0 / 480.0, 1, -1.0f, {0, 0, 0, 0}, true, true},
        {11, 400.0 / 480.0, 1, -1.0f, {0, 0, 0, 0}, true, true},
        {12, 400.0 / 480.0, 1, -1.0f, {0, 0, 0, 0}, true, true},
    };
    for (float fps : {30.0f, 144.0f}) {
        for (const Case &c : cases) {
            SCOPED_TRACE("kind " + std::to_string(c.kind) + " at " + std::to_string((int)fps) + " fps");
            float dt = 1.0f / fps;
            FADE_Start(0);
            VxPixelmapFill(BackPixelmap, 0xFF336699);
            FadeRun r = RunFade(c.kind, dt);
            ASSERT_TRUE(FADE_IsDone());
            double took = r.updates * (double)dt;
            EXPECT_GE(took, c.seconds - dt * 1.001);
            EXPECT_LE(took, c.seconds + (c.extra + 1) * dt * 1.001);
            EXPECT_EQ(r.colours.back(), c.end);
            EXPECT_EQ(FADE_IsRunning() != 0, c.running);
            EXPECT_EQ(BackPixel() == 0, c.clears);
            for (size_t i = 0; c.grey >= 0 && i + 1 < r.colours.size(); i++)
                EXPECT_EQ(r.colours[i][0], c.grey) << "frame " << i;
            /* Frame by frame, the overlay's alpha follows the kind's rate. */
            const std::vector<float> alpha = ExpectedAlpha(c.kind, dt, r.colours.size());
            for (size_t i = 0; i + 1 < r.colours.size(); i++)
                EXPECT_NEAR(r.colours[i][3], alpha[i], 1.01 / 255.0) << "frame " << i;
        }
    }
}

TEST_F(FadeTest, InFromBlackStaysCoveredForItsFirst33Levels)
{
    for (float fps : {30.0f, 144.0f}) {
        float step = 960.0f / fps;
        FadeRun r = RunFade(1, 1.0f / fps);
        int covered = 0;
        while (covered < (int)r.colours.size() && r.colours[(size_t)covered][3] == 1.0f)
            covered++;
        EXPECT_EQ(covered, (int)floorf(33.0f / step) + 1) << fps << " fps";
        for (size_t i = 1; i < r.colours.size(); i++)
            EXPECT_LE(r.colours[i][3], r.colours[i - 1][3]) << "it only clears, frame " << i;
        EXPECT_EQ(g_fade.quad, nullptr) << "the finished fade-in frees its quad";
    }
}

TEST_F(FadeTest, CancelKindsStopARunningFade)
{
    for (int kind : {0, 4, 13, 99, -1}) {
        g_frameTime = 1.0f / 60.0f;
        FADE_Start(8);
        FADE_Update();
        FADE_Update();
        ASSERT_FALSE(FADE_IsDone());
        ASSERT_NE(g_fade.quad, nullptr);
        FADE_Start(kind);
        EXPECT_TRUE(FADE_IsDone()) << kind;
        EXPECT_FALSE(FADE_IsRunning()) << kind;
        EXPECT_EQ(g_fade.quad, nullptr) << kind;
        EXPECT_EQ(Fade(), (std::vector<float>{0, 0, 0, 0})) << "the cover goes with it";
        EXPECT_EQ(g_fade.kind, kind);
    }
}

TEST_F(FadeTest, HeldFadesDrawNothingClearNothingAndStillFinish)
{
    FADE_Suspend();
    for (int kind : {8, 5, 2}) {
        FadeRun r = RunFade(kind, 1.0f / 30.0f);
        EXPECT_TRUE(FADE_IsDone()) << kind;
        for (auto &c : r.colours)
            EXPECT_EQ(c[3], 0.0f) << "kind " << kind << ": transparent while held";
        EXPECT_EQ(BackPixel(), 0xFF336699u) << "kind " << kind << ": nothing cleared";
    }
    ASSERT_NE(g_fade.quad, nullptr);
    EXPECT_EQ(g_fade.quad->render_style, VX_RSTYLE_NONE);
    FADE_Resume();
    EXPECT_EQ(g_fade.quad->render_style, VX_RSTYLE_DEFAULT);
    EXPECT_EQ(g_fade.hold, 0);
}

TEST_F(FadeTest, OutToBlackHoldsLongerAtALevelEndThroughADoor)
{
    FadeRun plain = RunFade(8, 1.0f / 30.0f);
    static int through_door;
    through_door = 1;
    FADE_SetLongBlackCheck([] { return through_door; });
    FadeRun held = RunFade(8, 1.0f / 30.0f);
    EXPECT_EQ(held.updates - plain.updates, 20) << "20 more levels at 30 a second: two thirds of a second";
    EXPECT_EQ(held.colours.back()[3], 1.0f);
    EXPECT_EQ(g_fade.level, 255.0f);
    FADE_SetLongBlackCheck(nullptr);
}

TEST_F(FadeTest, QuadAndStarHangUnderTheCamera)
{
    FADE_Start(8);
    ASSERT_NE(g_fade.quad, nullptr);
    EXPECT_STREQ(g_fade.quad->identifier, "FadePoly");
    EXPECT_EQ(g_fade.quad->parent, CameraActor);
    vx_model *quad = g_fade.quad->model;
    ASSERT_NE(quad, nullptr);
    EXPECT_STREQ(quad->identifier, "FadeModel");
    EXPECT_FLOAT_EQ(quad->vertices[0].p.z, -(0.1f + 0.001f));
    EXPECT_EQ(g_fade.quad->material->flags, VX_MATF_FORCE_FRONT);
    EXPECT_EQ(g_fade.quad->material->colour, 0x010101u);

    FADE_Start(3);
    EXPECT_EQ(g_fade.quad->material->colour, 0xFFFFFFu) << "white for the white kinds";
    EXPECT_EQ(g_fade.quad->material->opacity, 255);

    FADE_Start(5);
    ASSERT_NE(g_fade.star, nullptr);
    EXPECT_STREQ(g_fade.star->identifier, "WazPoly");
    ASSERT_NE(g_fade.star->model, nullptr) << "frontend/star.vxm from the game data";
    EXPECT_EQ(g_fade.star->model->nfaces, 10);
    EXPECT_FLOAT_EQ(g_fade.star->model->vertices[3].p.z, -(0.1f + 0.01f));
    for (int i = 0; i < 20; i++)
        FADE_Update();
    float level = g_fade.level;
    /* Its matrix: scale level / 110000 in x and y, turned about z. */
    const vx_matrix34 &m = g_fade.star->t.t.mat;
    float before = (level - 16.0f) / 110000.0f;
    EXPECT_NEAR(sqrtf(m.m[0][0] * m.m[0][0] + m.m[0][1] * m.m[0][1]), before, 1e-6);
    EXPECT_FLOAT_EQ(m.m[2][2], 1.0f);

    FADE_Free();
    EXPECT_EQ(g_fade.quad, nullptr);
    EXPECT_EQ(g_fade.star, nullptr);
    EXPECT_EQ(VxModelCount(NULL), 0u);
    EXPECT_EQ(VxMaterialCount("FadeMaterial"), 0u);
}

TEST_F(FadeTest, MissingStarStillWipesOnTime)
{
    WorldServices s = *WORLD_GetServices();
    s.dataPath = [](const char *) -> const char * { return "/nonexistent/star.vxm"; };
    WORLD_SetServices(&s);
    FadeRun r = RunFade(5, 1.0f / 30.0f);
    EXPECT_TRUE(FADE_IsDone());
    ASSERT_NE(g_fade.star, nullptr);
    EXPECT_EQ(g_fade.star->model, nullptr);
    EXPECT_EQ(r.updates, 25) << "400 / 16 steps (the first at the start), then done";
}

TEST_F(FadeTest, CorruptStarIsLoggedNotFatal)
{
    std::string good = ReadBytes(GameDir() + "/gdata/frontend/star.vxm");
    ASSERT_GT(good.size(), 40u);
    static std::string where;
    where = dir_ + "/star.vxm";
    WriteBytes(where, good.substr(0, good.size() - 30));
    WorldServices s = *WORLD_GetServices();
    s.dataPath = [](const char *) -> const char * { return where.c_str(); };
    WORLD_SetServices(&s);
    FadeRun r = RunFade(5, 1.0f / 30.0f);
    EXPECT_TRUE(FADE_IsDone());
    EXPECT_EQ(g_fade.star->model, nullptr);
    int logged = 0;
    for (auto &l : Logs())
        logged += l.category == FADE_CATEGORY && l.level <= VX_LOG_WARNING;
    EXPECT_GT(logged, 0) << "the broken star is logged";
    EXPECT_EQ(OpenCount(VX_MEMORY_DATAFILE), 0) << "nothing left open";
    EXPECT_EQ(OpenCount(VX_MEMORY_FILE), 0);
}

TEST_F(FadeTest, FrameWrappersStepTheFade)
{
    g_frameTime = 1.0f / 30.0f;
    FADE_Start(1);
    float level = g_fade.level;
    SCENE_RenderFrame();
    EXPECT_EQ(g_fade.level, level - 32.0f);
    SCENE_RenderMenuFrame();
    SCENE_RenderCutsceneFrame();
    SCENE_RenderOtherFrame();
    EXPECT_EQ(g_fade.level, level - 128.0f);
}

TEST_F(FadeTest, BackAndScreenPixelmapsAsPng)
{
    std::string dir = LookDir(dir_);
    vx_pixelmap *title = SPRITE_LoadPicture("gdata/frontend/tarqtitf.pix");
    ASSERT_NE(title, nullptr);
    VxPixelmapFree(BackPixelmap);
    BackPixelmap = Widen(title);
    VxPixelmapFree(title);

    g_frameTime = 1.0f / 30.0f;
    FADE_Start(8);
    for (int i = 0; i < 3; i++)
        FADE_Update();
    std::vector<float> half = Fade();
    ASSERT_GT(half[3], 0.2f);
    ASSERT_LT(half[3], 0.9f);
    vx_pixelmap *screen = Compose(BackPixelmap, half);
    ASSERT_EQ(VxPixelmapSave((dir + "/fade_back.pix").c_str(), BackPixelmap), 1u);
    ASSERT_EQ(VxPixelmapSave((dir + "/fade_screen.pix").c_str(), screen), 1u);
    while (!FADE_IsDone())
        FADE_Update();
    ASSERT_EQ(VxPixelmapSave((dir + "/fade_back_done.pix").c_str(), BackPixelmap), 1u);

    for (const char *name : {"fade_back", "fade_screen", "fade_back_done"})
        ASSERT_EQ(RunVxdata("png " + dir + "/" + name + ".pix " + dir + "/" + name + ".png"), 0) << name;
    /* Read back: the screen is the back under the cover, the back cleared at the end. */
    int w, h, n;
    unsigned char *px = stbi_load((dir + "/fade_screen.png").c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 296);
    EXPECT_EQ(h, 176);
    vx_uint32 s = VxPixelmapPixelQuery(screen, 100, 50);
    EXPECT_EQ(px[(50 * w + 100) * 4 + 0], (s >> 16) & 0xFF);
    stbi_image_free(px);
    px = stbi_load((dir + "/fade_back_done.png").c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px[(50 * w + 100) * 4 + 0], 0) << "the finished fade cleared the back pixelmap";
    stbi_image_free(px);
    VxPixelmapFree(screen);
}

} // namespace
