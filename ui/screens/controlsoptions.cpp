/*
 * controlsoptions.cpp -- the controls sub-screen.
 */
#include "ui/screens/controlsoptions.h"

#include <ctype.h>
#include <string.h>

#include <algorithm>
#include <iterator>

#include "render/renderer.h"
#include "ui/screens/optionstore.h"
#include "ui/uicommon.h"
#include "ui/uilink.h"

const float kControlsPreFadeColour[4] = {0.f, 0.f, 0.f, 0.8f};

namespace {

/* Inputs shown by a word of the database; pad inputs by their name without the pad. */
const struct {
    const char *name;
    const char *label;
} kNamedInputs[] = {
    {"KEY_UP", "#KeyUp"},
    {"KEY_DOWN", "#KeyDown"},
    {"KEY_LEFT", "#KeyLeft"},
    {"KEY_RIGHT", "#KeyRight"},
    {"KEY_SPACE", "#KeySpace"},
    {"KEY_ENTER", "#KeyEnter"},
    {"KEY_NUMPAD_ENTER", "#KeyNumpadEnter"},
    {"KEY_ESCAPE", "#KeyEscape"},
    {"KEY_TAB", "#KeyTab"},
    {"KEY_BACKSPACE", "#KeyBackspace"},
    {"KEY_LSHIFT", "#KeyLeftShift"},
    {"KEY_RSHIFT", "#KeyRightShift"},
    {"KEY_LCTRL", "#KeyLeftCtrl"},
    {"KEY_RCTRL", "#KeyRightCtrl"},
    {"KEY_ALT", "#KeyAlt"}, /* either Alt key */
    {"KEY_LALT", "#KeyLeftAlt"},
    {"KEY_RALT", "#KeyRightAlt"},
    {"KEY_INSERT", "#KeyInsert"},
    {"KEY_DELETE", "#KeyDelete"},
    {"KEY_HOME", "#KeyHome"},
    {"KEY_END", "#KeyEnd"},
    {"KEY_PGUP", "#KeyPageUp"},
    {"KEY_PGDN", "#KeyPageDown"},
    {"KEY_MINUS", "-"},
    {"KEY_EQUALS", "="},
    {"KEY_LBRACKET", "["},
    {"KEY_RBRACKET", "]"},
    {"KEY_BACKSLASH", "\\"},
    {"KEY_SEMICOLON", ";"},
    {"KEY_QUOTE", "'"},
    {"KEY_BACKQUOTE", "`"},
    {"KEY_COMMA", ","},
    {"KEY_PERIOD", "."},
    {"KEY_SLASH", "/"},
    {"BTN_START", "#PadStart"},
    {"BTN_SELECT", "#PadBack"},
    {"BTN_DPAD_UP", "#PadUp"},
    {"BTN_DPAD_DOWN", "#PadDown"},
    {"BTN_DPAD_LEFT", "#PadLeft"},
    {"BTN_DPAD_RIGHT", "#PadRight"},
    {"AXIS_LX", "#PadLeftStick"},
    {"AXIS_LY", "#PadLeftStick"},
    {"AXIS_RX", "#PadRightStick"},
    {"AXIS_RY", "#PadRightStick"},
    {"AXIS_LT", "LT"},
    {"AXIS_RT", "RT"},
};

bool StartsWith(const std::string &text, const char *prefix)
{
    return text.compare(0, strlen(prefix), prefix) == 0;
}

/* "GP1_BTN_A" -> "BTN_A", "AXIS_GP2_LT" -> "AXIS_LT": a pad's input whichever pad. */
std::string WithoutPad(const std::string &name)
{
    if (name.size() > 4 && StartsWith(name, "GP") && isdigit((unsigned char)name[2]) && name[3] == '_')
        return name.substr(4);
    if (name.size() > 9 && StartsWith(name, "AXIS_GP") && isdigit((unsigned char)name[7]) && name[8] == '_')
        return "AXIS_" + name.substr(9);
    return name;
}

/* Inputs that read as one where all of a group are listed. */
const struct {
    const char *names[4];
    const char *label;
} kInputGroups[] = {
    {{"KEY_UP", "KEY_DOWN", "KEY_LEFT", "KEY_RIGHT"}, "#KeyArrows"},
    {{"KEY_NUMPAD_8", "KEY_NUMPAD_2", "KEY_NUMPAD_4", "KEY_NUMPAD_6"}, "#KeyNumpadArrows"},
    {{"BTN_DPAD_UP", "BTN_DPAD_DOWN", "BTN_DPAD_LEFT", "BTN_DPAD_RIGHT"}, "#PadDpad"},
};

std::string Translated(const std::string &label)
{
    Rml::String text = label;
    if (Rml::SystemInterface *system = Rml::GetSystemInterface())
        system->TranslateString(text, label);
    return text;
}

} // namespace

std::string UI_InputListLabel(const std::string &names)
{
    std::vector<std::string> inputs;
    for (size_t at = 0; at < names.size();) {
        const size_t end = std::min(names.find(' ', at), names.size());
        if (end > at)
            inputs.push_back(WithoutPad(names.substr(at, end - at)));
        at = end + 1;
    }
    std::vector<std::string> labels;
    auto add = [&labels](const std::string &label) {
        if (std::find(labels.begin(), labels.end(), label) == labels.end())
            labels.push_back(label);
    };
    std::vector<bool> grouped(inputs.size(), false);
    for (const auto &group : kInputGroups) {
        std::vector<size_t> found;
        for (const char *name : group.names)
            for (size_t i = 0; i < inputs.size(); i++)
                if (inputs[i] == name)
                    found.push_back(i);
        if (found.size() != std::size(group.names))
            continue;
        for (size_t i : found)
            grouped[i] = true;
    }
    for (size_t i = 0; i < inputs.size(); i++) {
        for (const auto &group : kInputGroups)
            if (grouped[i] && inputs[i] == group.names[0])
                add(group.label);
        if (grouped[i])
            continue;
        /* Keys pressed together: each named, joined by '+'. */
        std::string chord;
        for (size_t at = 0; at <= inputs[i].size();) {
            const size_t end = std::min(inputs[i].find('+', at), inputs[i].size());
            const std::string label = UI_InputLabel(inputs[i].substr(at, end - at));
            chord += (chord.empty() ? "" : " + ") + (inputs[i].find('+') == std::string::npos ? label : Translated(label));
            at = end + 1;
        }
        add(chord);
    }
    if (labels.empty())
        return "-";
    if (labels.size() == 1)
        return labels[0];
    /* The document translates one token of a text: several are translated here. */
    std::string text;
    for (const std::string &label : labels)
        text += (text.empty() ? "" : ", ") + Translated(label);
    return text;
}

std::string UI_InputLabel(const std::string &full_name)
{
    if (full_name.empty() || full_name == "KEY_NONE")
        return "-";
    const std::string name = WithoutPad(full_name);
    for (const auto &named : kNamedInputs)
        if (name == named.name)
            return named.label;
    if (StartsWith(name, "BTN_"))
        return name.substr(4); /* A, B, X, Y, LB, RB, LS, RS */
    if (!StartsWith(name, "KEY_"))
        return name;
    const std::string key = name.substr(4);
    if (key.size() == 1)
        return key; /* a letter */
    if (StartsWith(key, "NUMBER_"))
        return key.substr(7);
    if (StartsWith(key, "NUMPAD_") && key.size() == 8)
        return "#KeyNumpad " + key.substr(7);
    if (key[0] == 'F' && key.size() <= 3 && isdigit((unsigned char)key[1]))
        return key;
    /* Any other key: its name in words, "PRINTSCR" -> "Printscr", "NUMPAD_MINUS" ->
     * "Numpad Minus". */
    std::string words;
    for (size_t i = 0; i < key.size(); i++)
        words += key[i] == '_' ? ' ' : (i == 0 || key[i - 1] == '_') ? key[i] : char(tolower((unsigned char)key[i]));
    return words;
}

ShowControlsController::ShowControlsController(Rml::Context *context_, std::string model_name)
    : UITemplateController(context_, std::move(model_name))
{
    if (!modelConstructor)
        return;
    modelConstructor.Bind("invert_x", &invert_x);
    modelConstructor.Bind("invert_y", &invert_y);
    if (auto row = modelConstructor.RegisterStruct<Binding>()) {
        row.RegisterMember("action", &Binding::action);
        row.RegisterMember("key", &Binding::key);
        row.RegisterMember("pad", &Binding::pad);
    }
    modelConstructor.RegisterArray<std::vector<Binding>>();
    modelConstructor.Bind("bindings", &bindings);
    modelConstructor.Bind("menu_bindings", &menuBindings);
    modelConstructor.BindEventCallback("update_invert_x", [this](Rml::DataModelHandle, Rml::Event &event,
                                                                 const Rml::VariantList &) {
        StepInvert(event, UI_CAMERA_AXIS_X);
    });
    modelConstructor.BindEventCallback("update_invert_y", [this](Rml::DataModelHandle, Rml::Event &event,
                                                                 const Rml::VariantList &) {
        StepInvert(event, UI_CAMERA_AXIS_Y);
    });
}

void ShowControlsController::StepInvert(Rml::Event &event, int axis)
{
    const int key = event.GetParameter<int>("key_identifier", 0);
    int &value = axis == UI_CAMERA_AXIS_X ? invert_x : invert_y;
    if (modelHandle)
        modelHandle.DirtyVariable(axis == UI_CAMERA_AXIS_X ? "invert_x" : "invert_y");
    const int before = value;
    /* The game hears only of a change; a clamped step leaves it as it was. */
    if (UI::StepOption(value, key, 2) && value != before && UI_GetGameLink().setCameraInvert)
        UI_GetGameLink().setCameraInvert(axis, value != 0 ? 1 : 0);
}

void ShowControlsController::ProcessEvent(Rml::Event &event)
{
    if (event.GetId() == Rml::EventId::Animationend && event.GetCurrentElement())
        event.GetCurrentElement()->SetClass("onscreen", false);
}

bool ShowControlsController::HandleEscape(int)
{
    if (!UI::SaveSettingsOnLeaving(*this))
        return false;
    if (preFadePushed) {
        RendererPopPreFadeColour();
        preFadePushed = false;
    }
    return true;
}

void ShowControlsController::AddGlyphPreloaders(GlyphPreloaderMap &preloaders)
{
    preloaders["controls-bindings"] = [this](Rml::FontFaceHandle face) {
        RefreshBindings();
        std::vector<std::string> texts;
        for (const std::vector<Binding> *list : {&bindings, &menuBindings})
            for (const Binding &b : *list)
                for (const std::string *text : {&b.action, &b.key, &b.pad})
                    texts.push_back(*text);
        return UI::PreloadTranslatedGlyphs(face, texts);
    };
}

void ShowControlsController::RefreshBindings()
{
    const UIGameLink &link = UI_GetGameLink();
    std::vector<Binding> rows, menuRows;
    if (link.controlBindings)
        for (const UIControlBinding &b : link.controlBindings())
            (b.menu ? menuRows : rows).push_back({"#" + b.action, UI_InputListLabel(b.key), UI_InputListLabel(b.pad)});
    if (modelHandle) {
        modelHandle.DirtyVariable("bindings");
        modelHandle.DirtyVariable("menu_bindings");
    }
    bindings = std::move(rows);
    menuBindings = std::move(menuRows);
}

bool ShowControlsController::Initialize(UIController *owner_, UI::MenuElement *entry_)
{
    if (!UITemplateController::Initialize(owner_, entry_))
        return false;
    if (modelHandle) {
        modelHandle.DirtyVariable("invert_x");
        modelHandle.DirtyVariable("invert_y");
    }
    const UIGameLink &link = UI_GetGameLink();
    invert_x = link.cameraInvert ? link.cameraInvert(UI_CAMERA_AXIS_X) : 0;
    invert_y = link.cameraInvert ? link.cameraInvert(UI_CAMERA_AXIS_Y) : 0;
    RefreshBindings();
    if (!preFadePushed) {
        RendererPushPreFadeColour(kControlsPreFadeColour);
        preFadePushed = true;
    }
    return true;
}
