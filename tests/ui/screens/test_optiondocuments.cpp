/*
 * The option sub-screens in the game's own documents: each entered from the title screen
 * and from the pause menu, the ids they need resolving, a row edit reaching the option
 * block, and every dialog opened and closed with the dim balanced.
 */
#include <filesystem>
#include <functional>

#include "tests/support/test_support.h"
#include "tests/ui/screens/option_fixture.h"
#include "ui/screens/frontendcontroller.h"
#include "ui/screens/ingamecontroller.h"
#include "ui/screens/optioncontrollers.h"
#include "ui/tarqui.h"
#include "ui/tarquiroot.h"

namespace {

class OptionDocuments : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string remaster = TestGameDir() + "/remaster";
        if (!std::filesystem::exists(remaster + "/ui/frontend.rml"))
            GTEST_SKIP() << "the game folder is not built";
        FakeGame::Install(remaster);
        fake = &FakeOptions::Install();
        fake->config.windowMode = 0;
        fake->modes = {SDL_DisplayMode{SDL_PIXELFORMAT_RGB888, 1920, 1080, 60, nullptr}};
        while (RendererPreFadeDepth() > 0)
            RendererPopPreFadeColour();
        ui = std::make_unique<TarqUI>(nullptr);
        root = ui->GetRoot();
        root->CreateScreens();
    }
    void TearDown() override
    {
        ui.reset();
        DisplayOptionsController::SetModeSource(nullptr);
        UI_SetGameLink(nullptr);
    }
    /* Shows the owner's panel for the sub-screen and enters it as the owner would. */
    bool Enter(UIController *owner, UITemplateController *sub, const char *element_id, const char *focus_id)
    {
        entry = UI::MenuElement();
        entry.elementId = element_id;
        entry.focusId = focus_id;
        entry.subController = sub;
        entry.element = owner->GetDocument()->GetElementById(element_id);
        if (!entry.element)
            return false;
        return sub->Initialize(owner, &entry);
    }
    bool Shown(UIController *owner, const char *id)
    {
        root->GetContext()->Update();
        Rml::Element *e = owner->GetDocument()->GetElementById(id);
        return e && e->IsVisible(true);
    }
    FakeOptions *fake = nullptr;
    std::unique_ptr<TarqUI> ui;
    TarqUIRoot *root = nullptr;
    UI::MenuElement entry;
};

TEST_F(OptionDocuments, EachSubScreenWorksInBothOwnersWithTheDimBalanced)
{
    struct Owner {
        UIController *screen;
        std::function<void(int)> show; /* the owner's state for sub-screen 0..2 */
    } owners[] = {
        {root->GetFrontend(), [this](int i) { root->GetFrontend()->SetMenuState(5 + i); }},
        {root->GetInGame(), [this](int i) { root->GetInGame()->SetActiveMenu(8 + i); }},
    };
    for (const Owner &o : owners) {
        ASSERT_NE(o.screen, nullptr);
        ASSERT_NE(o.screen->GetDocument(), nullptr);
        o.screen->SetVisible(true);

        AudioOptionsController *audio = o.screen->FindSubScreen<AudioOptionsController>();
        o.show(0);
        ASSERT_TRUE(Enter(o.screen, audio, "audio-settings", "music-volume")) << o.screen->GetDocumentPath();
        EXPECT_TRUE(Shown(o.screen, "music-volume"));
        EXPECT_EQ(audio->GetVolumeSettings().size(), 3u);
        Rml::Dictionary right;
        right["key_identifier"] = 92;
        o.screen->GetDocument()->GetElementById("sfx-volume")->DispatchEvent("keydown", right);
        EXPECT_EQ(fake->options.effectsVolume, 12);
        fake->options.effectsVolume = 11;
        audio->OpenModal();
        EXPECT_TRUE(Shown(o.screen, "reset-no-button"));
        EXPECT_EQ(RendererPreFadeDepth(), 1);
        EXPECT_FALSE(audio->HandleEscape(UI_ACTION_BACK));
        EXPECT_EQ(RendererPreFadeDepth(), 0);
        EXPECT_TRUE(audio->HandleEscape(UI_ACTION_BACK));

        DisplayOptionsController *display = o.screen->FindSubScreen<DisplayOptionsController>();
        o.show(1);
        ASSERT_TRUE(Enter(o.screen, display, "display-settings", "window-setting"));
        EXPECT_TRUE(Shown(o.screen, "window-setting"));
        EXPECT_TRUE(Shown(o.screen, "refresh-setting")); /* shown, chosen in fullscreen only */
        const char *modal_buttons[] = {"apply-no-button", "keep-no-button", "cancel-no-button", "back-no-button"};
        for (unsigned m = 0; m < 4; m++) {
            display->OpenModal(m);
            EXPECT_TRUE(Shown(o.screen, modal_buttons[m])) << m;
            EXPECT_EQ(RendererPreFadeDepth(), 1) << m;
        }
        display->CloseModal();
        EXPECT_EQ(RendererPreFadeDepth(), 0);
        /* Re-entering with a dialog left open closes it: one pop for the one push. */
        display->OpenModal(DISPLAY_MODAL_APPLY);
        ASSERT_TRUE(Enter(o.screen, display, "display-settings", "window-setting"));
        EXPECT_EQ(display->GetModalState(), unsigned(DISPLAY_MODAL_NONE));
        EXPECT_EQ(RendererPreFadeDepth(), 0);

        GraphicsOptionsController *graphics = o.screen->FindSubScreen<GraphicsOptionsController>();
        o.show(2);
        ASSERT_TRUE(Enter(o.screen, graphics, "graphics-settings", "render-setting"));
        EXPECT_TRUE(Shown(o.screen, "render-setting"));
        EXPECT_TRUE(Shown(o.screen, "shader-setting"));
        o.screen->SetVisible(false);
    }
}

/* Settings the game could not write are said on the panel where the player changed
 * them, in both documents: leaving the audio, graphics or controls panel stays there once
 * with the line shown (the change stays in use), the next Back leaves; Keep on the
 * display panel shows it under the rows. A save that succeeds shows nothing. */
TEST_F(OptionDocuments, SettingsThatCouldNotBeSavedAreSaidWhereTheyWereChanged)
{
    struct Owner {
        UIController *screen;
        int first; /* the owner's state of the controls panel; audio, display, graphics follow */
        std::function<void(int)> show;
    } owners[] = {
        {root->GetFrontend(), 4, [this](int s) { root->GetFrontend()->SetMenuState(s); }},
        {root->GetInGame(), 7, [this](int s) { root->GetInGame()->SetActiveMenu(s); }},
    };
    struct Panel {
        int offset;
        UITemplateController *(*find)(UIController *);
        const char *element, *focus, *line;
    } panels[] = {
        {0, [](UIController *o) -> UITemplateController * { return o->FindSubScreen<ShowControlsController>(); },
         "controls-screen", "invert-y", "controls-not-saved"},
        {1, [](UIController *o) -> UITemplateController * { return o->FindSubScreen<AudioOptionsController>(); },
         "audio-settings", "music-volume", "audio-not-saved"},
        {3, [](UIController *o) -> UITemplateController * { return o->FindSubScreen<GraphicsOptionsController>(); },
         "graphics-settings", "render-setting", "graphics-not-saved"},
    };
    for (const Owner &o : owners) {
        SCOPED_TRACE(o.screen->GetDocumentPath());
        o.screen->SetVisible(true);
        for (const Panel &p : panels) {
            SCOPED_TRACE(p.element);
            UITemplateController *sub = p.find(o.screen);
            ASSERT_NE(sub, nullptr);
            o.show(o.first + p.offset);
            fake->saveResult = -1;
            fake->saves = 0;
            fake->options.effectsVolume = 7; /* a change of the player's, in memory */
            ASSERT_TRUE(Enter(o.screen, sub, p.element, p.focus));
            EXPECT_FALSE(Shown(o.screen, p.line));
            EXPECT_FALSE(sub->HandleEscape(UI_ACTION_BACK)) << "told first";
            EXPECT_TRUE(Shown(o.screen, p.line));
            Rml::Element *line = o.screen->GetDocument()->GetElementById(p.line);
            ASSERT_NE(line, nullptr);
            auto *text = line->GetNumChildren() ? dynamic_cast<Rml::ElementText *>(line->GetChild(0)) : nullptr;
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->GetText(), "#OptNotSaved") << "the database's \"Settings could not be saved\"";
            EXPECT_EQ(fake->options.effectsVolume, 7) << "what is in memory stays";
            EXPECT_TRUE(sub->HandleEscape(UI_ACTION_BACK)) << "the next Back leaves";
            EXPECT_EQ(fake->saves, 2) << "and tries once more";
            EXPECT_FALSE(Shown(o.screen, p.line));

            fake->saveResult = 0;
            ASSERT_TRUE(Enter(o.screen, sub, p.element, p.focus));
            EXPECT_TRUE(sub->HandleEscape(UI_ACTION_BACK));
            EXPECT_FALSE(Shown(o.screen, p.line));
        }

        /* Keep on the display panel: the line under the rows, until a save succeeds. */
        DisplayOptionsController *display = o.screen->FindSubScreen<DisplayOptionsController>();
        o.show(o.first + 2);
        ASSERT_TRUE(Enter(o.screen, display, "display-settings", "window-setting"));
        fake->saveResult = -1;
        display->OpenModal(DISPLAY_MODAL_KEEP);
        display->KeepChanges();
        EXPECT_TRUE(Shown(o.screen, "display-not-saved"));
        EXPECT_EQ(RendererPreFadeDepth(), 0) << "the dialog closed as after any keep";
        fake->saveResult = 0;
        display->OpenModal(DISPLAY_MODAL_KEEP);
        display->KeepChanges();
        EXPECT_FALSE(Shown(o.screen, "display-not-saved"));
        EXPECT_TRUE(display->HandleEscape(UI_ACTION_BACK));
        o.screen->SetVisible(false);
    }
}

/* The refresh rate and vertical sync rows stay in the display panel in every window mode
 * (in both documents): in fullscreen they are rows of the up/down ring with their values
 * between arrows; windowed and borderless, where the desktop's rate and synchronisation
 * hold, they show those values greyed and the ring passes them over. A display that
 * reports no rate (0, as an X server may) shows "Default", not "0 Hz". */
TEST_F(OptionDocuments, TheRefreshAndSyncRowsStayInEveryWindowMode)
{
    fake->desktop.refresh_rate = 0;
    fake->modes = {SDL_DisplayMode{SDL_PIXELFORMAT_RGB888, 1920, 1080, 0, nullptr},
                   SDL_DisplayMode{SDL_PIXELFORMAT_RGB888, 1280, 720, 0, nullptr}};
    fake->options.refreshRate = 0;
    struct Owner {
        UIController *screen;
        std::function<void()> show;
    } owners[] = {
        {root->GetFrontend(), [this] { root->GetFrontend()->SetMenuState(6); }},
        {root->GetInGame(), [this] { root->GetInGame()->SetActiveMenu(9); }},
    };
    for (const Owner &o : owners) {
        SCOPED_TRACE(o.screen->GetDocumentPath());
        o.screen->SetVisible(true);
        DisplayOptionsController *display = o.screen->FindSubScreen<DisplayOptionsController>();
        for (int config_mode : {0, 2, 1}) {
            SCOPED_TRACE(config_mode);
            const bool fullscreen = config_mode == 1;
            fake->config.windowMode = config_mode;
            o.show();
            ASSERT_TRUE(Enter(o.screen, display, "display-settings", "window-setting"));
            Rml::ElementDocument *doc = o.screen->GetDocument();
            for (const char *id : {"refresh-setting", "vsync-setting"}) {
                ASSERT_TRUE(Shown(o.screen, id)) << id;
                EXPECT_EQ(doc->GetElementById(id)->IsClassSet("buttondisabled"), !fullscreen) << id;
            }
            const std::string rate = doc->GetElementById("refresh-setting")->GetInnerRML();
            EXPECT_NE(rate.find("#OptRefreshDefault"), std::string::npos) << rate;
            EXPECT_EQ(rate.find("Hz"), std::string::npos) << rate;
            const std::string sync = doc->GetElementById("vsync-setting")->GetInnerRML();
            EXPECT_NE(sync.find("#OptOn"), std::string::npos) << sync;
            const Rml::Property *down = doc->GetElementById("resolution-setting")->GetProperty("nav-down");
            ASSERT_NE(down, nullptr);
            EXPECT_EQ(down->ToString(), fullscreen ? "#refresh-setting" : "#msaa-setting");
        }
        o.screen->SetVisible(false);
    }
}

/* A question over the audio or display panel answered, in both documents: the row the
 * player asked it from is lit again (No, Escape, a reset done, edits discarded), not the
 * panel's first row; a row the answer took away (Cancel goes once the edits are undone,
 * and Apply above it with it) gives the focus to the row above it that is still shown. */
TEST_F(OptionDocuments, AnAnsweredQuestionLeavesTheRowItWasAskedFromLit)
{
    struct Owner {
        UIController *screen;
        std::function<void(int)> show; /* the owner's state for the audio (0) or display (1) panel */
    } owners[] = {
        {root->GetFrontend(), [this](int i) { root->GetFrontend()->SetMenuState(5 + i); }},
        {root->GetInGame(), [this](int i) { root->GetInGame()->SetActiveMenu(8 + i); }},
    };
    const char *const kEscape = "";
    const struct Case {
        bool display;
        const char *row;    /* lit when the question comes */
        const char *ask;    /* clicked to ask; empty: Escape asks (the display panel's edits unsaved) */
        const char *answer; /* clicked to answer; empty: Escape */
        const char *lit;    /* lit after */
    } cases[] = {
        {false, "audio-reset-button", "audio-reset-button", "reset-no-button", "audio-reset-button"},
        {false, "audio-reset-button", "audio-reset-button", kEscape, "audio-reset-button"},
        {false, "audio-reset-button", "audio-reset-button", "reset-yes-button", "audio-reset-button"},
        {true, "display-apply-button", "display-apply-button", "apply-no-button", "display-apply-button"},
        {true, "display-apply-button", "display-apply-button", kEscape, "display-apply-button"},
        {true, "display-cancel-button", "display-cancel-button", "cancel-no-button", "display-cancel-button"},
        {true, "display-cancel-button", "display-cancel-button", kEscape, "display-cancel-button"},
        {true, "display-cancel-button", "display-cancel-button", "cancel-yes-button", "mesh-setting"},
        {true, "msaa-setting", kEscape, "back-no-button", "msaa-setting"},
        {true, "msaa-setting", kEscape, kEscape, "msaa-setting"},
        {true, "msaa-setting", kEscape, "back-yes-button", "msaa-setting"},
    };
    for (const Owner &o : owners) {
        SCOPED_TRACE(o.screen->GetDocumentPath());
        o.screen->SetVisible(true);
        Rml::Context *context = root->GetContext();
        auto element = [&](const char *id) { return o.screen->GetDocument()->GetElementById(id); };
        auto click = [&](const char *id) {
            ASSERT_TRUE(Shown(o.screen, id)) << id;
            element(id)->DispatchEvent("click", Rml::Dictionary());
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.row) + ", asked by " + (*c.ask ? c.ask : "Escape") + ", answered by " +
                         (*c.answer ? c.answer : "Escape"));
            UITemplateController *sub = c.display
                                            ? static_cast<UITemplateController *>(o.screen->FindSubScreen<DisplayOptionsController>())
                                            : o.screen->FindSubScreen<AudioOptionsController>();
            ASSERT_NE(sub, nullptr);
            o.show(c.display ? 1 : 0);
            ASSERT_TRUE(c.display ? Enter(o.screen, sub, "display-settings", "window-setting")
                                  : Enter(o.screen, sub, "audio-settings", "music-volume"));
            if (c.display) {
                /* An edit: the panel offers Apply and Cancel, and Escape asks. */
                Rml::Dictionary right;
                right["key_identifier"] = 92;
                element("msaa-setting")->DispatchEvent("keydown", right);
            }
            ASSERT_TRUE(Shown(o.screen, c.row));
            element(c.row)->Focus(true);
            ASSERT_EQ(context->GetFocusElement(), element(c.row));
            if (*c.ask)
                click(c.ask);
            else
                EXPECT_FALSE(sub->HandleEscape(UI_ACTION_BACK));
            ASSERT_EQ(RendererPreFadeDepth(), 1) << "no question asked";
            if (*c.answer)
                click(c.answer);
            else
                EXPECT_FALSE(sub->HandleEscape(UI_ACTION_BACK));
            EXPECT_EQ(RendererPreFadeDepth(), 0) << "the question is still there";
            root->GetContext()->Update();
            Rml::Element *focused = context->GetFocusElement();
            EXPECT_EQ(focused ? focused->GetId() : "(none)", c.lit);
            EXPECT_TRUE(Shown(o.screen, c.lit));
            /* Leave the panel as it was: nothing of the display's edits kept. */
            if (c.display && Shown(o.screen, "display-cancel-button"))
                static_cast<DisplayOptionsController *>(sub)->LoadFromOptions();
            fake->options.musicVolume = fake->options.effectsVolume = fake->options.ambienceVolume = 11;
        }
        o.screen->SetVisible(false);
    }
}

TEST_F(OptionDocuments, ThePasswordPanelTakesKeysInTheTitleDocument)
{
    FrontendUIController *frontend = root->GetFrontend();
    frontend->SetVisible(true);
    frontend->SetMenuState(3);
    Rml::Element *panel = frontend->GetDocument()->GetElementById("enter-password-screen");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(Shown(frontend, "enter-password-screen"));
    Rml::Dictionary up;
    up["key_identifier"] = 91;
    panel->DispatchEvent("keydown", up);
    panel->DispatchEvent("keydown", up);
    EXPECT_EQ(frontend->GetPasswordEntry().GetCursor(), 2);
    EXPECT_EQ(frontend->GetPasswordEntry().GetPlaces()[1], 1);
}

} // namespace
