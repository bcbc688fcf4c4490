/*
 * SystemInterface.h -- what the library asks of the program: time, translation, path
 * joining, logging, cursor, clipboard and on-screen keyboard. The program derives and
 * installs one with SetSystemInterface; the library never owns it.
 */
#pragma once

#include "Log.h"
#include "Types.h"
#include "Vector2.h"

namespace Rml {

class SystemInterface {
public:
    SystemInterface();
    virtual ~SystemInterface();

    /* Seconds since some fixed start; animations and transitions run on it. Default 0. */
    virtual double GetElapsedTime();
    /* Translates a text the library is about to show; the number of changes made.
     * Default: a copy, 0. */
    virtual int TranslateString(String &translated, const String &input);
    /* Joins path to the folder of document_path with '/': an absolute path is kept, "."
     * segments go, ".." climbs one folder, and a path that would climb above the root
     * stays at the root. */
    virtual void JoinPath(String &translated_path, const String &document_path, const String &path);
    /* Logs a message; default: standard error with a level prefix. True to go on. */
    virtual bool LogMessage(Log::Type type, const String &message);
    /* Default: nothing. */
    virtual void SetMouseCursor(const String &cursor_name);
    virtual void SetClipboardText(const String &text);
    virtual void GetClipboardText(String &text);
    virtual void ActivateKeyboard(Vector2f caret_position, float line_height);
    virtual void DeactivateKeyboard();
};

} // namespace Rml
