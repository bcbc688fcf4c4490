/*
 * The demo and continue screens on their sample documents: the demo takes only the
 * accept action, back to the main menu; the continue screen's yes, no and back with the
 * pause it sets and clears, and its entrance class.
 */
#include "tests/ui/screens/screen_fixture.h"
#include "ui/screens/continuecontroller.h"
#include "ui/screens/democontroller.h"

namespace {

class DemoContinue : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (IsSkipped())
            return;
        root->CreateScreens();
        demo = Screen<DemoUIController>(UI_SCREEN_DEMO);
        cont = Screen<ContinueUIController>(UI_SCREEN_CONTINUE);
        ASSERT_TRUE(demo && cont);
        ASSERT_NE(demo->GetScreenElement(), nullptr);
        ASSERT_NE(cont->GetScreenElement(), nullptr);
    }
    DemoUIController *demo = nullptr;
    ContinueUIController *cont = nullptr;
};

TEST_F(DemoContinue, TheDemoTakesOnlyAcceptAndReturnsToTheMainMenu)
{
    root->SwitchScreen(UI_SCREEN_DEMO);
    EXPECT_TRUE(demo->GetScreenElement()->IsClassSet("onscreen"));
    for (int action = 0; action < UI_ACTION_COUNT; action++) {
        if (action != UI_ACTION_ACCEPT) {
            EXPECT_FALSE(demo->HandleAction(action)) << action;
        }
    }
    EXPECT_TRUE(game->states.empty());
    EXPECT_TRUE(demo->HandleAction(UI_ACTION_ACCEPT));
    EXPECT_EQ(game->states, std::vector<int>{3});
    EXPECT_FALSE(demo->GetScreenElement()->IsClassSet("onscreen"));
}

TEST_F(DemoContinue, YesNoAndBackWithThePause)
{
    struct Case {
        const char *how; /* "yes" and "no" click the buttons, "back" is the action */
        std::vector<std::string> calls;
        int paused;
    } cases[] = {
        {"yes", {"restart", "state 8"}, 1},
        {"no", {"restart", "newgame 1", "fade 8", "state 10"}, 1},
        {"back", {"restart", "state 8"}, 0},
    };
    for (const Case &c : cases) {
        root->SwitchScreen(UI_SCREEN_MAIN_MENU);
        fake->paused = 0;
        game->calls.clear();
        root->SwitchScreen(UI_SCREEN_CONTINUE);
        EXPECT_EQ(fake->paused, 1) << c.how;
        EXPECT_TRUE(cont->GetScreenElement()->IsClassSet("onscreen"));
        Rml::Element *yes = cont->GetDocument()->GetElementById("continue-yes-button");
        EXPECT_EQ(Context()->GetFocusElement(), yes) << "the yes button has the focus";
        const std::string how = c.how;
        if (how == "back") {
            EXPECT_TRUE(cont->HandleAction(UI_ACTION_BACK));
        } else {
            EXPECT_FALSE(cont->HandleAction(UI_ACTION_ACCEPT)) << "accept reaches the document";
            Rml::Element *button = how == "yes" ? yes : cont->GetDocument()->GetElementById("continue-no-button");
            button->DispatchEvent(Rml::EventId::Click, Rml::Dictionary());
        }
        EXPECT_EQ(game->calls, c.calls) << c.how;
        EXPECT_EQ(fake->paused, c.paused) << c.how;
    }
}

/* A "continue" without its answer changes nothing, not even the lives. */
TEST_F(DemoContinue, AnAnswerlessContinueChangesNothing)
{
    root->SwitchScreen(UI_SCREEN_CONTINUE);
    game->calls.clear(); /* what the switch itself asked (the hidden level select saves) */
    struct Call : Rml::EventListener {
        ContinueUIController *screen;
        void ProcessEvent(Rml::Event &event) override { screen->OnContinue({}, event, {}); }
    } call;
    call.screen = cont;
    Rml::Element *yes = cont->GetDocument()->GetElementById("continue-yes-button");
    yes->AddEventListener(Rml::EventId::Mousedown, &call);
    yes->DispatchEvent(Rml::EventId::Mousedown, Rml::Dictionary());
    yes->RemoveEventListener(Rml::EventId::Mousedown, &call);
    EXPECT_TRUE(game->calls.empty());
}

} // namespace
