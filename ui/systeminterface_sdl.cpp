/*
 * systeminterface_sdl.cpp -- the UI library's system interface over SDL and the
 * translation of SDL events into calls of a UI context.
 */
#include "ui/systeminterface_sdl.h"

#include <SDL.h>

#include <string.h>

/* SDL's system cursor for each UICursor entry, in UICursor order. */
static const SDL_SystemCursor s_systemCursors[UI_CURSOR_COUNT] = {
    SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_SIZEALL, SDL_SYSTEM_CURSOR_HAND, SDL_SYSTEM_CURSOR_SIZENWSE,
    SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_IBEAM,  SDL_SYSTEM_CURSOR_NO,
};

/* A style's cursor name that begins with this selects the move cursor (the library's
 * own names for its scrolling cursors). */
static const char UI_SCROLL_CURSOR_PREFIX[] = "rmlui-scroll";

int UI_CursorForName(const Rml::String &name)
{
    static const struct {
        const char *name;
        int cursor;
    } names[] = {
        {"", UI_CURSOR_DEFAULT},         {"arrow", UI_CURSOR_DEFAULT},  {"move", UI_CURSOR_MOVE},
        {"pointer", UI_CURSOR_POINTER},  {"resize", UI_CURSOR_RESIZE},  {"cross", UI_CURSOR_CROSS},
        {"text", UI_CURSOR_TEXT},        {"unavailable", UI_CURSOR_UNAVAILABLE},
    };
    for (const auto &n : names)
        if (name == n.name)
            return n.cursor;
    if (name.compare(0, sizeof(UI_SCROLL_CURSOR_PREFIX) - 1, UI_SCROLL_CURSOR_PREFIX) == 0)
        return UI_CURSOR_MOVE;
    return -1;
}

SystemInterface_SDL::SystemInterface_SDL()
{
    /* Cursors belong to the video driver: without one there are none to make (and SDL
     * would reach for a driver that is gone). */
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    for (int i = 0; i < UI_CURSOR_COUNT; i++)
        cursors[i] = SDL_CreateSystemCursor(s_systemCursors[i]);
}

SystemInterface_SDL::~SystemInterface_SDL()
{
    for (SDL_Cursor *&cursor : cursors) {
        if (cursor)
            SDL_FreeCursor(cursor);
        cursor = nullptr;
    }
}

void SystemInterface_SDL::SetWindow(SDL_Window *window_)
{
    window = window_;
}

void SystemInterface_SDL::SetCounter(uint64_t (*counter)(void), uint64_t (*frequency)(void))
{
    read_counter = counter;
    read_frequency = frequency;
    timer_started = false;
}

double SystemInterface_SDL::GetElapsedTime()
{
    const uint64_t now = read_counter ? read_counter() : SDL_GetPerformanceCounter();
    if (!timer_started) {
        timer_started = true;
        timer_start = now;
        timer_frequency = double(read_frequency ? read_frequency() : SDL_GetPerformanceFrequency());
        if (timer_frequency <= 0.0)
            timer_frequency = 1.0;
    }
    return double(now - timer_start) / timer_frequency;
}

int UI_LogPriority(Rml::Log::Type type)
{
    switch (type) {
    case Rml::Log::LT_ERROR:
    case Rml::Log::LT_ASSERT: return SDL_LOG_PRIORITY_ERROR;
    case Rml::Log::LT_WARNING: return SDL_LOG_PRIORITY_WARN;
    case Rml::Log::LT_DEBUG: return SDL_LOG_PRIORITY_DEBUG;
    default: return SDL_LOG_PRIORITY_INFO;
    }
}

bool SystemInterface_SDL::LogMessage(Rml::Log::Type type, const Rml::String &message)
{
    SDL_LogMessage(SDL_LOG_CATEGORY_APPLICATION, SDL_LogPriority(UI_LogPriority(type)), "UI library: %s", message.c_str());
    return true;
}

void SystemInterface_SDL::SetMouseCursor(const Rml::String &cursor_name)
{
    const int cursor = UI_CursorForName(cursor_name);
    if (cursor < 0 || !cursors[cursor])
        return;
    SDL_SetCursor(cursors[cursor]);
}

void SystemInterface_SDL::SetClipboardText(const Rml::String &text)
{
    SDL_SetClipboardText(text.c_str());
}

void SystemInterface_SDL::GetClipboardText(Rml::String &text)
{
    char *clipboard = SDL_GetClipboardText();
    text = clipboard ? clipboard : "";
    SDL_free(clipboard);
}

SDL_Cursor *SystemInterface_SDL::GetCursor(int cursor) const
{
    return cursor >= 0 && cursor < UI_CURSOR_COUNT ? cursors[cursor] : nullptr;
}

/* ---- Input ---- */

int UIGetKeyModifierState()
{
    const SDL_Keymod sdl = SDL_GetModState();
    int modifiers = 0;
    if (sdl & KMOD_CTRL)
        modifiers |= Rml::Input::KM_CTRL;
    if (sdl & KMOD_SHIFT)
        modifiers |= Rml::Input::KM_SHIFT;
    if (sdl & KMOD_ALT)
        modifiers |= Rml::Input::KM_ALT;
    if (sdl & KMOD_NUM)
        modifiers |= Rml::Input::KM_NUMLOCK;
    if (sdl & KMOD_CAPS)
        modifiers |= Rml::Input::KM_CAPSLOCK;
    return modifiers;
}

int UIConvertMouseButton(int sdl_button)
{
    switch (sdl_button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return 3;
    }
}

Rml::Input::KeyIdentifier UIConvertKey(int sdl_key)
{
    using namespace Rml::Input;
    if (sdl_key >= SDLK_0 && sdl_key <= SDLK_9)
        return KeyIdentifier(KI_0 + (sdl_key - SDLK_0));
    if (sdl_key >= SDLK_a && sdl_key <= SDLK_z)
        return KeyIdentifier(KI_A + (sdl_key - SDLK_a));
    if (sdl_key >= SDLK_F1 && sdl_key <= SDLK_F12)
        return KeyIdentifier(KI_F1 + (sdl_key - SDLK_F1));
    if (sdl_key >= SDLK_F13 && sdl_key <= SDLK_F15)
        return KeyIdentifier(KI_F13 + (sdl_key - SDLK_F13));
    if (sdl_key >= SDLK_KP_1 && sdl_key <= SDLK_KP_9)
        return KeyIdentifier(KI_NUMPAD1 + (sdl_key - SDLK_KP_1));

    switch (sdl_key) {
    case SDLK_SPACE: return KI_SPACE;
    case SDLK_QUOTEDBL: return KI_OEM_7;
    case SDLK_PLUS: return KI_OEM_PLUS;
    case SDLK_COMMA: return KI_OEM_COMMA;
    case SDLK_MINUS: return KI_OEM_MINUS;
    case SDLK_PERIOD: return KI_OEM_PERIOD;
    case SDLK_SLASH: return KI_OEM_2;
    case SDLK_SEMICOLON: return KI_OEM_1;
    case SDLK_LEFTBRACKET: return KI_OEM_4;
    case SDLK_BACKSLASH: return KI_OEM_5;
    case SDLK_RIGHTBRACKET: return KI_OEM_6;
    case SDLK_BACKQUOTE: return KI_OEM_3;
    case SDLK_BACKSPACE: return KI_BACK;
    case SDLK_TAB: return KI_TAB;
    case SDLK_RETURN: return KI_RETURN;
    case SDLK_ESCAPE: return KI_ESCAPE;
    case SDLK_DELETE: return KI_DELETE;
    case SDLK_CAPSLOCK: return KI_CAPITAL;
    case SDLK_SCROLLLOCK: return KI_SCROLL;
    case SDLK_PAUSE: return KI_PAUSE;
    case SDLK_INSERT: return KI_INSERT;
    case SDLK_HOME: return KI_HOME;
    case SDLK_PAGEUP: return KI_PRIOR;
    case SDLK_END: return KI_END;
    case SDLK_PAGEDOWN: return KI_NEXT;
    case SDLK_RIGHT: return KI_RIGHT;
    case SDLK_LEFT: return KI_LEFT;
    case SDLK_DOWN: return KI_DOWN;
    case SDLK_UP: return KI_UP;
    case SDLK_NUMLOCKCLEAR: return KI_NUMLOCK;
    case SDLK_KP_DIVIDE: return KI_DIVIDE;
    case SDLK_KP_MULTIPLY: return KI_MULTIPLY;
    case SDLK_KP_MINUS: return KI_SUBTRACT;
    case SDLK_KP_PLUS: return KI_ADD;
    case SDLK_KP_ENTER: return KI_NUMPADENTER;
    case SDLK_KP_0: return KI_NUMPAD0;
    case SDLK_KP_PERIOD: return KI_DECIMAL;
    case SDLK_KP_EQUALS: return KI_OEM_NEC_EQUAL;
    case SDLK_HELP: return KI_HELP;
    case SDLK_CLEAR: return KI_CLEAR;
    case SDLK_LCTRL: return KI_LCONTROL;
    case SDLK_RCTRL: return KI_RCONTROL;
    case SDLK_LSHIFT: return KI_LSHIFT;
    case SDLK_RSHIFT: return KI_RSHIFT;
    case SDLK_LALT: return KI_LMENU;
    case SDLK_RALT: return KI_RMENU;
    case SDLK_LGUI: return KI_LMETA;
    case SDLK_RGUI: return KI_RMETA;
    default: return KI_UNKNOWN;
    }
}

bool UIProcessSDLEvent(Rml::Context *context, const SDL_Event &event)
{
    if (!context)
        return true;
    switch (event.type) {
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            context->SetDimensions(Rml::Vector2i(event.window.data1, event.window.data2));
            return true;
        }
        if (event.window.event == SDL_WINDOWEVENT_LEAVE)
            return context->ProcessMouseLeave();
        return true;
    case SDL_KEYDOWN: {
        const SDL_Keycode key = event.key.keysym.sym;
        bool result = context->ProcessKeyDown(UIConvertKey(key), UIGetKeyModifierState());
        /* Return also types a line end, as a text field expects. */
        if (key == SDLK_RETURN || key == SDLK_KP_ENTER)
            result = context->ProcessTextInput(Rml::String("\n")) && result;
        return result;
    }
    case SDL_KEYUP:
        return context->ProcessKeyUp(UIConvertKey(event.key.keysym.sym), UIGetKeyModifierState());
    case SDL_TEXTINPUT:
        return context->ProcessTextInput(Rml::String(event.text.text, strnlen(event.text.text, sizeof(event.text.text))));
    case SDL_MOUSEMOTION:
        return context->ProcessMouseMove(event.motion.x, event.motion.y, UIGetKeyModifierState());
    case SDL_MOUSEBUTTONDOWN: {
        const bool result = context->ProcessMouseButtonDown(UIConvertMouseButton(event.button.button),
                                                            UIGetKeyModifierState());
        SDL_CaptureMouse(SDL_TRUE);
        return result;
    }
    case SDL_MOUSEBUTTONUP:
        SDL_CaptureMouse(SDL_FALSE);
        return context->ProcessMouseButtonUp(UIConvertMouseButton(event.button.button), UIGetKeyModifierState());
    case SDL_MOUSEWHEEL:
        return context->ProcessMouseWheel(float(-event.wheel.y), UIGetKeyModifierState());
    default:
        return true;
    }
}
