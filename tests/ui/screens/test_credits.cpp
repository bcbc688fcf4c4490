/*
 * The credits screen on the sample game's document and credits text: the roll's speed
 * from the box's height and the held keys, the start delay, the end at the box's greatest
 * offset plus 200 pixels sending each return mode to its place (the back action too), the
 * aspect and game speed set and reset, and a credits file that is empty or missing.
 */
#include <math.h>

#include "tests/ui/screens/screen_fixture.h"
#include "ui/screens/creditscontroller.h"
#include "ui/screens/frontendcontroller.h"

namespace {

class Credits : public ScreenTest {
protected:
    std::unique_ptr<CreditsUIController> Make(const std::string &file = "frontend/credits-html.html")
    {
        auto credits = std::make_unique<CreditsUIController>(Context(), file);
        credits->SetFrontendMenuStateCall([this](int state) { menuStates.push_back(state); });
        UI::CommitPreloadedGlyphs();
        return credits;
    }
    /* Frames of dt until the credits hide themselves (at most limit frames). */
    int RollToEnd(CreditsUIController &credits, float dt, int limit = 100000)
    {
        int frames = 0;
        while (credits.IsVisible() && frames < limit) {
            credits.Update(dt);
            frames++;
        }
        return frames;
    }
    static float Speed(float height, double per_1080) { return (float)((double)height * per_1080 / 1080.0); }
    std::vector<int> menuStates;
};

TEST_F(Credits, TheRollFollowsTheBoxHeightAndTheHeldKeys)
{
    auto credits = Make();
    ASSERT_NE(credits->GetScrollBox(), nullptr);
    credits->SetVisible(true);
    const float h = credits->GetScrollBox()->GetClientHeight();
    ASSERT_GT(h, 0.f);
    EXPECT_FLOAT_EQ(credits->GetScrollVelocity(), Speed(h, 210));

    Rml::Element *screen = credits->GetDocument();
    struct Case {
        int key;
        bool down;
        float velocity;
    } cases[] = {
        {Rml::Input::KI_DOWN, true, Speed(h, 1050)},
        {Rml::Input::KI_DOWN, false, Speed(h, 210)},
        {Rml::Input::KI_UP, true, Speed(h, -1050)},
        {Rml::Input::KI_LEFT, true, Speed(h, -1050)}, /* another key keeps the speed */
        {Rml::Input::KI_LEFT, false, Speed(h, 210)},  /* any release restores it */
    };
    for (const Case &c : cases) {
        Key(screen, c.key, c.down);
        EXPECT_FLOAT_EQ(credits->GetScrollVelocity(), c.velocity) << c.key << (c.down ? " down" : " up");
    }
}

TEST_F(Credits, TheStartDelayHoldsTheRollAndBackwardsStopsAtTheTop)
{
    auto credits = Make();
    credits->SetVisible(true);
    credits->Update(0.6f);
    credits->Update(0.6f); /* 1.2 s counted, but the check came before the second add */
    EXPECT_FALSE(credits->IsScrollStarted());
    EXPECT_EQ(credits->GetScrollPos(), 0.f);
    credits->Update(0.5f);
    EXPECT_TRUE(credits->IsScrollStarted());
    EXPECT_FLOAT_EQ(credits->GetScrollPos(), credits->GetScrollVelocity() * 0.5f);

    Key(credits->GetDocument(), Rml::Input::KI_UP);
    for (int i = 0; i < 100; i++)
        credits->Update(0.1f);
    EXPECT_EQ(credits->GetScrollPos(), 0.f);
    EXPECT_TRUE(credits->IsVisible()) << "scrolling back never ends the credits";
}

TEST_F(Credits, TheEndAndTheBackActionSendEachReturnModeToItsPlace)
{
    struct Case {
        int mode;
        bool byBack;
        std::vector<int> menuStates;
        int state;
    } cases[] = {
        {0, false, {0}, 3}, {1, false, {}, 8}, {2, false, {2}, 3}, {7, false, {2}, 3},
        {0, true, {0}, 3},  {1, true, {}, 8},  {2, true, {2}, 3},
    };
    for (const Case &c : cases) {
        auto credits = Make();
        game->returnMode = c.mode;
        game->states.clear();
        game->speeds.clear();
        menuStates.clear();
        credits->SetVisible(true);
        EXPECT_FLOAT_EQ(RendererGetAspectOverride(), 1.7777778f);
        ASSERT_EQ(game->speeds, std::vector<float>{0.5f});
        TakeSounds();
        if (c.byBack) {
            credits->Update(0.5f);
            EXPECT_TRUE(credits->HandleAction(UI_ACTION_BACK));
            EXPECT_EQ(TakeSounds(), std::vector<std::string>{"SELECT"});
        } else {
            Rml::Element *box = credits->GetScrollBox();
            const float end = roundf(box->GetScrollHeight() - box->GetClientHeight()) + 200.f;
            ASSERT_GT(end, 200.f) << "the sample credits are longer than their box";
            credits->Update(1.1f);
            float last = 0.f;
            while (credits->IsVisible()) {
                last = credits->GetScrollPos();
                credits->Update(0.25f);
                ASSERT_LT(last, end + credits->GetScrollVelocity()) << "rolled past the end";
            }
            EXPECT_GE(last, end) << "the credits ended before the measured end";
            EXPECT_TRUE(TakeSounds().empty());
        }
        EXPECT_FALSE(credits->IsVisible()) << c.mode;
        EXPECT_EQ(game->states, std::vector<int>{c.state}) << c.mode;
        EXPECT_EQ(menuStates, c.menuStates) << c.mode;
        EXPECT_FLOAT_EQ(RendererGetAspectOverride(), -1.f) << c.mode;
        EXPECT_EQ(game->speeds.back(), 1.f) << c.mode;
        EXPECT_EQ(credits->GetScrollPos(), 0.f) << "the scroll starts again at the top";
    }
}

/* The credits do not open on an empty box: within two seconds of the player's time (one
 * of the credits', which roll at half speed) the first line stands whole inside the box,
 * and from there it rises. */
TEST_F(Credits, TheFirstLineShowsWithinTwoSeconds)
{
    auto credits = Make();
    Rml::Element *box = credits->GetScrollBox();
    ASSERT_NE(box, nullptr);
    Rml::Element *first = nullptr;
    for (int i = 0; i < box->GetNumChildren() && !first; i++)
        if (Rml::Element *child = box->GetChild(i); !child->GetInnerRML().empty())
            first = child;
    ASSERT_NE(first, nullptr) << "the credits have no text";
    credits->SetVisible(true);
    auto top = [&] { return first->GetAbsoluteOffset(Rml::BoxArea::Border).y; };
    const float boxTop = box->GetAbsoluteOffset(Rml::BoxArea::Padding).y;
    const float boxBottom = boxTop + box->GetClientHeight();
    const float height = first->GetBox().GetSize(Rml::BoxArea::Border).y;
    ASSERT_GT(height, 0.f);
    const float frame = 1.f / 60.f, speed = CREDITS_GAME_SPEED;
    int shownAt = -1;
    for (int f = 0; f < 120; f++) {
        if (shownAt < 0 && top() >= boxTop && top() + height <= boxBottom)
            shownAt = f;
        credits->Update(frame * speed);
    }
    ASSERT_GE(shownAt, 0) << "the first line is at " << top() << ".." << top() + height << ", the box shows "
                          << boxTop << ".." << boxBottom;
    const float before = top();
    for (int f = 0; f < 240; f++)
        credits->Update(frame * speed);
    EXPECT_LT(top(), before) << "the first line does not rise";
}

TEST_F(Credits, HidingRemovesTheAspectOverrideAndShowingSetsItAgain)
{
    auto credits = Make();
    for (int round = 0; round < 2; round++) {
        credits->SetVisible(true);
        EXPECT_FLOAT_EQ(RendererGetAspectOverride(), 1.7777778f) << round;
        credits->SetVisible(false);
        EXPECT_FLOAT_EQ(RendererGetAspectOverride(), -1.f) << round;
    }
}

/* An empty or missing credits text is logged and the roll ends once the offset has
 * passed the 200 extra pixels. */
TEST_F(Credits, AnEmptyOrMissingFileEndsAtTwoHundredPixels)
{
    for (const char *file : {"frontend/empty-credits.html", "frontend/no-such-credits.html"}) {
        UIFolderWith("frontend/empty-credits.html", "");
        CapturedLog().clear();
        auto credits = Make(file);
        EXPECT_EQ(CountLog(std::string("CreditsUIController: File ") + file, -SDL_LOG_PRIORITY_ERROR), 1) << file;
        game->states.clear();
        credits->SetVisible(true);
        credits->Update(1.1f);
        while (credits->IsVisible())
            credits->Update(0.1f);
        EXPECT_FLOAT_EQ(credits->GetScrollEnd(), 0.f) << "reset at the end";
        EXPECT_EQ(game->states, std::vector<int>{3}) << file;
        /* The last frame that moved started below 200 and the finishing one at or past it. */
        auto again = Make(file);
        again->SetVisible(true);
        again->Update(1.1f);
        while (again->GetScrollPos() < 200.f && again->IsVisible())
            again->Update(0.1f);
        EXPECT_FLOAT_EQ(again->GetScrollEnd(), 200.f) << file;
        EXPECT_TRUE(again->IsVisible());
        again->Update(0.1f);
        EXPECT_FALSE(again->IsVisible()) << file;
    }
}

TEST_F(Credits, TheRootSendsTheTitleMenuStateToTheTitleScreen)
{
    root->CreateScreens();
    auto *credits = Screen<CreditsUIController>(UI_SCREEN_CREDITS);
    ASSERT_NE(credits, nullptr);
    game->returnMode = 2;
    root->SwitchScreen(UI_SCREEN_CREDITS);
    EXPECT_TRUE(credits->HandleAction(UI_ACTION_BACK));
    EXPECT_EQ(root->GetFrontend()->GetMenuState(), 2);
    EXPECT_EQ(game->states, std::vector<int>{3});
}

} // namespace
