/*
 * The menus as the player sees them laid out: every panel, dialog and option sub-screen
 * of the title screen and of the pause menu, on the game's own link, database texts and
 * data models, with the real documents and style sheets, at 1920 by 1080, 1280 by 720
 * and 800 by 600 (where the text's smallest bitmap sizes leave a row the least room).
 * Each is judged by what a player would see wrong (tests/ui/layout_check.h): a part
 * outside its panel or row, an option's value off its label's line, text running past
 * its box, texts over texts, anything outside the window, text that does not stand out
 * from what is painted behind it. The option rows are stepped through every value they
 * offer, so the longest one is laid out too, and every row is judged selected. The film,
 * island and bonus screens are judged the same way, the bonus music rows in every state a
 * track can take, and every page of the bonus browser with each of its cards selected and
 * each of its pictures and films in front.
 *
 * Then the same screens drawn by the render context offscreen and read back: the title's
 * option panels against their golden frames, and what a frame must show for a player to
 * read it (contrast over bright scenes, a column of numbers, a picture's shape, page
 * arrows where they lead somewhere).
 */
#include <SDL.h>
#include <math.h>

#include <RmlUi/Core.h>
#include <RmlUi/Core/ElementDocument.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "render/forgeos.h"
#include "render/render_context.h"
#include "source/csource/app/appwiring.h"
#include "source/csource/app/config.h"
#include "source/csource/app/options.h"
#include "source/csource/app/platformlayer.h"
#include "source/csource/app/save.h"
#include "source/csource/app/tarqdb.h"
#include "source/csource/strat/progress.h"
#include "source/csource/strat/stratglobals.h"
#include "tests/render/render_test_support.h"
#include "tests/source/csource/app/golden_frame.h"
#include "tests/source/csource/game_test_support.h"
#include "tests/ui/layout_check.h"
#include "ui/screens/bonuscontentcontroller.h"
#include "ui/screens/bonuscontentmodel.h"
#include "ui/screens/displayoptions.h"
#include "ui/screens/frontendcontroller.h"
#include "ui/screens/ingamecontroller.h"
#include "ui/screens/levelselectcontroller.h"
#include "ui/screens/musicmodel.h"
#include "ui/screens/optioncontrollers.h"
#include "ui/tarqui.h"
#include "ui/tarquiroot.h"
#include "vorlex/core/fw/vxfile.h"

namespace {

/* A display that offers a few fullscreen modes at two rates, so the display panel shows
 * its fullscreen rows with real numbers (SDL's offscreen driver lists none). */
const SDL_DisplayMode kModes[] = {
    {SDL_PIXELFORMAT_RGB888, 1920, 1080, 144, nullptr},
    {SDL_PIXELFORMAT_RGB888, 1920, 1080, 60, nullptr},
    {SDL_PIXELFORMAT_RGB888, 1280, 720, 60, nullptr},
};
/* A mode source over a fixed table of modes, the desktop being the one at Desktop. */
template <const auto &Modes, int Desktop> DisplayModeSource ModeSourceOf()
{
    return {
        [] { return 0; },
        [](int, SDL_DisplayMode *mode) {
            *mode = Modes[Desktop];
            return 0;
        },
        [](int) { return int(std::size(Modes)); },
        [](int, int index, SDL_DisplayMode *mode) {
            *mode = Modes[index];
            return 0;
        },
    };
}
const DisplayModeSource kModeSource = ModeSourceOf<kModes, 1>();

const int kKeyLeft = 90, kKeyRight = 92;

/* The UI's clock, moved by the test: the entrance animations and the selected item's
 * breathing stand where they stand at that time, whatever the machine's speed. */
uint64_t g_uiClock = 0;
const uint64_t kUiClockRate = 1000;

class ScreenLayout : public GameFileTest {
protected:
    void SetUp() override
    {
        GameFileTest::SetUp();
        game_ = TestGameDir();
        if (!std::filesystem::exists(game_ + "/remaster/ui/frontend.rml"))
            GTEST_SKIP() << "the game folder is not built: " << game_;
        CaptureLogs();
        folder_ = path("home/.local/share/TarqRemaster/SaveData/");
        ASSERT_EQ(SAVE_Init(), 0);
        save_ = folder_ + "game.sav";
        remaster_ = game_ + "/remaster";
        SAVE_SetPaths(save_.c_str(), path("config.ini").c_str());
        platform_.paths[PLATFORM_PATH_SAVE] = save_.data();
        platform_.paths[PLATFORM_PATH_REMASTER] = remaster_.data();
        media_ = game_ + "/media";
        platform_.paths[PLATFORM_PATH_MEDIA] = media_.data();
        g_platform = &platform_;
        g_TarqDatabase = TARQDB_Open((game_ + "/tarq.db").c_str());
        ASSERT_NE(g_TarqDatabase, nullptr);
        /* The settings of a first start: config.ini's defaults (the keys bound among them). */
        CONFIG_SetDefaults(&g_GameConfig);
        APP_InstallLayerLinks();
        DisplayOptionsController::SetModeSource(&kModeSource);
        BeforeUI();
        if (HasFatalFailure())
            return;
        StartUI();
    }
    /* The UI made and its screens built, its clock at 0. */
    void StartUI()
    {
        ui_ = std::make_unique<TarqUI>(nullptr);
        g_uiClock = 0;
        ui_->GetRoot()->GetSystemInterface().SetCounter([] { return g_uiClock; }, [] { return kUiClockRate; });
        ui_->GetRoot()->CreateScreens();
    }
    /* What must exist before the UI starts (a fixture that draws: the render context). */
    virtual void BeforeUI() {}
    void TearDown() override
    {
        ui_.reset();
        DisplayOptionsController::SetModeSource(nullptr);
        UI_SetGameLink(nullptr);
        SAVE_Shutdown();
        TARQDB_Close(g_TarqDatabase);
        g_TarqDatabase = nullptr;
        GameFileTest::TearDown();
    }

    /* The window at w by h, as its size event tells the UI. */
    void Resize(int w, int h)
    {
        SDL_Event e = {};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        e.window.data1 = w;
        e.window.data2 = h;
        ui_->OnSDLEvent(e);
    }
    Rml::Context *Context() const { return ui_->GetRoot()->GetContext(); }
    /* The window at the size, and its name as a fault's place gives it ("800x600"). */
    std::string ResizeNamed(const std::pair<int, int> &size)
    {
        Resize(size.first, size.second);
        return std::to_string(size.first) + "x" + std::to_string(size.second);
    }
    /* The bonus browser, switched to. */
    BonusContentUIController *ShowBonus()
    {
        ui_->SwitchScreen(UI_SCREEN_BONUS_CONTENT);
        return static_cast<BonusContentUIController *>(ui_->GetRoot()->GetScreen(UI_SCREEN_BONUS_CONTENT));
    }

    /* The faults of a screen's document as it comes to rest (its entrances and fades
     * ended on the UI's clock), each prefixed by where it was seen. */
    void Judge(UIController *screen, const std::string &where)
    {
        for (int i = 0; i < 4; i++) {
            g_uiClock += kUiClockRate / 2;
            Context()->Update();
        }
        seen_++;
        for (const std::string &fault : LayoutCheck::Faults(screen->GetDocument())) {
            /* One line per fault, whatever the boxes' numbers are at this value. */
            const std::string key = std::regex_replace(fault, std::regex("\\([-0-9,]+\\)-\\([-0-9,]+\\)"), "");
            if (faults_.emplace(key, where + ": " + fault).second)
                order_.push_back(key);
        }
    }
    /* Every value of each option row below the panel, stepped with Right from the first
     * (Left until it stops), judged at each. */
    void JudgeEveryValue(UIController *screen, const char *panel, const std::string &where)
    {
        Context()->Update();
        Rml::Element *root = screen->GetDocument()->GetElementById(panel);
        ASSERT_NE(root, nullptr) << where;
        Rml::ElementList rows;
        root->GetElementsByTagName(rows, "li");
        std::vector<std::string> ids;
        for (Rml::Element *row : rows)
            if (!row->GetId().empty() && row->HasAttribute("data-event-keydown"))
                ids.push_back(row->GetId());
        for (const std::string &id : ids) {
            for (int i = 0; i < 8; i++)
                Key(screen, id, kKeyLeft);
            for (int i = 0; i < 8; i++) {
                Judge(screen, where + ", row " + id + " at value " + std::to_string(i));
                Key(screen, id, kKeyRight);
            }
        }
    }
    /* Each row of the panel's menu lists that a player can reach, selected in turn. */
    void JudgeEveryRowSelected(UIController *screen, Rml::Element *panel, const std::string &where)
    {
        if (!panel)
            return;
        Context()->Update();
        Rml::ElementList rows;
        panel->GetElementsByTagName(rows, "li");
        for (Rml::Element *row : rows) {
            /* As the menus' navigation: a row that cannot be chosen is passed over. */
            if (!row->IsVisible(true) || !LayoutCheck::HasClass(row->GetParentNode(), "menuitems") ||
                row->IsClassSet("buttondisabled"))
                continue;
            row->Focus();
            Judge(screen, where + ", row " + LayoutCheck::Name(row) + " selected");
        }
    }
    /* The dialogs of the audio sub-screen (its reset) or the display sub-screen (apply,
     * keep with its countdown, cancel, back), each opened over its panel. */
    void JudgeSubScreenDialogs(UIController *owner, bool audio, bool display, const std::string &where)
    {
        if (audio) {
            AudioOptionsController *sub = owner->FindSubScreen<AudioOptionsController>();
            ASSERT_NE(sub, nullptr) << where;
            sub->OpenModal();
            Judge(owner, where + ", reset dialog");
            sub->CloseModal();
        }
        if (display) {
            DisplayOptionsController *sub = owner->FindSubScreen<DisplayOptionsController>();
            ASSERT_NE(sub, nullptr) << where;
            for (unsigned modal = 0; modal < 4; modal++) {
                sub->OpenModal(modal);
                Judge(owner, where + ", dialog " + std::to_string(modal));
                sub->CloseModal();
            }
        }
    }
    /* The panel's line that its settings could not be saved, shown as the player meets
     * it: the disk refuses the write made on leaving the panel (on the display panel, the
     * one made when its settings are kept), and the panel stays with the line under its
     * rows. The line is written as large as the panel's rows and judged with the rest. */
    void JudgeNotSavedLine(UIController *screen, const UI::MenuElement &entry, const std::function<int()> &state,
                           const std::string &where)
    {
        ASSERT_NE(entry.subController, nullptr) << where;
        const UIGameLink kept = UI_GetGameLink();
        UIGameLink failing = kept;
        failing.saveGlobalData = [] { return -1; };
        UI_SetGameLink(&failing);
        const int shown = state();
        if (auto *display = dynamic_cast<DisplayOptionsController *>(entry.subController))
            display->KeepChanges();
        else
            screen->HandleAction(entry.escapeAction);
        UI_SetGameLink(&kept);
        ASSERT_EQ(state(), shown) << where << ": the panel was left though its settings were not saved";
        Context()->Update();
        Rml::ElementList lines, rows;
        entry.element->GetElementsByClassName(lines, "option-not-saved");
        entry.element->GetElementsByTagName(rows, "li");
        ASSERT_EQ(lines.size(), 1u) << where;
        EXPECT_TRUE(lines[0]->IsVisible(true)) << where << ": the line that the settings were not saved";
        float rowSize = 0.f;
        for (Rml::Element *row : rows)
            if (row->IsVisible(true) && LayoutCheck::HasClass(row->GetParentNode(), "option-rows"))
                rowSize = std::max(rowSize, row->GetComputedValues().font_size);
        EXPECT_GE(lines[0]->GetComputedValues().font_size, rowSize)
            << where << ": the line that the settings were not saved is smaller than the panel's rows";
        Judge(screen, where + ", settings not saved");
        entry.subController->ShowSettingsNotSaved(false);
    }
    /* The licence text keeps the lines it was written with: each written line is one
     * laid-out line, none broken again to fit. */
    void ExpectLinesAsWritten(UIController *screen, const std::string &where)
    {
        std::ifstream file(remaster_ + "/ui/frontend/licenses.txt");
        int written = 0;
        for (std::string line; std::getline(file, line);)
            written += !LayoutCheck::IsBlank(line);
        ASSERT_GT(written, 10) << where;
        Rml::Element *viewer = screen->GetDocument()->GetElementById("license-viewer");
        ASSERT_NE(viewer, nullptr) << where;
        int laid_out = 0;
        for (int i = 0; i < viewer->GetNumChildren(); i++)
            if (auto *text = dynamic_cast<Rml::ElementText *>(viewer->GetChild(i)))
                for (const Rml::ElementText::Line &line : text->GetLines())
                    laid_out += !LayoutCheck::IsBlank(line.text);
        EXPECT_EQ(laid_out, written) << where << ": the licence text is broken into other lines than written";
    }
    void Key(UIController *screen, const std::string &id, int key)
    {
        Context()->Update();
        Rml::Element *row = screen->GetDocument()->GetElementById(id);
        if (!row || !row->IsVisible(true))
            return;
        Rml::Dictionary parameters;
        parameters["key_identifier"] = key;
        row->DispatchEvent("keydown", parameters);
    }

    std::string game_, folder_, save_, remaster_, media_;
    PlatformContext platform_ = {};
    std::unique_ptr<TarqUI> ui_;
    /* Each fault once, with where it was first seen. */
    std::string Failures() const
    {
        std::string text;
        for (const std::string &fault : order_)
            text += faults_.at(fault) + "\n";
        return text;
    }
    std::map<std::string, std::string> faults_;
    std::vector<std::string> order_;
    int seen_ = 0;
};

/* Every window size the display panel offers, windowed and fullscreen, largest first. */
std::vector<std::pair<int, int>> OfferedSizes(FrontendUIController *fe)
{
    std::set<std::pair<int, int>> sizes;
    DisplayOptionsController *display = fe->FindSubScreen<DisplayOptionsController>();
    if (!display)
        return {};
    for (int mode : {0, 1}) {
        g_GameConfig.windowMode = mode;
        fe->SetMenuState(FRONTEND_MENU_DISPLAY);
        for (const SDL_DisplayMode &m : display->GetDisplayModes())
            sizes.insert({m.w, m.h});
        fe->SetMenuState(FRONTEND_MENU_OPTIONS);
    }
    return std::vector<std::pair<int, int>>(sizes.rbegin(), sizes.rend());
}

/* The title screen's ten panels and four dialogs, its sub-screens' dialogs and every value
 * of their rows; the pause menu's thirteen states and the same sub-screens in it: at every
 * window size the display panel offers (down to 640 by 360, where the text's smallest
 * faces are largest against the panels), and at 800 by 600. */
TEST_F(ScreenLayout, EveryTitleAndPauseMenuPanelShowsWhole)
{
    g_OptionBlock.debugUnlocked = 1;
    ui_->SwitchScreen(UI_SCREEN_MAIN_MENU);
    ASSERT_NE(ui_->GetRoot()->GetFrontend(), nullptr);
    std::vector<std::pair<int, int>> offered = OfferedSizes(ui_->GetRoot()->GetFrontend());
    ASSERT_GE(offered.size(), 8u);
    EXPECT_EQ(offered.back(), std::make_pair(640, 360));
    g_GameConfig.windowMode = 0;
    offered.push_back({800, 600});
    struct Size {
        int w, h;
    };
    std::vector<Size> sizes;
    for (const auto &[w, h] : offered)
        sizes.push_back({w, h});
    for (const auto &size : sizes) {
        Resize(size.w, size.h);
        const std::string at = std::to_string(size.w) + "x" + std::to_string(size.h);

        ui_->SwitchScreen(UI_SCREEN_MAIN_MENU);
        FrontendUIController *fe = ui_->GetRoot()->GetFrontend();
        ASSERT_NE(fe, nullptr);
        for (int state = 0; state < FRONTEND_MENU_STATES; state++) {
            fe->SetMenuState(state);
            const std::string where = at + " title panel " + fe->GetStateEntry(state).elementId;
            Judge(fe, where);
            /* At every size: the text has a face of its own size down to 6 pixels. */
            if (state == FRONTEND_MENU_LICENSES)
                ExpectLinesAsWritten(fe, where);
            JudgeEveryRowSelected(fe, fe->GetStateEntry(state).element, where);
            if (state >= FRONTEND_MENU_CONTROLS && state <= FRONTEND_MENU_GRAPHICS) {
                JudgeEveryValue(fe, fe->GetStateEntry(state).elementId.c_str(), where);
                JudgeNotSavedLine(fe, fe->GetStateEntry(state), [fe] { return fe->GetMenuState(); }, where);
            }
            JudgeSubScreenDialogs(fe, state == FRONTEND_MENU_AUDIO, state == FRONTEND_MENU_DISPLAY, where);
        }
        fe->SetMenuState(FRONTEND_MENU_MAIN);
        for (int modal = 0; modal < FRONTEND_MODALS; modal++) {
            fe->OpenModal(modal);
            Judge(fe, at + " title dialog " + std::to_string(modal));
            fe->CloseModal();
        }

        /* Secrets 0, 1 and 3 found, 0 switched on: the secrets menu shows a row of each
         * kind (the title's password panel has just reset the progress). */
        ProgressSetI32(&g_progress, PROGRESSBLOCK_UNLOCKED, 0x0b);
        ProgressSetI32(&g_progress, PROGRESSBLOCK_ACTIVE, 0x01);
        ui_->SwitchScreen(UI_SCREEN_GAME);
        InGameUIController *game = ui_->GetRoot()->GetInGame();
        ASSERT_NE(game, nullptr);
        for (int state = 0; state < INGAME_MENU_STATES; state++) {
            if (state == INGAME_MENU_STATS)
                game->ShowLevelStats();
            else
                game->SetActiveMenu(state);
            const std::string where = at + " pause menu state " + std::to_string(state);
            Judge(game, where);
            JudgeEveryRowSelected(game, game->GetStateRow(state).element, where);
            if (state >= INGAME_MENU_CONTROLS && state <= INGAME_MENU_GRAPHICS) {
                JudgeEveryValue(game, game->GetStateRow(state).elementId.c_str(), where);
                JudgeNotSavedLine(game, game->GetStateRow(state), [game] { return game->GetActiveMenu(); }, where);
            }
            JudgeSubScreenDialogs(game, state == INGAME_MENU_AUDIO, state == INGAME_MENU_DISPLAY, where);
        }
        game->SetActiveMenu(0);
        ui_->SwitchScreen(UI_SCREEN_MAIN_MENU);
    }
    EXPECT_GT(seen_, 50);
    EXPECT_EQ(Failures(), "");
}

/* A display of 3840 by 2400 whose fullscreen modes are the common ones of large
 * displays: the display panel then offers every standard window size up to 3840 by 2160
 * and these. */
const SDL_DisplayMode kLargeDisplayModes[] = {
    {SDL_PIXELFORMAT_RGB888, 3840, 2400, 60, nullptr}, {SDL_PIXELFORMAT_RGB888, 3840, 2160, 60, nullptr},
    {SDL_PIXELFORMAT_RGB888, 3440, 1440, 60, nullptr}, {SDL_PIXELFORMAT_RGB888, 2560, 1600, 60, nullptr},
    {SDL_PIXELFORMAT_RGB888, 2560, 1440, 60, nullptr}, {SDL_PIXELFORMAT_RGB888, 1920, 1200, 60, nullptr},
    {SDL_PIXELFORMAT_RGB888, 1680, 1050, 60, nullptr}, {SDL_PIXELFORMAT_RGB888, 1440, 900, 60, nullptr},
    {SDL_PIXELFORMAT_RGB888, 1280, 800, 60, nullptr},
};
const DisplayModeSource kLargeDisplaySource = ModeSourceOf<kLargeDisplayModes, 0>();

/* Every text of the element's subtree. */
void CollectScreenTexts(Rml::Element *e, std::vector<Rml::ElementText *> &out)
{
    if (auto *t = dynamic_cast<Rml::ElementText *>(e))
        out.push_back(t);
    for (int i = 0; i < e->GetNumChildren(); i++)
        CollectScreenTexts(e->GetChild(i), out);
}

/* Every text of every screen is drawn with a face of about the size its style asks for
 * at every window size the display panel offers on a large display: within 5% of it, or
 * one pixel where that is more (faces come in whole pixels, and a loaded face one pixel
 * off is taken before another is read). A text whose face is far from its size stands
 * out from the texts around it that got theirs: a title half as large as the menu below
 * it, body text two thirds of its size. */
TEST_F(ScreenLayout, EveryTextIsDrawnNearTheSizeItAsks)
{
    DisplayOptionsController::SetModeSource(&kLargeDisplaySource);
    ui_->SwitchScreen(UI_SCREEN_MAIN_MENU);
    ASSERT_NE(ui_->GetRoot()->GetFrontend(), nullptr);
    const std::vector<std::pair<int, int>> offered = OfferedSizes(ui_->GetRoot()->GetFrontend());
    for (const std::pair<int, int> &size : {std::make_pair(3840, 2160), std::make_pair(2560, 1440)})
        ASSERT_NE(std::find(offered.begin(), offered.end(), size), offered.end()) << size.first << "x" << size.second;
    Rml::FontEngineInterface *fonts = Rml::GetFontEngineInterface();
    ASSERT_NE(fonts, nullptr);
    /* Family, size asked and size drawn: where first seen. */
    std::map<std::tuple<std::string, int, int>, std::string> far;
    int largest = 0;
    for (const std::pair<int, int> &size : offered) {
        const std::string at = ResizeNamed(size);
        for (int screen = UI_SCREEN_FMV; screen <= UI_SCREEN_LOADING; screen++) {
            UIController *controller = ui_->GetRoot()->GetScreen(screen);
            ASSERT_NE(controller, nullptr) << screen;
            std::vector<Rml::ElementText *> texts;
            CollectScreenTexts(controller->GetDocument(), texts);
            for (Rml::ElementText *t : texts) {
                if (LayoutCheck::IsBlank(t->GetText()))
                    continue;
                const Rml::ComputedValues &cv = t->GetComputedValues();
                const int asked = int(lroundf(cv.font_size));
                const Rml::FontFaceHandle face = t->GetFontFaceHandle();
                const int drawn = face ? fonts->GetFontMetrics(face).size : 0;
                largest = std::max(largest, asked);
                if (abs(drawn - asked) <= std::max(1.f, 0.05f * float(asked)))
                    continue;
                far.emplace(std::make_tuple(cv.font_family, asked, drawn), at + " " + LayoutCheck::Name(t));
            }
        }
    }
    /* The sizes judged reach those of the largest layout (the title at 2160 lines). */
    EXPECT_GE(largest, 150);
    std::string text;
    for (const auto &[what, where] : far)
        text += std::get<0>(what) + " asks " + std::to_string(std::get<1>(what)) + " px, drawn at " +
                std::to_string(std::get<2>(what)) + " (first at " + where + ")\n";
    EXPECT_EQ(text, "");
}

/* The id of the first row a player can reach in the panel (the first item of its first
 * menu list that is shown), and of the element holding the focus. */
std::string FirstRow(Rml::Element *panel)
{
    Rml::ElementList lists;
    panel->GetElementsByClassName(lists, "menuitems");
    for (Rml::Element *list : lists)
        for (int i = 0; i < list->GetNumChildren(); i++) {
            Rml::Element *item = list->GetChild(i);
            if (item->GetTagName() == "li" && item->IsVisible(true) && !item->IsClassSet("buttondisabled"))
                return item->GetId();
        }
    return "(no row)";
}
std::string Focused(Rml::Context *context)
{
    Rml::Element *focus = context->GetFocusElement();
    return focus ? focus->GetId() : "(nothing)";
}

/* Entering an option panel, from the title or from the pause menu, puts the player on its
 * first row, where Down walks the rest in order. */
TEST_F(ScreenLayout, EveryOptionPanelIsEnteredOnItsFirstRow)
{
    g_OptionBlock.debugUnlocked = 1;
    Resize(1280, 720);
    ui_->SwitchScreen(UI_SCREEN_MAIN_MENU);
    FrontendUIController *fe = ui_->GetRoot()->GetFrontend();
    ASSERT_NE(fe, nullptr);
    for (int state : {FRONTEND_MENU_CONTROLS, FRONTEND_MENU_AUDIO, FRONTEND_MENU_DISPLAY, FRONTEND_MENU_GRAPHICS,
                      FRONTEND_MENU_DEBUG}) {
        fe->SetMenuState(FRONTEND_MENU_OPTIONS);
        fe->SetMenuState(state);
        Context()->Update();
        Rml::Element *panel = fe->GetStateEntry(state).element;
        ASSERT_NE(panel, nullptr) << state;
        EXPECT_EQ(Focused(Context()), FirstRow(panel)) << "title panel " << fe->GetStateEntry(state).elementId;
    }

    ui_->SwitchScreen(UI_SCREEN_GAME);
    InGameUIController *game = ui_->GetRoot()->GetInGame();
    ASSERT_NE(game, nullptr);
    for (int state : {INGAME_MENU_CONTROLS, INGAME_MENU_AUDIO, INGAME_MENU_DISPLAY, INGAME_MENU_GRAPHICS,
                      INGAME_MENU_DEBUG}) {
        game->SetActiveMenu(0);
        game->SetActiveMenu(state);
        Context()->Update();
        game->Update(1.f / 60.f);
        Context()->Update();
        Rml::Element *panel = game->GetStateRow(state).element;
        ASSERT_NE(panel, nullptr) << state;
        EXPECT_EQ(Focused(Context()), FirstRow(panel)) << "pause menu state " << state;
    }
    game->SetActiveMenu(0);
}

/* A row's value as the player reads it: the text shown in its value, arrows left out. */
std::string ShownValue(Rml::Element *e)
{
    if (!e->IsVisible(true) || e->IsClassSet("arrow-left") || e->IsClassSet("arrow-right"))
        return "";
    if (auto *text = dynamic_cast<Rml::ElementText *>(e))
        return text->GetText();
    std::string value;
    for (int i = 0; i < e->GetNumChildren(); i++)
        value += ShownValue(e->GetChild(i));
    return value;
}

/* Whether a text element below e (or e itself) is drawn in a colour that pred accepts. */
bool AnyTextIn(Rml::Element *e, bool (*pred)(const Rml::Colourb &))
{
    if (LayoutCheck::IsText(e))
        return pred(e->GetComputedValues().color);
    for (int i = 0; i < e->GetNumChildren(); i++)
        if (AnyTextIn(e->GetChild(i), pred))
            return true;
    return false;
}

/* The rows of the panel's menu lists that show the highlight: a gold bar (more than half
 * opaque) with no letter on it still in the light colour of the rows beside it; by id. */
std::vector<std::string> Highlighted(Rml::Element *panel)
{
    std::vector<std::string> ids;
    Rml::ElementList rows;
    panel->GetElementsByTagName(rows, "li");
    for (Rml::Element *row : rows) {
        const Rml::Colourb &c = row->GetComputedValues().background_color;
        const bool bar = c.alpha > 128 && c.red > 0xc0 && c.green > 0x90 && c.blue < 0x80;
        const bool light = AnyTextIn(row, [](const Rml::Colourb &t) { return t.red > 0xa0 && t.blue > 0x80; });
        if (row->IsVisible(true) && bar && !light)
            ids.push_back(row->GetId());
    }
    return ids;
}

/* Alt+Return over each option panel, from a window of 854x480 to fullscreen at 1280x720:
 * the new size reloads the documents and the rows follow the new window, and the panel
 * shows whole with the row the player was on highlighted in the very first frame after,
 * and every frame on (it does not come in again from nothing, its row does not fade in
 * again, nor does another row light up), in the title's panels and in the pause menu's. */
TEST_F(ScreenLayout, AltReturnOverAnOptionPanelKeepsItShownWithTheHighlightOnItsRow)
{
    ui_->SwitchScreen(UI_SCREEN_MAIN_MENU);
    FrontendUIController *fe = ui_->GetRoot()->GetFrontend();
    ASSERT_NE(fe, nullptr);
    ui_->SwitchScreen(UI_SCREEN_GAME);
    InGameUIController *game = ui_->GetRoot()->GetInGame();
    ASSERT_NE(game, nullptr);
    /* Each panel with the row below its first. */
    const struct {
        const char *panel;
        int titleState, pauseState;
        const char *row;
    } panels[] = {
        {"controls-screen", FRONTEND_MENU_CONTROLS, INGAME_MENU_CONTROLS, "invert-x"},
        {"audio-settings", FRONTEND_MENU_AUDIO, INGAME_MENU_AUDIO, "sfx-volume"},
        {"display-settings", FRONTEND_MENU_DISPLAY, INGAME_MENU_DISPLAY, "resolution-setting"},
        {"graphics-settings", FRONTEND_MENU_GRAPHICS, INGAME_MENU_GRAPHICS, "model-setting"},
    };
    const struct {
        const char *name;
        std::function<UIController *(int, int)> open;
        std::function<void(float)> update;
    } owners[] = {
        {"title",
         [&](int titleState, int) {
             ui_->SwitchScreen(UI_SCREEN_MAIN_MENU);
             fe->SetMenuState(FRONTEND_MENU_OPTIONS);
             fe->SetMenuState(titleState);
             return static_cast<UIController *>(fe);
         },
         [&](float dt) { fe->Update(dt); }},
        {"pause menu",
         [&](int, int pauseState) {
             ui_->SwitchScreen(UI_SCREEN_GAME);
             game->SetActiveMenu(INGAME_MENU_PAUSE);
             game->SetActiveMenu(pauseState);
             return static_cast<UIController *>(game);
         },
         [&](float dt) { game->Update(dt); }},
    };
    for (const auto &owner : owners)
        for (const auto &p : panels) {
            SCOPED_TRACE(std::string(owner.name) + ", " + p.panel);
            g_GameConfig.windowMode = OPTIONS_WINDOWED;
            g_GameConfig.windowedX = 854;
            g_GameConfig.windowedY = 480;
            g_GameConfig.fullscreenX = 1280;
            g_GameConfig.fullscreenY = 720;
            Resize(854, 480);
            UIController *screen = owner.open(p.titleState, p.pauseState);
            auto frame = [&] {
                g_uiClock += kUiClockRate / 60;
                owner.update(1.f / 60.f);
                Context()->Update();
            };
            for (int i = 0; i < 60; i++)
                frame();
            Rml::Element *row = screen->GetDocument()->GetElementById(p.row);
            ASSERT_NE(row, nullptr);
            row->Focus();
            for (int i = 0; i < 60; i++)
                frame();
            auto panel = [&] { return screen->GetDocument()->GetElementById(p.panel); };
            ASSERT_EQ(Highlighted(panel()), std::vector<std::string>{p.row}) << "before the switch";

            /* What the game's switch sets, then the window's size event. */
            g_GameConfig.windowMode = OPTIONS_FULLSCREEN;
            Resize(1280, 720);
            for (int i = 0; i < 20; i++) {
                Context()->Update();
                ASSERT_NE(panel(), nullptr) << "frame " << i << " after the switch";
                EXPECT_TRUE(panel()->IsVisible(true)) << "frame " << i << " after the switch";
                EXPECT_GE(panel()->GetComputedValues().opacity, 0.99f) << "frame " << i << " after the switch";
                EXPECT_EQ(Focused(Context()), p.row) << "frame " << i << " after the switch";
                EXPECT_EQ(Highlighted(panel()), std::vector<std::string>{p.row}) << "frame " << i << " after the switch";
                frame();
            }
            if (std::string(p.panel) == "display-settings") {
                Rml::Element *mode = screen->GetDocument()->GetElementById("window-setting");
                ASSERT_NE(mode, nullptr);
                EXPECT_NE(ShownValue(mode).find("Fullscreen"), std::string::npos) << ShownValue(mode);
            }
        }
    game->SetActiveMenu(0);
}

/* Whether the row shows its arrow of that class. */
bool ShowsArrow(Rml::Element *row, const char *arrow)
{
    Rml::ElementList arrows;
    row->GetElementsByClassName(arrows, arrow);
    return arrows.size() == 1 && arrows[0]->IsVisible(true);
}

/* Each row with arrows of the option panels, title and pause menu alike, at each value it
 * takes: the left arrow shows exactly when Left changes the value, the right one exactly
 * when Right does (Right at the end of a list changes nothing and shows no arrow). The
 * display panel is walked windowed and fullscreen (where the refresh rate and vertical
 * sync take keys too), the graphics panel without a custom preset and with one. */
TEST_F(ScreenLayout, EveryRowShowsAnArrowOnlyWhereAPressChangesItsValue)
{
    g_OptionBlock.debugUnlocked = 1;
    /* The language the debug panel's row starts at, as the game's start-up sets it. */
    g_LanguageIndex = TARQDB_GetLanguageIndex(g_TarqDatabase);
    Resize(1280, 720);
    int rowsSeen = 0, hidden = 0;
    auto walk = [&](UIController *screen, Rml::Element *panel, const std::string &where) {
        ASSERT_NE(panel, nullptr) << where;
        Context()->Update();
        Rml::ElementList rows;
        panel->GetElementsByTagName(rows, "li");
        std::vector<std::string> ids;
        for (Rml::Element *row : rows) {
            Rml::ElementList arrows;
            row->GetElementsByClassName(arrows, "arrow-left");
            if (!arrows.empty() && !row->GetId().empty())
                ids.push_back(row->GetId());
        }
        for (const std::string &id : ids) {
            auto row = [&] {
                Context()->Update();
                return screen->GetDocument()->GetElementById(id);
            };
            /* A row the menus pass over takes no keys from the player. */
            if (!row() || !row()->IsVisible(true) || row()->IsClassSet("buttondisabled"))
                continue;
            rowsSeen++;
            const std::string start = ShownValue(row());
            for (int i = 0; i < 8; i++)
                Key(screen, id, kKeyLeft);
            for (int step = 0; step < 8; step++) {
                const std::string at = where + ", row " + id + " at " + ShownValue(row());
                const std::string value = ShownValue(row());
                const bool left = ShowsArrow(row(), "arrow-left"), right = ShowsArrow(row(), "arrow-right");
                hidden += !left + !right;
                Key(screen, id, kKeyLeft);
                const bool leftChanges = ShownValue(row()) != value;
                if (leftChanges)
                    Key(screen, id, kKeyRight);
                ASSERT_EQ(ShownValue(row()), value) << at << ": Right does not undo Left";
                Key(screen, id, kKeyRight);
                const bool rightChanges = ShownValue(row()) != value;
                EXPECT_EQ(left, leftChanges) << at << ": the left arrow";
                EXPECT_EQ(right, rightChanges) << at << ": the right arrow";
                if (!rightChanges)
                    break;
            }
            /* Back to where it was: the debug rows switch on what outlives the panel. */
            for (int i = 0; i < 8 && ShownValue(row()) != start; i++)
                Key(screen, id, kKeyLeft);
            EXPECT_EQ(ShownValue(row()), start) << where << ", row " << id;
        }
    };

    ui_->SwitchScreen(UI_SCREEN_MAIN_MENU);
    FrontendUIController *fe = ui_->GetRoot()->GetFrontend();
    ASSERT_NE(fe, nullptr);
    ui_->SwitchScreen(UI_SCREEN_GAME);
    InGameUIController *game = ui_->GetRoot()->GetInGame();
    ASSERT_NE(game, nullptr);
    /* Windowed with a preset, then fullscreen with a custom mix: the stored modes with the
     * CRT shader, which no preset has. */
    for (int fullscreen : {0, 1}) {
        g_GameConfig.windowMode = fullscreen;
        g_OptionBlock.renderMode = uint8_t(fullscreen ? 2 : 1);
        g_OptionBlock.displayMode = uint8_t(fullscreen ? 1 : 0);
        const std::string how = fullscreen ? "fullscreen, custom" : "windowed";
        ui_->SwitchScreen(UI_SCREEN_MAIN_MENU);
        for (int state : {FRONTEND_MENU_CONTROLS, FRONTEND_MENU_DISPLAY, FRONTEND_MENU_GRAPHICS, FRONTEND_MENU_DEBUG}) {
            fe->SetMenuState(FRONTEND_MENU_OPTIONS);
            fe->SetMenuState(state);
            walk(fe, fe->GetStateEntry(state).element, how + ": title panel " + fe->GetStateEntry(state).elementId);
        }
        fe->SetMenuState(FRONTEND_MENU_MAIN);
        ui_->SwitchScreen(UI_SCREEN_GAME);
        for (int state : {INGAME_MENU_CONTROLS, INGAME_MENU_DISPLAY, INGAME_MENU_GRAPHICS, INGAME_MENU_DEBUG}) {
            game->SetActiveMenu(INGAME_MENU_OPTIONS);
            game->SetActiveMenu(state);
            walk(game, game->GetStateRow(state).element, how + ": pause menu state " + std::to_string(state));
        }
        game->SetActiveMenu(0);
    }
    EXPECT_GT(rowsSeen, 50);
    EXPECT_GT(hidden, 50) << "arrows hidden at the ends of the lists";
}

} // namespace

/* The screens around them that show prompts and panels over the game: the film screen
 * (a bonus film, which also offers its pause), the island's level select and the bonus
 * browser's top menu. */
TEST_F(ScreenLayout, TheFilmIslandAndBonusScreensShowWhole)
{
    UIGameLink link = UI_GetGameLink();
    link.filmNextState = [] { return int(UI_SCREEN_BONUS_CONTENT); };
    UI_SetGameLink(&link);
    const int screens[] = {UI_SCREEN_FMV, UI_SCREEN_ISLAND, UI_SCREEN_BONUS_CONTENT};
    const std::pair<int, int> sizes[] = {{1920, 1080}, {1280, 720}, {800, 600}};
    for (const auto &size : sizes) {
        Resize(size.first, size.second);
        for (int screen : screens) {
            ui_->SwitchScreen(screen);
            Judge(ui_->GetRoot()->GetScreen(screen),
                  std::to_string(size.first) + "x" + std::to_string(size.second) + " screen " + std::to_string(screen));
        }
    }
    EXPECT_EQ(Failures(), "");
}

/* The island position the level select shows, set by the test below. */
static int g_islandAt = 0;

/* The island's line that the progress could not be saved, under the level in its panel,
 * at every window size the display panel offers: beside every other line the panel can
 * show (each place of an island with its creatures, boss or jigsaw line; a level without
 * its map, and the reason), the panel holds it whole, clear of the arrows and the prompts,
 * and it reads at 4.5 to 1 and more against the panel whatever the island shows through. */
TEST_F(ScreenLayout, TheIslandsNotSavedLineFitsAtEveryOfferedSize)
{
    ui_->SwitchScreen(UI_SCREEN_MAIN_MENU);
    ASSERT_NE(ui_->GetRoot()->GetFrontend(), nullptr);
    const std::vector<std::pair<int, int>> offered = OfferedSizes(ui_->GetRoot()->GetFrontend());
    ASSERT_GE(offered.size(), 8u);
    g_GameConfig.windowMode = 0;
    UIGameLink link = UI_GetGameLink();
    link.progressNotSaved = [] { return 1; };
    link.islandIndex = [] { return g_islandAt; };
    link.islandPrevTarget = [] { return 0; };
    link.islandNextTarget = [] { return 1; };
    int lines = 0;
    for (const auto &size : offered) {
        const std::string at = ResizeNamed(size);
        for (int playable : {1, 0}) {
            link.levelPlayable = playable ? [](int) { return 1; } : [](int) { return 0; };
            UI_SetGameLink(&link);
            for (g_islandAt = 0; g_islandAt < LEVEL_SELECT_ISLAND_SLOTS; g_islandAt++) {
                ui_->SwitchScreen(UI_SCREEN_MAIN_MENU);
                ui_->SwitchScreen(UI_SCREEN_ISLAND);
                UIController *island = ui_->GetRoot()->GetScreen(UI_SCREEN_ISLAND);
                const std::string where =
                    at + " island place " + std::to_string(g_islandAt) + (playable ? "" : ", not playable");
                Judge(island, where);
                Rml::Element *line = island->GetDocument()->GetElementById("level-select-not-saved");
                ASSERT_NE(line, nullptr) << where;
                ASSERT_TRUE(line->IsVisible(true)) << where << ": the line that the progress was not saved";
                std::vector<Rml::Element *> order;
                LayoutCheck::PaintOrder(island->GetDocument(), order);
                for (int i = 0; i < line->GetNumChildren(); i++)
                    if (auto *text = dynamic_cast<Rml::ElementText *>(line->GetChild(i)))
                        for (const LayoutCheck::Rect &r : LayoutCheck::LineRects(text)) {
                            lines++;
                            EXPECT_GE(LayoutCheck::TextContrast(order, text, r), LayoutCheck::kReadableContrast)
                                << where << ": the line's contrast with the panel";
                        }
            }
        }
    }
    EXPECT_GE(lines, int(offered.size()) * 2 * LEVEL_SELECT_ISLAND_SLOTS);
    EXPECT_EQ(Failures(), "");
}

/* The bonus browser's music pages with a track's row in each state it can take:
 * selected or not, and playing, paused or neither. */
TEST_F(ScreenLayout, EveryMusicRowStateShowsWhole)
{
    const std::pair<int, int> sizes[] = {{1920, 1080}, {1280, 720}, {800, 600}};
    for (const auto &size : sizes) {
        const std::string at = ResizeNamed(size);
        BonusContentUIController *bonus = ShowBonus();
        ASSERT_NE(bonus, nullptr);
        for (int state : {BC_STATE_OGS, BC_STATE_WIP}) {
            bonus->SetVisible(true);
            bonus->SetState(state);
            const std::string where = at + " bonus state " + std::to_string(state);
            Judge(bonus, where);
            /* Three tracks of the album (this fixture opens no music to scan). */
            MusicUIModel *music = bonus->GetMusicModel();
            std::vector<MusicUIModel::TrackData> tracks(3);
            for (int track = 0; track < 3; track++) {
                tracks[size_t(track)].name = "#BCAudioTrackom0" + std::to_string(track + 1);
                tracks[size_t(track)].length_min = 2;
                tracks[size_t(track)].length_sec = 5 + track * 20;
            }
            music->SetTracks(tracks);
            const struct {
                bool playing, paused;
            } marks[] = {{true, false}, {false, true}, {false, false}};
            for (int selected = 0; selected < 3; selected++) {
                for (int track = 0; track < 3; track++) {
                    music->GetTrack(track)->playing = marks[track].playing;
                    music->GetTrack(track)->paused = marks[track].paused;
                }
                music->DirtyTracks();
                music->SetSelectedTrackIndex(selected);
                Judge(bonus, where + ", track " + std::to_string(selected + 1) + " selected");
                Rml::ElementList found, rows;
                bonus->GetDocument()->GetElementsByClassName(found, "bc-track");
                for (Rml::Element *row : found)
                    if (row->IsVisible(true))
                        rows.push_back(row);
                ASSERT_EQ(rows.size(), 3u) << where;
                EXPECT_TRUE(rows[size_t(selected)]->IsClassSet("selected") && rows[0]->IsClassSet("playing") &&
                            rows[1]->IsClassSet("paused"))
                    << where;
            }
            for (int track = 0; track < 3; track++)
                music->GetTrack(track)->playing = music->GetTrack(track)->paused = false;
            music->DirtyTracks();
        }
        bonus->SetVisible(true);
        bonus->SetState(BC_STATE_TOP);
    }
    EXPECT_EQ(Failures(), "");
}

/* Every other page of the bonus browser a player reaches from its top menu: each row
 * selected; each submenu with each card selected in turn, on each page of its strip (the
 * cards beside it unselected); each gallery and book with each picture in front, plain and
 * zoomed; each film list with each film in front. The music pages have their own test
 * above. */
TEST_F(ScreenLayout, EveryBonusPageShowsWhole)
{
    const int kKeyReturn = 72;
    const std::pair<int, int> sizes[] = {{1920, 1080}, {1280, 720}, {800, 600}};
    int cards = 0, pictures = 0, films = 0;
    for (const auto &size : sizes) {
        const std::string at = ResizeNamed(size);
        BonusContentUIController *bonus = ShowBonus();
        ASSERT_NE(bonus, nullptr);
        BonusContentUIModel *model = bonus->GetModel();
        /* The states a player reaches, from the top menu down through the cards. */
        std::vector<int> todo{BC_STATE_TOP};
        std::set<int> walked;
        while (!todo.empty()) {
            const int state = todo.back();
            todo.pop_back();
            if (!walked.insert(state).second || state == BC_STATE_OGS || state == BC_STATE_WIP)
                continue;
            bonus->SetVisible(true);
            bonus->SetState(state);
            /* A single film's state plays it and hides the browser: no page of its own. */
            if (!bonus->IsVisible() || model->GetState() != state)
                continue;
            const std::string where = at + " bonus state " + std::to_string(state);
            switch (model->GetScreenType()) {
            case BC_SCREEN_TOP: {
                Judge(bonus, where);
                Rml::Element *menu = bonus->GetDocument()->GetElementById("bc-top-screen");
                JudgeEveryRowSelected(bonus, menu, where);
                Rml::ElementList rows;
                menu->GetElementsByTagName(rows, "li");
                for (Rml::Element *row : rows) {
                    const std::string click = row->GetAttribute<std::string>("data-event-click", "");
                    const size_t open = click.find('(');
                    if (open != std::string::npos)
                        todo.push_back(atoi(click.c_str() + open + 1));
                }
                break;
            }
            case BC_SCREEN_SUBMENU:
                for (const BCSubmenuData &item : model->GetSubmenu())
                    todo.push_back(int(item.linked_state));
                /* Each card as the browser enters it when it was the one left: its page
                 * slid into view and the card focused. */
                for (unsigned card = 0; card < model->GetSubmenuCount(); card++, cards++) {
                    bonus->RememberFocus(state, "sub-" + std::to_string(card));
                    bonus->SetState(state);
                    Judge(bonus, where + ", card " + std::to_string(card) + " selected");
                }
                break;
            case BC_SCREEN_CAROUSEL:
                for (unsigned i = 0; i < model->GetCarousel().size(); i++, pictures++) {
                    if (i > 0)
                        Key(bonus, "bc-carousel-screen", kKeyRight);
                    ASSERT_EQ(model->GetActiveCarouselIndex(), i) << where;
                    Judge(bonus, where + ", picture " + std::to_string(i));
                    Key(bonus, "bc-carousel-screen", kKeyReturn);
                    ASSERT_EQ(model->GetScreenType(), BC_SCREEN_CAROUSEL_ZOOMED) << where;
                    Judge(bonus, where + ", picture " + std::to_string(i) + " zoomed");
                    Key(bonus, "bc-carousel-screen", kKeyReturn);
                }
                break;
            case BC_SCREEN_VIDEO_SIMPLE:
            case BC_SCREEN_VIDEO_DETAILED: {
                const char *list = model->GetScreenType() == BC_SCREEN_VIDEO_SIMPLE ? "bc-carousel-screen"
                                                                                    : "bc-vid-detailed-screen";
                for (unsigned i = 0; i < model->GetCarousel().size(); i++, films++) {
                    if (i > 0)
                        Key(bonus, list, kKeyRight);
                    ASSERT_EQ(model->GetActiveCarouselIndex(), i) << where;
                    Judge(bonus, where + ", film " + std::to_string(i));
                }
                break;
            }
            default:
                ADD_FAILURE() << where << ": a page of type " << model->GetScreenType() << " is not walked";
                break;
            }
            /* Left as a player leaves it, by Back (the top menu's leads out of the browser). */
            if (state != BC_STATE_TOP)
                bonus->HandleAction(bonus->GetStateEntry(state).escapeAction);
        }
        bonus->SetVisible(true);
        bonus->SetState(BC_STATE_TOP);
    }
    /* The sample's catalogue, at each size: every card, picture and film was on show. */
    EXPECT_GT(cards, 3 * 20);
    EXPECT_GT(pictures, 3 * 30);
    EXPECT_GT(films, 3 * 3);
    EXPECT_GT(seen_, 3 * 100);
    EXPECT_EQ(Failures(), "");
}

/* The controls panel lists every control the game reads, as the player's config.ini binds
 * the keys (a key it names, a key it leaves without one) and the pads' buttons, triggers
 * and sticks, and the menus' own keys beside them, in both owners. */
TEST_F(ScreenLayout, TheControlsListEveryBindingAsConfigIniHoldsIt)
{
    writeFile("config.ini", "[Input]\nJump=KEY_J\nTailSwipe=KEY_NONE\nSelect=GP1_BTN_A\n");
    vx_file *file = VxFileOpenRead(path("config.ini").c_str(), 0, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(CONFIG_Load(file, &g_GameConfig), 0);
    VxFileClose(file);

    const struct {
        const char *action, *key, *pad;
    } expected[] = {
        {"Move forwards", "Up", "D-pad up"},       {"Move backwards", "Down", "D-pad down"},
        {"Turn left", "Left", "D-pad left"},       {"Turn right", "Right", "D-pad right"},
        {"Move", "-", "Left stick"},               {"Sidestep left", "Z", "LB"},
        {"Sidestep right", "X", "RB"},             {"Tail swipe", "-", "X"},
        {"Jump", "J", "A"},                        {"Change direction", "Left Shift", "B"},
        {"Camera control", "W", "Y"},              {"Camera up", "Q", "LT"},
        {"Camera down", "A", "RT"},                {"Look around", "-", "Right stick"},
        {"Camera reset", "R", "RS"},
        /* Beside them, the menus' and what acts everywhere: Start pauses play as Escape
         * does; the look changes by Tab as well as by the key config.ini gives. */
        {"Pause", "Enter, Esc", "Start"},          {"Change the look", "Tab", "Back"},
        /* And every key and button the menus and screens read. */
        {"Move in a menu", "Arrow keys, Numpad 8 2 4 6", "D-pad, Left stick"},
        {"Choose", "Enter, Space, Numpad Enter", "A"},
        {"Back", "Esc", "B"},                      {"Password (island)", "E", "Y"},
        {"Skip intro, erase", "Delete", "X"},      {"Zoom a picture", "Z, X", "LB, RB, LT, RT"},
        {"Move a picture", "W, A, S, D", "Right stick"},
        /* Not the semicolon: the legacy overlay it toggles is drawn by nothing. */
        {"Window mode", "Alt + Enter", "-"},
    };
    const struct {
        int screen;
        std::function<void()> enter;
    } owners[] = {
        {UI_SCREEN_MAIN_MENU, [this] { ui_->GetRoot()->GetFrontend()->SetMenuState(FRONTEND_MENU_CONTROLS); }},
        {UI_SCREEN_GAME, [this] { ui_->GetRoot()->GetInGame()->SetActiveMenu(INGAME_MENU_CONTROLS); }},
    };
    for (const auto &o : owners) {
        ui_->SwitchScreen(o.screen);
        o.enter();
        UIController *owner = ui_->GetRoot()->GetScreen(o.screen);
        SCOPED_TRACE(owner->GetDocumentPath());
        Context()->Update();
        /* What the rows show, read from the laid-out document. */
        Rml::ElementList rows;
        owner->GetDocument()->GetElementsByClassName(rows, "binding");
        std::vector<std::string> shown;
        for (Rml::Element *row : rows)
            if (!row->IsClassSet("binding-head") && row->IsVisible(true))
                shown.push_back(row->GetInnerRML());
        ASSERT_EQ(shown.size(), sizeof expected / sizeof expected[0]);
        for (size_t i = 0; i < shown.size(); i++) {
            const std::string want = std::string("<span class=\"binding-action\">") + expected[i].action +
                                     "</span><span class=\"binding-key\">" + expected[i].key +
                                     "</span><span class=\"binding-pad\">" + expected[i].pad + "</span>";
            EXPECT_EQ(shown[i], want) << i;
        }
    }
}

/* ------------------------------------------------------------------------------------ */
/* The same screens drawn                                                                */
/* ------------------------------------------------------------------------------------ */

namespace {

/* The UI drawn alone by the render context on the Vulkan device (offscreen, validation
 * on) into its post target, over a plain backdrop, and read back. */
class ScreenFrames : public ScreenLayout {
protected:
    /* The window: 1280 by 720 unless a fixture of another shape says otherwise. */
    int width_ = 1280, height_ = 720;
    /* The backdrop: the dark of the title scene's sky. */
    static constexpr uint8_t kBackdrop[3] = {0x10, 0x18, 0x20};
    /* Bright backdrops the menus also stand on: the title scene's bricks' mortar (as light
     * as the menus' text) and the island's sand. */
    static constexpr uint8_t kMortar[3] = {0xf0, 0xe6, 0xc8};
    static constexpr uint8_t kSand[3] = {0xd8, 0xbc, 0x98};

    void SetUp() override
    {
        RenderTestGpuEnvironment();
        ScreenLayout::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Resize(width_, height_);
    }
    void BeforeUI() override
    {
        gamedir_ = game_;
        gdata_ = game_ + "/gdata";
        platform_.paths[PLATFORM_PATH_GAMEDIR] = gamedir_.data();
        platform_.paths[PLATFORM_PATH_GDATA] = gdata_.data();
        ForgeOSFileSystemInfo info = {"test", PLATFORM_KitFolder, &platform_};
        ForgeOSInitFileSystem(&info);
        hooks_ = *ForgeOSGetHooks();
        kitSetOsHooks(&hooks_);
        errorsBefore_ = kitValidationErrorCount();
        g_renderContext = &ctx_;
        WindowHandle none{};
        ASSERT_TRUE(ctx_.Init(none, width_, height_, 2, 1, true));
    }
    void TearDown() override
    {
        ui_.reset();
        ctx_.Shutdown();
        g_renderContext = nullptr;
        EXPECT_EQ(kitValidationErrorCount(), errorsBefore_) << "validation errors";
        kitSetOsHooks(nullptr);
        ForgeOSInitFileSystem(nullptr);
        ScreenLayout::TearDown();
    }

    /* The UI runs on for `seconds` of its clock, a frame every 50 ms, so that what the
     * last step started (entrances, highlights) has come to rest. */
    void Settle(float seconds)
    {
        for (float t = 0.f; t < seconds; t += 0.05f) {
            g_uiClock += kUiClockRate / 20;
            Context()->Update();
        }
    }
    /* One frame of the UI over the backdrop; its pixels, RGBA by rows. */
    std::vector<uint8_t> Draw(const uint8_t *backdrop = kBackdrop)
    {
        ctx_.BeginFrame();
        BindRenderTargetsDesc bind{};
        bind.mRenderTargetCount = 1;
        bind.mRenderTargets[0].pRenderTarget = ctx_.postTarget;
        bind.mRenderTargets[0].mLoadAction = LOAD_ACTION_CLEAR;
        bind.mRenderTargets[0].mOverrideClearValue = true;
        bind.mRenderTargets[0].mClearValue.r = backdrop[0] / 255.f;
        bind.mRenderTargets[0].mClearValue.g = backdrop[1] / 255.f;
        bind.mRenderTargets[0].mClearValue.b = backdrop[2] / 255.f;
        bind.mRenderTargets[0].mClearValue.a = 1.f;
        cmdBindRenderTargets(ctx_.CurrentFrame().cmd, &bind);
        cmdBindRenderTargets(ctx_.CurrentFrame().cmd, nullptr);
        ui_->Render(0.f);
        ctx_.EndFrame();
        waitQueueIdle(ctx_.queue);
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(readbackRenderTarget(ctx_.renderer, ctx_.postTarget, RESOURCE_STATE_RENDER_TARGET, &pixels));
        /* The window shows colour only: what the UI's blending left in alpha is not seen. */
        for (size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 255;
        return pixels;
    }
    /* Pixels of the rectangle that are not the backdrop. */
    int Drawn(const std::vector<uint8_t> &px, const LayoutCheck::Rect &r)
    {
        int count = 0;
        for (int y = std::max(0, int(r.y0)); y < std::min(height_, int(r.y1)); y++)
            for (int x = std::max(0, int(r.x0)); x < std::min(width_, int(r.x1)); x++) {
                const uint8_t *p = &px[(size_t(y) * width_ + size_t(x)) * 4];
                count += abs(p[0] - kBackdrop[0]) + abs(p[1] - kBackdrop[1]) + abs(p[2] - kBackdrop[2]) > 12;
            }
        return count;
    }

    /* The contrast of a text as drawn, as the accessibility guideline measures it: the
     * text's colour against what is drawn behind it, the colour most of its lines' pixels
     * show (the letters cover the lesser part), as relative luminances. */
    double Contrast(const std::vector<uint8_t> &px, Rml::Element *element)
    {
        if (!element->IsVisible(true))
            return 0.0;
        std::map<uint32_t, int> behind;
        double text = -1.0;
        std::vector<Rml::Element *> shown{element};
        LayoutCheck::Shown(element, shown);
        for (Rml::Element *e : shown) {
            auto *t = dynamic_cast<Rml::ElementText *>(e);
            if (!t)
                continue;
            const Rml::Colourb c = t->GetComputedValues().color;
            const uint8_t rgb[3] = {c.red, c.green, c.blue};
            text = Luminance(rgb);
            for (const LayoutCheck::Rect &r : LayoutCheck::LineRects(t))
                for (int y = std::max(0, int(r.y0)); y < std::min(height_, int(r.y1)); y++)
                    for (int x = std::max(0, int(r.x0)); x < std::min(width_, int(r.x1)); x++) {
                        const uint8_t *p = &px[(size_t(y) * width_ + size_t(x)) * 4];
                        behind[uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]]++;
                    }
        }
        if (text < 0.0 || behind.empty())
            return 0.0;
        const uint32_t most = std::max_element(behind.begin(), behind.end(), [](const auto &a, const auto &b) {
                                  return a.second < b.second;
                              })->first;
        const uint8_t rgb[3] = {uint8_t(most >> 16), uint8_t(most >> 8), uint8_t(most)};
        const double back = Luminance(rgb);
        return (std::max(text, back) + 0.05) / (std::min(text, back) + 0.05);
    }
    /* The contrast of a picture as drawn: its content box's two commonest colours (the
     * picture's shape and what shows around it), as relative luminances. */
    double PictureContrast(const std::vector<uint8_t> &px, Rml::Element *element)
    {
        const LayoutCheck::Rect r = LayoutCheck::BoxOf(element, Rml::BoxArea::Content);
        std::map<uint32_t, int> colours;
        for (int y = std::max(0, int(r.y0)); y < std::min(height_, int(r.y1)); y++)
            for (int x = std::max(0, int(r.x0)); x < std::min(width_, int(r.x1)); x++) {
                const uint8_t *p = &px[(size_t(y) * width_ + size_t(x)) * 4];
                colours[uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]]++;
            }
        if (colours.size() < 2)
            return 0.0;
        std::vector<std::pair<int, uint32_t>> byCount;
        for (const auto &[colour, count] : colours)
            byCount.push_back({count, colour});
        std::sort(byCount.rbegin(), byCount.rend());
        double l[2];
        for (int i = 0; i < 2; i++) {
            const uint32_t c = byCount[size_t(i)].second;
            const uint8_t rgb[3] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
            l[i] = Luminance(rgb);
        }
        return (std::max(l[0], l[1]) + 0.05) / (std::min(l[0], l[1]) + 0.05);
    }
    static double Luminance(const uint8_t *p)
    {
        double c[3];
        for (int i = 0; i < 3; i++) {
            const double v = p[i] / 255.0;
            c[i] = v <= 0.03928 ? v / 12.92 : pow((v + 0.055) / 1.055, 2.4);
        }
        return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    }
    /* The contrast of two drawn colours (RGB), as relative luminances. */
    static double ContrastOf(const uint8_t *a, const uint8_t *b)
    {
        const double la = Luminance(a), lb = Luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }
    void Save(const std::vector<uint8_t> &px, const std::string &name)
    {
        const std::string folder = TestGameDir() + "/../menu_frames/";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(kitWritePng((folder + name).c_str(), width_, height_, px.data()));
    }

    KelvoRenderContext ctx_;
    KitOsHooks hooks_{};
    uint32_t errorsBefore_ = 0;
    std::string gamedir_, gdata_;
};

/* The menus drawn in windows of several sizes, one after the other: the UI follows the
 * size the renderer draws at, so each size gets a render context and a UI of its own. */
class ScreenFramesLarge : public ScreenFrames {
protected:
    void RestartAt(int w, int h)
    {
        ui_.reset();
        ctx_.Shutdown();
        width_ = w;
        height_ = h;
        WindowHandle none{};
        ASSERT_TRUE(ctx_.Init(none, width_, height_, 2, 1, true));
        StartUI();
        Resize(width_, height_);
    }
    /* The rows of the element's box in which some pixel is near its text's colour: how
     * tall its letters are drawn. */
    int InkRows(const std::vector<uint8_t> &px, Rml::Element *element)
    {
        const Rml::Colourb c = element->GetComputedValues().color;
        const LayoutCheck::Rect r = LayoutCheck::BoxOf(element);
        int rows = 0;
        for (int y = std::max(0, int(r.y0)); y < std::min(height_, int(r.y1)); y++)
            for (int x = std::max(0, int(r.x0)); x < std::min(width_, int(r.x1)); x++) {
                const uint8_t *p = &px[(size_t(y) * width_ + size_t(x)) * 4];
                if (abs(p[0] - c.red) + abs(p[1] - c.green) + abs(p[2] - c.blue) < 48) {
                    rows++;
                    break;
                }
            }
        return rows;
    }
};

/* The title and the main menu's rows are drawn as large against the window at 2560 by
 * 1440 and at 3840 by 2160 as at 1920 by 1080: their letters' height grows with the
 * window's (within 8%, the faces' step and a pixel row either way). */
TEST_F(ScreenFramesLarge, TheTitleAndTheMenuGrowWithTheWindow)
{
    const std::pair<int, int> sizes[] = {{1920, 1080}, {2560, 1440}, {3840, 2160}};
    double title1080 = 0.0, row1080 = 0.0;
    for (const auto &size : sizes) {
        RestartAt(size.first, size.second);
        ASSERT_FALSE(HasFatalFailure());
        const std::string at = std::to_string(size.first) + "x" + std::to_string(size.second);
        ui_->SwitchScreen(UI_SCREEN_MAIN_MENU);
        FrontendUIController *fe = ui_->GetRoot()->GetFrontend();
        ASSERT_NE(fe, nullptr);
        fe->SetMenuState(FRONTEND_MENU_MAIN);
        Settle(1.5f);
        const std::vector<uint8_t> px = Draw();
        Save(px, "title_" + at + ".png");
        Rml::Element *title = fe->GetDocument()->GetElementById("game-title");
        Rml::Element *list = fe->GetDocument()->GetElementById("main-menu-list");
        ASSERT_NE(title, nullptr);
        ASSERT_NE(list, nullptr);
        /* A row not selected: its letters over the panel, not over the highlight. */
        Rml::Element *row = nullptr;
        for (int i = 0; i < list->GetNumChildren() && !row; i++)
            if (list->GetChild(i)->IsVisible(true) && list->GetChild(i) != Context()->GetFocusElement())
                row = list->GetChild(i);
        ASSERT_NE(row, nullptr) << at;
        const double scale = size.second / 1080.0;
        const double titleRows = InkRows(px, title) / scale, rowRows = InkRows(px, row) / scale;
        ASSERT_GT(titleRows, 20.0) << at << ": no title drawn";
        ASSERT_GT(rowRows, 8.0) << at << ": no row drawn";
        if (size.second == 1080) {
            title1080 = titleRows;
            row1080 = rowRows;
            continue;
        }
        EXPECT_NEAR(titleRows / title1080, 1.0, 0.08) << at << ": the title's letters, per 1080 lines of window";
        EXPECT_NEAR(rowRows / row1080, 1.0, 0.08) << at << ": a menu row's letters, per 1080 lines of window";
    }
}

/* The colour most pixels of the rectangle show, RGB. */
std::array<uint8_t, 3> CommonestColour(const std::vector<uint8_t> &px, int w, int h, const LayoutCheck::Rect &r)
{
    std::map<uint32_t, int> colours;
    for (int y = std::max(0, int(r.y0)); y < std::min(h, int(r.y1)); y++)
        for (int x = std::max(0, int(r.x0)); x < std::min(w, int(r.x1)); x++) {
            const uint8_t *p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
            colours[uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]]++;
        }
    if (colours.empty())
        return {0, 0, 0};
    const uint32_t c =
        std::max_element(colours.begin(), colours.end(), [](const auto &a, const auto &b) { return a.second < b.second; })
            ->first;
    return {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
}

/* The display panel's refresh rate row lit in fullscreen (where it takes keys), then
 * Alt+Return to a window, where the desktop's rate holds and the row is disabled while it
 * stays lit: in the title's panel and the pause menu's, at 1280 by 720 and 1920 by 1080,
 * the row as drawn reads as lit and as disabled. Its letters stand out from its bar at
 * 4.5 to 1 at least (the accessibility guideline for text); its bar stands out from the
 * panel at 3 to 1 at least, as the lit row's did before the switch; and it looks other
 * than that lit row which took keys (its bar or its letters in another colour). The
 * frames are kept in the build folder's menu_frames. */
TEST_F(ScreenFramesLarge, ARowThatAltReturnDisablesReadsAsLitAndAsDisabled)
{
    const double kReadable = 4.5, kBarStandsOut = 3.0;
    const std::pair<int, int> sizes[] = {{1280, 720}, {1920, 1080}};
    for (const auto &size : sizes)
        for (const char *owner : {"title", "pause"}) {
            const std::string at = std::string(owner) + "_" + std::to_string(size.first) + "x" + std::to_string(size.second);
            SCOPED_TRACE(at);
            g_GameConfig.windowMode = OPTIONS_FULLSCREEN;
            g_GameConfig.fullscreenX = size.first;
            g_GameConfig.fullscreenY = size.second;
            g_GameConfig.windowedX = 1280;
            g_GameConfig.windowedY = 720;
            RestartAt(size.first, size.second);
            ASSERT_FALSE(HasFatalFailure());
            UIController *screen = nullptr;
            if (std::string(owner) == "title") {
                ui_->SwitchScreen(UI_SCREEN_MAIN_MENU);
                FrontendUIController *fe = ui_->GetRoot()->GetFrontend();
                fe->SetMenuState(FRONTEND_MENU_OPTIONS);
                fe->SetMenuState(FRONTEND_MENU_DISPLAY);
                screen = fe;
            } else {
                ui_->SwitchScreen(UI_SCREEN_GAME);
                InGameUIController *game = ui_->GetRoot()->GetInGame();
                game->SetActiveMenu(INGAME_MENU_PAUSE);
                game->SetActiveMenu(INGAME_MENU_DISPLAY);
                screen = game;
            }
            ASSERT_NE(screen, nullptr);
            /* Frames of the owner and the UI, as the game runs them. */
            auto frames = [&](int n) {
                for (int i = 0; i < n; i++) {
                    g_uiClock += kUiClockRate / 20;
                    screen->Update(0.05f);
                    Context()->Update();
                }
            };
            frames(30);
            auto row = [&] { return screen->GetDocument()->GetElementById("refresh-setting"); };
            auto panel = [&] { return screen->GetDocument()->GetElementById("display-settings"); };
            ASSERT_NE(row(), nullptr);
            ASSERT_FALSE(row()->IsClassSet("buttondisabled")) << "the row takes no keys in fullscreen";
            row()->Focus(true);
            frames(30);
            const std::vector<uint8_t> before = Draw();
            Save(before, "lit_row_" + at + "_fullscreen.png");
            const std::array<uint8_t, 3> litBar = CommonestColour(before, width_, height_, LayoutCheck::BoxOf(row()));
            const Rml::Colourb litInk = row()->GetComputedValues().color;
            const std::array<uint8_t, 3> panelColour = CommonestColour(before, width_, height_, LayoutCheck::BoxOf(panel()));
            ASSERT_GE(ContrastOf(litBar.data(), panelColour.data()), kBarStandsOut) << "no lit row before the switch";

            /* What Alt+Return sets, and the documents loaded again for the new window. */
            g_GameConfig.windowMode = OPTIONS_WINDOWED;
            ui_->Reload();
            Resize(width_, height_);
            frames(30);
            ASSERT_EQ(Context()->GetFocusElement(), row()) << "the row the player was on is not lit after the switch";
            ASSERT_TRUE(row()->IsClassSet("buttondisabled")) << "the row still takes keys in a window";
            const std::vector<uint8_t> after = Draw();
            Save(after, "lit_row_" + at + "_windowed.png");
            const std::array<uint8_t, 3> bar = CommonestColour(after, width_, height_, LayoutCheck::BoxOf(row()));
            const Rml::Colourb ink = row()->GetComputedValues().color;
            EXPECT_GE(Contrast(after, row()), kReadable) << "the lit disabled row's letters against its bar";
            EXPECT_GE(ContrastOf(bar.data(), panelColour.data()), kBarStandsOut) << "the lit disabled row's bar";
            const int barChange = abs(bar[0] - litBar[0]) + abs(bar[1] - litBar[1]) + abs(bar[2] - litBar[2]);
            const int inkChange = abs(ink.red - litInk.red) + abs(ink.green - litInk.green) + abs(ink.blue - litInk.blue);
            EXPECT_GT(std::max(barChange, inkChange), 96) << "the lit disabled row looks like a lit row that takes keys";
        }
    ui_->GetRoot()->GetInGame()->SetActiveMenu(0);
}

/* The title in windows of other shapes than 16:9, whose UI area is a 16:9 box across
 * the middle: 4:3 (a fullscreen mode of a 4:3 display), 16:10 and 21:9. */
class ScreenFramesOfEveryShape : public ScreenFrames, public testing::WithParamInterface<std::pair<int, int>> {
protected:
    ScreenFramesOfEveryShape()
    {
        width_ = GetParam().first;
        height_ = GetParam().second;
    }
};

/* The shade the title lays over its scene, darkest at the foot, covers the whole window:
 * over a bright scene every pixel beside the UI area (above and below it, or left and
 * right of it) shows what the area's nearest edge shows, as if the shade went on to the
 * window's edge: the scene's own colour at the top, the shade's darkest at the foot. */
TEST_P(ScreenFramesOfEveryShape, TheTitlesShadeCoversTheWholeWindow)
{
    ui_->SwitchScreen(UI_SCREEN_MAIN_MENU);
    FrontendUIController *fe = ui_->GetRoot()->GetFrontend();
    ASSERT_NE(fe, nullptr);
    fe->SetMenuState(FRONTEND_MENU_AUDIO);
    Settle(1.5f);
    const std::vector<uint8_t> px = Draw(kMortar);
    const std::string name = std::to_string(width_) + "x" + std::to_string(height_);
    Save(px, "title_shade_" + name + ".png");
    const UIViewport vp = TarqUIRoot::ComputeViewport(width_, height_);
    ASSERT_TRUE(vp.x > 0 || vp.y > 0) << name << " has no room beside its UI area";
    auto at = [&](int x, int y) { return &px[(size_t(y) * size_t(width_) + size_t(x)) * 4]; };
    /* The foot of the UI area is shaded: a bright scene shows dark there. */
    const uint8_t *foot = at(vp.x, vp.y + vp.height - 1);
    EXPECT_LT(foot[0] + foot[1] + foot[2], (kMortar[0] + kMortar[1] + kMortar[2]) / 2) << name;
    int unlike = 0;
    std::string first;
    for (int y = 0; y < height_; y += 3)
        for (int x = 0; x < width_; x += 3) {
            if (x >= vp.x && x < vp.x + vp.width && y >= vp.y && y < vp.y + vp.height)
                continue;
            const int ex = std::clamp(x, vp.x, vp.x + vp.width - 1), ey = std::clamp(y, vp.y, vp.y + vp.height - 1);
            const uint8_t *bar = at(x, y), *edge = at(ex, ey);
            if (abs(bar[0] - edge[0]) <= 8 && abs(bar[1] - edge[1]) <= 8 && abs(bar[2] - edge[2]) <= 8)
                continue;
            if (unlike++ == 0)
                first = "(" + std::to_string(x) + "," + std::to_string(y) + ") shows " + std::to_string(bar[0]) + "," +
                        std::to_string(bar[1]) + "," + std::to_string(bar[2]) + " beside (" + std::to_string(ex) +
                        "," + std::to_string(ey) + ") at " + std::to_string(edge[0]) + "," + std::to_string(edge[1]) +
                        "," + std::to_string(edge[2]);
        }
    EXPECT_EQ(unlike, 0) << name << ": pixels beside the UI area unlike its edge, the first " << first;
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreenFramesOfEveryShape,
                         testing::Values(std::make_pair(1024, 768), std::make_pair(1280, 800),
                                         std::make_pair(1680, 720)),
                         [](const testing::TestParamInfo<std::pair<int, int>> &info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

/* The title's audio, display, graphics and controls panels and the licence reader as a
 * player sees them at 1280 by 720: nothing of a panel is drawn below its frame, and each
 * frame matches its golden (tests/source/csource/app/golden/menu_*.png) at a per-channel
 * tolerance of 8 on at most 0.5 % of the pixels. TARQ_UPDATE_GOLDEN=1 rewrites the
 * goldens from this run (look at them first); every frame is kept in the build folder's
 * menu_frames. */
TEST_F(ScreenFrames, TheTitlesOptionPanelsAsGoldens)
{
    g_OptionBlock.musicVolume = 16;
    g_OptionBlock.effectsVolume = 11;
    g_OptionBlock.ambienceVolume = 5;
    g_GameConfig.windowMode = 0;
    g_GameConfig.windowedX = 1280;
    g_GameConfig.windowedY = 720;
    ui_->SwitchScreen(UI_SCREEN_MAIN_MENU);
    FrontendUIController *fe = ui_->GetRoot()->GetFrontend();
    ASSERT_NE(fe, nullptr);
    const struct {
        int state;
        const char *name;
    } panels[] = {
        {FRONTEND_MENU_AUDIO, "audio"},       {FRONTEND_MENU_DISPLAY, "display"},   {FRONTEND_MENU_GRAPHICS, "graphics"},
        {FRONTEND_MENU_CONTROLS, "controls"}, {FRONTEND_MENU_LICENSES, "licences"},
    };
    const std::string golden = TestSourceDir() + "/tests/source/csource/app/golden/";
    const std::string frames = TestGameDir() + "/../menu_frames/";
    std::filesystem::create_directories(frames);
    for (const auto &p : panels) {
        SCOPED_TRACE(p.name);
        fe->SetMenuState(p.state);
        Settle(1.5f);
        const std::vector<uint8_t> px = Draw();
        const std::string frame = frames + "menu_" + p.name + ".png";
        ASSERT_TRUE(kitWritePng(frame.c_str(), width_, height_, px.data()));
        Rml::Element *panel = fe->GetDocument()->GetElementById(fe->GetStateEntry(p.state).elementId);
        ASSERT_NE(panel, nullptr);
        const LayoutCheck::Rect box = LayoutCheck::BoxOf(panel);
        EXPECT_GT(Drawn(px, box), int(box.Area() * 0.9f)) << "the panel is not drawn where it is laid out";
        /* Below the frame, left of the title's prompts (the wide controls panel reaches
         * over their column, above them). */
        Rml::ElementList prompts;
        fe->GetDocument()->GetElementsByClassName(prompts, "prompts");
        float right = box.x1;
        for (Rml::Element *e : prompts)
            if (e->IsVisible(true))
                right = std::min(right, LayoutCheck::BoxOf(e).x0);
        EXPECT_EQ(Drawn(px, LayoutCheck::Rect{box.x0, box.y1 + 1, right, box.y1 + 80}), 0)
            << "something of the panel is drawn below its frame";
        ExpectMatchesGolden(frame, golden + "menu_" + p.name + ".png", width_, height_, 0);
    }
}

/* What must be read over a bright scene keeps a contrast of 4.5 to 1 at least (the
 * accessibility guideline for text): the title's subtitle and prompts over the bright
 * mortar of the title scene's wall, and the island's "Play" and "Back" over its sand. */
TEST_F(ScreenFrames, PromptsAndTheSubtitleStayReadableOverABrightScene)
{
    const double kReadable = 4.5;
    auto prompts = [](UIController *screen) {
        Rml::ElementList found;
        screen->GetDocument()->GetElementsByClassName(found, "prompt");
        return found;
    };

    ui_->SwitchScreen(UI_SCREEN_MAIN_MENU);
    UIController *title = ui_->GetRoot()->GetFrontend();
    Settle(1.f);
    std::vector<uint8_t> px = Draw(kMortar);
    Save(px, "title_over_mortar.png");
    Rml::Element *subtitle = title->GetDocument()->GetElementById("game-subtitle");
    ASSERT_NE(subtitle, nullptr);
    EXPECT_GE(Contrast(px, subtitle), kReadable) << "the subtitle";
    ASSERT_EQ(prompts(title).size(), 2u);
    for (Rml::Element *prompt : prompts(title))
        EXPECT_GE(Contrast(px, prompt), kReadable) << "a title prompt";

    /* The first level, whose map the game has (this fixture opens no archives to look),
     * with a level to either side, so that both arrows show. */
    UIGameLink link = UI_GetGameLink();
    link.levelPlayable = [](int level) { return level == 10 ? 1 : 0; };
    link.islandPrevTarget = [] { return 0; };
    link.islandNextTarget = [] { return 1; };
    UI_SetGameLink(&link);
    ui_->SwitchScreen(UI_SCREEN_ISLAND);
    UIController *island = ui_->GetRoot()->GetScreen(UI_SCREEN_ISLAND);
    Settle(1.f);
    px = Draw(kSand);
    Save(px, "island_over_sand.png");
    ASSERT_EQ(prompts(island).size(), 3u);
    for (Rml::Element *prompt : prompts(island))
        EXPECT_GE(Contrast(px, prompt), kReadable) << "an island prompt";
    /* The arrows toward the levels either side: the arrow against what shows around it
     * in its picture's box. */
    for (const char *id : {"level-select-arrow-left", "level-select-arrow-right"}) {
        Rml::Element *arrow = island->GetDocument()->GetElementById(id);
        ASSERT_NE(arrow, nullptr);
        ASSERT_TRUE(arrow->IsVisible(true)) << id;
        EXPECT_GE(PictureContrast(px, arrow), kReadable) << id;
    }

    /* A level without its map: the panel says so, readably; Back is the prompt left. */
    link.levelPlayable = [](int) { return 0; };
    UI_SetGameLink(&link);
    ui_->SwitchScreen(UI_SCREEN_MAIN_MENU);
    ui_->SwitchScreen(UI_SCREEN_ISLAND);
    Settle(1.f);
    px = Draw(kSand);
    Save(px, "island_unplayable.png");
    Rml::Element *why = island->GetDocument()->GetElementById("level-select-unplayable");
    ASSERT_NE(why, nullptr);
    EXPECT_GE(Contrast(px, why), kReadable) << "the reason it cannot be played";
    int offered = 0;
    for (Rml::Element *prompt : prompts(island))
        offered += prompt->IsVisible(true);
    EXPECT_EQ(offered, 2);
}

/* The level statistics' numbers stand in one column: the crystals and the bank, pulsing
 * while the tally has not begun to count, end where the lives and the creatures do. */
TEST_F(ScreenFrames, TheStatisticsNumbersStandInOneColumn)
{
    crystalCount = 23;
    crystalTotal = 45;
    lives = 4;
    plimmCount = 5;
    ui_->SwitchScreen(UI_SCREEN_GAME);
    InGameUIController *game = ui_->GetRoot()->GetInGame();
    game->ShowLevelStats();
    Settle(1.f);
    const std::vector<uint8_t> px = Draw();
    Save(px, "level_statistics.png");
    Rml::ElementList values;
    game->GetDocument()->GetElementsByClassName(values, "value");
    std::vector<int> rights;
    for (Rml::Element *value : values) {
        if (!value->IsVisible(true))
            continue;
        /* The rightmost column of the number's gold within its row. */
        const LayoutCheck::Rect row = LayoutCheck::BoxOf(value->GetParentNode());
        int right = -1;
        for (int y = int(row.y0); y < int(row.y1); y++)
            for (int x = int(row.x0); x < int(row.x1); x++) {
                const uint8_t *p = &px[(size_t(y) * width_ + size_t(x)) * 4];
                if (p[0] > 0xc0 && p[1] > 0x90 && p[2] < 0x60)
                    right = std::max(right, x);
            }
        rights.push_back(right);
    }
    ASSERT_EQ(rights.size(), 4u);
    for (int right : rights) {
        EXPECT_GT(right, 0) << "a number is not drawn";
        EXPECT_NEAR(right, rights[0], 1) << "the numbers' right edges differ";
    }
}

/* The bonus browser as a player sees it: a count of one reads in the singular; the page
 * arrows stand only on a side with somewhere to go and clear of the pictures; a zoomed
 * picture keeps its shape (its gold frame as wide for its height as the picture). */
TEST_F(ScreenFrames, TheBonusPicturesKeepTheirShapeAndTheArrowsLeadSomewhere)
{
    ui_->SwitchScreen(UI_SCREEN_BONUS_CONTENT);
    BonusContentUIController *bonus = static_cast<BonusContentUIController *>(ui_->GetRoot()->GetScreen(UI_SCREEN_BONUS_CONTENT));
    ASSERT_NE(bonus, nullptr);
    Rml::ElementDocument *doc = bonus->GetDocument();
    auto shown = [&](const char *id) {
        Rml::Element *e = doc->GetElementById(id);
        return e && e->IsVisible(true);
    };

    /* Every submenu's counts: "1" takes the singular word. */
    int singles = 0;
    for (int state = BC_STATE_GALLERY; state < BC_STATE_NONE; state++) {
        bonus->SetVisible(true);
        bonus->SetState(state);
        Settle(0.1f);
        if (bonus->GetModel()->GetScreenType() != BC_SCREEN_SUBMENU || !bonus->IsVisible())
            continue;
        Rml::ElementList counts;
        doc->GetElementsByClassName(counts, "bc-count");
        for (Rml::Element *count : counts) {
            const std::string text = count->GetInnerRML();
            if (text.rfind("1 ", 0) == 0) {
                singles++;
                EXPECT_NE(text.back(), 's') << "state " << state << ": \"" << text << "\"";
            }
        }
    }
    EXPECT_GT(singles, 0) << "no submenu of the sample holds a single item";
    /* A single film's state hides the browser while the film plays: back to it. */
    bonus->SetVisible(true);

    /* A submenu of two pages: on the first only the right arrow, on the second only the
     * left one. */
    bonus->SetState(BC_STATE_GALLERY);
    Settle(0.5f);
    ASSERT_GT(bonus->GetModel()->GetSubmenuCount(), 4u);
    EXPECT_TRUE(shown("bc-arrow-right"));
    bonus->GetModel()->SetActiveSubmenuPage(1);
    Settle(0.5f);
    EXPECT_TRUE(shown("bc-arrow-left"));
    EXPECT_FALSE(shown("bc-arrow-right"));

    /* A gallery: at its first picture only the right arrow; at the second both, neither
     * over a picture beside the front one. */
    bonus->SetState(BC_STATE_CONCEPT_ART);
    Settle(0.5f);
    ASSERT_EQ(bonus->GetModel()->GetScreenType(), BC_SCREEN_CAROUSEL);
    EXPECT_FALSE(shown("bc-arrow-left"));
    EXPECT_TRUE(shown("bc-arrow-right"));
    Rml::Element *carousel = doc->GetElementById("bc-carousel-screen");
    ASSERT_NE(carousel, nullptr);
    auto key = [&](int identifier) {
        Rml::Dictionary parameters;
        parameters["key_identifier"] = identifier;
        carousel->DispatchEvent("keydown", parameters);
        carousel->DispatchEvent("keyup", parameters);
    };
    key(kKeyRight);
    Settle(1.f);
    EXPECT_EQ(bonus->GetModel()->GetActiveCarouselIndex(), 1u);
    ASSERT_TRUE(shown("bc-arrow-left") && shown("bc-arrow-right"));
    std::vector<uint8_t> px = Draw();
    Save(px, "bonus_gallery.png");
    Rml::ElementList pictures;
    doc->GetElementById("bc-carousel")->GetElementsByTagName(pictures, "img");
    for (const char *arrow : {"bc-arrow-left", "bc-arrow-right"}) {
        const LayoutCheck::Rect a = LayoutCheck::BoxOf(doc->GetElementById(arrow));
        for (Rml::Element *picture : pictures) {
            if (!picture->IsVisible(true) || picture->GetParentNode()->GetProperty<float>("opacity") <= 0.f)
                continue;
            EXPECT_EQ(a.Intersect(LayoutCheck::BoxOf(picture)).Area(), 0.f)
                << arrow << " over " << picture->GetParentNode()->GetClassNames();
        }
    }

    /* Zoomed: the front picture's gold frame, found in the frame, is 4 to 3 inside as
     * the sample's 640 by 480 pictures are. */
    key(72); /* Return */
    Settle(1.f);
    ASSERT_EQ(bonus->GetModel()->GetScreenType(), BC_SCREEN_CAROUSEL_ZOOMED);
    px = Draw();
    Save(px, "bonus_zoomed.png");
    /* Searched below the page's gold title: within the carousel. */
    const LayoutCheck::Rect area = LayoutCheck::BoxOf(doc->GetElementById("bc-carousel"));
    int x0 = width_, x1 = -1, y0 = height_, y1 = -1;
    for (int y = std::max(0, int(area.y0)); y < std::min(height_, int(area.y1)); y++)
        for (int x = 0; x < width_; x++) {
            const uint8_t *p = &px[(size_t(y) * width_ + size_t(x)) * 4];
            if (abs(p[0] - 0xf0) < 8 && abs(p[1] - 0xc0) < 8 && abs(p[2] - 0x20) < 8) {
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        }
    ASSERT_GT(x1, x0);
    const double border = 4.0 * height_ / 1080.0;
    const double aspect = (x1 - x0 + 1 - 2 * border) / (y1 - y0 + 1 - 2 * border);
    EXPECT_NEAR(aspect, 640.0 / 480.0, 0.03) << "frame (" << x0 << "," << y0 << ")-(" << x1 << "," << y1 << ")";
}

} // namespace
