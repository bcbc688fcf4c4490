/*
 * passwordentry.cpp -- the title screen's password panel.
 */
#include "ui/screens/passwordentry.h"

#include "ui/screens/optionstore.h"
#include "ui/uicommon.h"
#include "ui/uilink.h"

namespace {

/* Menu state of the title screen's save panel, where the next visit opens. */
const int kMenuStateSaves = 1;
/* Decoder results. */
const int kDecodedProgress = 1;
const int kDecodedSecret = 2;

int SymbolOfKey(int key)
{
    switch (key) {
    case Rml::Input::KI_UP:
        return 1;
    case Rml::Input::KI_RIGHT:
        return 2;
    case Rml::Input::KI_DOWN:
        return 3;
    case Rml::Input::KI_LEFT:
        return 4;
    default:
        return 0;
    }
}

void LoadCurrentSlot()
{
    const UIGameLink &link = UI_GetGameLink();
    if (link.loadSlot)
        link.loadSlot();
}

} // namespace

PasswordEntry::PasswordEntry() : places(PASSWORD_ENTRY_LENGTH, PASSWORD_PLACE_DELETED)
{
}

void PasswordEntry::SetScreen(Screen screen_)
{
    screen = std::move(screen_);
}

void PasswordEntry::BindPlaces(Rml::DataModelConstructor &model)
{
    if (!model)
        return;
    handle = model.GetModelHandle();
    model.RegisterArray<std::vector<int>>();
    model.Bind("password", &places);
}

void PasswordEntry::BindEvents(Rml::DataModelConstructor &model)
{
    if (!model)
        return;
    typedef Rml::DataModelHandle H;
    typedef const Rml::VariantList L;
    model.BindEventCallback("keydown_to_set_password_key", [this](H, Rml::Event &event, L &) { KeyDown(UI::EventKey(event)); });
    model.BindEventCallback("clear_password", [this](H, Rml::Event &, L &) { ResetPasswordEntry(); });
    model.BindEventCallback("apply_password", [this](H, Rml::Event &, L &) { ApplyPassword(); });
    model.BindEventCallback("undo_password", [this](H, Rml::Event &, L &) { UndoPassword(); });
}

void PasswordEntry::SetPlace(int index, int value)
{
    /* The sixteenth key after a kept secret code lands past the last place: nothing stored. */
    if (index < 0 || index >= PASSWORD_ENTRY_LENGTH)
        return;
    places[size_t(index)] = value;
    if (screen.setPlace)
        screen.setPlace(index, value);
    if (handle)
        handle.DirtyVariable("password");
}

void PasswordEntry::ClearPassword()
{
    for (int &place : places)
        place = PASSWORD_PLACE_CLEARED;
    if (screen.clearPlaces)
        screen.clearPlaces();
    if (handle)
        handle.DirtyVariable("password");
}

void PasswordEntry::LeaveToIsland()
{
    if (screen.clearNewGamePending)
        screen.clearNewGamePending();
    const UIGameLink &link = UI_GetGameLink();
    if (link.setGameState)
        link.setGameState(UI_SCREEN_ISLAND);
}

void PasswordEntry::OnEntry()
{
    ClearPassword();
    cursor = 0;
}

void PasswordEntry::OnEscape()
{
    if (screen.setMenuState)
        screen.setMenuState(kMenuStateSaves);
    LoadCurrentSlot();
    LeaveToIsland();
}

void PasswordEntry::ResetPasswordEntry()
{
    ClearPassword();
    cursor = 0;
    if (screen.closeModal)
        screen.closeModal();
}

void PasswordEntry::KeyDown(int key)
{
    const int symbol = SymbolOfKey(key);
    if (symbol != 0) {
        SetPlace(cursor, symbol);
        cursor++;
    } else if (key == Rml::Input::KI_DELETE) {
        if (cursor > 0) {
            cursor--;
            SetPlace(cursor, PASSWORD_PLACE_DELETED);
        }
    } else {
        return;
    }
    UI::PlaySound(UI_SOUND_SELECT);
    if (cursor >= PASSWORD_ENTRY_LENGTH)
        CheckPassword();
}

void PasswordEntry::CheckPassword()
{
    unsigned char code[PASSWORD_ENTRY_LENGTH + 1] = {};
    for (int i = 0; i < PASSWORD_ENTRY_LENGTH; i++)
        code[i] = (unsigned char)(places[size_t(i)] & 0xff);
    const UIGameLink &link = UI_GetGameLink();
    const int result = link.decodePassword ? link.decodePassword(code) : 0;
    if (result == kDecodedProgress || result == kDecodedSecret) {
        UI::PlaySound(UI_SOUND_START);
        if (screen.openModal)
            screen.openModal(result == kDecodedProgress ? PASSWORD_MODAL_PROGRESS : PASSWORD_MODAL_SECRET);
        return;
    }
    UI::PlaySound(UI_SOUND_REJECT);
    ResetPasswordEntry();
}

void PasswordEntry::ApplyPassword()
{
    const UIGameLink &link = UI_GetGameLink();
    if (link.disableAchievements)
        link.disableAchievements();
    if (link.saveSlot)
        link.saveSlot(UI::LiveOptionBlock().currentSlot);
    ResetPasswordEntry();
    if (screen.setMenuState)
        screen.setMenuState(kMenuStateSaves);
    UI::PlaySound(UI_SOUND_START);
    LeaveToIsland();
}

void PasswordEntry::UndoPassword()
{
    ResetPasswordEntry();
    LoadCurrentSlot();
}
