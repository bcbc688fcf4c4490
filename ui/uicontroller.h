/*
 * uicontroller.h -- the base of every full-screen menu controller: one document in one
 * context, its glyph preloaders, the option sub-screens it embeds, and the common
 * behaviour of every "ul.menuitems" list in the document (a navigation ring, the nav
 * sound on focus, and the "idle" / "selected" / "deselected" class cycle the style
 * sheets animate).
 *
 * A screen's constructor binds its data models and ends with Reload, which loads the
 * document (a document binds to its models when it loads). A document that fails to
 * load leaves the controller as it was; without any document the controller is an
 * empty screen: SetVisible does nothing and IsVisible is false.
 *
 * Platform services: the UI library; the interface sounds (uicommon.h).
 */
#pragma once

#include <RmlUi/Core.h>

#include <string>
#include <vector>

#include "ui/uicommon.h"

class UITemplateController;

class UIController : public Rml::EventListener {
public:
    UIController(Rml::Context *context, std::string document_path, std::vector<UITemplateController *> sub_screens);
    /* Closes the document and has the context release it at once. */
    ~UIController() override;

    /* The menu-item look: focus, blur, animationend and transitionend of "li" items of
     * "ul.menuitems" lists. */
    void ProcessEvent(Rml::Event &event) override;
    /* The per-frame step of the active screen; empty here. */
    virtual void Update(float dt);
    /* Shows (not modal, automatic focus; the next focus plays no nav sound) or hides the
     * document; nothing without a document or when it already is so. */
    virtual void SetVisible(bool show);
    virtual bool IsVisible();
    virtual Rml::Context *GetContext() { return context; }
    virtual Rml::ElementDocument *GetDocument() { return document; }
    /* Loads the document again (font sizes rewritten); on failure the previous document
     * stays. The new one keeps the previous one's visibility. */
    virtual void Reload();
    /* True when the screen took the action; the base takes every action. */
    virtual bool HandleAction(int action);
    /* After every successful load: menu rings, item listeners and the glyph preload. */
    virtual void OnReload();

    GlyphPreloaderMap &GetGlyphPreloaders() { return glyphPreloaders; }
    const std::string &GetDocumentPath() const { return documentPath; }
    const std::vector<UITemplateController *> &GetSubScreens() const { return subScreens; }
    /* The first sub-screen of type T, or null. */
    template <typename T> T *FindSubScreen() const
    {
        for (UITemplateController *s : subScreens)
            if (T *t = dynamic_cast<T *>(s))
                return t;
        return nullptr;
    }

    /* Set when the document is shown: the next focus of a menu item plays no nav sound. */
    bool suppressNavSound = false;

protected:
    /* Closes the document and has the context release it at once. */
    void CloseDocument();

    Rml::Context *context;
    Rml::ElementDocument *document = nullptr;
    std::string documentPath;
    GlyphPreloaderMap glyphPreloaders;
    std::vector<UITemplateController *> subScreens;
};

/* The id of the custom property "x-tarq-sound-nav" (set when the UI root registers it). */
extern Rml::PropertyId g_soundNavPropertyId;
