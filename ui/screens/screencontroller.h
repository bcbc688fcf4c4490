/*
 * screencontroller.h -- what the screen controllers share on top of UIController: the
 * screen's own data model, made with the common bindings before the document loads and
 * removed after the document is closed.
 *
 * Platform services: the UI library.
 */
#pragma once

#include "ui/uicontroller.h"

class ScreenController : public UIController {
public:
    /* Makes the data model model_name in context (logged and left empty when the name is
     * taken) with the common bindings. The subclass binds its own variables and ends its
     * constructor with Reload. */
    ScreenController(Rml::Context *context, std::string document_path, std::vector<UITemplateController *> sub_screens,
                     const std::string &model_name);
    /* Closes the document first, then removes the model it made. */
    ~ScreenController() override;

    /* Screens let the document have the actions they do not use: the UI root injects
     * them as keys, so the menu lists move by the library's own navigation. */
    bool HandleAction(int action) override;

protected:
    /* Adds the sub-screens' named glyph preloaders to this screen's map. */
    void AddSubScreenPreloaders();

    std::string modelName;
    Rml::DataModelConstructor model;
    Rml::DataModelHandle modelHandle;
    bool ownsModel = false;
};
