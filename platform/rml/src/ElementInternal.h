/*
 * ElementInternal.h -- what the library's modules need of elements beyond the public
 * API: observer pointers that go null when an element is freed, style resolution, tree
 * walks and the protected hooks.
 */
#pragma once

#include <RmlUi/Core.h>

namespace Rml {

struct StyleDefinition;

struct ElementObserverBlock {
    explicit ElementObserverBlock(Element *element_) : element(element_) {}
    Element *element;
};

/* A pointer to an element that reads null once the element is freed. */
class ObserverPtr {
public:
    ObserverPtr() = default;
    explicit ObserverPtr(Element *element);
    Element *get() const { return block ? block->element : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const ObserverPtr &o) const { return get() == o.get(); }

private:
    SharedPtr<ElementObserverBlock> block;
};

class ElementInternal {
public:
    static SharedPtr<ElementObserverBlock> Observer(Element *e) { return e->observer; }

    /* Hooks. */
    static void CallOnUpdate(Element *e) { e->OnUpdate(); }
    static void CallOnRender(Element *e) { e->OnRender(); }
    /* Draws e's background colour and borders (before its own OnRender). */
    static void RenderBackground(Element *e);
    /* Draws e's decorators over its padding box (after the background and borders). */
    static void RenderDecorators(Element *e);
    static void CallOnAttributeChange(Element *e, const ElementAttributes &changed) { e->OnAttributeChange(changed); }
    static void CallProcessDefaultAction(Element *e, Event &event) { e->ProcessDefaultAction(event); }
    static void CallOnResize(Element *e) { e->OnResize(); }
    static void CallOnDpRatioChange(Element *e) { e->OnDpRatioChange(); }
    static void CallOnLayout(Element *e) { e->OnLayout(); }

    static void SetInstancer(Element *e, ElementInstancer *instancer) { e->instancer = instancer; }
    static void SetOwnerDocument(Element *e, ElementDocument *document);
    static ElementPtr TakeChild(Element *parent, Element *child);
    static Element *GetFocusChild(Element *e) { return e->focus; }
    static void SetFocusChild(Element *e, Element *child) { e->focus = child; }
    static void SetDataModel(Element *e, DataModel *model) { e->data_model = model; }
    static void SetBox(Element *e, const Box &box, Vector2f offset, Vector2f content_size);
    static Vector2f GetRelativeOffset(Element *e) { return e->relative_offset; }
    static void SetScroll(Element *e, Vector2f scroll) { e->scroll_offset = scroll; }

    /* Resolves the computed values of e and its descendants from their properties: those
     * whose style is out of date, and below them those that inherit a changed value
     * (force: e itself in any case). */
    static void UpdateStyleRecursive(Element *e, bool force = false);
    /* The declarations of the sheet rules that match e (rebuilt when out of date). */
    static const StyleDefinition &GetDefinition(Element *e);
    static const StringList &GetClasses(Element *e) { return e->classes; }
    /* Marks e's matched rules out of date (and its style with them). */
    static void DirtyDefinition(Element *e);
    /* A property set on e itself: inline, else from a matching rule; null when neither. */
    static const Property *GetOwnProperty(Element *e, PropertyId id);
    static bool IsStyleDirty(Element *e) { return e->style_dirty; }
    static bool IsStyleDirtyBelow(Element *e) { return e->style_dirty_below; }
    static void ClearStyleDirtyBelow(Element *e) { e->style_dirty_below = false; }
    static void MarkStyleClean(Element *e) { e->style_dirty = false; }
    /* Marks e's style out of date, and its ancestors as holding it, so that the style
     * update finds it without visiting the rest of the tree. */
    static void MarkStyleDirty(Element *e);
    /* Marks e's style out of date for its animated values alone (unless something else
     * has it out of date already): its own declarations are as they were. */
    static void MarkAnimatedValuesDirty(Element *e);
    static ComputedValues &MutableComputedValues(Element *e) { return e->computed; }
    static UniquePtr<ElementStyleState> &StyleStatePtr(Element *e) { return e->style_state; }
    static void CallOnPropertyChange(Element *e) { e->OnPropertyChange(PropertyIdSet()); }
    static void CallDirtyLayout(Element *e) { e->DirtyLayout(); }
    /* The tree under e or its stacking changed: drawing and update lists are made again. */
    static void DirtyPaintOrder(Element *e);
    static bool IsLayoutDirty(Element *e) { return e->layout_dirty; }
    static void SetLayoutClean(Element *e) { e->layout_dirty = false; }
    static void SetTextLines(ElementText *e, Vector<ElementText::Line> lines);
    static String &DataSource(ElementText *e) { return e->data_source; }
    static void SetContentSize(Element *e, Vector2f size) { e->content_size = size; }
    static void SetScrollbarWidth(Element *e, float width) { e->scrollbar_width = width; }
    static void SetScrollbarHeight(Element *e, float height) { e->scrollbar_height = height; }
    static void SetRelativeShift(Element *e, Vector2f shift) { e->relative_shift = shift; }
    static Vector2f GetRelativeShift(Element *e) { return e->relative_shift; }
    static void SetFlowHeight(Element *e, float height) { e->flow_height = height; }
    static float GetFlowHeight(Element *e) { return e->flow_height; }
    /* The face asked for while the style was resolved (0: none). */
    static FontFaceHandle GetStyleFontFace(Element *e);
    /* A class (or pseudo-class) of e changed: e matches again, and its descendants too
     * when the document's sheet selects descendants by that name. */
    static void DirtyDefinitionBy(Element *e, const String &name, bool pseudo_class);
    /* The face of e's font as last resolved, asked of the engine only once per change of
     * its font properties; false when its style has not been resolved yet. */
    static bool GetCachedFontFace(const Element *e, FontFaceHandle &face);
    /* Forgets the faces asked for (the engine released them); styles ask again. */
    static void ForgetFontFaces(Element *root);
    static Vector2f GetScrollOffset(Element *e) { return e->scroll_offset; }
    /* Whether the listeners hold the entry (for lists changed during dispatch). */
    static bool HasListener(Element *e, EventId id, EventListener *listener, bool capture);
    /* Snapshot of the listeners for an event id and phase. */
    static void GetListeners(Element *e, EventId id, EventPhase phase, Vector<EventListener *> &out,
                             Vector<bool> &capture_flags);
    /* Calls OnDetach on each listener and empties the list (element going away). */
    static void DetachAllListeners(Element *e);
    /* Walks e and its descendants in document order. */
    template <typename F> static void Walk(Element *e, F &&f)
    {
        f(e);
        for (int i = 0, n = e->GetNumChildren(true); i < n; i++)
            Walk(e->GetChild(i), f);
    }
};

/* Event dispatch with the library's event table (interruptible, bubbles, default action). */
bool DispatchEventInternal(Element *target, EventId id, const String &type, const Dictionary &parameters,
                           bool interruptible, bool bubbles, DefaultActionPhase default_action_phase);
/* The event table entry of an id. */
struct EventSpecification {
    EventId id;
    String type;
    bool interruptible;
    bool bubbles;
    DefaultActionPhase default_action_phase;
};
const EventSpecification &GetEventSpecification(EventId id);
const EventSpecification &GetEventSpecification(const String &type);

} // namespace Rml
