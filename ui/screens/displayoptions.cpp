/*
 * displayoptions.cpp -- the display sub-screen, its apply, keep and revert.
 */
#include "ui/screens/displayoptions.h"

#include <algorithm>
#include <cmath>

#include "ui/screens/optionstore.h"
#include "ui/uicontroller.h"
#include "ui/uilink.h"

namespace {

int SdlWindowDisplay(void)
{
    const UIGameLink &link = UI_GetGameLink();
    return link.windowDisplay ? link.windowDisplay() : 0;
}

const DisplayModeSource kSdlModes = {SdlWindowDisplay, SDL_GetDesktopDisplayMode, SDL_GetNumDisplayModes,
                                     SDL_GetDisplayMode};
DisplayModeSource g_modeSource = kSdlModes;

/* A configured window size that is none of the standard sizes, kept for the whole run. */
SDL_DisplayMode g_customWindowSize = {};

/* Sub-screen window mode to config window mode, and back (unknown values read as windowed). */
int ConfigWindowMode(int mode)
{
    return mode == DISPLAY_FULLSCREEN ? 1 : mode == DISPLAY_BORDERLESS ? 2 : 0;
}

int SubScreenWindowMode(int config_mode)
{
    return config_mode == 1 ? DISPLAY_FULLSCREEN : config_mode == 2 ? DISPLAY_BORDERLESS : DISPLAY_WINDOWED;
}

struct ModalRow {
    const char *elementId;
    const char *focusId;
};

const ModalRow kModalRows[DISPLAY_MODAL_NONE] = {
    {"apply-modal", "apply-no-button"},
    {"keep-modal", "keep-no-button"},
    {"cancel-modal", "cancel-no-button"},
    {"back-modal", "back-no-button"},
};

} // namespace

void DisplayOptionsController::SetModeSource(const DisplayModeSource *source)
{
    g_modeSource = source ? *source : kSdlModes;
}

void DisplayOptionsController::ResetCustomWindowSize()
{
    g_customWindowSize = SDL_DisplayMode{};
}

DisplayOptionsController::DisplayOptionsController(Rml::Context *context_, std::string model_name)
    : UITemplateController(context_, std::move(model_name)), msaaLevels{1, 2, 4, 8}
{
    if (!modelConstructor)
        return;
    if (auto mode = modelConstructor.RegisterStruct<SDL_DisplayMode>()) {
        mode.RegisterMember("w", &SDL_DisplayMode::w);
        mode.RegisterMember("h", &SDL_DisplayMode::h);
    }
    modelConstructor.RegisterArray<std::vector<SDL_DisplayMode>>();
    UI::RegisterSharedTypes(context_);
    keepTimer = int(std::floor(keepCountdown));
    Rml::DataModelConstructor &c = modelConstructor;
    c.Bind("modal_state", &modalState);
    c.Bind("window_mode", &windowMode);
    c.Bind("display_modes", &displayModes);
    c.Bind("mode_index", &modeIndex);
    c.Bind("refresh_rates", &refreshRates);
    c.Bind("refresh_rate_index", &refreshRateIndex);
    c.Bind("msaa_levels", &msaaLevels);
    c.Bind("msaa_index", &msaaIndex);
    c.Bind("vsync_on", &vsyncOn);
    c.Bind("ao_mode", &aoMode);
    c.Bind("mesh_quality", &meshQuality);
    c.Bind("unsaved_changes", &unsavedChanges);
    c.Bind("keep_timer", &keepTimer);

    typedef Rml::DataModelHandle H;
    typedef const Rml::VariantList L;
    c.BindEventCallback("open_modal", [this](H, Rml::Event &, L &args) {
        if (args.empty())
            return;
        const int index = args[0].Get<int>(-1);
        if (index < 0 || index >= DISPLAY_MODAL_NONE)
            return;
        OpenModal(unsigned(index));
        UI::PlaySound(UI_SOUND_START);
    });
    c.BindEventCallback("close_modal", [this](H, Rml::Event &, L &) { CloseModal(); });
    c.BindEventCallback("apply_changes", [this](H, Rml::Event &, L &) {
        if (owner)
            owner->suppressNavSound = true;
        ApplyChanges();
        UI::PlaySound(UI_SOUND_START);
    });
    c.BindEventCallback("cancel_changes", [this](H, Rml::Event &, L &) {
        if (owner)
            owner->suppressNavSound = true;
        LoadFromOptions();
        CloseModal();
        UI::PlaySound(UI_SOUND_SELECT);
    });
    c.BindEventCallback("keep_changes", [this](H, Rml::Event &, L &) {
        if (owner)
            owner->suppressNavSound = true;
        KeepChanges();
        UI::PlaySound(UI_SOUND_START);
    });
    c.BindEventCallback("revert_changes", [this](H, Rml::Event &, L &) {
        if (owner)
            owner->suppressNavSound = true;
        RevertChanges();
        UI::PlaySound(UI_SOUND_SELECT);
    });
    c.BindEventCallback("reset_defaults", [this](H, Rml::Event &, L &) {
        if (owner)
            owner->suppressNavSound = true;
        UI::SaveSettings(*this);
        CloseModal();
    });
    c.BindEventCallback("update_window_mode", [this](H, Rml::Event &event, L &) {
        StepRow(event, &windowMode, "window_mode", DISPLAY_FULLSCREEN, &DisplayOptionsController::RefreshLists);
    });
    c.BindEventCallback("update_window_resolution", [this](H, Rml::Event &event, L &) {
        StepRow(event, &modeIndex, "mode_index", int(displayModes.size()) - 1, &DisplayOptionsController::AfterResolutionStep);
    });
    c.BindEventCallback("update_refresh_rate", [this](H, Rml::Event &event, L &) {
        StepRow(event, &refreshRateIndex, "refresh_rate_index", int(refreshRates.size()) - 1, nullptr);
    });
    c.BindEventCallback("update_vsync", [this](H, Rml::Event &event, L &) {
        Dirty("vsync_on");
        const int step = UI::EventStep(event);
        if (step == 0)
            return;
        const int value = step > 0 ? 1 : 0;
        UI::PlaySound(vsyncOn == value ? UI_SOUND_REJECT : UI_SOUND_SELECT);
        vsyncOn = value;
        RefreshUnsavedChanges();
    });
    c.BindEventCallback("update_msaa", [this](H, Rml::Event &event, L &) {
        StepRow(event, &msaaIndex, "msaa_index", int(msaaLevels.size()) - 1, nullptr);
    });
    c.BindEventCallback("update_ao", [this](H, Rml::Event &event, L &) { StepRow(event, &aoMode, "ao_mode", 2, nullptr); });
    c.BindEventCallback("update_mesh", [this](H, Rml::Event &event, L &) {
        StepRow(event, &meshQuality, "mesh_quality", 1, nullptr);
    });
}

void DisplayOptionsController::Dirty(const char *name)
{
    if (modelHandle)
        modelHandle.DirtyVariable(name);
}

void DisplayOptionsController::StepRow(Rml::Event &event, int *value, const char *name, int highest,
                                       void (DisplayOptionsController::*after)())
{
    Dirty(name);
    const int step = UI::EventStep(event);
    if (step == 0)
        return;
    int next = *value + step;
    if (highest < 0) {
        /* An empty list has nothing to select: the row stays at its first place. */
        next = 0;
        UI::PlaySound(UI_SOUND_REJECT);
    } else if (next < 0 || next > highest) {
        next = next < 0 ? 0 : highest;
        UI::PlaySound(UI_SOUND_REJECT);
    } else {
        UI::PlaySound(UI_SOUND_SELECT);
    }
    *value = next;
    if (after)
        (this->*after)();
    RefreshUnsavedChanges();
}

void DisplayOptionsController::AfterResolutionStep()
{
    Dirty("refresh_rates");
    refreshRates = BuildRefreshRateList();
    Dirty("refresh_rate_index");
    refreshRateIndex = FindRefreshRateIndex(refreshRates, UI::LiveOptionBlock().refreshRate);
}

bool DisplayOptionsController::ReadDesktopMode(const char *who)
{
    SDL_DisplayMode mode = {};
    if (g_modeSource.desktopMode(g_modeSource.windowDisplay(), &mode) != 0) {
        SDL_LogError(SDL_LOG_CATEGORY_ERROR, "%s: Default display mode invalid.", who);
        return false;
    }
    desktopMode = mode;
    return true;
}

std::vector<SDL_DisplayMode> DisplayOptionsController::BuildDisplayModeList()
{
    std::vector<SDL_DisplayMode> list;
    const int display = g_modeSource.windowDisplay();
    SDL_DisplayMode desktop = {};
    if (g_modeSource.desktopMode(display, &desktop) != 0)
        return list;
    if (windowMode == DISPLAY_BORDERLESS) {
        list.push_back(desktop);
        return list;
    }
    if (windowMode == DISPLAY_WINDOWED) {
        const GameConfig &config = UI::LiveGameConfig();
        const UIGameLink &link = UI_GetGameLink();
        int count = 0;
        const SDL_DisplayMode *sizes = link.standardWindowSizes ? link.standardWindowSizes(&count) : nullptr;
        bool configured = false;
        for (int i = 0; sizes && i < count; i++) {
            if (sizes[i].w > desktop.w || sizes[i].h > desktop.h)
                continue;
            list.insert(list.begin(), sizes[i]);
            if (sizes[i].w == config.windowedX && sizes[i].h == config.windowedY)
                configured = true;
        }
        if (!configured) {
            g_customWindowSize = SDL_DisplayMode{};
            g_customWindowSize.w = config.windowedX;
            g_customWindowSize.h = config.windowedY;
        }
        if (g_customWindowSize.w != 0 && g_customWindowSize.h != 0)
            list.push_back(g_customWindowSize);
        return list;
    }
    const int count = g_modeSource.modeCount(display);
    for (int i = 0; i < count; i++) {
        SDL_DisplayMode mode = {};
        if (g_modeSource.mode(display, i, &mode) != 0)
            continue;
        if (mode.w * mode.h < DISPLAY_MIN_FULLSCREEN_PIXELS)
            continue;
        const bool seen = std::any_of(list.begin(), list.end(),
                                      [&](const SDL_DisplayMode &m) { return m.w == mode.w && m.h == mode.h; });
        if (!seen)
            list.insert(list.begin(), mode);
    }
    return list;
}

std::vector<int> DisplayOptionsController::BuildRefreshRateList()
{
    std::vector<int> rates;
    const int display = g_modeSource.windowDisplay();
    if (windowMode == DISPLAY_FULLSCREEN) {
        if (modeIndex < 0 || modeIndex >= int(displayModes.size()))
            return rates;
        const SDL_DisplayMode &selected = displayModes[size_t(modeIndex)];
        const int count = g_modeSource.modeCount(display);
        for (int i = 0; i < count; i++) {
            SDL_DisplayMode mode = {};
            if (g_modeSource.mode(display, i, &mode) != 0 || mode.w != selected.w || mode.h != selected.h)
                continue;
            if (std::find(rates.begin(), rates.end(), mode.refresh_rate) == rates.end())
                rates.push_back(mode.refresh_rate);
        }
        std::sort(rates.begin(), rates.end());
        return rates;
    }
    SDL_DisplayMode desktop = {};
    if (g_modeSource.desktopMode(display, &desktop) == 0)
        rates.push_back(desktop.refresh_rate);
    return rates;
}

void DisplayOptionsController::ConfiguredSize(int *width, int *height) const
{
    const GameConfig &config = UI::LiveGameConfig();
    const bool fullscreen = windowMode == DISPLAY_FULLSCREEN;
    *width = fullscreen ? config.fullscreenX : config.windowedX;
    *height = fullscreen ? config.fullscreenY : config.windowedY;
}

int DisplayOptionsController::FindDisplayModeIndex()
{
    int width, height;
    ConfiguredSize(&width, &height);
    for (size_t i = 0; i < displayModes.size(); i++)
        if (displayModes[i].w == width && displayModes[i].h == height)
            return int(i);
    const int count = int(displayModes.size());
    if (lastModeIndex < count)
        return lastModeIndex;
    if (count >= 2)
        return count - 2;
    if (count == 1)
        return 0;
    return lastModeIndex;
}

int DisplayOptionsController::FindRefreshRateIndex(const std::vector<int> &rates, int target)
{
    if (rates.empty())
        return 0;
    for (size_t i = 0; i < rates.size(); i++) {
        if (rates[i] < target)
            continue;
        if (rates[i] == target || i == 0)
            return int(i);
        return int(i) - 1;
    }
    return int(rates.size()) - 1;
}

void DisplayOptionsController::RefreshLists()
{
    Dirty("display_modes");
    displayModes = BuildDisplayModeList();
    Dirty("mode_index");
    modeIndex = FindDisplayModeIndex();
    if (windowMode != DISPLAY_BORDERLESS)
        lastModeIndex = modeIndex;
    Dirty("refresh_rates");
    refreshRates = BuildRefreshRateList();
    Dirty("refresh_rate_index");
    refreshRateIndex = FindRefreshRateIndex(refreshRates, UI::LiveOptionBlock().refreshRate);
    Dirty("vsync_on");
    vsyncOn = windowMode == DISPLAY_FULLSCREEN ? UI::LiveOptionBlock().vsync : 1;
}

DisplayOptionsController::WindowSettings DisplayOptionsController::WindowSettingsInForce()
{
    const GameConfig &config = UI::LiveGameConfig();
    WindowSettings in;
    in.mode = config.windowMode;
    in.windowedX = config.windowedX;
    in.windowedY = config.windowedY;
    in.fullscreenX = config.fullscreenX;
    in.fullscreenY = config.fullscreenY;
    in.refreshRate = UI::LiveOptionBlock().refreshRate;
    return in;
}

void DisplayOptionsController::LoadFromOptions()
{
    const OptionBlock &options = UI::LiveOptionBlock();
    shownWindow = WindowSettingsInForce();
    Dirty("window_mode");
    windowMode = SubScreenWindowMode(UI::LiveGameConfig().windowMode);
    RefreshLists();
    Dirty("vsync_on");
    vsyncOn = windowMode == DISPLAY_FULLSCREEN ? options.vsync : 1;
    Dirty("msaa_index");
    msaaIndex = 0;
    for (size_t i = 0; i < msaaLevels.size(); i++)
        if (msaaLevels[i] == options.msaaSamples) {
            msaaIndex = int(i);
            break;
        }
    Dirty("ao_mode");
    Dirty("mesh_quality");
    aoMode = options.aoLevel;
    meshQuality = options.meshQuality;
    Dirty("unsaved_changes");
    unsavedChanges = false;
    if (context)
        context->Update();
    UI::SetupMenuNavigation(settingsList);
    if (context)
        context->Update();
}

void DisplayOptionsController::RefreshUnsavedChanges()
{
    const OptionBlock &options = UI::LiveOptionBlock();
    const GameConfig &config = UI::LiveGameConfig();
    Dirty("unsaved_changes");
    int width, height;
    ConfiguredSize(&width, &height);
    const bool fullscreen = windowMode == DISPLAY_FULLSCREEN;
    const bool haveMode = modeIndex >= 0 && modeIndex < int(displayModes.size());
    const bool haveRate = refreshRateIndex >= 0 && refreshRateIndex < int(refreshRates.size());
    /* An empty list offers no choice, so it cannot differ from what is in force. */
    unsavedChanges = windowMode != SubScreenWindowMode(config.windowMode) ||
                     (haveMode && (displayModes[size_t(modeIndex)].w != width || displayModes[size_t(modeIndex)].h != height)) ||
                     (fullscreen && ((haveRate && refreshRates[size_t(refreshRateIndex)] != options.refreshRate) ||
                                     vsyncOn != options.vsync)) ||
                     msaaLevels[size_t(msaaIndex)] != options.msaaSamples || aoMode != options.aoLevel ||
                     meshQuality != options.meshQuality;
    if (context)
        context->Update();
    UI::SetupMenuNavigation(settingsList);
}

void DisplayOptionsController::SetupModalsTable()
{
    if (!entry || !entry->element)
        return;
    Rml::ElementDocument *document = entry->element->GetOwnerDocument();
    for (int i = 0; i < DISPLAY_MODAL_NONE; i++) {
        UI::MenuElement found;
        found.elementId = kModalRows[i].elementId;
        found.element = document ? document->GetElementById(found.elementId) : nullptr;
        if (!found.element)
            continue;
        found.focusId = kModalRows[i].focusId;
        found.escapeAction = UI_ACTION_BACK;
        found.onEntry = [] {};
        if (i == DISPLAY_MODAL_KEEP)
            found.onEscape = [this] { RevertChanges(); };
        else
            found.onEscape = [this] { CloseModal(); };
        modals[i] = found;
    }
    for (UI::MenuElement &modal : modals)
        if (modal.element)
            modal.element->AddEventListener(Rml::EventId::Animationend, this);
}

void DisplayOptionsController::OpenModal(unsigned int index)
{
    if (modalState != DISPLAY_MODAL_NONE)
        CloseModal();
    askedFrom = UI::FocusedIdWithin(entry ? entry->element : nullptr);
    UI::PushDialogFade();
    Dirty("modal_state");
    modalState = index;
    ShowOpenModal();
}

void DisplayOptionsController::ShowOpenModal()
{
    if (entry && entry->element) {
        entry->element->SetClass("disabled", true);
        entry->element->SetProperty("display", "none");
    }
    if (modalState < DISPLAY_MODAL_NONE && modals[modalState].element) {
        modals[modalState].element->SetClass("onscreen", true);
        UI::FocusElement(modals[modalState].element, modals[modalState].focusId, true);
    }
}

void DisplayOptionsController::CloseModal()
{
    if (modalState == DISPLAY_MODAL_NONE)
        return;
    if (entry && entry->element) {
        entry->element->SetClass("disabled", false);
        entry->element->RemoveProperty("display");
    }
    UI::PopDialogFade();
    if (modalState < DISPLAY_MODAL_NONE && modals[modalState].element)
        modals[modalState].element->SetClass("onscreen", false);
    Dirty("modal_state");
    modalState = DISPLAY_MODAL_NONE;
    /* Back on the row the player asked from; a row the answer took away (Apply and Cancel
     * once nothing is left to apply) leaves the row above it lit. */
    ReturnCursor(askedFrom);
    askedFrom.clear();
}

const UI::MenuElement *DisplayOptionsController::OpenQuestion() const
{
    return modalState < DISPLAY_MODAL_NONE && modals[modalState].element ? &modals[modalState] : nullptr;
}

void DisplayOptionsController::ApplySettings()
{
    const UIGameLink &link = UI_GetGameLink();
    const bool fullscreen = windowMode == DISPLAY_FULLSCREEN;
    if (link.setWindowMode)
        link.setWindowMode(ConfigWindowMode(windowMode));
    /* An empty list leaves the size in force as it is. */
    if (modeIndex >= 0 && modeIndex < int(displayModes.size())) {
        SDL_DisplayMode mode = displayModes[size_t(modeIndex)];
        if (fullscreen) {
            if (refreshRateIndex >= 0 && refreshRateIndex < int(refreshRates.size()))
                mode.refresh_rate = refreshRates[size_t(refreshRateIndex)];
            if (link.setDisplayMode)
                link.setDisplayMode(&mode);
        } else if (link.setResolution) {
            link.setResolution(mode.w, mode.h);
        }
    }
    OptionBlock &options = UI::LiveOptionBlock();
    const uint8_t vsyncBefore = options.vsync;
    if (link.setVSync)
        link.setVSync(vsyncOn);
    if (!fullscreen)
        options.vsync = vsyncBefore;
    if (link.setMSAA)
        link.setMSAA(msaaLevels[size_t(msaaIndex)]);
    if (link.setAO)
        link.setAO(aoMode);
    if (link.setMeshQuality)
        link.setMeshQuality(meshQuality);
}

void DisplayOptionsController::ApplyChanges()
{
    savedOptionBlock = UI::LiveOptionBlock();
    savedGameConfig = UI::LiveGameConfig();
    haveSnapshot = true;
    ApplySettings();
    shownWindow = WindowSettingsInForce();
    RefreshLists();
    awaitingConfirm = true;
    awaitingSeconds = 0.f;
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Display settings applied: kept only when the player keeps them.");
}

void DisplayOptionsController::RestartKeepTimer()
{
    if (awaitingConfirm)
        keepCountdown = DISPLAY_KEEP_SECONDS;
}

void DisplayOptionsController::KeepChanges()
{
    keepCountdown = 0.f;
    awaitingConfirm = false;
    if (UI::SaveSettings(*this))
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Display settings kept and saved.");
    else
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Display settings kept; they could not be saved.");
    Dirty("unsaved_changes");
    unsavedChanges = false;
    if (context)
        context->Update();
    UI::SetupMenuNavigation(settingsList);
    CloseModal();
}

void DisplayOptionsController::RevertChanges()
{
    keepCountdown = 0.f;
    awaitingConfirm = false;
    /* Without an apply there is nothing to go back to: the settings in force stay. */
    if (haveSnapshot) {
        UI::LiveOptionBlock() = savedOptionBlock;
        UI::LiveGameConfig() = savedGameConfig;
        LoadFromOptions();
        ApplySettings();
        shownWindow = WindowSettingsInForce();
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Display settings reverted.");
    } else {
        LoadFromOptions();
    }
    CloseModal();
}

bool DisplayOptionsController::DiscardUnkeptChange()
{
    const bool pending = awaitingConfirm || keepCountdown > 0.f;
    if (!pending || !haveSnapshot)
        return false;
    keepCountdown = 0.f;
    awaitingConfirm = false;
    UI::LiveOptionBlock() = savedOptionBlock;
    UI::LiveGameConfig() = savedGameConfig;
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Display settings not kept: those in force before are saved.");
    return true;
}

float DisplayOptionsController::ClockSeconds(float dt)
{
    Rml::SystemInterface *system = Rml::GetSystemInterface();
    if (!system)
        return dt;
    const double now = system->GetElapsedTime();
    const double last = lastClock;
    lastClock = now;
    return last < 0.0 ? dt : float(std::max(0.0, now - last));
}

void DisplayOptionsController::Update(float frame_dt)
{
    const float dt = ClockSeconds(frame_dt);
    if (awaitingConfirm) {
        UI::ConsumeButtonActions();
        /* A setter that refused its value pushes no size-changed event: the keep modal
         * opens after a short wait all the same, so the buttons are not held for ever. */
        awaitingSeconds += dt;
        if (keepCountdown != DISPLAY_KEEP_SECONDS && awaitingSeconds >= DISPLAY_CONFIRM_WAIT_SECONDS)
            keepCountdown = DISPLAY_KEEP_SECONDS;
        if (keepCountdown == DISPLAY_KEEP_SECONDS) {
            OpenModal(DISPLAY_MODAL_KEEP);
            awaitingConfirm = false;
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Display settings: keep or revert within %d seconds.",
                        int(DISPLAY_KEEP_SECONDS));
        }
    }
    if (keepCountdown > 0.f && modalState == DISPLAY_MODAL_KEEP) {
        keepCountdown -= dt;
        Dirty("keep_timer");
        keepTimer = int(std::floor(keepCountdown));
        if (keepCountdown <= 0.f) {
            keepCountdown = 0.f;
            RevertChanges();
        }
    }
    /* Rows edited for the window that was are no choice about the one there is now. An
     * open modal is left to its answer; the rows follow once it has closed. */
    if (modalState == DISPLAY_MODAL_NONE && !awaitingConfirm && keepCountdown <= 0.f &&
        !(WindowSettingsInForce() == shownWindow)) {
        LoadFromOptions();
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Display settings changed outside the panel: its rows show them.");
    }
    SDL_DisplayMode before = desktopMode;
    if (!ReadDesktopMode("DisplayOptionsController::Update"))
        return;
    if (desktopMode.w != before.w || desktopMode.h != before.h || desktopMode.refresh_rate != before.refresh_rate) {
        RefreshLists();
        RefreshUnsavedChanges();
    }
}

bool DisplayOptionsController::Initialize(UIController *owner_, UI::MenuElement *entry_)
{
    if (!UITemplateController::Initialize(owner_, entry_))
        return false;
    ReadDesktopMode("DisplayOptionsController::Initialize");
    lastClock = -1.0;
    Rml::ElementDocument *document = entry->element ? entry->element->GetOwnerDocument() : nullptr;
    settingsList = document ? document->GetElementById("display-settings-list") : nullptr;
    if (!settingsList) {
        SDL_LogError(SDL_LOG_CATEGORY_ERROR, "DisplayOptionsController::Initialize: 'display-settings-list' not found.");
        return false;
    }
    SetupModalsTable();
    LoadFromOptions();
    /* Entered anew: the panel's own first row, not one of a visit before. */
    askedFrom.clear();
    if (modalState != DISPLAY_MODAL_NONE)
        CloseModal();
    return true;
}

bool DisplayOptionsController::Rebind(UIController *owner_, UI::MenuElement *entry_)
{
    if (!UITemplateController::Rebind(owner_, entry_))
        return false;
    Rml::ElementDocument *document = entry->element ? entry->element->GetOwnerDocument() : nullptr;
    settingsList = document ? document->GetElementById("display-settings-list") : nullptr;
    /* The elements of the document that is gone are forgotten either way. */
    for (UI::MenuElement &modal : modals)
        modal = UI::MenuElement();
    SetupModalsTable();
    if (context)
        context->Update();
    UI::SetupMenuNavigation(settingsList);
    if (modalState != DISPLAY_MODAL_NONE)
        ShowOpenModal();
    return settingsList != nullptr;
}

bool DisplayOptionsController::HandleEscape(int)
{
    if (modalState == DISPLAY_MODAL_NONE) {
        if (!unsavedChanges)
            return true;
        OpenModal(DISPLAY_MODAL_BACK);
        return false;
    }
    /* A modal whose element the document lacks still leaves the way its entry would. */
    if (modals[modalState].element)
        modals[modalState].onEscape();
    else if (modalState == DISPLAY_MODAL_KEEP)
        RevertChanges();
    else
        CloseModal();
    return false;
}

void DisplayOptionsController::AddGlyphPreloaders(GlyphPreloaderMap &preloaders)
{
    preloaders["display-options"] = [](Rml::FontFaceHandle face) { return UI::PreloadTranslatedGlyphs(face, {""}); };
}

void DisplayOptionsController::ProcessEvent(Rml::Event &event)
{
    if (event.GetId() == Rml::EventId::Animationend && event.GetCurrentElement())
        event.GetCurrentElement()->SetClass("onscreen", false);
}
