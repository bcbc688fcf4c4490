/*
 * audiooptions.cpp -- the audio sub-screen.
 */
#include "ui/screens/audiooptions.h"

#include <SDL.h>

#include "ui/screens/optionstore.h"
#include "ui/uicontroller.h"
#include "ui/uilink.h"

namespace {

struct VolumeRow {
    const char *name;
    const char *id;
    uint8_t OptionBlock::*level;
    void (*UIGameLink::*setter)(int);
};

const VolumeRow kVolumeRows[] = {
    {"#CDVolume", "music-volume", &OptionBlock::musicVolume, &UIGameLink::setMusicVolume},
    {"#SFXVolume", "sfx-volume", &OptionBlock::effectsVolume, &UIGameLink::setEffectsVolume},
    {"#AmbiVolume", "ambient-volume", &OptionBlock::ambienceVolume, &UIGameLink::setAmbientVolume},
};

std::vector<int> Pips(int level)
{
    std::vector<int> pips;
    for (int i = 0; i < AUDIO_OPTION_PIPS; i++)
        pips.push_back(i < level ? 1 : 0);
    return pips;
}

/* The game's setter stores the level in the option block; without a game the block is
 * written here so the rows still follow. */
void SetVolume(const VolumeRow &row, int level)
{
    const UIGameLink &link = UI_GetGameLink();
    if (link.*row.setter)
        (link.*row.setter)(level);
    else
        UI::LiveOptionBlock().*row.level = uint8_t(level);
}

} // namespace

AudioOptionsController::AudioOptionsController(Rml::Context *context_, std::string model_name)
    : UITemplateController(context_, std::move(model_name))
{
    if (!modelConstructor)
        return;
    if (auto item = modelConstructor.RegisterStruct<VolumeItem>()) {
        item.RegisterMember("name", &VolumeItem::name);
        item.RegisterMember("id", &VolumeItem::id);
        UI::RegisterSharedTypes(context_);
        item.RegisterMember("volume", &VolumeItem::volume);
    }
    modelConstructor.RegisterArray<std::vector<VolumeItem>>();
    modelConstructor.Bind("volume_settings", &volumeSettings);
    modelConstructor.Bind("modal_open", &modalOpen);
    modelConstructor.BindEventCallback("update_volume", &AudioOptionsController::UpdateVolume, this);
    modelConstructor.BindEventCallback("open_modal", [this](Rml::DataModelHandle, Rml::Event &, const Rml::VariantList &) {
        if (owner)
            owner->suppressNavSound = true;
        OpenModal();
        UI::PlaySound(UI_SOUND_START);
    });
    modelConstructor.BindEventCallback("close_modal", [this](Rml::DataModelHandle, Rml::Event &, const Rml::VariantList &) {
        if (owner)
            owner->suppressNavSound = true;
        CloseModal();
        UI::PlaySound(UI_SOUND_SELECT);
    });
    modelConstructor.BindEventCallback("reset_defaults",
                                       [this](Rml::DataModelHandle, Rml::Event &, const Rml::VariantList &) { ResetDefaults(); });
    /* The rows are there before any document loads, so that every document showing them
     * preloads their glyphs with its own. */
    FillVolumeList();
}

void AudioOptionsController::FillVolumeList()
{
    volumeSettings.clear();
    for (const VolumeRow &row : kVolumeRows)
        volumeSettings.push_back(VolumeItem{row.name, row.id, Pips(UI::LiveOptionBlock().*row.level)});
}

void AudioOptionsController::UpdateVolume(Rml::DataModelHandle, Rml::Event &event, const Rml::VariantList &args)
{
    if (args.empty())
        return;
    const std::string id = args[0].Get<std::string>();
    if (id.empty())
        return;
    const int step = UI::EventStep(event);
    if (step == 0)
        return;
    for (size_t row = 0; row < SDL_arraysize(kVolumeRows); row++) {
        if (id != kVolumeRows[row].id)
            continue;
        const int level = UI::LiveOptionBlock().*kVolumeRows[row].level + step;
        if (level < 0 || level > AUDIO_OPTION_PIPS)
            break;
        SetVolume(kVolumeRows[row], level);
        UI::PlaySound(UI_SOUND_SELECT);
        if (modelHandle)
            modelHandle.DirtyVariable("volume_settings");
        /* Before the first entry has built the rows there is no row to show it. */
        if (row < volumeSettings.size())
            volumeSettings[row].volume = Pips(level);
        return;
    }
    UI::PlaySound(UI_SOUND_REJECT);
}

void AudioOptionsController::RefreshVolumeList()
{
    if (modelHandle)
        modelHandle.DirtyVariable("volume_settings");
    FillVolumeList();
    if (context)
        context->Update();
}

void AudioOptionsController::ResetDefaults()
{
    SetVolume(kVolumeRows[1], AUDIO_OPTION_DEFAULT);
    SetVolume(kVolumeRows[0], AUDIO_OPTION_DEFAULT);
    SetVolume(kVolumeRows[2], AUDIO_OPTION_DEFAULT);
    UI::SaveSettings(*this);
    RefreshVolumeList();
    CloseModal();
    UI::PlaySound(UI_SOUND_START);
}

void AudioOptionsController::SetupModalsTable()
{
    if (!entry || !entry->element)
        return;
    Rml::ElementDocument *document = entry->element->GetOwnerDocument();
    UI::MenuElement found;
    found.elementId = "audio-modal";
    found.element = document ? document->GetElementById(found.elementId) : nullptr;
    if (!found.element)
        return;
    found.focusId = "reset-no-button";
    found.escapeAction = UI_ACTION_BACK;
    found.onEntry = [] {};
    found.onEscape = [this] { CloseModal(); };
    modal = found;
    modal.element->AddEventListener(Rml::EventId::Animationend, this);
}

bool AudioOptionsController::Initialize(UIController *owner_, UI::MenuElement *entry_)
{
    if (!UITemplateController::Initialize(owner_, entry_))
        return false;
    SetupModalsTable();
    RefreshVolumeList();
    return true;
}

void AudioOptionsController::OpenModal()
{
    /* Without the dialog in the document there is nothing to open: no dim is pushed that
     * nothing would pop, and the player stays on the rows. */
    if (!modal.element)
        return;
    /* Opened again over itself: one dim, one pop, and the row asked from kept. */
    if (!modalOpen) {
        askedFrom = UI::FocusedIdWithin(entry ? entry->element : nullptr);
        UI::PushDialogFade();
    }
    if (modelHandle)
        modelHandle.DirtyVariable("modal_open");
    modalOpen = 1;
    ShowOpenModal();
}

void AudioOptionsController::ShowOpenModal()
{
    if (entry && entry->element) {
        entry->element->SetClass("disabled", true);
        entry->element->SetProperty("display", "none");
    }
    if (!modal.element)
        return;
    modal.element->SetClass("onscreen", true);
    UI::FocusElement(modal.element, modal.focusId, true);
}

bool AudioOptionsController::Rebind(UIController *owner_, UI::MenuElement *entry_)
{
    if (!UITemplateController::Rebind(owner_, entry_))
        return false;
    modal = UI::MenuElement();
    SetupModalsTable();
    if (modalOpen) {
        if (context)
            context->Update();
        ShowOpenModal();
    }
    return true;
}

void AudioOptionsController::CloseModal()
{
    if (!modalOpen)
        return;
    if (entry && entry->element) {
        entry->element->SetClass("disabled", false);
        entry->element->RemoveProperty("display");
    }
    UI::PopDialogFade();
    if (modelHandle)
        modelHandle.DirtyVariable("modal_open");
    modalOpen = 0;
    if (modal.element)
        modal.element->SetClass("onscreen", false);
    ReturnCursor(askedFrom);
    askedFrom.clear();
}

const UI::MenuElement *AudioOptionsController::OpenQuestion() const
{
    return modalOpen && modal.element ? &modal : nullptr;
}

bool AudioOptionsController::HandleEscape(int)
{
    if (!modalOpen)
        return UI::SaveSettingsOnLeaving(*this);
    modal.onEscape();
    return false;
}

void AudioOptionsController::AddGlyphPreloaders(GlyphPreloaderMap &preloaders)
{
    preloaders["audio-options"] = [](Rml::FontFaceHandle face) {
        return UI::PreloadTranslatedGlyphs(face, {"#CDVolume", "#SFXVolume", "#AmbiVolume"});
    };
}

void AudioOptionsController::ProcessEvent(Rml::Event &event)
{
    if (event.GetId() == Rml::EventId::Animationend && event.GetCurrentElement())
        event.GetCurrentElement()->SetClass("onscreen", false);
}
