/*
 * The end-of-level tally: what its start does (the dimming overlay pushed once, music and
 * ambience stopped, the jingle, the panel hidden, the camera held, the statistics
 * shown), the frame on which each crystal counts and the sound it plays, the hundredth
 * crystal turned into a life, a level ended with no crystals (or fewer), the stop and the overlay's
 * removal.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "render/renderer.h"
#include "source/csource/app/appwiring.h"
#include "source/csource/app/tarqmain.h"
#include "source/csource/strat/stratglobals.h"
#include "source/csource/strat/tally.h"
#include "source/csource/world/camera.h"
#include "tests/source/csource/game_test_support.h"
#include "ui/tarqui.h"

namespace {

/* What the tally asked of its services, in order. */
std::vector<std::string> &Record()
{
    static std::vector<std::string> calls;
    return calls;
}

class TallyTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        Record().clear();
        g_tarqUI = CreateTarqUI(nullptr);
        APP_InstallMenuLink();
        InstallRecorders();
    }
    static void InstallRecorders()
    {
        Tally.pushPreFade = [](const float c[4]) {
            Record().push_back("push " + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " +
                               std::to_string(c[2]) + " " + std::to_string(c[3]));
        };
        Tally.popPreFade = [] { Record().push_back("pop"); };
        Tally.stopMusic = [] { Record().push_back("stop music"); };
        Tally.stopAmbient = [] { Record().push_back("stop ambience"); };
        Tally.playJingle = [] { Record().push_back("jingle"); };
        Tally.playSound = [](int seed, int volume) {
            Record().push_back(std::string(seed ? "SEEDRED " : "CRYS ") + std::to_string(volume));
        };
        Tally.incrementAchievement = [](const char *id, double delta) {
            Record().push_back(std::string(id) + " " + std::to_string((int)delta));
        };
    }
    void TearDown() override
    {
        DestroyTarqUI(g_tarqUI);
        g_tarqUI = nullptr;
        GameTest::TearDown();
    }
    /* Runs n updates; the update numbers (1-based) on which a crystal was counted. */
    static std::vector<int> Run(int n, std::vector<std::string> *sounds)
    {
        std::vector<int> counted;
        for (int i = 1; i <= n; i++) {
            vx_int32 before = crystalCount;
            size_t calls = Record().size();
            TALLY_Update();
            if (crystalCount != before)
                counted.push_back(i);
            for (size_t k = calls; k < Record().size(); k++)
                sounds->push_back(Record()[k]);
        }
        return counted;
    }
};

TEST_F(TallyTest, StartDimsStopsTheMusicPlaysTheJingleAndHidesThePanel)
{
    EXPECT_EQ(TALLY_IsIdle(), 1);
    TALLY_Start();
    EXPECT_EQ(TALLY_IsIdle(), 0);
    EXPECT_EQ(Record(), (std::vector<std::string>{"push 0.000000 0.000000 0.000000 0.500000", "stop music",
                                                  "stop ambience", "jingle"}));
    EXPECT_EQ(CameraRig.frozen, 1) << "the follow camera is held";
    std::vector<std::string> ui;
    for (const TarqUI::Call &c : g_tarqUI->Calls())
        ui.push_back(c.name);
    EXPECT_EQ(ui, (std::vector<std::string>{"OnPanelHide", "OnTallyStart"}));
    const TallyState *s = TALLY_GetState();
    EXPECT_EQ(s->delay, 60);
    EXPECT_EQ(s->started, 0);

    /* A second start while the overlay is still pushed does not push it again. */
    Record().clear();
    TALLY_Start();
    EXPECT_EQ(Record(), (std::vector<std::string>{"stop music", "stop ambience", "jingle"}));

    /* The stop leaves the overlay to the next state switch. */
    Record().clear();
    TALLY_Stop();
    EXPECT_EQ(TALLY_IsIdle(), 1);
    EXPECT_EQ(Record(), (std::vector<std::string>{"stop music"}));
    TALLY_Stop();
    TALLY_ClearOverlay();
    TALLY_ClearOverlay();
    EXPECT_EQ(Record(), (std::vector<std::string>{"stop music", "pop"}));
    size_t before = Record().size();
    TALLY_Update();
    EXPECT_EQ(Record().size(), before) << "a stopped tally counts nothing";
}

TEST_F(TallyTest, CrystalsCountFromUpdate106OnEverySecondUpdate)
{
    struct Case {
        vx_int32 total, count, lives;
        std::vector<int> seedAt; /* 1-based indexes among the counted crystals */
        vx_int32 endTotal, endLives;
    } cases[] = {
        {95, 10, 2, {5}, 5, 3},
        {0, 3, 1, {}, 3, 1},
        {99, 1, 4, {1}, 0, 5},
        {50, 150, 1, {50, 150}, 0, 3},
    };
    for (const Case &c : cases) {
        TALLY_Reset();
        InstallRecorders();
        crystalTotal = c.total;
        crystalCount = c.count;
        lives = c.lives;
        TALLY_Start();
        Record().clear();
        std::vector<std::string> sounds;
        std::vector<int> counted = Run(105 + 2 * c.count + 20, &sounds);
        ASSERT_EQ(counted.size(), (size_t)c.count) << c.total << "+" << c.count;
        for (int k = 0; k < c.count; k++)
            EXPECT_EQ(counted[(size_t)k], 106 + 2 * k) << "crystal " << k + 1;
        ASSERT_EQ(sounds.size(), (size_t)c.count + 1);
        EXPECT_EQ(sounds[0], "crystalCollect " + std::to_string(c.count)) << "once, on the first update";
        for (int k = 1; k <= c.count; k++) {
            bool seed = std::find(c.seedAt.begin(), c.seedAt.end(), k) != c.seedAt.end();
            EXPECT_EQ(sounds[(size_t)k], seed ? "SEEDRED 50" : "CRYS 50") << c.total << "+" << c.count << ": " << k;
        }
        EXPECT_EQ(crystalCount, 0);
        EXPECT_EQ(crystalTotal, c.endTotal);
        EXPECT_EQ(lives, c.endLives);
        EXPECT_EQ(TALLY_IsIdle(), 0) << "the tally runs on until it is stopped";
    }
}

TEST_F(TallyTest, TheHundredthCrystalOnUpdate114WithATotalOf95)
{
    crystalTotal = 95;
    crystalCount = 10;
    lives = 2;
    TALLY_Start();
    for (int i = 1; i < 114; i++)
        TALLY_Update();
    EXPECT_EQ(crystalTotal, 99);
    EXPECT_EQ(lives, 2);
    Record().clear();
    TALLY_Update();
    EXPECT_EQ(Record(), (std::vector<std::string>{"SEEDRED 50"}));
    EXPECT_EQ(crystalTotal, 0);
    EXPECT_EQ(lives, 3);
    EXPECT_EQ(crystalCount, 5);
}

/* A count below zero (a strat removed a crystal the hero did not have) counts nothing
 * either, and says so, rather than counting down for ever and giving lives. */
TEST_F(TallyTest, NoCrystalsNoAchievementAndNoSound)
{
    for (vx_int32 count : {0, -1, -250}) {
        SCOPED_TRACE(count);
        TALLY_Reset();
        InstallRecorders();
        CaptureLogs();
        crystalCount = count;
        crystalTotal = 40;
        lives = 2;
        TALLY_Start();
        Record().clear();
        for (int i = 0; i < 400; i++)
            TALLY_Update();
        EXPECT_TRUE(Record().empty());
        EXPECT_EQ(crystalCount, count);
        EXPECT_EQ(crystalTotal, 40);
        EXPECT_EQ(lives, 2);
        EXPECT_EQ(TALLY_IsIdle(), 0);
        EXPECT_EQ(CountLog("none are counted", VX_LOG_WARNING, "STRAT"), count < 0 ? 1 : 0);
    }
}

TEST_F(TallyTest, TheRealOverlayIsPushedOnceAndPoppedOnce)
{
    TALLY_Reset(); /* the renderer's stack and the sound interface (silent here) */
    int depth = RendererPreFadeDepth();
    TALLY_Start();
    TALLY_Start();
    ASSERT_EQ(RendererPreFadeDepth(), depth + 1);
    float c[4];
    ASSERT_EQ(RendererGetPreFadeColour(c), 1);
    EXPECT_EQ((std::vector<float>(c, c + 4)), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.5f}));
    TALLY_Stop();
    EXPECT_EQ(RendererPreFadeDepth(), depth + 1);
    TALLY_ClearOverlay();
    TALLY_ClearOverlay();
    EXPECT_EQ(RendererPreFadeDepth(), depth);
}

} // namespace
