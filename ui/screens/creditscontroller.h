/*
 * creditscontroller.h -- the credits screen (screen 6). For now the screen is its
 * document and its data model "credits"; it keeps the name of its credits text file.
 *
 * Platform services: the UI library.
 */
#pragma once

#include "ui/screens/screencontroller.h"

class CreditsUIController : public ScreenController {
public:
    /* Builds the model and loads "credits.rml"; credits_file is under the UI folder. */
    CreditsUIController(Rml::Context *context, std::string credits_file);
    const std::string &GetCreditsFile() const { return creditsFile; }

private:
    std::string creditsFile;
};
