/*
 * systeminterface_sdl.h -- the UI library's system interface over SDL (time from the
 * performance counter, SDL's system cursors, SDL's clipboard) and the translation of
 * SDL events into calls of a UI context (size, mouse leave, keys, text, mouse motion,
 * buttons and wheel). The library's log lines go into SDL's log, which the game writes
 * to its own log file.
 *
 * The game's own system interface (SystemInterface_Tarq) derives from this one and adds
 * the translation of texts. Main thread only: SDL captures the mouse there.
 *
 * Platform services: SDL (performance counter, system cursors, clipboard, modifier
 * state, mouse capture, events, log).
 */
#pragma once

#include <stdint.h>

#include <RmlUi/Core.h>

union SDL_Event;
struct SDL_Window;
struct SDL_Cursor;

/* The cursors of the UI, in the order they are made. */
enum UICursor {
    UI_CURSOR_DEFAULT = 0, /* arrow */
    UI_CURSOR_MOVE,        /* size-all */
    UI_CURSOR_POINTER,     /* hand */
    UI_CURSOR_RESIZE,      /* size north-west/south-east */
    UI_CURSOR_CROSS,       /* crosshair */
    UI_CURSOR_TEXT,        /* I-beam */
    UI_CURSOR_UNAVAILABLE, /* no */
    UI_CURSOR_COUNT
};

/* The cursor a style's cursor name selects: empty or "arrow", "move", "pointer",
 * "resize", "cross", "text", "unavailable", and any name that begins with "rmlui-scroll"
 * (move); -1 for every other name (the current cursor stays). */
int UI_CursorForName(const Rml::String &name);

/* The SDL log priority of a library message type: error and assert ERROR, warning WARN,
 * debug DEBUG, info and always INFO. */
int UI_LogPriority(Rml::Log::Type type);

class SystemInterface_SDL : public Rml::SystemInterface {
public:
    /* Makes the seven system cursors when SDL's video is running (a cursor SDL cannot
     * make stays null). */
    SystemInterface_SDL();
    /* Frees the cursors. */
    ~SystemInterface_SDL() override;

    void SetWindow(SDL_Window *window);
    SDL_Window *GetWindow() const { return window; }

    /* Seconds since the first call on this interface, from SDL's performance counter
     * (start and frequency read once, at that first call). */
    double GetElapsedTime() override;
    /* The counter and its frequency the elapsed time reads (SDL's performance counter by
     * default; a test sets a clock it moves itself). Set before the first reading. */
    void SetCounter(uint64_t (*counter)(void), uint64_t (*frequency)(void));
    /* The library's messages go into SDL's log, the game's log, at the priority of
     * UI_LogPriority, never to the standard streams. */
    bool LogMessage(Rml::Log::Type type, const Rml::String &message) override;
    /* Makes the cursor of that name current; an unknown name changes nothing. */
    void SetMouseCursor(const Rml::String &cursor_name) override;
    void SetClipboardText(const Rml::String &text) override;
    /* SDL's clipboard text (empty when there is none). */
    void GetClipboardText(Rml::String &text) override;

    /* The cursor made for one of the UICursor entries (null when SDL could not make it). */
    SDL_Cursor *GetCursor(int cursor) const;

private:
    SDL_Window *window = nullptr;
    SDL_Cursor *cursors[UI_CURSOR_COUNT] = {};
    uint64_t (*read_counter)(void) = nullptr; /* null: SDL's */
    uint64_t (*read_frequency)(void) = nullptr;
    bool timer_started = false;
    unsigned long long timer_start = 0;
    double timer_frequency = 1.0;
};

/* Hands one SDL event to the context: true when the UI did not consume it, and for
 * every event that is not translated. */
bool UIProcessSDLEvent(Rml::Context *context, const SDL_Event &event);
/* SDL's modifier state as the library's modifier bits (Control 1, Shift 2, Alt 4,
 * Caps Lock 16, Num Lock 32; either key of a pair counts). */
int UIGetKeyModifierState();
/* SDL's mouse button as the library's: left 0, right 1, middle 2, any other 3. */
int UIConvertMouseButton(int sdl_button);
/* The library's identifier of the key an SDL key code names; KI_UNKNOWN (0) for keys
 * the UI does not take (among them the apostrophe and the equals key). */
Rml::Input::KeyIdentifier UIConvertKey(int sdl_key);
