/*
 * Context.h -- a UI context: its documents (drawn in load order), the input entry points
 * (keys, text, mouse), focus and hover, the dp ratio, and its data models.
 *
 * Update runs, in order: release of closed documents; every data model's views (then its
 * dirty set is cleared); styles, animations and transitions; every element's OnUpdate;
 * layout. A nested Update (from an element's OnUpdate) does nothing; one from an event
 * callback is allowed.
 */
#pragma once

#include "DataModelHandle.h"
#include "Input.h"
#include "Types.h"
#include "Vector2.h"

namespace Rml {

class ContextInternal;

class Context {
public:
    Context(const String &name);
    virtual ~Context();

    const String &GetName() const { return name; }

    /* Changing either lays everything out again; dp = ratio x px. */
    void SetDimensions(const Vector2i &dimensions);
    const Vector2i &GetDimensions() const { return dimensions; }
    void SetDensityIndependentPixelRatio(float density_independent_pixel_ratio);
    float GetDensityIndependentPixelRatio() const { return density_independent_pixel_ratio; }

    bool Update();
    bool Render();

    /* An empty document (hidden). */
    ElementDocument *CreateDocument(const String &instancer_name = "body");
    /* Reads the document through the file interface and builds it (hidden; "load" sent;
     * style and layout done). rewrite_font_sizes rewrites this file's own absolute font
     * sizes to dp before parsing. Null (logged) when it cannot be read or is malformed. */
    ElementDocument *LoadDocument(const String &document_path, bool rewrite_font_sizes = false);
    ElementDocument *LoadDocument(Stream *document_stream, bool rewrite_font_sizes = false);
    ElementDocument *LoadDocumentFromMemory(const String &document_rml, const String &source_url = "[document from memory]");
    /* Closes the document (as ElementDocument::Close). */
    void UnloadDocument(ElementDocument *document);
    void UnloadAllDocuments();
    /* Frees the closed documents now (deferred to the end of an event dispatch in
     * progress). */
    void ReleaseUnloadedDocuments();

    int GetNumDocuments() const;
    ElementDocument *GetDocument(int index);
    ElementDocument *GetDocument(const String &id);

    /* The focus leaf, the hovered element and the root above all documents. */
    Element *GetFocusElement();
    Element *GetHoverElement();
    Element *GetRootElement();
    /* The topmost visible element whose border box holds the point. */
    Element *GetElementAtPoint(Vector2f point, const Element *ignore_element = nullptr, Element *element = nullptr) const;

    void AddEventListener(const String &event, EventListener *listener, bool in_capture_phase = false);
    void RemoveEventListener(const String &event, EventListener *listener, bool in_capture_phase = false);

    /* Each returns true when the event was not consumed (propagation not stopped). */
    bool ProcessKeyDown(Input::KeyIdentifier key_identifier, int key_modifier_state);
    bool ProcessKeyUp(Input::KeyIdentifier key_identifier, int key_modifier_state);
    bool ProcessTextInput(Character character);
    bool ProcessTextInput(const String &string);
    bool ProcessMouseMove(int x, int y, int key_modifier_state);
    /* Buttons: 0 left, 1 right, 2 middle. */
    bool ProcessMouseButtonDown(int button_index, int key_modifier_state);
    bool ProcessMouseButtonUp(int button_index, int key_modifier_state);
    /* "mousescroll" with "wheel_delta_y" = wheel_delta. */
    bool ProcessMouseWheel(float wheel_delta, int key_modifier_state);
    bool ProcessMouseLeave();
    bool IsMouseInteracting() const;

    /* An empty constructor when the name is taken. */
    DataModelConstructor CreateDataModel(const String &name, DataTypeRegister *data_type_register = nullptr);
    DataModelConstructor GetDataModel(const String &name);
    /* Views of the model are detached from live elements first. */
    bool RemoveDataModel(const String &name);

    RenderInterface *GetRenderInterface() const;

private:
    friend class ContextInternal;
    friend class Element;
    friend class ElementDocument;

    String name;
    Vector2i dimensions;
    float density_independent_pixel_ratio = 1.f;
    UniquePtr<ContextInternal> internal;
};

} // namespace Rml
