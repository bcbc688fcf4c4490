/*
 * Element.h -- a node of a document tree: tag, id, attributes, classes and pseudo-classes,
 * local (inline) properties, event listeners, children, and its box once laid out.
 *
 * Programs derive their own elements from it (registered through an ElementInstancer);
 * the protected virtuals are the hooks: OnAttributeChange (also called once at creation
 * with every attribute, before the element is attached), OnUpdate (every Context::Update),
 * OnRender (every Context::Render), OnResize, OnChildAdd / OnChildRemove.
 */
#pragma once

#include "Box.h"
#include "ComputedValues.h"
#include "Event.h"
#include "ID.h"
#include "Property.h"
#include "Types.h"
#include "Variant.h"

namespace Rml {

enum class ScrollBehavior { Auto, Smooth, Instant };
using PropertyIdSet = UnorderedSet<PropertyId>;

class ElementStyleState;
class ElementBackground;
class ElementDecoration;
struct ElementObserverBlock;

class Element {
public:
    explicit Element(const String &tag);
    virtual ~Element();
    Element(const Element &) = delete;
    Element &operator=(const Element &) = delete;

    /* ---- Identity and tree ---- */
    const String &GetTagName() const { return tag; }
    const String &GetId() const { return id; }
    void SetId(const String &id);
    /* The "[tag#id.class]" path to this element, for messages. */
    String GetAddress(bool include_pseudo_classes = false, bool include_parents = true) const;

    Element *GetParentNode() const { return parent; }
    ElementDocument *GetOwnerDocument() const;
    Context *GetContext() const;
    int GetNumChildren(bool include_non_dom_elements = false) const;
    Element *GetChild(int index) const;
    Element *GetFirstChild() const;
    Element *GetLastChild() const;
    Element *GetNextSibling() const;
    Element *GetPreviousSibling() const;
    bool HasChildNodes() const { return !children.empty(); }

    /* Adopts child at the end; returns it. */
    Element *AppendChild(ElementPtr element, bool dom_element = true);
    /* Adopts child before adjacent_element (at the end when that is not a child). */
    Element *InsertBefore(ElementPtr element, Element *adjacent_element);
    /* Removes a child and hands it back (empty when it is not a child). The element is
     * freed when the pointer goes; during event dispatch that happens safely. */
    ElementPtr RemoveChild(Element *element);

    /* The first element of that id in document order, this element included (a document
     * finds its own body's id). */
    Element *GetElementById(const String &id);
    /* Descendants (not this element) by tag or class, in document order. */
    void GetElementsByTagName(ElementList &elements, const String &tag);
    void GetElementsByClassName(ElementList &elements, const String &class_name);

    /* ---- Attributes ---- */
    template <typename T> void SetAttribute(const String &name, const T &value)
    {
        SetAttributeVariant(name, Variant(value));
    }
    void SetAttributes(const ElementAttributes &attributes);
    void RemoveAttribute(const String &name);
    Variant *GetAttribute(const String &name);
    const Variant *GetAttribute(const String &name) const;
    template <typename T> T GetAttribute(const String &name, const T &default_value) const
    {
        const Variant *v = GetAttribute(name);
        return v ? v->Get<T>(default_value) : default_value;
    }
    bool HasAttribute(const String &name) const;
    const ElementAttributes &GetAttributes() const { return attributes; }

    /* ---- Classes and pseudo-classes ---- */
    void SetClass(const String &class_name, bool activate);
    bool IsClassSet(const String &class_name) const;
    /* Replaces every class by the space-separated list. */
    void SetClassNames(const String &class_names);
    /* The classes, space-joined, in the order they were set. */
    String GetClassNames() const;
    void SetPseudoClass(const String &pseudo_class, bool activate);
    bool IsPseudoClassSet(const String &pseudo_class) const;

    /* ---- Style ---- */
    /* Parses value and sets it as a local (inline) property; false (logged) when the name
     * is unknown or the value does not parse. Shorthands set every property they cover. */
    bool SetProperty(const String &name, const String &value);
    bool SetProperty(PropertyId id, const Property &property);
    void RemoveProperty(const String &name);
    void RemoveProperty(PropertyId id);
    /* The value in force: local, then style sheets, then inherited (for inherited
     * properties), then the default. Null for an unknown property. */
    const Property *GetProperty(const String &name);
    const Property *GetProperty(PropertyId id);
    template <typename T> T GetProperty(const String &name)
    {
        const Property *p = GetProperty(name);
        return p ? p->Get<T>() : T();
    }
    /* Only the local (inline) value; null when none. */
    const Property *GetLocalProperty(const String &name);
    const Property *GetLocalProperty(PropertyId id);
    const PropertyDictionary &GetLocalStyleProperties() const { return inline_properties; }
    /* The resolved style. */
    const ComputedValues &GetComputedValues() const { return computed; }
    /* Brings the style of this element and its descendants up to date now (animation and
     * transition starts and stops included). */
    void UpdateStyle();
    /* A length property in pixels (percentages against base_value). */
    float ResolveNumericProperty(const Property *property, float base_value) const;

    /* ---- Visibility, focus, activation ---- */
    /* Computed display is not none and visibility is visible; with include_ancestors,
     * for every ancestor as well. */
    bool IsVisible(bool include_ancestors = false) const;
    float GetZIndex() const;
    /* Focuses this element (and gives :focus to it and its ancestors, :focus-visible to it
     * when focus_visible). Fails for "focus: none", a detached element, or an element
     * outside the modal document; visibility is not required. */
    bool Focus(bool focus_visible = false);
    /* Removes focus from this element (it goes to the document). */
    void Blur();
    /* Dispatches "click" at this element. */
    void Click();
    /* The deepest focused element under this one (this element when its focused child is none). */
    Element *GetFocusLeafNode();

    /* ---- Events ---- */
    void AddEventListener(const String &event, EventListener *listener, bool in_capture_phase = false);
    void AddEventListener(EventId id, EventListener *listener, bool in_capture_phase = false);
    void RemoveEventListener(const String &event, EventListener *listener, bool in_capture_phase = false);
    void RemoveEventListener(EventId id, EventListener *listener, bool in_capture_phase = false);
    /* Dispatches an event at this element; false when propagation was stopped. */
    bool DispatchEvent(const String &type, const Dictionary &parameters);
    bool DispatchEvent(const String &type, const Dictionary &parameters, bool interruptible, bool bubbles = true);
    bool DispatchEvent(EventId id, const Dictionary &parameters);

    /* ---- Content ---- */
    /* Replaces the children with the parsed markup (no font-size rewrite). */
    void SetInnerRML(const String &rml);
    void GetInnerRML(String &content) const;
    String GetInnerRML() const;

    /* ---- Layout ---- */
    const Box &GetBox() const { return box; }
    /* Position of the area's top-left in context pixels. */
    Vector2f GetAbsoluteOffset(BoxArea area = BoxArea::Content);
    Vector2f GetRelativeOffset(BoxArea area = BoxArea::Content);
    float GetClientLeft();
    float GetClientTop();
    /* The padding box less the room of a vertical or a horizontal scrollbar (none is
     * drawn; a document makes room for one by giving "scrollbarvertical" a width or
     * "scrollbarhorizontal" a height). */
    float GetClientWidth();
    float GetClientHeight();
    float GetOffsetLeft();
    float GetOffsetTop();
    float GetOffsetWidth();
    float GetOffsetHeight();
    float GetScrollLeft();
    float GetScrollTop();
    void SetScrollLeft(float scroll_left);
    /* Clamped to [0, scroll height - client height]. */
    void SetScrollTop(float scroll_top);
    /* The larger of content and client size. */
    float GetScrollWidth();
    float GetScrollHeight();
    void ScrollTo(Vector2f offset, ScrollBehavior behavior = ScrollBehavior::Instant);
    /* The intrinsic size of replaced elements (images); false for others. */
    virtual bool GetIntrinsicDimensions(Vector2f &dimensions, float &ratio);

    /* ---- Text and fonts ---- */
    /* The face for this element's font (0 before the style is resolved or with no engine). */
    FontFaceHandle GetFontFaceHandle() const;

    /* ---- Data binding ---- */
    DataModel *GetDataModel() const { return data_model; }

    /* The instancer that made this element (null: made with new). */
    ElementInstancer *GetInstancer() const { return instancer; }

protected:
    virtual void OnUpdate();
    virtual void OnRender();
    virtual void OnLayout();
    virtual void OnResize();
    virtual void OnAttributeChange(const ElementAttributes &changed_attributes);
    virtual void OnPropertyChange(const PropertyIdSet &changed_properties);
    virtual void OnChildAdd(Element *child);
    virtual void OnChildRemove(Element *child);
    virtual void OnDpRatioChange();
    /* The default action of an event at this element (target or bubble phase). */
    virtual void ProcessDefaultAction(Event &event);

    /* Marks style or layout out of date. */
    void DirtyLayout();

private:
    friend class ElementInternal;
    friend class ElementDocument;
    friend class Context;
    friend class Factory;
    friend struct ElementReleaser;

    void SetAttributeVariant(const String &name, const Variant &value);

    struct ListenerEntry {
        EventId id;
        EventListener *listener;
        bool in_capture_phase;
    };

    String tag;
    String id;
    Element *parent = nullptr;
    ElementDocument *owner_document = nullptr;
    Vector<ElementPtr> children;
    int num_non_dom_children = 0;
    ElementAttributes attributes;
    StringList classes;
    StringList pseudo_classes;
    PropertyDictionary inline_properties;
    Vector<ListenerEntry> listeners;
    ElementInstancer *instancer = nullptr;
    DataModel *data_model = nullptr;
    Element *focus = nullptr; /* the focused child, if focus lies below this element */
    ComputedValues computed;
    Box box;
    Vector2f relative_offset;
    Vector2f scroll_offset;
    Vector2f content_size;
    float scrollbar_width = 0.f;  /* the room a vertical scrollbar takes in the padding box */
    float scrollbar_height = 0.f; /* and a horizontal one */
    Vector2f relative_shift;      /* what relative positioning moved the box by */
    float flow_height = 0.f;      /* how far the flow laid out in the content box reaches down */
    bool style_dirty = true;
    bool style_dirty_below = false; /* some descendant's style is out of date */
    bool layout_dirty = true;
    SharedPtr<ElementObserverBlock> observer;
    UniquePtr<ElementStyleState> style_state;
    UniquePtr<ElementBackground> background; /* made at the first draw */
    UniquePtr<ElementDecoration> decoration; /* made at the first draw with decorators */
};

} // namespace Rml
