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

    /* Elements with animations or transitions to advance (see UpdateAnimations). */
    Vector<ObserverPtr> animated;

    /* The elements whose OnUpdate can do anything (every one not of a library type whose
     * OnUpdate is empty), in document order; made again when the tree changed. */
    Vector<ObserverPtr> updatable;
    uint64_t updatable_generation = 0;
    void RunOnUpdate();

    /* A shown document's elements for drawing, made again when the tree or the stacking
     * changed: every element with its parent before it, and the drawing order. */
    struct RenderList {
        Element *document = nullptr;
        uint64_t generation = 0;
        Vector<Element *> tree;
        Vector<int> parent; /* index in tree; -1 for the document */
        Vector<int> paint;  /* indices in tree, back to front */
    };
    Vector<RenderList> render_lists;
    RenderList &GetRenderList(Element *document);

    /* The draw's working lists, kept from frame to frame so that a frame allocates none. */
    struct RenderBounds {
        bool enabled = false;
        float left = 0, top = 0, right = 0, bottom = 0;
    };
    /* What an element takes from its ancestors, worked out once per parent. */
    struct RenderFromAncestors {
        bool self_visible = true; /* the parent itself */
        bool visible = true;
        RenderBounds clip;  /* of the parent's children */
        int transform = -1; /* of the parent and its ancestors up to its document, in matrices */
    };
    Vector<RenderFromAncestors> render_info;
    Vector<Matrix4f> render_matrices;

    UniquePtr<DataTypeRegister> default_data_type_register;
    UnorderedMap<String, UniquePtr<DataModel>> data_models;
    /* Models removed during an event dispatch, freed when it ends. */
    Vector<UniquePtr<DataModel>> removed_models;
};

} // namespace Rml
