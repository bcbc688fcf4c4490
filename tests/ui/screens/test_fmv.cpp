/*
 * The film screen on the sample game's fmv.rml: the prompt's three seconds, the skip
 * refused until the logo films were once seen, Return pausing only bonus-content films,
 * and the pause on focus loss that only the accept key lifts.
 */
#include "tests/ui/screens/film_island_fake.h"
#include "ui/screens/fmvcontroller.h"

namespace {

/* The film player's next states the screen tells apart. */
const int kNextIntro = UI_SCREEN_INTRO;
const int kNextBonus = UI_SCREEN_BONUS_CONTENT;

class FilmScreen : public FilmIslandScreens {
protected:
    void SetUp() override
    {
        FilmIslandScreens::SetUp();
        if (IsSkipped())
            return;
        fmv = root->GetFMV();
        ASSERT_NE(fmv, nullptr);
        screen = Element(fmv, "fmv-screen");
        ASSERT_NE(screen, nullptr);
    }
    void Play(int next, int logo_seen)
    {
        fake->filmNext = next;
        fake->logoSeen = logo_seen;
        Show(UI_SCREEN_FMV);
    }
    SDL_Event Window(Uint8 what)
    {
        SDL_Event e = {};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        return e;
    }
    FMVUIController *fmv = nullptr;
    Rml::Element *screen = nullptr;
};

TEST_F(FilmScreen, ThePromptStaysThreeSecondsAndGoesOnTheNextFrame)
{
    Play(kNextIntro, 1);
    EXPECT_TRUE(fmv->IsPromptVisible());
    EXPECT_TRUE(screen->IsClassSet("showprompt"));
    EXPECT_EQ(root->GetContext()->GetFocusElement(), screen) << "the screen element holds the focus";
    root->Render(1.5f);
    root->Render(1.5f);
    EXPECT_TRUE(fmv->IsPromptVisible()) << "exactly 3.0 s keeps the prompt";
    root->Render(0.f);
    EXPECT_TRUE(fmv->IsPromptVisible()) << "a frame that adds no time keeps it too";
    root->Render(0.015625f);
    EXPECT_FALSE(fmv->IsPromptVisible());
    EXPECT_FALSE(screen->IsClassSet("showprompt"));
    EXPECT_FLOAT_EQ(fmv->GetPromptTimer(), 0.f);

    /* The window regaining the focus, or the mouse entering it, brings it back. */
    for (Uint8 what : {SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_ENTER}) {
        fmv->SetPromptVisible(false);
        root->OnSDLEvent(Window(what));
        EXPECT_TRUE(fmv->IsPromptVisible()) << int(what);
    }
}

TEST_F(FilmScreen, SkipsAreRefusedUntilTheLogoFilmsWereSeen)
{
    struct Case {
        int next, logoSeen;
        bool byKey; /* a key to the document, else the back action */
        int key;
        int skips;
        bool promptShown; /* the key brought the prompt back */
    } cases[] = {
        {kNextIntro, 0, false, 0, 0, false},
        {kNextIntro, 0, true, Rml::Input::KI_SPACE, 0, false},
        {kNextIntro, 0, true, Rml::Input::KI_RETURN, 0, false},
        {kNextIntro, 1, false, 0, 1, false},
        {kNextIntro, 1, true, Rml::Input::KI_DOWN, 1, false},
        {kNextBonus, 1, false, 0, 1, false},
        {kNextBonus, 1, true, Rml::Input::KI_DOWN, 0, true},
        {kNextBonus, 0, false, 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "next " << c.next << " seen " << c.logoSeen << " key " << c.key);
        root->SwitchScreen(UI_SCREEN_LOADING);
        Play(c.next, c.logoSeen);
        fmv->SetPromptVisible(false);
        fake->skips = 0;
        if (c.byKey) {
            Key(c.key);
        } else {
            FakeGame::Get().down[UI_ACTION_BACK] = true;
            EXPECT_TRUE(root->DispatchUIActions()) << "the screen takes the back action";
            FakeGame::Get().down[UI_ACTION_BACK] = false;
            root->DispatchUIActions();
            root->InjectUIActionKeys();
        }
        EXPECT_EQ(fake->skips, c.skips);
        EXPECT_EQ(fmv->IsPromptVisible(), c.promptShown);
        EXPECT_EQ(fake->pauses + fake->resumes, 0);
    }
}

TEST_F(FilmScreen, ReturnTogglesThePauseOnlyDuringABonusFilm)
{
    Play(kNextIntro, 0);
    Key(Rml::Input::KI_RETURN);
    EXPECT_EQ(fake->pauses, 0) << "an opening film is never paused by a key";
    EXPECT_FALSE(fmv->IsPaused());
    EXPECT_FALSE(fmv->IsPausable());

    root->SwitchScreen(UI_SCREEN_LOADING);
    Play(kNextBonus, 0);
    EXPECT_TRUE(fmv->IsPausable());
    Sounds().clear();
    Key(Rml::Input::KI_RETURN);
    EXPECT_EQ(fake->pauses, 1);
    EXPECT_TRUE(fmv->IsPaused());
    Key(Rml::Input::KI_RETURN);
    EXPECT_EQ(fake->resumes, 1);
    EXPECT_FALSE(fmv->IsPaused());
    EXPECT_EQ(Sounds(), (std::vector<std::pair<std::string, int>>{{"START", 75}, {"START", 75}}));
    EXPECT_EQ(fake->skips, 0);

    /* "is_pausable" is read when the screen shows, not per film of the list. */
    fake->filmNext = kNextIntro;
    root->Render(0.f);
    EXPECT_TRUE(fmv->IsPausable());
}

TEST_F(FilmScreen, FocusLossPausesAndOnlyTheAcceptKeyResumes)
{
    Play(kNextBonus, 1);
    root->OnSDLEvent(Window(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_EQ(fake->pauses, 1);
    EXPECT_TRUE(fmv->IsPaused());
    root->OnSDLEvent(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_EQ(fake->resumes, 0) << "gaining the focus resumes nothing";
    Key(Rml::Input::KI_DOWN);
    EXPECT_TRUE(fmv->IsPaused()) << "other keys only show the prompt";
    Sounds().clear();
    Key(Rml::Input::KI_RETURN);
    EXPECT_EQ(fake->resumes, 1) << "the first accept resumes";
    EXPECT_EQ(fake->pauses, 1);
    EXPECT_FALSE(fmv->IsPaused());
    EXPECT_EQ(Sounds(), (std::vector<std::pair<std::string, int>>{{"START", 75}}));

    /* During an opening film the flag is set though the player refuses to pause such a
     * film; the next key's skip attempt clears it. */
    root->SwitchScreen(UI_SCREEN_LOADING);
    Play(kNextIntro, 0);
    root->OnSDLEvent(Window(SDL_WINDOWEVENT_HIDDEN));
    EXPECT_TRUE(fmv->IsPaused());
    Key(Rml::Input::KI_SPACE);
    EXPECT_FALSE(fmv->IsPaused());
}

} // namespace
