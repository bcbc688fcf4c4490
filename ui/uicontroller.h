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
 * A reload replaces what the player sees, not where the player is: a hidden screen stays
 * hidden without being hidden again (its leave actions, a save among them, do not run),
 * and a shown one is shown again with the focus on the item that had it. While the new
 * document is being shown IsReloading is true, so that a screen can put its own state
 * back into the new document instead of entering it afresh.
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
    /* Every frame, once the UI is up to date: the open option panel's cursor held on a row
     * it shows (UITemplateController::HoldCursor); true when it moved. None here. */
    virtual bool HoldPanelCursor();
    /* Shows (not modal, automatic focus; the next focus plays no nav sound) or hides the
     * document; nothing without a document or when it already is so. */
    virtual void SetVisible(bool show);
    virtual bool IsVisible();
    virtual Rml::Context *GetContext() { return context; }
    virtual Rml::ElementDocument *GetDocument() { return document; }
    /* Loads the document again (font sizes rewritten); on failure the previous document
     * stays. The new one keeps the previous one's visibility and focused item. */
    virtual void Reload();
    /* True while a reloaded document is being set up and shown again. */
    bool IsReloading() const { return reloading; }
    /* Focuses the item as a reload does: lit at once, in the state a finished transition
     * leaves it, with no nav sound (the cursor put where it belongs, not moved by the
     * player, so nothing shows it coming); false when it refuses focus. */
    bool FocusInPlace(Rml::Element *item);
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
    /* Focuses the element of that id in the document when it is shown there (quiet: no
     * nav sound); false when there is none to focus. */
    bool RestoreFocus(const std::string &id, bool quiet = true);

    Rml::Context *context;
    Rml::ElementDocument *document = nullptr;
    std::string documentPath;
    GlyphPreloaderMap glyphPreloaders;
    std::vector<UITemplateController *> subScreens;

private:
    bool reloading = false;
    /* True while FocusInPlace gives the focus. */
    bool placing = false;
};

/* The id of the custom property "x-tarq-sound-nav" (set when the UI root registers it). */
extern Rml::PropertyId g_soundNavPropertyId;
