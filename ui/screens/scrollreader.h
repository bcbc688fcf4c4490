/*
 * scrollreader.h -- the licence reader: one text file, read whole when the reader is
 * made, shown in the box "scroll-box" of the sub-screen's element. The box scrolls by
 * itself at its base speed (30 / 1080 of its client height per second) and at twenty
 * times that while Up or Down is held; it rests once the position has passed the box's
 * scroll height. Opened, the text first rests at its top for a few seconds (or until a
 * key moves it), so that its first lines can be read before they scroll away.
 *
 * Data model (named by the owner, "licenses"): "scroll_text" and the event
 * "update_velocity" (pressed flag), which reads the event's "key_identifier".
 *
 * Platform services: the UI library and its file interface; SDL's log.
 */
#pragma once

#include "ui/uitemplatecontroller.h"

/* Speeds as fractions of the box's client height per second. */
#define SCROLL_READER_BASE_PER_1080 30.0
#define SCROLL_READER_FAST_PER_1080 600.0
/* Seconds the text rests at its top when the reader opens. */
#define SCROLL_READER_START_HOLD 3.f

class ScrollReaderController : public UITemplateController {
public:
    /* text_file: the text shown, under the UI folder. A missing or empty file is logged
     * and leaves nothing to scroll. */
    ScrollReaderController(Rml::Context *context, std::string model_name, std::string text_file);

    void ProcessEvent(Rml::Event &event) override;
    bool HandleEscape(int escape_action) override;
    void AddGlyphPreloaders(GlyphPreloaderMap &preloaders) override;
    /* The base's set-up; then the text starts again at the top, resting there before it
     * scrolls at the base speed. */
    bool Initialize(UIController *owner, UI::MenuElement *entry) override;
    /* The box of the owner's new document, scrolled to where the reader was. */
    bool Rebind(UIController *owner, UI::MenuElement *entry) override;
    /* One step of the scroll (dt in seconds). */
    void Update(float dt) override;
    /* The handler of "update_velocity". */
    void UpdateVelocity(Rml::DataModelHandle handle, Rml::Event &event, const Rml::VariantList &arguments);

    const std::string &GetTextFile() const { return textFile; }
    const std::string &GetText() const { return scrollText; }
    float GetPosition() const { return position; }
    float GetVelocity() const { return velocity; }
    float GetScrollHeight() const { return scrollHeight; }
    Rml::Element *GetScrollBox() const { return scrollBox; }

private:
    /* The box's client height times per_1080 / 1080 (0 without a box). */
    float SpeedOf(double per_1080) const;

    std::string textFile;
    Rml::Element *scrollBox = nullptr;
    std::string scrollText;
    float position = 0.f;
    float velocity = 0.f;
    float scrollHeight = 0.f;
    /* Seconds the text still rests at its top before it scrolls by itself. */
    float holdLeft = 0.f;
};
