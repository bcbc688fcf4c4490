/*
 * The intro and game-over screens on their sample documents: the prompt shown by the
 * document's key events and hidden once it has shown for more than three seconds, the
 * intro's skip on the first delete, the game over's skip on a second delete only while
 * the prompt shows, and the game over's entrance class.
 */
#include "tests/ui/screens/screen_fixture.h"
#include "ui/screens/deadcontroller.h"
#include "ui/screens/introcontroller.h"

namespace {

class Cutscenes : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (IsSkipped())
            return;
        root->CreateScreens();
        intro = Screen<IntroUIController>(UI_SCREEN_INTRO);
        dead = Screen<DeadUIController>(UI_SCREEN_DEAD);
        ASSERT_TRUE(intro && dead);
        ASSERT_NE(intro->GetScreenElement(), nullptr);
        ASSERT_NE(dead->GetScreenElement(), nullptr);
    }
    static bool Shows(CutsceneScreenController *screen)
    {
        return screen->IsPromptVisible() && screen->GetScreenElement()->IsClassSet("showprompt");
    }
    IntroUIController *intro = nullptr;
    DeadUIController *dead = nullptr;
};

TEST_F(Cutscenes, APromptShownByAKeyHidesOnTheFirstFrameAfterThreeSeconds)
{
    for (CutsceneScreenController *screen : {(CutsceneScreenController *)intro, (CutsceneScreenController *)dead}) {
        root->SwitchScreen(screen == intro ? UI_SCREEN_INTRO : UI_SCREEN_DEAD);
        EXPECT_FALSE(Shows(screen));
        Key(screen->GetScreenElement(), Rml::Input::KI_SPACE);
        ASSERT_TRUE(Shows(screen)) << screen->GetDocumentPath();
        screen->Update(2.f);
        Key(screen->GetScreenElement(), Rml::Input::KI_A); /* each request restarts the three seconds */
        screen->Update(2.f);
        screen->Update(1.f);
        EXPECT_TRUE(Shows(screen)) << "exactly 3.0 s stays";
        screen->Update(0.f);
        EXPECT_TRUE(Shows(screen)) << "a frame that adds no time changes nothing";
        screen->Update(0.01f);
        EXPECT_FALSE(Shows(screen)) << screen->GetDocumentPath();
        EXPECT_EQ(game->Count("skip"), 0);
    }
}

/* Keys the UI root injects reach the screen's document. */
TEST_F(Cutscenes, AnInjectedKeyShowsThePrompt)
{
    for (CutsceneScreenController *screen : {(CutsceneScreenController *)intro, (CutsceneScreenController *)dead}) {
        root->SwitchScreen(screen == intro ? UI_SCREEN_INTRO : UI_SCREEN_DEAD);
        root->Render(0.016f);
        Context()->ProcessKeyDown(Rml::Input::KI_UP, 0);
        EXPECT_TRUE(Shows(screen)) << screen->GetDocumentPath();
        screen->SetPromptVisible(false);
    }
}

TEST_F(Cutscenes, TheIntroSkipsOnTheFirstDelete)
{
    root->SwitchScreen(UI_SCREEN_INTRO);
    EXPECT_FALSE(intro->HandleAction(UI_ACTION_ACCEPT)) << "other actions reach the document";
    EXPECT_TRUE(intro->HandleAction(UI_ACTION_DELETE));
    EXPECT_EQ(game->Count("skip"), 1);
    Key(intro->GetScreenElement(), Rml::Input::KI_SPACE);
    EXPECT_TRUE(intro->HandleAction(UI_ACTION_DELETE));
    EXPECT_EQ(game->Count("skip"), 2);
    EXPECT_FALSE(Shows(intro)) << "the skip hides the prompt";
}

TEST_F(Cutscenes, GameOverSkipsOnlyOnASecondDeleteWithinThreeSeconds)
{
    root->SwitchScreen(UI_SCREEN_DEAD);
    struct Step {
        float wait; /* seconds of frames before the delete */
        int skips;  /* skip requests so far after it */
        bool prompt;
    } steps[] = {
        {0.f, 0, true},  /* the first asks */
        {2.9f, 1, false}, /* the second within the three seconds skips */
        {0.f, 1, true},
        {3.5f, 1, true}, /* too late: the prompt had gone, this one asks again */
        {1.f, 2, false},
    };
    int i = 0;
    for (const Step &s : steps) {
        if (s.wait > 0.f)
            dead->Update(s.wait);
        EXPECT_TRUE(dead->HandleAction(UI_ACTION_DELETE)) << i;
        EXPECT_EQ(game->Count("skip"), s.skips) << i;
        EXPECT_EQ(Shows(dead), s.prompt) << i;
        i++;
    }
    /* A prompt the document asked for makes one delete enough. */
    Key(dead->GetScreenElement(), Rml::Input::KI_SPACE);
    EXPECT_TRUE(dead->HandleAction(UI_ACTION_DELETE));
    EXPECT_EQ(game->Count("skip"), 3);
}

TEST_F(Cutscenes, GameOverPlaysItsEntranceOnEveryShowing)
{
    Rml::Element *screen = dead->GetScreenElement();
    for (int round = 0; round < 2; round++) {
        root->SwitchScreen(UI_SCREEN_DEAD);
        EXPECT_TRUE(screen->IsClassSet("onscreen")) << round;
        screen->DispatchEvent(Rml::EventId::Animationend, Rml::Dictionary());
        EXPECT_FALSE(screen->IsClassSet("onscreen")) << round;
        root->SwitchScreen(UI_SCREEN_MAIN_MENU);
    }
    root->SwitchScreen(UI_SCREEN_INTRO);
    EXPECT_FALSE(intro->GetScreenElement()->IsClassSet("onscreen")) << "the intro has no entrance";
}

} // namespace
