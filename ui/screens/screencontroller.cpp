/*
 * screencontroller.cpp -- a screen's data model around its document.
 */
#include "ui/screens/screencontroller.h"

#include <RmlUi/Core/ElementDocument.h>

#include "ui/uitemplatecontroller.h"

ScreenController::ScreenController(Rml::Context *context_, std::string document_path,
                                   std::vector<UITemplateController *> sub_screens, const std::string &model_name)
    : UIController(context_, std::move(document_path), std::move(sub_screens)), modelName(model_name)
{
    ownsModel = UI::CreateModel(context, modelName, documentPath.c_str(), model);
    if (ownsModel)
        modelHandle = model.GetModelHandle();
}

ScreenController::~ScreenController()
{
    CloseDocument();
    if (context && ownsModel)
        context->RemoveDataModel(modelName);
}

bool ScreenController::HandleAction(int)
{
    return false;
}

void ScreenController::AddSubScreenPreloaders()
{
    for (UITemplateController *sub : subScreens)
        if (sub)
            sub->AddGlyphPreloaders(glyphPreloaders);
}
