/*
 * The heads-up panel: counter digits capped at 999, the lives counter showing lives - 1,
 * counters sliding out 90 frames after they settle (but a crystal count of 0 staying),
 * no creature counter on secret and closing levels, a resize moving idle counters to
 * their new hidden side, the coloured crystals and keys, the UI root told of each change,
 * and the digit pictures freed on every path that made them.
 */
#include "source/csource/strat/panel.h"
#include "source/csource/strat/stratglobals.h"
#include "tests/source/csource/world/scene_test_support.h"
#include "ui/tarqui.h"

namespace {

using namespace scenetest;

class PanelTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        SCENE_CreateRoot();
        g_tarqUI = CreateTarqUI(nullptr);
        APP_InstallMenuLink();
        LevelKind = LEVEL_KIND_NORMAL;
        CurrentLevelIndex = 0;
        g_frameCounter = 1000;
        lives = 3;
    }
    void TearDown() override
    {
        DestroyTarqUI(g_tarqUI);
        g_tarqUI = nullptr;
        SceneTest::TearDown();
    }
    /* One rendered frame: the sprites ease, then the panel's timers. */
    void Frame()
    {
        g_frameCounter++;
        SPRITE_UpdateAll();
        PANEL_Update();
    }
    static const PanelCounter &Counter(int c) { return PANEL_GetState()->counters[c]; }
    /* The digits a counter shows, read back from the templates its instances share. */
    static std::vector<int> Shown(int c)
    {
        std::vector<int> out;
        const PanelState *p = PANEL_GetState();
        for (int i = 0; i < Counter(c).digitCount; i++)
            for (int d = 0; d < 10; d++)
                if (Counter(c).digits[i]->actor->model == p->templates[d]->actor->model)
                    out.push_back(d);
        return out;
    }
    static bool OnScreen(int c) { return Counter(c).anchor->target_x == Shown0(c); }
    static float Shown0(int c) { return c == PANEL_CRYSTALS ? -0.0765f : 0.0765f; }
    static int SpriteCount()
    {
        int n = 0;
        for (Sprite *s = SpriteList; s; s = s->next)
            n++;
        return n;
    }
    static std::vector<std::string> UiCalls()
    {
        std::vector<std::string> out;
        for (const TarqUI::Call &c : g_tarqUI->Calls())
            out.push_back(c.name);
        return out;
    }
};

TEST(PanelDigits, ShownLeftToRightEachCappedAtNine)
{
    struct Case {
        vx_int32 value;
        std::vector<int> digits;
    } cases[] = {
        {0, {0}},       {7, {7}},          {10, {1, 0}},      {99, {9, 9}},     {100, {1, 0, 0}},
        {305, {3, 0, 5}}, {999, {9, 9, 9}}, {1000, {9, 9, 9}}, {1234, {9, 9, 9}}, {-4, {0}},
    };
    for (const Case &c : cases) {
        int out[PANEL_DIGITS] = {-1, -1, -1};
        int n = PANEL_Digits(c.value, out);
        EXPECT_EQ(std::vector<int>(out, out + n), c.digits) << c.value;
    }
}

TEST_F(PanelTest, InitSlidesTheCountersInWithTheirValues)
{
    crystalCount = 1234;
    plimmCount = 4;
    lives = 1;
    PANEL_Init();
    ASSERT_TRUE(PANEL_Exists());
    EXPECT_TRUE(ErrorsOf(SPRITE_CATEGORY).empty()) << "every panel picture is in the sample game";
    EXPECT_EQ(Shown(PANEL_CRYSTALS), (std::vector<int>{9, 9, 9})) << "1234 shows 999";
    EXPECT_EQ(Shown(PANEL_LIVES), (std::vector<int>{0})) << "one life shows 0";
    EXPECT_EQ(Shown(PANEL_CREATURES), (std::vector<int>{4}));
    for (int c = 0; c < PANEL_COUNTERS; c++) {
        EXPECT_EQ(Counter(c).timer, PANEL_TIMER_SLIDING) << c;
        EXPECT_TRUE(OnScreen(c)) << c;
        EXPECT_FLOAT_EQ(Counter(c).anchor->x, 0.85f * (c == PANEL_CRYSTALS ? -0.15f : 0.15f)) << "from the side";
        EXPECT_EQ(Counter(c).icon->actor->parent, Counter(c).anchor->actor);
    }
    /* Digits hang from their anchor, one step apart. */
    const Sprite *d0 = Counter(PANEL_CRYSTALS).digits[0], *d2 = Counter(PANEL_CRYSTALS).digits[2];
    EXPECT_EQ(d0->actor->parent, Counter(PANEL_CRYSTALS).anchor->actor);
    EXPECT_FLOAT_EQ(d0->x, 0.00595f);
    EXPECT_NEAR(d2->x - d0->x, 2 * 0.004845f, 1e-6f);
    EXPECT_EQ(UiCalls(), (std::vector<std::string>{"OnPanelInit"}));

    /* A second start while ready makes nothing new. */
    int before = SpriteCount();
    PANEL_Init();
    EXPECT_EQ(SpriteCount(), before);
}

TEST_F(PanelTest, NoLivesLeavesTheLivesCounterAsItWas)
{
    lives = 0;
    PANEL_Init();
    EXPECT_EQ(Counter(PANEL_LIVES).timer, PANEL_TIMER_IDLE);
    EXPECT_EQ(Counter(PANEL_LIVES).digitCount, 0);
    EXPECT_FALSE(OnScreen(PANEL_LIVES));
    PANEL_ShowLives();
    EXPECT_EQ(Counter(PANEL_LIVES).digitCount, 0);
    lives = 12;
    PANEL_ShowLives();
    EXPECT_EQ(Shown(PANEL_LIVES), (std::vector<int>{1, 1}));
    EXPECT_TRUE(OnScreen(PANEL_LIVES));
}

TEST_F(PanelTest, CountersSlideOutNinetyFramesAfterSettlingButZeroCrystalsStay)
{
    crystalCount = 0;
    PANEL_Init();
    vx_uint32 settled = 0;
    for (int i = 0; i < 200 && Counter(PANEL_LIVES).timer == PANEL_TIMER_SLIDING; i++) {
        Frame();
        settled = g_frameCounter;
    }
    ASSERT_EQ(Counter(PANEL_LIVES).timer, (vx_int32)settled + 90);
    EXPECT_FLOAT_EQ(Counter(PANEL_LIVES).anchor->x, 0.0765f);
    while (g_frameCounter < settled + 90)
        Frame();
    EXPECT_TRUE(OnScreen(PANEL_LIVES)) << "still shown on the 90th frame";
    Frame();
    EXPECT_FALSE(OnScreen(PANEL_LIVES)) << "sliding out after it";
    EXPECT_EQ(Counter(PANEL_LIVES).timer, PANEL_TIMER_IDLE);
    EXPECT_FLOAT_EQ(Counter(PANEL_LIVES).anchor->target_x, 0.85f * 0.15f);
    EXPECT_EQ(Counter(PANEL_CRYSTALS).timer, PANEL_TIMER_IDLE);
    EXPECT_TRUE(OnScreen(PANEL_CRYSTALS)) << "a crystal count of 0 stays on screen";

    /* The first crystal: in again, and out 90 frames after it settles. */
    crystalCount = 1;
    PANEL_ShowCrystals();
    EXPECT_EQ(Shown(PANEL_CRYSTALS), (std::vector<int>{1}));
    for (int i = 0; i < 200 && Counter(PANEL_CRYSTALS).timer == PANEL_TIMER_SLIDING; i++) {
        Frame();
        settled = g_frameCounter;
    }
    for (int i = 0; i < 90; i++)
        Frame();
    EXPECT_TRUE(OnScreen(PANEL_CRYSTALS));
    Frame();
    EXPECT_FALSE(OnScreen(PANEL_CRYSTALS));
    EXPECT_EQ(g_frameCounter, settled + 91);
}

TEST_F(PanelTest, NoCreatureCounterOnSecretAndClosingLevels)
{
    struct Case {
        int index;
        bool counter;
    } cases[] = {{0, true},  {1, true},  {2, true},   {3, false},  {4, false},  {5, true}, {7, true},
                 {8, false}, {9, false}, {23, false}, {34, false}, {39, false}, {40, false}, {46, false}};
    for (const Case &c : cases) {
        CurrentLevelIndex = c.index;
        EXPECT_EQ(PANEL_LevelHasCreatures(c.index), c.counter ? 1 : 0) << c.index;
        PANEL_Init();
        EXPECT_EQ(OnScreen(PANEL_CREATURES), c.counter) << c.index;
        EXPECT_EQ(Counter(PANEL_CREATURES).digitCount, c.counter ? 1 : 0) << c.index;
        PANEL_ShowAll();
        EXPECT_EQ(OnScreen(PANEL_CREATURES), c.counter) << "ShowAll on " << c.index;
        plimmCount = 2;
        PANEL_ShowPlimms();
        EXPECT_EQ(Counter(PANEL_CREATURES).digitCount, c.counter ? 1 : 0) << c.index;
        plimmCount = 0;
        PANEL_Free();
    }
}

TEST_F(PanelTest, ResizeMovesIdleCountersToTheirNewHiddenSide)
{
    crystalCount = 5;
    PANEL_Init();
    for (int i = 0; i < 400; i++)
        Frame();
    for (int c = 0; c < PANEL_COUNTERS; c++)
        ASSERT_EQ(Counter(c).timer, PANEL_TIMER_IDLE) << c;
    PANEL_SetExtents(0.1f);
    for (int c = 0; c < PANEL_COUNTERS; c++)
        EXPECT_EQ(Counter(c).timer, PANEL_TIMER_HIDE) << c;
    Frame();
    EXPECT_FLOAT_EQ(Counter(PANEL_LIVES).anchor->target_x, 0.85f * 0.2f);
    EXPECT_FLOAT_EQ(Counter(PANEL_CREATURES).anchor->target_x, 0.85f * 0.2f);
    EXPECT_FLOAT_EQ(Counter(PANEL_CRYSTALS).anchor->target_x, 0.85f * -0.2f);

    /* A counter in the middle of its slide keeps its timer. */
    PANEL_ShowLives();
    PANEL_SetExtents(0.12f);
    EXPECT_EQ(Counter(PANEL_LIVES).timer, PANEL_TIMER_SLIDING);
}

TEST_F(PanelTest, ColourCrystalsKeysAndHideAll)
{
    colourCrystals = 0x1 | 0x4 | 0x10;
    hasKey2 = 1;
    crystalCount = 3;
    PANEL_Init();
    const PanelState *p = PANEL_GetState();
    for (int i = 0; i < PANEL_COLOUR_CRYSTALS; i++)
        EXPECT_EQ(p->colourCrystals[i]->actor->render_style == VX_RSTYLE_DEFAULT, (colourCrystals >> i & 1) != 0)
            << i;
    EXPECT_EQ(p->keys[0]->actor->render_style, VX_RSTYLE_NONE);
    EXPECT_EQ(p->keys[1]->actor->render_style, VX_RSTYLE_DEFAULT);
    EXPECT_EQ(p->colourTimer, 1090);
    while (g_frameCounter < 1091)
        Frame();
    for (int i = 0; i < PANEL_COLOUR_CRYSTALS; i++)
        EXPECT_EQ(p->colourCrystals[i]->actor->render_style, VX_RSTYLE_NONE) << i;
    hasKey = 1;
    Frame();
    EXPECT_EQ(p->keys[0]->actor->render_style, VX_RSTYLE_DEFAULT) << "keys follow the counters every frame";

    PANEL_ShowAll();
    for (int c = 0; c < PANEL_COUNTERS; c++)
        EXPECT_FLOAT_EQ(Counter(c).anchor->x, Shown0(c)) << "at once, " << c;
    PANEL_HideAll();
    for (int c = 0; c < PANEL_COUNTERS; c++) {
        EXPECT_FALSE(OnScreen(c)) << c;
        EXPECT_EQ(Counter(c).timer, PANEL_TIMER_IDLE) << c;
    }
    EXPECT_EQ(p->colourCrystals[0]->actor->render_style, VX_RSTYLE_NONE);
    EXPECT_EQ(UiCalls(), (std::vector<std::string>{"OnPanelInit", "OnPanelShow", "OnPanelHide"}));

    PANEL_PlimmsOff();
    EXPECT_FLOAT_EQ(Counter(PANEL_CREATURES).anchor->x, 0.85f * 0.15f);
    PANEL_PlimmsOn();
    EXPECT_FLOAT_EQ(Counter(PANEL_CREATURES).anchor->x, 0.0765f);
    EXPECT_EQ(Counter(PANEL_CREATURES).timer, PANEL_TIMER_SLIDING);
}

TEST_F(PanelTest, DigitPicturesFreedOnEveryPathThatMadeThem)
{
    struct Case {
        const char *what;
        int kind;
    } cases[] = {{"a level", LEVEL_KIND_NORMAL}, {"the secret round or title scene", LEVEL_KIND_SPECIAL}};
    for (const Case &c : cases) {
        LevelKind = c.kind;
        PANEL_Init();
        PANEL_Init(); /* the island and demo start it twice */
        bool ready = c.kind == LEVEL_KIND_NORMAL;
        EXPECT_EQ(PANEL_Exists(), ready) << c.what;
        int templates = 0;
        for (Sprite *s = SpriteList; s; s = s->next)
            templates += s->actor->identifier && strstr(s->actor->identifier, "score_") != nullptr;
        EXPECT_EQ(templates, 10) << c.what;
        PANEL_Free();
        PANEL_Free();
        /* The coloured crystals and keys are left to the world's sprite clean-up. */
        EXPECT_EQ(SpriteCount(), ready ? 7 : 0) << c.what;
        SPRITE_DestroyAll();
        EXPECT_EQ(SpriteList, nullptr) << c.what;
        EXPECT_EQ(VxModelCount(NULL), 0u) << c.what;
        EXPECT_EQ(VxMapCount(NULL), 0u) << c.what;
    }
    EXPECT_FALSE(PANEL_Exists());
    /* Nothing happens while the panel is not ready. */
    PANEL_ShowCrystals();
    PANEL_ShowAll();
    PANEL_Update();
    EXPECT_EQ(SpriteList, nullptr);
}

} // namespace
