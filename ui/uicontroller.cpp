/*
 * uicontroller.cpp -- the screen base: document ownership and reload, menu rings and
 * the menu-item class cycle.
 */
#include "ui/uicontroller.h"

#include <RmlUi/Core/ElementDocument.h>

Rml::PropertyId g_soundNavPropertyId = Rml::PropertyId::Invalid;

namespace {

/* An "li" whose parent is a "ul" of class "menuitems". */
bool IsMenuItem(Rml::Element *e)
{
    if (!e || e->GetTagName() != "li")
        return false;
    Rml::Element *parent = e->GetParentNode();
    return parent && parent->GetTagName() == "ul" && parent->IsClassSet("menuitems");
}

int PreloadString(Rml::FontFaceHandle face, const char *glyphs)
{
    Rml::FontEngineInterface *engine = Rml::GetFontEngineInterface();
    return engine ? engine->PreloadGlyphs(face, glyphs) : 0;
}

} // namespace

UIController::UIController(Rml::Context *context_, std::string document_path, std::vector<UITemplateController *> sub_screens)
    : context(context_), documentPath(std::move(document_path)), subScreens(std::move(sub_screens))
{
    glyphPreloaders["numbers"] = [](Rml::FontFaceHandle face) { return PreloadString(face, "0123456789"); };
    glyphPreloaders["spacers"] = [](Rml::FontFaceHandle face) { return PreloadString(face, "- :/\\_x"); };
}

UIController::~UIController()
{
    CloseDocument();
}

void UIController::CloseDocument()
{
    if (document) {
        document->Close();
        if (context)
            context->ReleaseUnloadedDocuments();
        document = nullptr;
    }
}

void UIController::Update(float)
{
}

bool UIController::HoldPanelCursor()
{
    return false;
}

void UIController::SetVisible(bool show)
{
    if (!document || document->IsVisible(false) == show)
        return;
    if (show) {
        document->Show(Rml::ModalFlag::None, Rml::FocusFlag::Auto);
        suppressNavSound = true;
    } else {
        document->Hide();
        suppressNavSound = false;
    }
}

bool UIController::IsVisible()
{
    return document ? document->IsVisible(false) : false;
}

void UIController::Reload()
{
    if (!context)
        return;
    Rml::ElementDocument *loaded = context->LoadDocument(documentPath, true);
    if (!loaded) {
        Rml::Log::Message(Rml::Log::LT_ERROR, "UIController::Reload: could not load %s; the screen keeps %s.",
                          documentPath.c_str(), document ? "its previous document" : "no document");
        return;
    }
    const bool was_visible = document ? document->IsVisible(false) : false;
    std::string focused;
    if (was_visible)
        if (Rml::Element *leaf = document->GetFocusLeafNode(); leaf && leaf != document)
            focused = leaf->GetId();
    if (document)
        document->Close();
    document = loaded;
    reloading = true;
    OnReload();
    /* A new document loads hidden: a screen that was hidden is left as it is. */
    if (was_visible) {
        SetVisible(true);
        RestoreFocus(focused);
    }
    reloading = false;
}

bool UIController::RestoreFocus(const std::string &id, bool quiet)
{
    if (!document || id.empty())
        return false;
    Rml::Element *element = document->GetElementById(id);
    if (!element || !element->IsVisible(true))
        return false;
    if (document->GetFocusLeafNode() == element)
        return true;
    const bool suppressed = suppressNavSound;
    suppressNavSound = suppressed || quiet;
    if (element->Focus(true))
        return true;
    suppressNavSound = suppressed;
    return false;
}

bool UIController::FocusInPlace(Rml::Element *item)
{
    if (!item)
        return false;
    placing = true;
    const bool focused = item->Focus(true);
    placing = false;
    return focused;
}

bool UIController::HandleAction(int)
{
    return true;
}

void UIController::OnReload()
{
    if (!document)
        return;
    /* Visibility and the texts' faces are known once the new document's style is
     * resolved: the rings skip hidden items and the preload needs the faces. */
    document->UpdateDocument();
    Rml::ElementList lists;
    document->GetElementsByClassName(lists, "menuitems");
    for (Rml::Element *list : lists) {
        if (list->GetTagName() != "ul")
            continue;
        UI::SetupMenuNavigation(list);
        for (int i = 0; i < list->GetNumChildren(); i++) {
            Rml::Element *item = list->GetChild(i);
            if (!item || item->GetTagName() != "li")
                continue;
            /* Screens run this set-up again when a menu state opens: an item keeps one
             * listener of each kind, so a focus plays its sound once. */
            for (Rml::EventId id : {Rml::EventId::Focus, Rml::EventId::Click, Rml::EventId::Blur,
                                    Rml::EventId::Animationend, Rml::EventId::Transitionend}) {
                item->RemoveEventListener(id, this);
                item->AddEventListener(id, this);
            }
        }
    }
    UI::PreloadGlyphs(document, &glyphPreloaders, &UI::TouchedFontFaces());
}

void UIController::ProcessEvent(Rml::Event &event)
{
    Rml::Element *item = event.GetTargetElement();
    if (!IsMenuItem(item))
        return;
    /* Brings the item's style up to date now so that its transition starts this frame. */
    auto restyle = [&](bool whole_document) {
        item->UpdateStyle();
        if (whole_document && document)
            document->UpdateDocument();
    };
    /* A reload gives the new document the focus the old one had: the highlight stays
     * where the player saw it, in the state a finished transition leaves it (a row the
     * reload passes over on its way shows none). Faded in from nothing, it would be
     * missing for the first frames of the new window, and that first frame is a slow one.
     * So does a focus put in place: the row the player was on has gone from under it. */
    if ((reloading || placing) && (event.GetId() == Rml::EventId::Focus || event.GetId() == Rml::EventId::Blur)) {
        const bool focused = event.GetId() == Rml::EventId::Focus;
        if (focused)
            suppressNavSound = false;
        item->SetProperty("transition", "none");
        item->SetClass("selected", false);
        item->SetClass("deselected", false);
        item->SetClass("idle", focused);
        /* This row alone: a restyle of the whole document would start the transitions of
         * the row whose focus event is still to come. */
        restyle(false);
        item->RemoveProperty("transition");
        return;
    }
    switch (event.GetId()) {
    case Rml::EventId::Focus: {
        if (item->IsVisible(true) && !suppressNavSound) {
            const Rml::Property *p = g_soundNavPropertyId != Rml::PropertyId::Invalid
                                         ? item->GetProperty(g_soundNavPropertyId)
                                         : item->GetProperty("x-tarq-sound-nav");
            UI::PlaySound(p ? p->Get<int>() : 0);
        }
        suppressNavSound = false;
        item->SetClass("idle", false);
        item->SetClass("deselected", false);
        item->SetClass("selected", true);
        restyle(true);
        break;
    }
    case Rml::EventId::Blur:
        item->SetClass("idle", false);
        item->SetClass("selected", false);
        item->SetClass("deselected", true);
        restyle(true);
        break;
    case Rml::EventId::Animationend:
        if (document && item == document->GetFocusLeafNode()) {
            item->SetClass("idle", true);
            restyle(false);
        } else {
            item->SetClass("idle", false);
        }
        break;
    case Rml::EventId::Transitionend: {
        /* Substring tests on the class names: "deselected" holds "selected" too. */
        const std::string names = item->GetClassNames();
        bool changed = false;
        if (names.find("deselected") != std::string::npos) {
            item->SetClass("deselected", false);
            changed = true;
        } else if (names.find("selected") != std::string::npos) {
            item->SetClass("selected", false);
            changed = true;
        }
        if (names.find("idle") == std::string::npos && document && item == document->GetFocusLeafNode()) {
            item->SetClass("idle", true);
            changed = true;
        }
        if (changed)
            restyle(true);
        break;
    }
    default:
        break;
    }
}
