/*
 * debugoptions.cpp -- the debug options sub-screen.
 */
#include "ui/screens/debugoptions.h"

#include <SDL.h>
#include <stdlib.h>

#include "render/debugui.h"
#include "ui/uilink.h"

uint8_t DebugForceCrash;

namespace {

/* The language row's labels: the codes of the game's languages, in index order. */
const std::vector<std::string> kLanguageCodes = {"en", "de", "fr", "it", "es"};

} // namespace

DebugOptionsController::DebugOptionsController(Rml::Context *context_, std::string model_name)
    : UITemplateController(context_, std::move(model_name))
{
    if (!modelConstructor)
        return;
    modelConstructor.RegisterArray<std::vector<std::string>>();
    if (auto row = modelConstructor.RegisterStruct<DebugOption>()) {
        row.RegisterMember("value", &DebugOption::value);
        row.RegisterMember("options", &DebugOption::options);
        row.RegisterMember("name", &DebugOption::name);
    }
    modelConstructor.RegisterArray<std::vector<DebugOption>>();
    modelConstructor.Bind("debug_options", &options);
    modelConstructor.BindEventCallback("update_option", &DebugOptionsController::UpdateOption, this);
}

void DebugOptionsController::ProcessEvent(Rml::Event &event)
{
    if (event.GetId() == Rml::EventId::Animationend && event.GetCurrentElement())
        event.GetCurrentElement()->SetClass("onscreen", false);
}

void DebugOptionsController::AddGlyphPreloaders(GlyphPreloaderMap &preloaders)
{
    preloaders["debug-options"] = [](Rml::FontFaceHandle face) { return UI::PreloadFoundTokenGlyphs(face, "DebugUI"); };
}

void DebugOptionsController::AddOption(uint8_t *setting, const std::string &name,
                                       const std::vector<std::string> &labels, bool reload_ui)
{
    if (modelHandle)
        modelHandle.DirtyVariable("debug_options");
    if (!setting) {
        SDL_LogError(SDL_LOG_CATEGORY_ERROR,
                     "DebugOptionsController::AddOption: Parameter must be valid and cast to int pointer.");
        return;
    }
    DebugOption row;
    row.value = *setting;
    row.target = setting;
    row.name = name;
    row.options = labels;
    row.reload_ui = reload_ui;
    options.push_back(std::move(row));
}

void DebugOptionsController::ClearOptions()
{
    if (modelHandle)
        modelHandle.DirtyVariable("debug_options");
    options.clear();
}

bool DebugOptionsController::Initialize(UIController *owner_, UI::MenuElement *entry_)
{
    if (!UITemplateController::Initialize(owner_, entry_))
        return false;
    const UIGameLink &link = UI_GetGameLink();
    const std::vector<std::string> off_on = {"#Off", "#On"};
    ClearOptions();
    AddOption(&g_debugUIEnabled, "#DebugUIDrawTweekN", off_on, false);
    AddOption(&g_debugShowSafeAreas, "#DebugUIDrawSafeN", off_on, false);
    AddOption(link.pseudoLocalisation ? link.pseudoLocalisation() : nullptr, "#DebugUILangDebugN", off_on, true);
    AddOption(link.languageIndex ? link.languageIndex() : nullptr, "#DebugUILangOverrideN", kLanguageCodes, true);
    AddOption(&DebugForceCrash, "#DebugUIForceCrashN", {"#DebugUIToggleCrash", "#DebugUICrashed"}, false);
    return true;
}

void DebugOptionsController::UpdateOption(Rml::DataModelHandle, Rml::Event &event, const Rml::VariantList &arguments)
{
    if (arguments.empty())
        return;
    const int index = arguments[0].Get<int>();
    if (index < 0 || index >= (int)options.size())
        return;
    const int key = event.GetParameter<int>("key_identifier", 0);
    if (modelHandle)
        modelHandle.DirtyVariable("debug_options");
    DebugOption &row = options[(size_t)index];
    if (!UI::StepOption(row.value, key, (int)row.options.size()))
        return;
    /* Written also when the step was clamped: the same value again. */
    *row.target = (uint8_t)row.value;
    if (row.reload_ui) {
        /* The documents are replaced under this event: nothing else may see it, and the
         * key must not act again on the new documents. */
        event.StopImmediatePropagation();
        if (reloadAll)
            reloadAll();
        UI::ConsumeButtonActions();
    }
}

void DebugOptionsController::Update(float)
{
    for (DebugOption &row : options) {
        if (row.value != *row.target) {
            if (modelHandle)
                modelHandle.DirtyVariable("debug_options");
            row.value = *row.target;
        }
    }
    if (DebugForceCrash) {
        SDL_LogCritical(SDL_LOG_CATEGORY_APPLICATION, "DebugOptionsController::Update: Forced crash.");
        abort();
    }
}
