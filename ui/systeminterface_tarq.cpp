/*
 * systeminterface_tarq.cpp -- translation of UI texts through the game database.
 */
#include "ui/systeminterface_tarq.h"

#include "ui/uilink.h"

SystemInterface_Tarq::SystemInterface_Tarq(TarqDatabase *db) : database(db)
{
}

static bool IsTokenCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

/* The first "#" followed by at least one token character: its position and the length
 * of the token with its "#"; false when there is none. */
static bool FindFirstToken(const Rml::String &text, size_t &start, size_t &length)
{
    for (size_t hash = text.find('#'); hash != Rml::String::npos; hash = text.find('#', hash + 1)) {
        size_t end = hash + 1;
        while (end < text.size() && IsTokenCharacter(text[end]))
            end++;
        if (end > hash + 1) {
            start = hash;
            length = end - hash;
            return true;
        }
    }
    return false;
}

int SystemInterface_Tarq::TranslateString(Rml::String &translated, const Rml::String &input)
{
    size_t start = 0, length = 0;
    if (!FindFirstToken(input, start, length)) {
        translated = input;
        return 0;
    }
    Rml::String text = input;
    const UIGameLink &link = UI_GetGameLink();
    if (link.lookupToken) {
        const char *found = link.lookupToken(database, input.data() + start + 1, length - 1);
        if (found)
            text.replace(start, length, found);
    }

    /* Texts with a token show in multi-line boxes that want CR LF line ends. */
    translated.clear();
    translated.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\n' && i > 0 && text[i - 1] != '\r')
            translated += '\r';
        translated += text[i];
    }
    return 1;
}
