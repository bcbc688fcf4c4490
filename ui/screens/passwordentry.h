/*
 * passwordentry.h -- the title screen's password panel: 15 symbols typed with the four
 * direction keys (up 1, right 2, down 3, left 4), the last one deleted with the delete key,
 * and the code handed to the game's password decoder on the fifteenth. A rejected code
 * clears the entry at once; a progress code waits in a dialog for the player's word (it
 * disables achievements for the slot), a secret code in a notice.
 *
 * The panel lives in the title screen's document and data model ("frontend"): the screen
 * binds the entry into its model and hands it its dialogs and menu state.
 *
 * Platform services: the UI library; the game link (decoder, slots, game state).
 */
#pragma once

#include <RmlUi/Core.h>

#include <functional>
#include <vector>

/* Places of a password. */
#define PASSWORD_ENTRY_LENGTH 15
/* What the title screen's dialogs are numbered. */
#define PASSWORD_MODAL_PROGRESS 1 /* "disable-achievements-modal" */
#define PASSWORD_MODAL_SECRET 3   /* "secret-modal" */
/* Values of a place besides the symbols 1..4. */
#define PASSWORD_PLACE_DELETED 0
#define PASSWORD_PLACE_CLEARED (-1)

class PasswordEntry {
public:
    /* What the entry asks of the title screen; null entries are skipped. setPlace and
     * clearPlaces mirror the places into the screen's own model when it holds them
     * (otherwise BindPlaces binds the entry's own copy). clearNewGamePending tells the
     * screen's new-game flag that the island goes on from the code's progress. */
    struct Screen {
        std::function<void(int)> openModal;
        std::function<void()> closeModal;
        std::function<void(int)> setMenuState;
        std::function<void(int index, int value)> setPlace;
        std::function<void()> clearPlaces;
        std::function<void()> clearNewGamePending;
    };

    PasswordEntry();
    void SetScreen(Screen screen);
    /* Binds "password" to the entry's own places, for a model that does not hold them. */
    void BindPlaces(Rml::DataModelConstructor &model);
    /* Binds "keydown_to_set_password_key", "clear_password", "apply_password" and
     * "undo_password"; none stops the event. */
    void BindEvents(Rml::DataModelConstructor &model);

    /* Entering the panel: an empty entry. */
    void OnEntry();
    /* The back action on the panel: the slot's stored progress back, the island map, and
     * the save panel at the next visit. */
    void OnEscape();
    /* A symbol, or delete, by the library's key identifier; other keys do nothing. */
    void KeyDown(int key);
    /* Clears every place and the cursor, and closes a dialog. */
    void ResetPasswordEntry();
    /* The player confirms a progress code: stored in the slot without achievements. */
    void ApplyPassword();
    /* The player declines it: the slot's stored progress is live again. */
    void UndoPassword();

    const std::vector<int> &GetPlaces() const { return places; }
    int GetCursor() const { return cursor; }

private:
    void CheckPassword();
    void SetPlace(int index, int value);
    void ClearPassword();
    void LeaveToIsland();

    Rml::DataModelHandle handle;
    Screen screen;
    std::vector<int> places;
    int cursor = 0;
};
