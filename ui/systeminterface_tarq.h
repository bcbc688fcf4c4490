/*
 * systeminterface_tarq.h -- the game's system interface of the UI: the SDL one with the
 * game's localisation. A text that holds a token such as "#SFXVolume" gets its first
 * token replaced by that token's text in the current language, looked up in the game
 * database through the game link (uilink.h).
 *
 * Platform services: those of SystemInterface_SDL; the game database through the link.
 */
#pragma once

#include "ui/systeminterface_sdl.h"

struct TarqDatabase;

class SystemInterface_Tarq : public SystemInterface_SDL {
public:
    /* db is not owned; null translates no token (they stay as written). */
    explicit SystemInterface_Tarq(TarqDatabase *db);

    /* 0 when input holds no token ("#" and one or more letters, digits or underscores):
     * translated is then a plain copy. Otherwise 1, known token or not: the first token
     * is replaced by its text when the database has one (later tokens stay as written),
     * and every line feed not already after a carriage return gets one, except a line
     * feed that opens the text. */
    int TranslateString(Rml::String &translated, const Rml::String &input) override;

    TarqDatabase *GetDatabase() const { return database; }

private:
    TarqDatabase *database;
};
