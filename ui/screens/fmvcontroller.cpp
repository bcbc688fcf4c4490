/*
 * fmvcontroller.cpp -- the film screen.
 */
#include "ui/screens/fmvcontroller.h"

#include <RmlUi/Core/ElementDocument.h>

FMVUIController::FMVUIController(Rml::Context *context_) : ScreenController(context_, "fmv.rml", {}, "fmv")
{
    Reload();
}

void FMVUIController::OnFocusLost()
{
    pausedByFocusLoss = true;
}

void FMVUIController::SetPromptVisible(bool visible)
{
    if (document)
        document->SetClass("showprompt", visible);
    promptVisible = visible;
    promptTimer = 0.f;
}
