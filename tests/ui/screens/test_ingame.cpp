/*
 * The in-game screen on the sample game's real "ingame.rml", built by the UI root
 * without a window, over a fake game: the state walk and escapes, pausing with its guard
 * and its veil, leaving the level during a fade, the player hold, banking the crystals,
 * the counter slides and visibility, the statistics pulse, the boss pits and the secrets.
 */
#include <RmlUi/Core.h>
#include <RmlUi/Core/ElementDocument.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/ui/ui_fake_game.h"
#include "ui/screens/ingamecontroller.h"
#include "ui/screens/ingamelink.h"
#include "ui/tarqui.h"
#include "ui/tarquiroot.h"

namespace {

/* The game values and calls the in-game screen reaches through its link. */
struct FakeIngame {
    int32_t pickupCount = 0, pickupTotal = 0, plimmCount = 0, lives = 3, key = 0, littleKey = 0, bonus = 0;
    int32_t jigsaw[8] = {};
    uint8_t debugUnlocked = 0;
    uint32_t unlocked = 0, on = 0;
    int level = 10, introStarted = 0, holds = 0, fade = 0, tallyActive = 0, skip = 0;
    int start = 0;
    int veilDepth = 0, saves = 0, streamsPaused = 0, globalSaves = 0, quits = 0;
    std::vector<int> states, fades;
    std::vector<IngameBossListener *> listeners;

    static FakeIngame &Get()
    {
        static FakeIngame fake;
        return fake;
    }
    static FakeIngame &Install()
    {
        FakeIngame &f = Get() = FakeIngame();
        IngameGameLink l = {};
        l.pickupCount = &f.pickupCount;
        l.pickupTotal = &f.pickupTotal;
        l.plimmCount = &f.plimmCount;
        l.playerLives = &f.lives;
        l.keyCollected = &f.key;
        l.littleKeyCollected = &f.littleKey;
        l.bonusLetters = &f.bonus;
        l.jigsawPieces = f.jigsaw;
        l.debugUnlocked = &f.debugUnlocked;
        l.secretsUnlocked = [] { return Get().unlocked; };
        l.secretsOn = [] { return Get().on; };
        l.setSecretsOn = [](uint32_t mask) { Get().on = mask; };
        l.saveCurrentSlot = [] { return ++Get().saves, 0; };
        l.currentLevel = [] { return Get().level; };
        l.levelIntroStarted = [] { return Get().introStarted; };
        l.playerPauseCount = [] { return Get().holds; };
        l.startHeld = [] { return Get().start; };
        l.fadeRunning = [] { return Get().fade; };
        l.fadeStart = [](int kind) { Get().fades.push_back(kind); };
        l.setCutsceneSkip = [](int s) { Get().skip = s; };
        l.tallyIdle = [] { return Get().tallyActive ? 0 : 1; };
        l.tallyStop = [] { Get().tallyActive = 0; };
        l.pushPreFade = [](const float *) { Get().veilDepth++; };
        l.popPreFade = [] {
            if (Get().veilDepth > 0)
                Get().veilDepth--;
        };
        l.pauseStreams = [] { Get().streamsPaused = 1; };
        l.resumeStreams = [] { Get().streamsPaused = 0; };
        l.setGameState = [](int s) { Get().states.push_back(s); };
        l.saveGlobalData = [] { return ++Get().globalSaves, 0; };
        l.requestQuit = [] { Get().quits++; };
        l.addBossListener = [](IngameBossListener *b) { Get().listeners.push_back(b); };
        l.removeBossListener = [](IngameBossListener *b) { std::erase(Get().listeners, b); };
        UI_SetIngameLink(&l);
        return f;
    }
};

class FakeBoss : public IngameBoss {
public:
    int GetBossId() const override { return id; }
    const char *GetName(size_t *length) const override
    {
        *length = 7;
        return "IceBoss";
    }
    int32_t GetValue() const override { return value; }
    int32_t GetMaxValue() const override { return max; }
    int id = 3, value = 3, max = 3;
};

class InGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string remaster = TestGameDir() + "/remaster";
        if (!std::filesystem::exists(remaster + "/ui/ingame.rml"))
            GTEST_SKIP() << "the game folder is not built";
        game = &FakeGame::Install(remaster);
        fake = &FakeIngame::Install();
        UI::TouchedFontFaces().clear();
        ui = std::make_unique<TarqUI>(nullptr);
        root = ui->GetRoot();
        root->CreateScreens();
        screen = root->GetInGame();
        ASSERT_NE(screen, nullptr);
        game->state = 5;
        root->SwitchScreen(UI_SCREEN_GAME);
        Frame();
    }
    void TearDown() override
    {
        ui.reset();
        /* Faces a state's set-up preloaded after the last commit die with the root. */
        UI::TouchedFontFaces().clear();
        if (fake) {
            EXPECT_TRUE(fake->listeners.empty()) << "the screen still hears the boss events";
        }
        UI_SetIngameLink(nullptr);
        UI_SetGameLink(nullptr);
    }
    /* One frame of the UI root: the screen's Update and the context's. */
    void Frame() { root->Render(1.f / 60.f); }
    Rml::Element *El(const std::string &id) { return screen->GetDocument()->GetElementById(id); }
    /* Play with the guard run down. */
    void InPlay()
    {
        screen->EnterPlay();
        for (int i = 0; i < INGAME_PAUSE_GUARD_FRAMES; i++)
            Frame();
        ASSERT_EQ(screen->GetPauseGuard(), 0);
    }
    void Pause()
    {
        InPlay();
        ASSERT_TRUE(screen->HandleAction(UI_ACTION_START));
        ASSERT_EQ(screen->GetActiveMenu(), INGAME_MENU_PAUSE);
        Frame();
    }
    /* Clicks an item of the document (its data-event-click runs). */
    void Click(const std::string &id)
    {
        Frame();
        Rml::Element *e = El(id);
        ASSERT_NE(e, nullptr) << id;
        e->Click();
    }
    FakeGame *game = nullptr;
    FakeIngame *fake = nullptr;
    std::unique_ptr<TarqUI> ui;
    TarqUIRoot *root = nullptr;
    InGameUIController *screen = nullptr;
};

/* Every state's element is in the document; entering one shows it, focuses its focus
 * id and marks it "onscreen"; only its escape action is taken, and leads where the table
 * says. */
TEST_F(InGame, TheThirteenStatesAndTheirEscapes)
{
    struct Case {
        int state;
        const char *focus; /* the element that has the focus after entry */
        int escape, after;
    } cases[] = {
        {INGAME_MENU_PAUSE, "menuitem-pause-resume", UI_ACTION_BACK, INGAME_MENU_OVERLAY},
        {INGAME_MENU_EXIT_LEVEL, "menuitem-exit-level-no", UI_ACTION_BACK, INGAME_MENU_OVERLAY},
        {INGAME_MENU_EXIT_DESKTOP, "menuitem-exit-desktop-no", UI_ACTION_BACK, INGAME_MENU_OVERLAY},
        {INGAME_MENU_INTRO, "intro-screen", UI_ACTION_DELETE, INGAME_MENU_OVERLAY},
        {INGAME_MENU_STATS, "panel-stats", UI_ACTION_ACCEPT, INGAME_MENU_OVERLAY},
        {INGAME_MENU_OPTIONS, "menu-options-graphics", UI_ACTION_BACK, INGAME_MENU_PAUSE},
        {INGAME_MENU_CONTROLS, "invert-y", UI_ACTION_BACK, INGAME_MENU_PAUSE},
        {INGAME_MENU_AUDIO, "music-volume", UI_ACTION_BACK, INGAME_MENU_OPTIONS},
        {INGAME_MENU_DISPLAY, "window-setting", UI_ACTION_BACK, INGAME_MENU_OPTIONS},
        {INGAME_MENU_GRAPHICS, "render-setting", UI_ACTION_BACK, INGAME_MENU_OPTIONS},
        {INGAME_MENU_SECRETS, "menu-secrets", UI_ACTION_BACK, INGAME_MENU_PAUSE},
        {INGAME_MENU_DEBUG, "first-option", UI_ACTION_BACK, INGAME_MENU_OPTIONS},
    };
    for (int s = 0; s < INGAME_MENU_STATES; s++)
        EXPECT_NE(screen->GetStateRow(s).element, nullptr) << s;
    for (const Case &c : cases) {
        screen->SetActiveMenu(c.state);
        Frame();
        EXPECT_EQ(screen->GetActiveMenu(), c.state);
        Rml::Element *element = screen->GetStateRow(c.state).element;
        ASSERT_NE(element, nullptr) << c.state;
        EXPECT_TRUE(element->IsClassSet("onscreen")) << c.state;
        Rml::Element *focus = root->GetContext()->GetFocusElement();
        EXPECT_TRUE(focus && focus->GetId() == c.focus) << c.state << " " << (focus ? focus->GetId() : "none");
        for (int a = 0; a < UI_ACTION_COUNT; a++)
            if (a != c.escape) {
                EXPECT_FALSE(screen->HandleAction(a)) << c.state << " " << a;
            }
        EXPECT_EQ(screen->GetActiveMenu(), c.state);
        EXPECT_TRUE(screen->HandleAction(c.escape));
        EXPECT_EQ(screen->GetActiveMenu(), c.after) << c.state;
        EXPECT_FALSE(element->IsClassSet("onscreen") && c.after != c.state) << c.state;
    }
    /* The document's "set_active_menu": no argument rejects, 13 and -1 do nothing. */
    EXPECT_EQ(fake->veilDepth, 0);
}

/* START right after entering play waits for the guard and opens the pause menu on the
 * tenth update; BACK resumes. The veil is pushed once and popped once. */
TEST_F(InGame, StartAfterEnteringPlayPausesOnTheTenthUpdate)
{
    screen->EnterPlay();
    EXPECT_TRUE(screen->IsInputHeld());
    EXPECT_TRUE(screen->HandleAction(UI_ACTION_START));
    EXPECT_TRUE(screen->IsPausePending());
    int opened = 0;
    for (int frame = 1; frame <= 12 && !opened; frame++) {
        screen->Update(1.f / 60.f);
        if (screen->GetActiveMenu() == INGAME_MENU_PAUSE)
            opened = frame;
    }
    EXPECT_EQ(opened, 10);
    EXPECT_EQ(game->paused, 1);
    EXPECT_EQ(fake->streamsPaused, 1);
    EXPECT_EQ(fake->veilDepth, 1);
    EXPECT_FALSE(screen->IsInputHeld());
    /* Losing the focus while paused changes nothing. */
    screen->RequestPause();
    EXPECT_EQ(fake->veilDepth, 1);
    EXPECT_TRUE(screen->HandleAction(UI_ACTION_BACK));
    EXPECT_EQ(screen->GetActiveMenu(), INGAME_MENU_OVERLAY);
    EXPECT_EQ(game->paused, 0);
    EXPECT_EQ(fake->streamsPaused, 0);
    EXPECT_EQ(fake->veilDepth, 0);
    /* A pause asked for during a fade opens once the fade is over and the guard is down. */
    for (int i = 0; i < INGAME_PAUSE_GUARD_FRAMES; i++)
        Frame();
    fake->fade = 1;
    screen->RequestPause();
    for (int i = 0; i < 5; i++)
        Frame();
    EXPECT_EQ(screen->GetActiveMenu(), INGAME_MENU_OVERLAY);
    fake->fade = 0;
    Frame();
    EXPECT_EQ(screen->GetActiveMenu(), INGAME_MENU_PAUSE);
    screen->Resume();
    EXPECT_EQ(fake->veilDepth, 0);
}

/* The game's Start key (Enter unless config.ini binds another) pauses play as the start
 * action does, on a new press only: one held from the island's Play when play shows
 * pauses nothing until it is let go and pressed again. */
TEST_F(InGame, TheGamesStartKeyPausesOnANewPressOnly)
{
    /* Shown with Start still held from the island's Play. */
    screen->SetVisible(false);
    fake->start = 1;
    screen->SetVisible(true);
    screen->EnterPlay();
    for (int i = 0; i < 2 * INGAME_PAUSE_GUARD_FRAMES; i++)
        Frame();
    EXPECT_EQ(screen->GetActiveMenu(), INGAME_MENU_OVERLAY);
    EXPECT_EQ(game->paused, 0);
    fake->start = 0;
    Frame();
    fake->start = 1;
    Frame();
    EXPECT_EQ(screen->GetActiveMenu(), INGAME_MENU_PAUSE);
    EXPECT_EQ(game->paused, 1);
    fake->start = 0;
    EXPECT_TRUE(screen->HandleAction(UI_ACTION_BACK));
    EXPECT_EQ(game->paused, 0);
    EXPECT_EQ(fake->veilDepth, 0);
}

/* "exit_level" asks for the island with the fade out; during a fade it waits for the
 * fade's end instead of leaving the game frozen under the veil. */
TEST_F(InGame, LeavingTheLevelAsksForTheIslandAfterAnyRunningFade)
{
    for (int fading : {0, 1}) {
        fake->states.clear();
        fake->fades.clear();
        fake->fade = 0;
        Pause();
        screen->SetActiveMenu(INGAME_MENU_EXIT_LEVEL);
        fake->fade = fading;
        Click("menuitem-exit-level-yes");
        EXPECT_EQ(screen->GetActiveMenu(), INGAME_MENU_OVERLAY) << fading;
        EXPECT_EQ(game->paused, 1) << "the level stays frozen while it fades out";
        if (fading) {
            EXPECT_TRUE(fake->states.empty());
            EXPECT_TRUE(screen->IsExitPending());
            Frame();
            EXPECT_TRUE(fake->states.empty());
            fake->fade = 0;
            Frame();
        }
        EXPECT_EQ(fake->states, (std::vector<int>{UI_SCREEN_ISLAND})) << fading;
        EXPECT_EQ(fake->fades, (std::vector<int>{UI_FADE_OUT_BLACK})) << fading;
        EXPECT_EQ(fake->veilDepth, 0) << fading;
        EXPECT_EQ(fake->streamsPaused, 0) << fading;
        /* The screen is hidden at the switch and shown for the next level. */
        root->SwitchScreen(UI_SCREEN_ISLAND);
        game->paused = 0;
        root->SwitchScreen(UI_SCREEN_GAME);
    }
}

/* "resume" sent outside the pause menu leaves a veil another part laid (the tally's);
 * backing out of an exit question returns to play. */
TEST_F(InGame, ResumeOutsideThePauseMenuLeavesOtherVeilsAlone)
{
    fake->veilDepth = 1; /* the tally's */
    fake->tallyActive = 1;
    screen->ShowLevelStats();
    Click("panel-stats"); /* nothing to click there */
    screen->Resume();
    EXPECT_EQ(screen->GetActiveMenu(), INGAME_MENU_STATS);
    EXPECT_EQ(fake->veilDepth, 1);
    EXPECT_TRUE(screen->HandleAction(UI_ACTION_ACCEPT));
    fake->veilDepth = 0;
    Pause();
    screen->SetActiveMenu(INGAME_MENU_EXIT_DESKTOP);
    Click("menuitem-exit-desktop-no");
    EXPECT_EQ(screen->GetActiveMenu(), INGAME_MENU_OVERLAY);
    EXPECT_EQ(fake->veilDepth, 0);
    EXPECT_EQ(game->paused, 0);
}

/* Backing out of either exit question (Back, or its "No") leaves nothing: no island
 * asked for, no fade, no quit and no save; the level goes on where it was, out of the
 * pause with its veil and sound given back, as Back on the pause menu does. */
TEST_F(InGame, BackingOutOfAnExitQuestionLeavesNothing)
{
    struct Case {
        int question;
        const char *no; /* the question's "No" item, or null for Back */
    } cases[] = {
        {INGAME_MENU_EXIT_LEVEL, nullptr},
        {INGAME_MENU_EXIT_LEVEL, "menuitem-exit-level-no"},
        {INGAME_MENU_EXIT_DESKTOP, nullptr},
        {INGAME_MENU_EXIT_DESKTOP, "menuitem-exit-desktop-no"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.question) + (c.no ? std::string(" by ") + c.no : " by Back"));
        Pause();
        screen->SetActiveMenu(c.question);
        Frame();
        fake->states.clear();
        fake->fades.clear();
        fake->quits = fake->globalSaves = 0;
        if (c.no)
            Click(c.no);
        else
            EXPECT_TRUE(screen->HandleAction(UI_ACTION_BACK));
        for (int i = 0; i < 3; i++)
            Frame();
        EXPECT_TRUE(fake->states.empty());
        EXPECT_TRUE(fake->fades.empty());
        EXPECT_FALSE(screen->IsExitPending());
        EXPECT_EQ(fake->quits, 0);
        EXPECT_EQ(fake->globalSaves, 0);
        EXPECT_EQ(screen->GetActiveMenu(), INGAME_MENU_OVERLAY);
        EXPECT_EQ(game->paused, 0);
        EXPECT_EQ(fake->veilDepth, 0);
        EXPECT_EQ(fake->streamsPaused, 0);
    }
}

/* An actor program's hold closes the pause menu only; other menus stay. */
TEST_F(InGame, ThePlayerHoldClosesOnlyThePauseMenu)
{
    for (int state : {INGAME_MENU_PAUSE, INGAME_MENU_EXIT_LEVEL, INGAME_MENU_EXIT_DESKTOP, INGAME_MENU_OPTIONS,
                      INGAME_MENU_SECRETS}) {
        fake->holds = 0;
        Pause();
        screen->SetActiveMenu(state);
        fake->holds = 1;
        Frame();
        EXPECT_EQ(screen->GetActiveMenu(), state == INGAME_MENU_PAUSE ? INGAME_MENU_OVERLAY : state) << state;
        EXPECT_EQ(screen->GetPauseGuard(), INGAME_PAUSE_GUARD_FRAMES);
        fake->holds = 0;
        screen->Resume();
        EXPECT_EQ(fake->veilDepth, 0) << state;
    }
}

/* Banking: one life per full hundred, the rest kept; hiding the screen banks too and
 * stops the tally. */
TEST_F(InGame, BankingTheLevelsCrystals)
{
    struct Case {
        int32_t total, count, lives, wantTotal, wantLives;
    } cases[] = {{60, 90, 3, 50, 4}, {0, 0, 3, 0, 3}, {99, 1, 1, 0, 2}, {50, 250, 3, 0, 6}, {10, 5, 2, 15, 2}};
    for (const Case &c : cases) {
        fake->pickupTotal = c.total;
        fake->pickupCount = c.count;
        fake->lives = c.lives;
        fake->tallyActive = 1;
        screen->ShowLevelStats();
        root->SwitchScreen(UI_SCREEN_ISLAND);
        EXPECT_EQ(fake->pickupTotal, c.wantTotal) << c.total << "+" << c.count;
        EXPECT_EQ(fake->lives, c.wantLives) << c.total << "+" << c.count;
        EXPECT_EQ(fake->pickupCount, 0);
        EXPECT_EQ(fake->tallyActive, 0);
        EXPECT_EQ(screen->GetActiveMenu(), INGAME_MENU_OVERLAY);
        root->SwitchScreen(UI_SCREEN_GAME);
    }
}

/* The counters slide by their classes; "left-slide-in" when the level's crystals are 0. */
TEST_F(InGame, CounterPanelsSlideWhenTheirCountersChange)
{
    Frame();
    Rml::Element *crystals = El("panel-pickups"), *bonus = El("panel-bonus"), *lives = El("panel-lives");
    ASSERT_TRUE(crystals && bonus && lives);
    EXPECT_EQ(crystals->GetClassNames(), "panel-crystal");
    fake->pickupCount = 1;
    Frame();
    EXPECT_EQ(crystals->GetClassNames(), "panel-crystal left-slide-in-out");
    fake->pickupCount = 2;
    Frame();
    EXPECT_EQ(crystals->GetClassNames(), "panel-crystal left-slide-out");
    fake->pickupCount = 0;
    Frame();
    EXPECT_EQ(crystals->GetClassNames(), "panel-crystal left-slide-in");
    EXPECT_EQ(bonus->GetClassNames(), "");
    fake->bonus = 2;
    Frame();
    EXPECT_EQ(bonus->GetClassNames(), "top-slide-in-out");
    lives->SetClassNames("panel-tarqlife");
    fake->lives = 5;
    Frame();
    EXPECT_EQ(lives->GetClassNames(), "panel-tarqlife right-slide-in-out");
    screen->HideHud();
    EXPECT_EQ(crystals->GetClassNames(), "panel-crystal");
    EXPECT_FALSE(screen->GetIngameModel().IsPanelVisible());
}

/* Which counter shows in which level, on showing the screen and on the statistics. */
TEST_F(InGame, CreatureAndJigsawCounterByLevel)
{
    struct Case {
        int level;
        bool plimm, jigsaw, statsJigsaw;
    } cases[] = {{18, false, true, true},  {21, true, false, false}, {29, false, true, true},
                 {37, false, false, false}, {52, false, false, false}, {59, false, true, true}};
    for (const Case &c : cases) {
        fake->level = c.level;
        screen->GetPickupsModel().SetJigsawCountVisible(false);
        root->SwitchScreen(UI_SCREEN_ISLAND);
        root->SwitchScreen(UI_SCREEN_GAME);
        EXPECT_EQ(screen->GetPickupsModel().IsPlimmCountVisible(), c.plimm) << c.level;
        EXPECT_EQ(screen->GetPickupsModel().IsJigsawCountVisible(), c.jigsaw) << c.level;
        screen->GetPickupsModel().SetJigsawCountVisible(true);
        screen->ShowLevelStats();
        EXPECT_EQ(screen->GetPickupsModel().IsJigsawCountVisible(), c.statsJigsaw) << c.level;
        screen->HandleAction(UI_ACTION_ACCEPT);
    }
}

/* 23 crystals counted down: the pulse restarts every frame until the first moves, then
 * at 19, 15, 11, 7 and 3, and not after 0. */
TEST_F(InGame, TheStatisticsPulseEveryFourthCrystal)
{
    fake->pickupCount = 23;
    fake->tallyActive = 1;
    screen->ShowLevelStats();
    std::vector<int> at;
    int pulses = screen->GetStatsPulses();
    for (int frame = 0; frame < 3; frame++) {
        Frame();
        EXPECT_EQ(screen->GetStatsPulses(), ++pulses);
    }
    for (int count = 22; count >= 0; count--) {
        fake->pickupCount = count;
        for (int twice = 0; twice < 2; twice++) {
            Frame();
            if (screen->GetStatsPulses() != pulses)
                at.push_back(count);
            pulses = screen->GetStatsPulses();
        }
    }
    EXPECT_EQ(at, (std::vector<int>{19, 19, 15, 15, 11, 11, 7, 7, 3, 3}));
}

/* The boss panel and its pits. */
TEST_F(InGame, BossPitsFollowTheHealth)
{
    ASSERT_EQ(fake->listeners.size(), 1u);
    FakeBoss boss;
    Frame();
    Rml::Element *panel = El("panel-boss");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->IsVisible(true)) << "no boss yet";
    screen->OnBossStart(&boss, 30, 0);
    Frame();
    /* Shown as the document says it shows: its data-visible (the slide-in class only
     * animates it). */
    EXPECT_TRUE(panel->IsVisible(true));
    EXPECT_EQ(screen->GetBossModel().GetHealthBar(), (std::vector<int32_t>{1, 1, 1}));
    for (int i = 0; i < 3; i++)
        ASSERT_NE(El("pit-" + std::to_string(i)), nullptr) << i;
    auto hits = [&] {
        std::string s;
        for (int i = 0; i < 3; i++)
            s += El("pit-" + std::to_string(i))->IsClassSet("onhit") ? '1' : '0';
        return s;
    };
    screen->OnBossHealthChanged(&boss, 3, 2);
    EXPECT_EQ(hits(), "001");
    screen->OnBossHealthChanged(&boss, 2, 3);
    screen->OnBossHealthChanged(&boss, 3, 1);
    EXPECT_EQ(hits(), "010");
    screen->OnBossHealthChanged(&boss, 1, 3);
    EXPECT_EQ(hits(), "000");
    /* Entering play again re-marks the lost pits from the tracker's value. */
    boss.value = 1;
    screen->EnterPlay();
    EXPECT_EQ(hits(), "011");
    EXPECT_EQ(screen->GetBossModel().GetHealthBar(), (std::vector<int32_t>{1, 0, 0}));
    /* After the defeat the overlay closes the panel. */
    screen->OnBossDefeated(&boss);
    screen->EnterPlay();
    Frame();
    EXPECT_FALSE(panel->IsVisible(true));
    EXPECT_EQ(screen->GetBossModel().GetBoss(), nullptr);
}

/* The secrets: right and left on a row switch its bit of the mask (only when unlocked),
 * with the select or reject sound, and save the slot every time. */
TEST_F(InGame, SecretsAreSwitchedFromThePauseMenu)
{
    fake->unlocked = 0x9; /* secrets 0 and 3 */
    Pause();
    screen->SetActiveMenu(INGAME_MENU_SECRETS);
    Frame();
    Frame();
    EXPECT_EQ(screen->GetStateRow(INGAME_MENU_SECRETS).focusId, "0");
    struct Case {
        const char *row;
        Rml::Input::KeyIdentifier key;
        uint32_t on;
        const char *sound; /* empty: none */
        int saves;
    } cases[] = {{"3", Rml::Input::KI_RIGHT, 0x8, "SELECT", 1}, {"3", Rml::Input::KI_RIGHT, 0x8, "BON_BEEP", 2},
                 {"0", Rml::Input::KI_RIGHT, 0x9, "SELECT", 3}, {"0", Rml::Input::KI_LEFT, 0x8, "SELECT", 4},
                 {"2", Rml::Input::KI_RIGHT, 0x8, "SELECT", 5}, {"3", Rml::Input::KI_UP, 0x8, "", 5}};
    for (const Case &c : cases) {
        Rml::Element *row = El(c.row);
        ASSERT_NE(row, nullptr) << c.row;
        ASSERT_TRUE(row->Focus(true));
        game->sounds.clear();
        root->GetContext()->ProcessKeyDown(c.key, 0);
        root->GetContext()->ProcessKeyUp(c.key, 0);
        EXPECT_EQ(fake->on, c.on) << c.row << " " << c.key;
        EXPECT_EQ(fake->saves, c.saves) << c.row << " " << c.key;
        bool heard = false;
        for (auto &s : game->sounds)
            heard = heard || s.first == c.sound;
        if (*c.sound) {
            EXPECT_TRUE(heard) << c.row << " " << c.key;
        }
    }
    /* Row 2 is not unlocked: its row shows the switch, the mask does not. */
    EXPECT_TRUE(screen->GetSecretsModel().IsSecretOn(2));
    EXPECT_FALSE(screen->GetSecretsModel().IsSecretOn(7));
    screen->GetSecretsModel().SetSecretOn(-1, true);
    screen->Resume();
    EXPECT_EQ(fake->veilDepth, 0);
}

/* The document's events and their arguments: a missing or extra argument plays the
 * reject sound only; a state outside 0..12 does nothing; leaving the statistics by
 * "set_active_menu" banks first; "exit_to_desktop" saves the options and quits. */
TEST_F(InGame, DocumentEventsCheckTheirArguments)
{
    struct Case {
        const char *call;
        int state; /* the state before */
        int after;
        const char *sound; /* the one sound heard, or "" for none */
        int quits;
    } cases[] = {
        {"set_active_menu()", INGAME_MENU_OVERLAY, INGAME_MENU_OVERLAY, "BON_BEEP", 0},
        {"set_active_menu(13)", INGAME_MENU_OVERLAY, INGAME_MENU_OVERLAY, "", 0},
        {"set_active_menu(-1)", INGAME_MENU_OVERLAY, INGAME_MENU_OVERLAY, "", 0},
        {"set_active_menu(6)", INGAME_MENU_PAUSE, INGAME_MENU_OPTIONS, "START", 0},
        {"set_active_menu(0)", INGAME_MENU_STATS, INGAME_MENU_PAUSE, "START", 0},
        {"resume(1)", INGAME_MENU_PAUSE, INGAME_MENU_PAUSE, "BON_BEEP", 0},
        {"exit_level(1)", INGAME_MENU_EXIT_LEVEL, INGAME_MENU_EXIT_LEVEL, "BON_BEEP", 0},
        {"exit_to_desktop(1)", INGAME_MENU_EXIT_DESKTOP, INGAME_MENU_EXIT_DESKTOP, "BON_BEEP", 0},
        {"exit_to_desktop()", INGAME_MENU_EXIT_DESKTOP, INGAME_MENU_EXIT_DESKTOP, "", 1},
    };
    for (const Case &c : cases) {
        fake->pickupCount = 40;
        fake->quits = fake->globalSaves = 0;
        screen->SetActiveMenu(c.state);
        Frame();
        Rml::ElementDocument *doc = screen->GetDocument();
        Rml::Element *holder = doc->AppendChild(doc->CreateElement("div"));
        holder->SetInnerRML(std::string("<p id='probe' data-event-click=\"") + c.call + "\">x</p>");
        Frame();
        game->sounds.clear();
        Click("probe");
        EXPECT_EQ(screen->GetActiveMenu(), c.after) << c.call;
        std::string heard;
        for (auto &s : game->sounds)
            heard += s.first;
        EXPECT_EQ(heard, c.sound) << c.call;
        EXPECT_EQ(fake->quits, c.quits) << c.call;
        EXPECT_EQ(fake->globalSaves, c.quits) << c.call;
        EXPECT_EQ(fake->pickupCount, c.state == INGAME_MENU_STATS ? 0 : 40) << c.call;
        doc->RemoveChild(holder);
    }
}

} // namespace
