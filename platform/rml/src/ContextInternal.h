/*
 * ContextInternal.h -- a context's private state: the root, documents, focus, hover,
 * input state, data models, deferred frees.
 */
#pragma once

#include <RmlUi/Core.h>

#include "ElementInternal.h"

namespace Rml {

class ContextInternal {
public:
    explicit ContextInternal(Context *context);
    ~ContextInternal();

    static ContextInternal *Get(Context *context) { return context ? context->internal.get() : nullptr; }

    Element *GetRoot() { return root.get(); }
    Element *GetFocusLeaf() { return focus.get(); }

    /* Moves focus to element (which must be in this context); blur and focus events follow.
     * False when a modal document keeps it out. */
    bool OnFocusChange(Element *element, bool focus_visible);

    /* Hooks from the element tree. */
    static void OnElementAttached(Element *element);
    static void OnElementDetaching(Element *element);
    /* Frees element now, or at the end of the event dispatch in progress. */
    static void DeferRelease(Context *context, ElementPtr element);

    /* Event dispatch bracket: frees deferred elements when the outermost dispatch ends. */
    void BeginDispatch() { dispatch_depth++; }
    void EndDispatch();

    void AddDocument(ElementPtr document);
    void CloseDocument(ElementDocument *document);
    void ReleaseUnloadedDocuments();
    /* Documents shown, in load order. */
    ElementList GetDocuments();

    void UpdateStyleAndLayout(Element *root_element);
    /* The elements of a stacking context in drawing order (back to front): negative
     * z-index, the flow, positioned boxes at z-index auto or 0, positive z-index. */
    static void GetPaintOrder(Element *context_root, ElementList &order, int depth);
    void LayoutDocument(ElementDocument *document);

    Context *context;
    ElementPtr root;
    ObserverPtr focus;
    ObserverPtr hover;
    ObserverPtr active;
    ObserverPtr modal_document;
    Vector<ObserverPtr> hover_chain;
    Vector<ElementPtr> unloaded_documents;
    Vector<ElementPtr> deferred_release;
    int dispatch_depth = 0;
    bool release_pending = false;
    bool update_in_progress = false;
    Vector2i mouse_position;
    bool mouse_active = false;
    String cursor_name;

    UniquePtr<DataTypeRegister> default_data_type_register;
    UnorderedMap<String, UniquePtr<DataModel>> data_models;
    /* Models removed during an event dispatch, freed when it ends. */
    Vector<UniquePtr<DataModel>> removed_models;
};

} // namespace Rml
