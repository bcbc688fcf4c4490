/*
 * uicommon.cpp -- the interface sounds, the common data-model bindings, focusing by id,
 * menu rings and glyph preloading.
 */
#include "ui/uicommon.h"

#include <RmlUi/Core/ElementText.h>
#include <RmlUi/Core/FileInterface.h>
#include <SDL.h>

#include <algorithm>
#include <new>

#include "ui/fontface.h"
#include "ui/uilink.h"

namespace {

/* The interface sounds by UISoundType: the name the sound start-up loaded, the volume. */
struct UISound {
    const char *name;
    int volume;
};
const UISound kUISounds[UI_SOUND_COUNT] = {
    {nullptr, 0}, {"SELECT", 75}, {"START", 75}, {"BON_BEEP", 50}, {"SEEDRED", 50}, {"CRYS", 50},
};
/* The "play_sound" argument of each sound, in UISoundType order (none has no name). */
const char *const kUISoundNames[UI_SOUND_COUNT] = {nullptr, "select", "start", "reject", "life", "crystal"};

std::vector<uint64_t> g_touchedFontFaces;

/* The item's own visibility, ancestors not counted: a document that is loaded hidden
 * passes its hidden visibility down by inheritance, which is not the item's own. */
bool IsOwnVisible(Rml::Element *item)
{
    if (item->IsVisible(false))
        return true;
    if (item->GetComputedValues().display == Rml::Style::Display::None)
        return false;
    Rml::Element *parent = item->GetParentNode();
    if (!parent || parent->IsVisible(true))
        return false; /* hidden by its own style */
    const Rml::Property *local = item->GetLocalProperty("visibility");
    return !local || local->ToString() != "hidden";
}

/* An "li" of a "ul.menuitems" list: a row of a panel or a question. */
bool IsMenuRow(Rml::Element *e)
{
    Rml::Element *parent = e->GetParentNode();
    return e->GetTagName() == "li" && parent && parent->GetTagName() == "ul" && parent->IsClassSet("menuitems");
}

/* The rows below e, in document order. */
void CollectMenuRows(Rml::Element *e, std::vector<Rml::Element *> &rows)
{
    for (int i = 0; i < e->GetNumChildren(); i++) {
        Rml::Element *child = e->GetChild(i);
        if (!child)
            continue;
        if (IsMenuRow(child))
            rows.push_back(child);
        else
            CollectMenuRows(child, rows);
    }
}

} // namespace

void UI::PlaySound(int sound)
{
    if (sound <= UI_SOUND_NONE || sound >= UI_SOUND_COUNT)
        return;
    const UIGameLink &link = UI_GetGameLink();
    if (link.playUISound)
        link.playUISound(kUISounds[sound].name, kUISounds[sound].volume);
}

void UI::PlaySelectSound()
{
    PlaySound(UI_SOUND_SELECT);
}

int UI::SoundByName(const std::string &name)
{
    for (int sound = UI_SOUND_SELECT; sound < UI_SOUND_COUNT; sound++)
        if (name == kUISoundNames[sound])
            return sound;
    return UI_SOUND_NONE;
}

bool UI::CreateModel(Rml::Context *context, const std::string &name, const char *who,
                     Rml::DataModelConstructor &constructor)
{
    if (!context)
        return false;
    if (context->GetDataModel(name)) {
        SDL_LogError(SDL_LOG_CATEGORY_ERROR, "%s: Data mode %s already exists.", who, name.c_str());
        return false;
    }
    constructor = context->CreateDataModel(name);
    if (!constructor)
        return false;
    BindCommon(constructor);
    return true;
}

void UI::RegisterSharedTypes(Rml::Context *context)
{
    /* The types live in a model of their own, made once and kept for the context's life:
     * its presence is what tells a later call that the context has them. */
    static const char kSharedTypesModel[] = "shared-types";
    if (!context || context->GetDataModel(kSharedTypesModel))
        return;
    Rml::DataModelConstructor constructor = context->CreateDataModel(kSharedTypesModel);
    if (constructor)
        constructor.RegisterArray<std::vector<int>>();
}

void UI::BindCommon(Rml::DataModelConstructor &constructor)
{
    if (!constructor)
        return;
    constructor.BindEventCallback("play_sound", [](Rml::DataModelHandle, Rml::Event &, const Rml::VariantList &args) {
        if (args.empty()) {
            PlaySound(UI_SOUND_REJECT);
            return;
        }
        if (args[0].GetType() != Rml::Variant::STRING)
            return;
        PlaySound(SoundByName(args[0].Get<Rml::String>()));
    });
    constructor.BindFunc("is_desktop", [](Rml::Variant &v) { v = true; });
    constructor.BindFunc("is_console", [](Rml::Variant &v) { v = false; });
    constructor.BindFunc("platform", [](Rml::Variant &v) { v = Rml::String("pc"); });
}

bool UI::FocusElement(Rml::Element *root, const std::string &id, bool focus_visible)
{
    if (!root)
        return false;
    if (id.empty())
        return root->Focus(focus_visible);
    Rml::Element *element = root->GetElementById(id);
    return element ? element->Focus(focus_visible) : false;
}

std::string UI::FocusedIdWithin(Rml::Element *root)
{
    Rml::Context *context = root ? root->GetContext() : nullptr;
    Rml::Element *focused = context ? context->GetFocusElement() : nullptr;
    if (!focused || focused == root)
        return std::string();
    for (Rml::Element *e = focused->GetParentNode(); e; e = e->GetParentNode())
        if (e == root)
            return focused->GetId();
    return std::string();
}

void UI::SetupMenuNavigation(Rml::Element *list)
{
    if (!list)
        return;
    std::vector<Rml::Element *> items;
    for (int i = 0; i < list->GetNumChildren(); i++) {
        Rml::Element *child = list->GetChild(i);
        if (child && child->GetTagName() == "li" && IsOwnVisible(child) && !child->IsClassSet("buttondisabled"))
            items.push_back(child);
    }
    if (items.size() < 2 || items.front()->GetId().empty() || items.back()->GetId().empty())
        return;
    /* A horizontal list keeps the navigation its style sheet gives it. */
    const Rml::Property *left = items.front()->GetProperty("nav-left");
    if (left && left->ToString() == "horizontal")
        return;
    const size_t n = items.size();
    for (size_t i = 0; i < n; i++) {
        Rml::Element *prev = items[(i + n - 1) % n];
        Rml::Element *next = items[(i + 1) % n];
        items[i]->SetProperty("nav-up", "#" + prev->GetId());
        items[i]->SetProperty("nav-down", "#" + next->GetId());
    }
}

void UI::MenuRows(Rml::Element *root, std::vector<Rml::Element *> &rows)
{
    rows.clear();
    if (root)
        CollectMenuRows(root, rows);
}

bool UI::ShownWithin(Rml::Element *row, Rml::Element *root)
{
    for (Rml::Element *e = row; e && e != root; e = e->GetParentNode())
        if (!IsOwnVisible(e))
            return false;
    return row != nullptr;
}

void UI::PreloadGlyphs(Rml::Element *root, const GlyphPreloaderMap *preloaders, std::vector<uint64_t> *touched)
{
    if (!root)
        return;
    Rml::FontEngineInterface *engine = Rml::GetFontEngineInterface();
    if (Rml::ElementText *text = dynamic_cast<Rml::ElementText *>(root)) {
        Rml::FontFaceHandle face = text->GetFontFaceHandle();
        if (!face || !engine)
            return;
        int count = engine->PreloadGlyphs(face, text->GetText());
        Rml::Element *parent = text->GetParentNode();
        if (preloaders && parent) {
            const std::string names = parent->GetAttribute<Rml::String>("glyph-preloaders", "");
            size_t at = 0;
            while (at < names.size()) {
                size_t end = names.find(' ', at);
                if (end == std::string::npos)
                    end = names.size();
                auto found = preloaders->find(names.substr(at, end - at));
                if (end > at && found != preloaders->end() && found->second)
                    count += found->second(face);
                at = end + 1;
            }
        }
        if (count > 0 || text->IsGeometryDirty()) {
            text->GenerateGeometry();
            const Rml::FontEffectsPtr &effects = text->GetComputedValues().font_effect;
            if (effects && !effects->list.empty())
                engine->PrepareFontEffects(face, effects->list);
        }
        if (touched && std::find(touched->begin(), touched->end(), (uint64_t)face) == touched->end())
            touched->push_back((uint64_t)face);
        return;
    }
    for (int i = 0; i < root->GetNumChildren(true); i++)
        PreloadGlyphs(root->GetChild(i), preloaders, touched);
}

std::vector<uint64_t> &UI::TouchedFontFaces()
{
    return g_touchedFontFaces;
}

UI::QuietGlyphLoads::QuietGlyphLoads() : report(Rml::BMFont::GlyphLoadLogEnabled)
{
    Rml::BMFont::GlyphLoadLogEnabled = false;
}

UI::QuietGlyphLoads::~QuietGlyphLoads()
{
    Rml::BMFont::GlyphLoadLogEnabled = report;
}

void UI::CommitPreloadedGlyphs()
{
    if (g_touchedFontFaces.empty())
        return;
    if (Rml::FontEngineInterface *engine = Rml::GetFontEngineInterface())
        for (uint64_t face : g_touchedFontFaces)
            engine->UpdateGlyphTextures((Rml::FontFaceHandle)face);
    g_touchedFontFaces.clear();
}

int UI::PreloadTranslatedGlyphs(Rml::FontFaceHandle face, const std::vector<std::string> &keys)
{
    Rml::FontEngineInterface *engine = Rml::GetFontEngineInterface();
    Rml::SystemInterface *system = Rml::GetSystemInterface();
    if (!engine || keys.empty())
        return 0;
    int total = 0;
    for (const std::string &key : keys) {
        Rml::String text = key;
        if (system)
            system->TranslateString(text, key);
        total += engine->PreloadGlyphs(face, text);
    }
    return total;
}

int UI::PreloadFoundTokenGlyphs(Rml::FontFaceHandle face, const char *search)
{
    Rml::FontEngineInterface *engine = Rml::GetFontEngineInterface();
    const UIGameLink &link = UI_GetGameLink();
    if (!engine || !link.findTokens || !search)
        return 0;
    int total = 0;
    for (const std::string &text : link.findTokens(search))
        total += engine->PreloadGlyphs(face, text);
    return total;
}

bool UI::ReadUIFile(const std::string &path, std::string &out, const char *who)
{
    out.clear();
    Rml::FileInterface *files = Rml::GetFileInterface();
    Rml::FileHandle file = files ? files->Open(path) : 0;
    if (!file) {
        SDL_LogError(SDL_LOG_CATEGORY_ERROR, "%s: File %s not found.", who, path.c_str());
        return false;
    }
    const size_t length = files->Length(file);
    try {
        out.resize(length);
    } catch (const std::bad_alloc &) {
        files->Close(file);
        out = std::string();
        SDL_LogError(SDL_LOG_CATEGORY_ERROR, "%s: File %s is too large to read (%zu bytes).", who, path.c_str(), length);
        return false;
    }
    const size_t read = length ? files->Read(out.data(), length, file) : 0;
    files->Close(file);
    if (read < length) {
        SDL_LogError(SDL_LOG_CATEGORY_ERROR, "%s: File %s failed to read all bytes.", who, path.c_str());
        /* What arrived is kept; the rest would be zero bytes in the middle of a text. */
        out.resize(read);
    }
    return true;
}

bool UI::StepOption(int &value, int key_identifier, int count)
{
    int step;
    if (key_identifier == Rml::Input::KI_LEFT)
        step = -1;
    else if (key_identifier == Rml::Input::KI_RIGHT)
        step = 1;
    else
        return false;
    const int next = value + step;
    if (next < 0) {
        value = 0;
        PlaySound(UI_SOUND_REJECT);
    } else if (next >= count) {
        value = count - 1;
        PlaySound(UI_SOUND_REJECT);
    } else {
        value = next;
        PlaySound(UI_SOUND_SELECT);
    }
    return true;
}
