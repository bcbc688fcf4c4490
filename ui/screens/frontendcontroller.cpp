/*
 * frontendcontroller.cpp -- the title screen: panels and dialogs, the back action, the
 * idle demo, the embedded option sub-screens, and the save slots.
 */
#include "ui/screens/frontendcontroller.h"

#include <SDL.h>
#include <stddef.h>
#include <string.h>

#include <algorithm>

#include <RmlUi/Core/ElementDocument.h>

#include "render/renderer.h"
#include "ui/screens/frontendlink.h"
#include "ui/screens/optioncontrollers.h"
#include "ui/uilink.h"

namespace {

/* Seconds without a key or click on the main menu; a screen-module value, so that it
 * keeps counting where it was when the title screen is shown again. */
float g_frontendIdleTime = 0.f;

/* The dialog veil over the scene. */
const float kDialogVeil[4] = {0.f, 0.f, 0.f, 0.75f};

/* The token of an empty slot's description. */
const char *const kEmptySlotToken = "Empty";
/* A brand-new slot's level code and lives, shown until the file says otherwise. */
const int32_t kNewSlotLevelCode = 10;
const int32_t kNewSlotLives = 3;
/* Jigsaw pieces are the low eight bits of the jigsaw word. */
const uint32_t kJigsawPieceMask = 0xFF;
/* The last island's level codes, which number their levels straight through. */
const uint32_t kLastIslandFirst = 50, kLastIslandLast = 59;
const uint32_t kLastIslandBossIndex = 4;

/* Argument i of an event as an integer within lo..hi; false when it is missing, not a
 * number, or out of range. */
bool ArgInRange(const Rml::VariantList &args, size_t i, int lo, int hi, int &out)
{
    if (i >= args.size())
        return false;
    const Rml::Variant &arg = args[i];
    if (arg.GetType() == Rml::Variant::NONE)
        return false;
    int value = 0;
    if (!arg.GetInto(value) || value < lo || value > hi)
        return false;
    out = value;
    return true;
}

/* The event's key identifier (0 when it carries none). */
int EventKey(Rml::Event &event)
{
    return event.GetParameter<int>("key_identifier", 0) & 0xFF;
}

int32_t Get32(const uint8_t *p)
{
    int32_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

void Put32(uint8_t *p, int32_t v)
{
    memcpy(p, &v, sizeof v);
}

/* A progress block with nothing in it but achievements allowed: a new game's. */
void ClearProgress(uint8_t *progress)
{
    memset(progress, 0, SAVE_PROGRESS_SIZE);
    progress[PROGRESS_ACHIEVEMENTS] = 1;
}

void RequestGameState(int state)
{
    const FrontendGameLink &link = FRONTEND_GetGameLink();
    if (link.setGameState)
        link.setGameState(state);
}

} // namespace

std::string FRONTEND_SlotLabel(uint32_t level_code)
{
    const uint32_t n = level_code % 10;
    if (level_code >= kLastIslandFirst && level_code <= kLastIslandLast)
        return n == kLastIslandBossIndex ? "B" : std::to_string(n + 1);
    static const char *const labels[10] = {"1", "2", "3", "B1", "4", "5", "6", "B2", "S1", "S2"};
    return labels[n];
}

float FrontendUIController::GetIdleTime()
{
    return g_frontendIdleTime;
}

void FrontendUIController::ResetIdleTime()
{
    g_frontendIdleTime = 0.f;
}

FrontendUIController::FrontendUIController(Rml::Context *context_, std::vector<UITemplateController *> sub_screens)
    : UIController(context_, "frontend.rml", std::move(sub_screens))
{
    const FrontendGameLink &link = FRONTEND_GetGameLink();
    if (link.defaultPayload) {
        link.defaultPayload(savePayload);
    } else {
        memset(savePayload, 0, sizeof savePayload);
        for (int slot = 0; slot < SAVE_SLOTS; slot++)
            savePayload[SAVE_SLOT_PROGRESS_OFFSET(slot) + PROGRESS_ACHIEVEMENTS] = 1;
    }
    model = std::make_unique<FrontendUIModel>(context, "frontend");
    Rml::DataModelConstructor constructor = model->GetModelConstructor();
    UI::BindCommon(constructor);
    BindEvents();
    for (UITemplateController *sub : subScreens)
        if (sub)
            sub->AddGlyphPreloaders(glyphPreloaders);
    Reload();
}

FrontendUIController::~FrontendUIController()
{
    model.reset();
    for (UI::MenuElement &entry : modalTable)
        entry = UI::MenuElement();
    for (UI::MenuElement &entry : stateTable)
        entry = UI::MenuElement();
}

void FrontendUIController::BindEvents()
{
    Rml::DataModelConstructor constructor = model->GetModelConstructor();
    if (!constructor)
        return;
    typedef std::function<void(Rml::Event &, const Rml::VariantList &)> Callback;
    auto bind = [&](const char *name, Callback callback) {
        constructor.BindEventCallback(name, [callback](Rml::DataModelHandle, Rml::Event &event,
                                                       const Rml::VariantList &args) { callback(event, args); });
    };
    bind("open_modal", [this](Rml::Event &event, const Rml::VariantList &args) {
        int modal;
        if (!ArgInRange(args, 0, FRONTEND_MODAL_DELETE, FRONTEND_MODAL_QUIT, modal))
            return;
        OpenModal(modal);
        event.StopPropagation();
    });
    bind("close_modal", [this](Rml::Event &event, const Rml::VariantList &) {
        CloseModal();
        event.StopPropagation();
    });
    bind("keydown_to_set_menu_state", [this](Rml::Event &event, const Rml::VariantList &args) {
        int key, state;
        if (!ArgInRange(args, 0, 0, 255, key) || !ArgInRange(args, 1, 0, FRONTEND_MENU_STATES - 1, state))
            return;
        if (EventKey(event) != key)
            return;
        SetMenuState(state);
        event.StopPropagation();
    });
    bind("keydown_to_open_modal", [this](Rml::Event &event, const Rml::VariantList &args) {
        int key, modal;
        if (!ArgInRange(args, 0, 0, 255, key) || !ArgInRange(args, 1, FRONTEND_MODAL_DELETE, FRONTEND_MODAL_QUIT, modal))
            return;
        if (EventKey(event) != key)
            return;
        /* A slot with nothing to lose is not offered for deletion by key. */
        if (modal == FRONTEND_MODAL_DELETE && !FrontendUIModel::ShowDeletePrompt())
            return;
        OpenModal(modal);
        event.StopPropagation();
    });
    bind("keydown_to_close_modal", [this](Rml::Event &event, const Rml::VariantList &args) {
        int key;
        if (!ArgInRange(args, 0, 0, 255, key))
            return;
        if (EventKey(event) == key)
            CloseModal();
        event.StopPropagation();
    });
    bind("set_menu_state", [this](Rml::Event &event, const Rml::VariantList &args) {
        int state;
        if (!ArgInRange(args, 0, 0, FRONTEND_MENU_STATES - 1, state))
            return;
        suppressNavSound = true;
        SetMenuState(state);
        UI::PlaySound(UI_SOUND_START);
        event.StopPropagation();
    });
    bind("set_selected_save", [this](Rml::Event &, const Rml::VariantList &args) {
        int slot;
        if (ArgInRange(args, 0, 0, SAVE_SLOTS - 1, slot))
            SelectSave(slot);
    });
    bind("play_game", [this](Rml::Event &event, const Rml::VariantList &args) {
        int mode;
        if (!ArgInRange(args, 0, 0, INT32_MAX, mode))
            return;
        PlayGame(mode);
        event.StopPropagation();
    });
    bind("delete_selected_game", [this](Rml::Event &event, const Rml::VariantList &) {
        DeleteSelectedGame();
        event.StopPropagation();
        UI::PlaySound(UI_SOUND_START);
    });
    bind("quit_game", [](Rml::Event &event, const Rml::VariantList &) {
        const FrontendGameLink &link = FRONTEND_GetGameLink();
        if (link.requestQuit)
            link.requestQuit();
        event.StopPropagation();
    });
    /* The password entry: its places live in this screen's model. */
    PasswordEntry::Screen passwordScreen;
    passwordScreen.openModal = [this](int modal) { OpenModal(modal); };
    passwordScreen.closeModal = [this] { CloseModal(); };
    passwordScreen.setMenuState = [this](int state) { SetMenuState(state); };
    passwordScreen.setPlace = [this](int index, int value) { model->SetPasswordSymbol(index, value); };
    passwordScreen.clearPlaces = [this] { model->ClearPassword(); };
    passwordScreen.clearNewGamePending = [] {
        if (FRONTEND_GetGameLink().newGamePending)
            *FRONTEND_GetGameLink().newGamePending = 0;
    };
    password.SetScreen(passwordScreen);
    password.BindEvents(constructor);
    bind("set_game_state", [this](Rml::Event &, const Rml::VariantList &args) {
        int state;
        if (!ArgInRange(args, 0, UI_SCREEN_FMV, UI_SCREEN_LOADING, state))
            return;
        suppressNavSound = true;
        LeaveForAnotherScreen();
        if (state == UI_SCREEN_CREDITS) {
            const FrontendGameLink &link = FRONTEND_GetGameLink();
            if (link.creditsReturnMode)
                *link.creditsReturnMode = 2; /* the credits come back to the options menu */
        }
        UI::PlaySound(UI_SOUND_START);
        RequestGameState(state);
    });
}

/* -------------------------------------------------------------------------------- */
/* Panels and dialogs                                                               */
/* -------------------------------------------------------------------------------- */

void FrontendUIController::OnReload()
{
    UIController::OnReload();
    SetupStateTable();
    SetupModalTable();
    if (!document)
        return;
    document->AddEventListener(Rml::EventId::Keydown, this);
    document->AddEventListener(Rml::EventId::Click, this);
    for (UI::MenuElement &entry : stateTable)
        if (entry.element)
            entry.element->AddEventListener(Rml::EventId::Animationend, this);
    for (UI::MenuElement &entry : modalTable)
        if (entry.element)
            entry.element->AddEventListener(Rml::EventId::Animationend, this);
}

void FrontendUIController::SetupStateTable()
{
    struct Row {
        const char *elementId;
        const char *focusId;
    };
    static const Row rows[FRONTEND_MENU_STATES] = {
        {"main-menu", "new-game-button"},        {"save-screen", "save-0"},
        {"options-menu", "controls-button"},     {"enter-password-screen", ""},
        {"controls-screen", "invert-y"},         {"audio-settings", "music-volume"},
        {"display-settings", "window-setting"},  {"graphics-settings", "render-setting"},
        {"licenses", "license-viewer"},          {"debug-settings", "first-option"},
    };
    for (int i = 0; i < FRONTEND_MENU_STATES; i++) {
        UI::MenuElement entry;
        entry.elementId = rows[i].elementId;
        entry.focusId = rows[i].focusId;
        entry.element = document ? document->GetElementById(entry.elementId) : nullptr;
        stateTable[i] = entry;
    }
    stateTable[FRONTEND_MENU_MAIN].onEscape = [this] { OpenModal(FRONTEND_MODAL_QUIT); };
    stateTable[FRONTEND_MENU_SAVES].onEntry = [this] {
        const uint8_t *options = FRONTEND_GetGameLink().options;
        const int slot = options ? options[offsetof(OptionBlock, currentSlot)] : 0;
        stateTable[FRONTEND_MENU_SAVES].focusId = "save-" + std::to_string(slot);
        LoadSaveSlots();
    };
    stateTable[FRONTEND_MENU_SAVES].onEscape = [this] { SetMenuState(FRONTEND_MENU_MAIN); };
    stateTable[FRONTEND_MENU_OPTIONS].onEntry = [this] {
        model->Dirty("debug_unlocked");
        if (context)
            context->Update();
        RelinkMenus();
    };
    stateTable[FRONTEND_MENU_OPTIONS].onEscape = [this] { SetMenuState(FRONTEND_MENU_MAIN); };
    stateTable[FRONTEND_MENU_PASSWORD].onEntry = [this] { EnterPasswordPanel(); };
    stateTable[FRONTEND_MENU_PASSWORD].onEscape = [this] { LeavePasswordPanel(); };

    /* The sub-screen panels, with how much of the set-up each needs on entry. */
    struct SubPanel {
        int state;
        UITemplateController *sub;
        const char *name;
        bool updateContext;
        bool relink;
    };
    const SubPanel panels[] = {
        {FRONTEND_MENU_CONTROLS, FindSubScreen<ShowControlsController>(), "Controls", true, true},
        {FRONTEND_MENU_AUDIO, FindSubScreen<AudioOptionsController>(), "Audio", false, true},
        {FRONTEND_MENU_DISPLAY, FindSubScreen<DisplayOptionsController>(), "Display", false, false},
        {FRONTEND_MENU_GRAPHICS, FindSubScreen<GraphicsOptionsController>(), "Graphics", false, false},
        {FRONTEND_MENU_LICENSES, FindSubScreen<ScrollReaderController>(), "Lincese", false, false},
        {FRONTEND_MENU_DEBUG, FindSubScreen<DebugOptionsController>(), "Debug", true, true},
    };
    for (const SubPanel &p : panels) {
        UI::MenuElement &entry = stateTable[p.state];
        entry.subController = p.sub;
        const int state = p.state;
        const bool update = p.updateContext, relink = p.relink;
        entry.onEntry = [this, state, update, relink] {
            UI::MenuElement &own = stateTable[state];
            if (own.subController)
                own.subController->Initialize(this, &own);
            if (update && context)
                context->Update();
            if (relink)
                RelinkMenus();
        };
        entry.onEscape = [this, state] { LeaveSubScreen(state); };
    }

    for (int i = 0; i < FRONTEND_MENU_STATES; i++)
        if (!stateTable[i].element)
            SDL_LogError(SDL_LOG_CATEGORY_ERROR, "FrontendUIController::SetupStateTable: Element with id %s not found.",
                         stateTable[i].elementId.c_str());
    for (const SubPanel &p : panels)
        if (!p.sub)
            SDL_LogError(SDL_LOG_CATEGORY_ERROR, "FrontendUIController::SetupStateTable: %s subcontroller not found.",
                         p.name);
}

void FrontendUIController::SetupModalTable()
{
    static const char *const rows[FRONTEND_MODALS][2] = {
        {"save-modal", "delete-no-button"},
        {"disable-achievements-modal", "disable-no-button"},
        {"quit-modal", "quit-no-button"},
        {"secret-modal", "secret-close-button"},
    };
    for (int i = 0; i < FRONTEND_MODALS; i++) {
        UI::MenuElement entry;
        entry.elementId = rows[i][0];
        entry.focusId = rows[i][1];
        entry.element = document ? document->GetElementById(entry.elementId) : nullptr;
        entry.onEscape = [this] { CloseModal(); };
        modalTable[i] = entry;
    }
    modalTable[FRONTEND_MODAL_ACHIEVEMENTS].onEscape = [this] { UndoPassword(); };
    for (int i = 0; i < FRONTEND_MODALS; i++)
        if (!modalTable[i].element)
            SDL_LogError(SDL_LOG_CATEGORY_ERROR, "FrontendUIController::SetupModalTable: Element with id %s not found.",
                         modalTable[i].elementId.c_str());
}

void FrontendUIController::RelinkMenus()
{
    /* The base set-up listens to every item again: the items let go of this screen
     * first, so that each event still arrives once. */
    if (!document)
        return;
    Rml::ElementList lists;
    document->GetElementsByClassName(lists, "menuitems");
    for (Rml::Element *list : lists)
        for (int i = 0; i < list->GetNumChildren(); i++) {
            Rml::Element *item = list->GetChild(i);
            for (Rml::EventId id : {Rml::EventId::Focus, Rml::EventId::Click, Rml::EventId::Blur,
                                    Rml::EventId::Animationend, Rml::EventId::Transitionend})
                item->RemoveEventListener(id, this);
        }
    UIController::OnReload();
    /* An item that just appeared may have brought new glyphs: their faces are rebuilt
     * now, before it is drawn. */
    UI::CommitPreloadedGlyphs();
}

UI::MenuElement &FrontendUIController::CurrentEntry()
{
    const int modal = model->GetModalState();
    if (modal >= 0 && modal < FRONTEND_MODALS)
        return modalTable[modal];
    int state = model->GetMenuState();
    if (state < 0 || state >= FRONTEND_MENU_STATES)
        state = FRONTEND_MENU_MAIN;
    return stateTable[state];
}

void FrontendUIController::SetMenuState(int state)
{
    if (state < 0 || state >= FRONTEND_MENU_STATES)
        return;
    const int from = model->GetMenuState();
    if (!goingBack && from != state)
        RememberFocus(from);
    UI::MenuElement entry = stateTable[state];
    model->SetMenuState(state);
    {
        UI::QuietGlyphLoads quiet;
        entry.onEntry();
        if (context)
            context->Update();
    }
    const bool returned = returningTo == state && IsVisible();
    if (returningTo != state || IsVisible())
        returningTo = -1;
    const bool back = (returned || (goingBack && from != state)) && model->GetModalState() == FRONTEND_MODAL_NONE &&
                      IsVisible();
    if (!back || !RestoreFocus(leftFrom[state], false))
        FocusCurrentEntry();
    RestartEntryAnimation();
}

std::string FrontendUIController::FocusedId()
{
    if (!IsVisible() || !document)
        return std::string();
    Rml::Element *leaf = document->GetFocusLeafNode();
    return leaf && leaf != document ? leaf->GetId() : std::string();
}

void FrontendUIController::RememberFocus(int state)
{
    if (state < 0 || state >= FRONTEND_MENU_STATES)
        return;
    if (std::string id = FocusedId(); !id.empty())
        leftFrom[state] = id;
}

void FrontendUIController::LeaveForAnotherScreen()
{
    /* The screen comes back on the main menu (or on a panel another screen asks for):
     * the item the player chose it from, kept here, has the focus then, and the cursor
     * stays on it while the screen goes. */
    RememberFocus(model->GetMenuState());
    returningTo = FRONTEND_MENU_MAIN;
    SetMenuState(FRONTEND_MENU_MAIN);
    returningTo = FRONTEND_MENU_MAIN;
}

void FrontendUIController::ReturnToMenuState(int state)
{
    returningTo = state;
    SetMenuState(state);
}

void FrontendUIController::RestoreMenuState()
{
    int state = model->GetMenuState();
    if (state < 0 || state >= FRONTEND_MENU_STATES)
        state = FRONTEND_MENU_MAIN;
    UI::MenuElement &entry = stateTable[state];
    if (entry.subController)
        entry.subController->Rebind(this, &entry);
    if (context)
        context->Update();
    /* Items the data views show only now join their menu rings. */
    UIController::OnReload();
    if (model->GetModalState() != FRONTEND_MODAL_NONE && entry.element) {
        entry.element->SetClass("disabled", true);
        entry.element->SetProperty("display", "none");
    }
    FocusCurrentEntry();
}

void FrontendUIController::OpenModal(int modal)
{
    if (modal < 0 || modal >= FRONTEND_MODALS)
        return;
    UI::MenuElement &panel = stateTable[model->GetMenuState()];
    if (panel.element) {
        panel.element->SetClass("disabled", true);
        panel.element->SetProperty("display", "none");
    }
    /* The item the dialog was opened from takes the cursor back when it closes. */
    if (model->GetModalState() == FRONTEND_MODAL_NONE)
        modalOpener = FocusedId();
    RendererPushPreFadeColour(kDialogVeil);
    veilsPushed++;
    model->SetModalState(modal);
    UI::PlaySound(UI_SOUND_START);
    if (modalTable[modal].element)
        modalTable[modal].element->SetClass("onscreen", true);
    FocusCurrentEntry();
}

void FrontendUIController::CloseModal()
{
    UI::MenuElement &panel = stateTable[model->GetMenuState()];
    if (panel.element) {
        panel.element->SetClass("disabled", false);
        panel.element->RemoveProperty("display");
    }
    /* Only the veils this screen pushed come off: a close with no dialog open (a plain
     * reset) leaves another owner's colour alone, and a dialog opened over another
     * takes both of its veils with it. */
    for (; veilsPushed > 0; veilsPushed--)
        RendererPopPreFadeColour();
    const bool wasOpen = model->GetModalState() != FRONTEND_MODAL_NONE;
    if (wasOpen)
        model->SetModalState(FRONTEND_MODAL_NONE);
    const std::string opener = wasOpen ? modalOpener : std::string();
    modalOpener.clear();
    if (!IsVisible() || !RestoreFocus(opener, false))
        FocusCurrentEntry();
}

void FrontendUIController::FocusCurrentEntry()
{
    /* A hidden title screen keeps its place but takes no focus: another screen may be
     * showing and taking keys (the level select sets the menu state it returns to).
     * Showing the screen enters its menu state again, and focuses it then. */
    if (!IsVisible())
        return;
    UI::MenuElement &entry = CurrentEntry();
    UI::FocusElement(entry.element, entry.focusId, true);
}

void FrontendUIController::RestartEntryAnimation()
{
    if (model->GetModalState() != FRONTEND_MODAL_NONE) {
        if (CurrentEntry().element)
            CurrentEntry().element->SetClass("onscreen", true);
        return;
    }
    Rml::Element *panel = stateTable[model->GetMenuState()].element;
    if (!panel)
        return;
    panel->SetClass("onscreen", false);
    panel->UpdateStyle();
    panel->SetClass("onscreen", true);
}

void FrontendUIController::ClearEntryAnimation()
{
    if (Rml::Element *panel = stateTable[model->GetMenuState()].element)
        panel->SetClass("onscreen", false);
    const int modal = model->GetModalState();
    if (modal >= 0 && modal < FRONTEND_MODALS && modalTable[modal].element)
        modalTable[modal].element->SetClass("onscreen", false);
}

bool FrontendUIController::HandleAction(int action)
{
    /* The entry is copied: its escape may rebuild or leave it. */
    UI::MenuElement entry = CurrentEntry();
    if (action != entry.escapeAction)
        return false;
    ClearEntryAnimation();
    goingBack = true;
    entry.onEscape();
    goingBack = false;
    suppressNavSound = false;
    return true;
}

void FrontendUIController::LeaveSubScreen(int state)
{
    UI::MenuElement &entry = stateTable[state];
    /* Without its sub-screen the panel has nothing to ask: it is left at once. */
    if (!entry.subController || entry.subController->HandleEscape(entry.escapeAction))
        SetMenuState(FRONTEND_MENU_OPTIONS);
}

void FrontendUIController::ProcessEvent(Rml::Event &event)
{
    UIController::ProcessEvent(event);
    switch (event.GetId()) {
    case Rml::EventId::Keydown:
    case Rml::EventId::Click:
        g_frontendIdleTime = 0.f;
        break;
    case Rml::EventId::Animationend:
        if (Rml::Element *current = event.GetCurrentElement())
            current->SetClass("onscreen", false);
        break;
    default:
        break;
    }
}

void FrontendUIController::Update(float dt)
{
    const int state = model->GetMenuState();
    if (state == FRONTEND_MENU_MAIN) {
        g_frontendIdleTime += dt;
        if (g_frontendIdleTime > FRONTEND_IDLE_DEMO_SECONDS) {
            /* A dialog left open here would keep its veil on the stack while the demo
             * runs and add another when the menu comes back: it is closed first. */
            if (model->GetModalState() != FRONTEND_MODAL_NONE)
                CloseModal();
            RequestGameState(UI_SCREEN_DEMO);
            g_frontendIdleTime = 0.f;
        }
    } else if (state == FRONTEND_MENU_DISPLAY || state == FRONTEND_MENU_LICENSES || state == FRONTEND_MENU_DEBUG) {
        if (UITemplateController *sub = stateTable[state].subController)
            sub->Update(dt);
    }
}

bool FrontendUIController::HoldPanelCursor()
{
    const int state = model->GetMenuState();
    if (!IsVisible() || model->GetModalState() != FRONTEND_MODAL_NONE || state < 0 || state >= FRONTEND_MENU_STATES)
        return false;
    UITemplateController *sub = stateTable[state].subController;
    /* The sub-screens serve the pause menu too: only one entered from this panel. */
    return sub && sub->GetOwner() == this && sub->GetEntry() == &stateTable[state] && sub->HoldCursor();
}

void FrontendUIController::SetVisible(bool show)
{
    UIController::SetVisible(show);
    if (!show)
        return;
    if (IsReloading())
        RestoreMenuState();
    else
        SetMenuState(model->GetMenuState());
}

/* -------------------------------------------------------------------------------- */
/* Save slots                                                                       */
/* -------------------------------------------------------------------------------- */

void FrontendUIController::LoadSaveSlots()
{
    const FrontendGameLink &link = FRONTEND_GetGameLink();
    const char *text = link.dbText ? link.dbText(kEmptySlotToken) : nullptr;
    const std::string empty = text ? text : kEmptySlotToken;
    auto write_descriptions = [&] {
        for (int slot = 0; slot < SAVE_SLOTS; slot++) {
            char *description = (char *)savePayload + SAVE_SLOT_OFFSET(slot);
            memset(description, 0, SAVE_DESCRIPTION_SIZE);
            memcpy(description, empty.data(), std::min(empty.size(), size_t(SAVE_DESCRIPTION_SIZE - 1)));
        }
    };
    write_descriptions();
    for (int slot = 0; slot < SAVE_SLOTS; slot++) {
        uint8_t *progress = savePayload + SAVE_SLOT_PROGRESS_OFFSET(slot);
        Put32(progress + PROGRESS_WORLD, kNewSlotLevelCode);
        Put32(progress + PROGRESS_LIVES, kNewSlotLives);
    }
    const bool read = link.readSaveFile && link.readSaveFile(savePayload);
    if (!read) {
        /* A player's file that could not be read has been kept aside by the save layer
         * (or is refused its overwrite): what is written here replaces nothing of theirs. */
        write_descriptions();
        if (link.writeSaveFile)
            link.writeSaveFile(savePayload);
    }
    RefreshSaveSlots();
}

void FrontendUIController::RefreshSaveSlots()
{
    std::vector<FrontendUIModel::SaveSlotData> rows(SAVE_SLOTS);
    for (int slot = 0; slot < SAVE_SLOTS; slot++) {
        const uint8_t *progress = savePayload + SAVE_SLOT_PROGRESS_OFFSET(slot);
        const uint32_t code = uint32_t(Get32(progress + PROGRESS_WORLD));
        FrontendUIModel::SaveSlotData &row = rows[size_t(slot)];
        row.level = int(code / 10);
        row.sublevel = FRONTEND_SlotLabel(code);
        row.lives = Get32(progress + PROGRESS_LIVES);
        row.jigsaw_no = __builtin_popcount(uint32_t(Get32(progress + PROGRESS_JIGSAW)) & kJigsawPieceMask);
        row.completion = Get32(progress + PROGRESS_PERCENT);
        row.achievements = progress[PROGRESS_ACHIEVEMENTS] != 0;
    }
    model->SetSaveSlots(rows);
}

void FrontendUIController::SelectSave(int slot)
{
    if (slot < 0 || slot >= SAVE_SLOTS)
        return;
    const FrontendGameLink &link = FRONTEND_GetGameLink();
    uint8_t *current = link.options ? link.options + offsetof(OptionBlock, currentSlot) : nullptr;
    if (!current || *current != slot)
        UI::PlaySound(UI_SOUND_SELECT);
    if (current)
        *current = uint8_t(slot);
    /* A dialog closed over the panel gives the focus back to this slot, not to the one
     * current when the panel was entered (whose focus would select it again). */
    stateTable[FRONTEND_MENU_SAVES].focusId = "save-" + std::to_string(slot);
    if (link.progress)
        memcpy(link.progress, savePayload + SAVE_SLOT_PROGRESS_OFFSET(slot), SAVE_PROGRESS_SIZE);
    model->Dirty("show_delete_prompt");
}

void FrontendUIController::ResetLiveProgressForNewGame()
{
    const FrontendGameLink &link = FRONTEND_GetGameLink();
    if (link.progress)
        ClearProgress(link.progress);
    if (link.newGamePending)
        *link.newGamePending = 1;
    if (link.playerLives)
        *link.playerLives = kNewSlotLives;
    if (link.pickupTotal)
        *link.pickupTotal = 0;
}

void FrontendUIController::PlayGame(int mode)
{
    if (mode < 0)
        return;
    const FrontendGameLink &link = FRONTEND_GetGameLink();
    if (mode == 0) {
        ResetLiveProgressForNewGame();
        if (link.saveGlobalData)
            link.saveGlobalData();
    } else {
        /* A continue whose slot cannot be read still starts the island, with the slot's
         * copy selected here as the live progress. */
        if (link.loadSlot)
            link.loadSlot();
        if (link.newGamePending)
            *link.newGamePending = 0;
    }
    RequestGameState(UI_SCREEN_ISLAND);
    UI::PlaySound(UI_SOUND_START);
}

void FrontendUIController::DeleteSelectedGame()
{
    const FrontendGameLink &link = FRONTEND_GetGameLink();
    suppressNavSound = true;
    ResetLiveProgressForNewGame();
    const uint8_t *options = link.options;
    int slot = options ? options[offsetof(OptionBlock, currentSlot)] : 0;
    if (slot < 0 || slot >= SAVE_SLOTS)
        slot = 0;
    uint8_t *stored = savePayload + SAVE_SLOT_PROGRESS_OFFSET(slot);
    if (link.progress)
        memcpy(stored, link.progress, SAVE_PROGRESS_SIZE);
    else
        ClearProgress(stored);
    if (link.writeSaveFile)
        link.writeSaveFile(savePayload);
    RefreshSaveSlots();
    CloseModal();
}

/* -------------------------------------------------------------------------------- */
/* Password entry                                                                   */
/* -------------------------------------------------------------------------------- */

void FrontendUIController::EnterPasswordPanel()
{
    password.OnEntry();
}

void FrontendUIController::LeavePasswordPanel()
{
    password.OnEscape();
}

void FrontendUIController::UndoPassword()
{
    password.UndoPassword();
}
