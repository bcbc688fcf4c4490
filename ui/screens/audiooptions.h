/*
 * audiooptions.h -- the audio sub-screen: music, effects and ambience volumes on a scale of
 * 0..16, each drawn as a row of 16 pips, and a modal that puts all three back to their
 * defaults. Volumes take effect at once through the game's setters (which store them in the
 * option block); they are written to the save file when the player leaves the sub-screen
 * and when the defaults are restored.
 *
 * Platform services: the UI library; the game link (volume setters, global save).
 */
#pragma once

#include <string>
#include <vector>

#include "ui/uitemplatecontroller.h"

#define AUDIO_OPTION_PIPS 16    /* pips per row, the highest level */
#define AUDIO_OPTION_DEFAULT 11 /* level of every row after a reset */

class AudioOptionsController : public UITemplateController {
public:
    struct VolumeItem {
        std::string name; /* label token */
        std::string id;   /* the argument of "update_volume" */
        std::vector<int> volume; /* 16 pips: 1 below the level */
    };

    AudioOptionsController(Rml::Context *context, std::string model_name);

    void ProcessEvent(Rml::Event &event) override;
    /* Modal closed: saves and lets the owner leave (UI::SaveSettingsOnLeaving: a failed
     * save keeps the player there once, with its line). Modal open: closes it, stays. */
    bool HandleEscape(int escape_action) override;
    void AddGlyphPreloaders(GlyphPreloaderMap &preloaders) override;
    /* The base's, then the modal looked up again and the rows rebuilt from the options. */
    bool Initialize(UIController *owner, UI::MenuElement *entry) override;
    /* The modal from the owner's new document, shown again there when it is open. */
    bool Rebind(UIController *owner, UI::MenuElement *entry) override;

    /* The modal opened over the rows; the row the player asked from is remembered. */
    void OpenModal();
    /* The modal closed, the focus back on the row it was asked from (on the row above it
     * when that row is no longer shown). */
    void CloseModal();

    const std::vector<VolumeItem> &GetVolumeSettings() const { return volumeSettings; }
    bool IsModalOpen() const { return modalOpen != 0; }

protected:
    const UI::MenuElement *OpenQuestion() const override;

private:
    void UpdateVolume(Rml::DataModelHandle, Rml::Event &event, const Rml::VariantList &args);
    void ResetDefaults();
    void RefreshVolumeList();
    void FillVolumeList();
    void SetupModalsTable();
    /* The open modal's look on its element and the entry's, and the modal's focus. */
    void ShowOpenModal();

    UI::MenuElement modal;
    std::vector<VolumeItem> volumeSettings;
    unsigned int modalOpen = 0;
    /* The id of the row that held the focus when the modal opened: an id, not the element,
     * so that it is found again in a document loaded while the modal is open. */
    std::string askedFrom;
};
