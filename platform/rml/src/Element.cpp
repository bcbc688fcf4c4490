/*
 * Element.cpp -- the element tree: children, attributes, classes, local properties,
 * listeners, focus and the style values resolved from properties.
 */
#include <algorithm>
#include <cmath>

#include "ContextInternal.h"
#include "CoreState.h"
#include "ElementBackground.h"
#include "ElementDecoration.h"
#include "DocumentBuilder.h"
#include "ElementInternal.h"
#include "ElementStyle.h"
#include "PropertySpecification.h"
#include "StyleSheet.h"

namespace Rml {


ObserverPtr::ObserverPtr(Element *element) : block(element ? ElementInternal::Observer(element) : nullptr) {}

void ElementReleaser::operator()(Element *element) const
{
    if (!element)
        return;
    if (ElementInstancer *instancer = element->instancer)
        instancer->ReleaseElement(element);
    else
        delete element;
}

Element::Element(const String &tag_) : tag(tag_), observer(MakeShared<ElementObserverBlock>(this)) {}

void ElementInternal::DirtyPaintOrder(Element *)
{
    GetCoreState().tree_generation++;
}

Element::~Element()
{
    GetCoreState().tree_generation++;
    /* Children go first, while this element is still whole. */
    while (!children.empty()) {
        ElementPtr child = std::move(children.back());
        children.pop_back();
        child->parent = nullptr;
    }
    ElementInternal::DetachAllListeners(this);
    observer->element = nullptr;
}

void Element::SetId(const String &id_)
{
    SetAttribute("id", id_);
}

String Element::GetAddress(bool include_pseudo_classes, bool include_parents) const
{
    String address = tag;
    if (!id.empty())
        address += "#" + id;
    for (const String &c : classes)
        address += "." + c;
    if (include_pseudo_classes)
        for (const String &p : pseudo_classes)
            address += ":" + p;
    if (include_parents && parent)
        return address + " < " + parent->GetAddress(include_pseudo_classes, true);
    return address;
}

ElementDocument *Element::GetOwnerDocument() const
{
    return owner_document;
}

Context *Element::GetContext() const
{
    return owner_document ? owner_document->GetContext() : nullptr;
}

int Element::GetNumChildren(bool include_non_dom_elements) const
{
    return int(children.size()) - (include_non_dom_elements ? 0 : num_non_dom_children);
}

Element *Element::GetChild(int index) const
{
    if (index < 0 || index >= int(children.size()))
        return nullptr;
    return children[size_t(index)].get();
}

Element *Element::GetFirstChild() const
{
    return GetNumChildren() > 0 ? children.front().get() : nullptr;
}

Element *Element::GetLastChild() const
{
    const int n = GetNumChildren();
    return n > 0 ? children[size_t(n - 1)].get() : nullptr;
}

Element *Element::GetNextSibling() const
{
    if (!parent)
        return nullptr;
    for (size_t i = 0; i + 1 < parent->children.size(); i++)
        if (parent->children[i].get() == this)
            return parent->children[i + 1].get();
    return nullptr;
}

Element *Element::GetPreviousSibling() const
{
    if (!parent)
        return nullptr;
    for (size_t i = 1; i < parent->children.size(); i++)
        if (parent->children[i].get() == this)
            return parent->children[i - 1].get();
    return nullptr;
}

void ElementInternal::SetOwnerDocument(Element *e, ElementDocument *document)
{
    Walk(e, [document](Element *el) { el->owner_document = document; });
}

/* A child came or went: which of parent's children is first and last may have changed,
 * which only a sheet that selects by :first-child or :last-child cares about. */
static void DirtySiblingMatches(Element *parent)
{
    ElementDocument *document = parent->GetOwnerDocument();
    if (!document)
        document = dynamic_cast<ElementDocument *>(parent);
    if (!document)
        return; /* nothing is matched outside a document; attaching matches the whole subtree */
    const DocumentHeader *header = DocumentBuilder::GetHeader(document);
    const StyleSheet *sheet = header ? header->style_sheet.get() : nullptr;
    /* Without a sheet yet (the document is being built), the whole document is matched
     * once its sheet comes. */
    if (!sheet || (!sheet->SelectsBy("first-child", true) && !sheet->SelectsBy("last-child", true)))
        return;
    for (int i = 0, n = parent->GetNumChildren(true); i < n; i++)
        ElementInternal::DirtyDefinition(parent->GetChild(i));
}

Element *Element::AppendChild(ElementPtr child, bool dom_element)
{
    return InsertBefore(std::move(child), nullptr) ? (dom_element ? children.back().get() : children.back().get())
                                                    : nullptr;
}

Element *Element::InsertBefore(ElementPtr child, Element *adjacent_element)
{
    if (!child)
        return nullptr;
    Element *raw = child.get();
    raw->parent = this;
    size_t position = children.size();
    for (size_t i = 0; i < children.size(); i++)
        if (children[i].get() == adjacent_element) {
            position = i;
            break;
        }
    children.insert(children.begin() + long(position), std::move(child));
    ElementDocument *document = owner_document;
    if (!document)
        document = dynamic_cast<ElementDocument *>(this);
    if (document)
        ElementInternal::SetOwnerDocument(raw, document);
    /* Views of an enclosing data model bind as the element attaches. */
    ContextInternal::OnElementAttached(raw);
    OnChildAdd(raw);
    /* Rules match the new subtree; :first-child and :last-child may move among its
     * siblings. */
    ElementInternal::Walk(raw, [](Element *e) { ElementInternal::DirtyDefinition(e); });
    DirtySiblingMatches(this);
    ElementInternal::DirtyPaintOrder(this);
    DirtyLayout();
    return raw;
}

ElementPtr ElementInternal::TakeChild(Element *parent, Element *child)
{
    for (size_t i = 0; i < parent->children.size(); i++) {
        if (parent->children[i].get() == child) {
            ElementPtr taken = std::move(parent->children[i]);
            parent->children.erase(parent->children.begin() + long(i));
            DirtyPaintOrder(parent);
            return taken;
        }
    }
    return ElementPtr();
}

ElementPtr Element::RemoveChild(Element *child)
{
    if (!child || child->parent != this)
        return ElementPtr();
    /* Focus inside the removed subtree goes to this element's document. */
    ContextInternal::OnElementDetaching(child);
    OnChildRemove(child);
    ElementPtr taken = ElementInternal::TakeChild(this, child);
    if (focus == child)
        focus = nullptr;
    taken->parent = nullptr;
    ElementInternal::SetOwnerDocument(taken.get(), nullptr);
    ElementInternal::Walk(taken.get(), [](Element *e) { ElementInternal::DirtyDefinition(e); });
    DirtySiblingMatches(this);
    ElementInternal::DirtyPaintOrder(this);
    DirtyLayout();
    /* Freed at once unless an event is being dispatched: then at its end. */
    return taken;
}

Element *Element::GetElementById(const String &id_)
{
    if (id_.empty())
        return nullptr;
    if (id == id_)
        return this;
    for (auto &child : children)
        if (Element *found = child->GetElementById(id_))
            return found;
    return nullptr;
}

void Element::GetElementsByTagName(ElementList &elements, const String &tag_)
{
    for (auto &child : children) {
        if (child->tag == tag_)
            elements.push_back(child.get());
        child->GetElementsByTagName(elements, tag_);
    }
}

void Element::GetElementsByClassName(ElementList &elements, const String &class_name)
{
    for (auto &child : children) {
        if (child->IsClassSet(class_name))
            elements.push_back(child.get());
        child->GetElementsByClassName(elements, class_name);
    }
}

/* ---- Attributes ---- */

void Element::SetAttributeVariant(const String &name, const Variant &value)
{
    ElementAttributes changed;
    changed[name] = value;
    SetAttributes(changed);
}

void Element::SetAttributes(const ElementAttributes &changed)
{
    if (changed.empty())
        return;
    for (const auto &entry : changed)
        attributes[entry.first] = entry.second;
    OnAttributeChange(changed);
}

void Element::RemoveAttribute(const String &name)
{
    auto it = attributes.find(name);
    if (it == attributes.end())
        return;
    attributes.erase(it);
    ElementAttributes changed;
    changed[name] = Variant();
    OnAttributeChange(changed);
}

Variant *Element::GetAttribute(const String &name)
{
    auto it = attributes.find(name);
    return it == attributes.end() ? nullptr : &it->second;
}

const Variant *Element::GetAttribute(const String &name) const
{
    auto it = attributes.find(name);
    return it == attributes.end() ? nullptr : &it->second;
}

bool Element::HasAttribute(const String &name) const
{
    return attributes.count(name) != 0;
}

/* ---- Classes ---- */

void Element::SetClass(const String &class_name, bool activate)
{
    auto it = std::find(classes.begin(), classes.end(), class_name);
    if (activate && it == classes.end() && !class_name.empty()) {
        classes.push_back(class_name);
        ElementInternal::DirtyDefinitionBy(this, class_name, false);
    } else if (!activate && it != classes.end()) {
        classes.erase(it);
        ElementInternal::DirtyDefinitionBy(this, class_name, false);
    }
}

bool Element::IsClassSet(const String &class_name) const
{
    return std::find(classes.begin(), classes.end(), class_name) != classes.end();
}

void Element::SetClassNames(const String &class_names)
{
    SetAttribute("class", class_names);
}

String Element::GetClassNames() const
{
    String out;
    for (size_t i = 0; i < classes.size(); i++) {
        if (i)
            out += ' ';
        out += classes[i];
    }
    return out;
}

void Element::SetPseudoClass(const String &pseudo_class, bool activate)
{
    auto it = std::find(pseudo_classes.begin(), pseudo_classes.end(), pseudo_class);
    if (activate && it == pseudo_classes.end()) {
        pseudo_classes.push_back(pseudo_class);
        ElementInternal::DirtyDefinitionBy(this, pseudo_class, true);
    } else if (!activate && it != pseudo_classes.end()) {
        pseudo_classes.erase(it);
        ElementInternal::DirtyDefinitionBy(this, pseudo_class, true);
    }
}

bool Element::IsPseudoClassSet(const String &pseudo_class) const
{
    return std::find(pseudo_classes.begin(), pseudo_classes.end(), pseudo_class) != pseudo_classes.end();
}

/* ---- Properties ---- */

bool Element::SetProperty(const String &name, const String &value)
{
    PropertyDictionary parsed;
    if (!StyleSheetSpecification::ParsePropertyDeclaration(parsed, name, value)) {
        Log::Message(Log::LT_WARNING, "Syntax error parsing inline property declaration '%s: %s;' on %s.",
                     name.c_str(), value.c_str(), GetAddress().c_str());
        return false;
    }
    for (const auto &entry : parsed.GetProperties())
        SetProperty(entry.first, entry.second);
    return true;
}

bool Element::SetProperty(PropertyId id_, const Property &property)
{
    const PropertyDefinition *definition = StyleSheetSpecification::GetProperty(id_);
    if (!definition)
        return false;
    Property p = property;
    if (!p.definition)
        p.definition = definition;
    inline_properties.SetProperty(id_, p);
    ElementInternal::MarkStyleDirty(this);
    if (definition->IsLayoutForced())
        DirtyLayout();
    return true;
}

void Element::RemoveProperty(const String &name)
{
    PropertyId pid = StyleSheetSpecification::GetPropertyId(name);
    if (pid != PropertyId::Invalid) {
        RemoveProperty(pid);
        return;
    }
    /* A shorthand removes every property it covers. */
    for (PropertyId covered : PropertySpecification::Get().GetShorthandProperties(name))
        RemoveProperty(covered);
}

void Element::RemoveProperty(PropertyId id_)
{
    if (inline_properties.GetProperty(id_)) {
        inline_properties.RemoveProperty(id_);
        ElementInternal::MarkStyleDirty(this);
        DirtyLayout();
    }
}

const Property *Element::GetProperty(const String &name)
{
    return GetProperty(StyleSheetSpecification::GetPropertyId(name));
}

const Property *Element::GetProperty(PropertyId id_)
{
    const PropertyDefinition *definition = StyleSheetSpecification::GetProperty(id_);
    if (!definition)
        return nullptr;
    /* Local, then the matching rules; inherited properties go on up the tree. */
    for (Element *e = this; e; e = e->parent) {
        if (const Property *p = ElementInternal::GetOwnProperty(e, id_))
            return p;
        if (!definition->IsInherited())
            break;
    }
    return definition->GetDefaultValue();
}

const Property *Element::GetLocalProperty(const String &name)
{
    return GetLocalProperty(StyleSheetSpecification::GetPropertyId(name));
}

const Property *Element::GetLocalProperty(PropertyId id_)
{
    return inline_properties.GetProperty(id_);
}

void Element::UpdateStyle()
{
    ElementInternal::UpdateStyleRecursive(this, true);
}

float Element::ResolveNumericProperty(const Property *property, float base_value) const
{
    if (!property)
        return 0.f;
    Context *context = GetContext();
    const float dp = context ? context->GetDensityIndependentPixelRatio() : 1.f;
    const Vector2f viewport = context ? Vector2f(context->GetDimensions()) : Vector2f(0, 0);
    float root_font = computed.font_size;
    if (owner_document && owner_document != this)
        root_font = owner_document->GetComputedValues().font_size;
    return ResolveLengthPx(*property, base_value, computed.font_size, root_font, dp, viewport);
}

/* ---- Visibility and focus ---- */

bool Element::IsVisible(bool include_ancestors) const
{
    for (const Element *e = this; e; e = e->parent) {
        const ComputedValues &cv = e->computed;
        /* Until the style is resolved, read the properties directly. */
        Element *self = const_cast<Element *>(e);
        Style::Display display = cv.display;
        Style::Visibility visibility = cv.visibility;
        if (e->style_dirty) {
            const Property *d = self->GetProperty(PropertyId::Display);
            const Property *v = self->GetProperty(PropertyId::Visibility);
            display = Style::Display(d ? d->value.Get<int>() : 2);
            visibility = Style::Visibility(v ? v->value.Get<int>() : 0);
        }
        if (display == Style::Display::None || visibility != Style::Visibility::Visible)
            return false;
        if (!include_ancestors)
            break;
    }
    return true;
}

float Element::GetZIndex() const
{
    return computed.z_index;
}

bool Element::Focus(bool focus_visible)
{
    const Property *focus_property = GetProperty(PropertyId::Focus);
    if (focus_property && focus_property->value.Get<int>() == int(Style::Focus::None))
        return false;
    Context *context = GetContext();
    if (!context || !owner_document || owner_document->closed)
        return false;
    return ContextInternal::Get(context)->OnFocusChange(this, focus_visible);
}

void Element::Blur()
{
    Context *context = GetContext();
    if (!context)
        return;
    ContextInternal *ci = ContextInternal::Get(context);
    Element *leaf = ci->GetFocusLeaf();
    for (Element *e = leaf; e; e = e->parent)
        if (e == this) {
            if (owner_document && owner_document != this)
                ci->OnFocusChange(owner_document, false);
            else
                ci->OnFocusChange(ci->GetRoot(), false);
            return;
        }
}

void Element::Click()
{
    DispatchEvent(EventId::Click, Dictionary());
}

Element *Element::GetFocusLeafNode()
{
    Element *e = this;
    while (e->focus)
        e = e->focus;
    return e;
}

/* ---- Listeners ---- */

void Element::AddEventListener(const String &event, EventListener *listener, bool in_capture_phase)
{
    AddEventListener(Factory::GetEventId(event), listener, in_capture_phase);
}

void Element::AddEventListener(EventId id_, EventListener *listener, bool in_capture_phase)
{
    if (!listener || id_ == EventId::Invalid)
        return;
    listeners.push_back({id_, listener, in_capture_phase});
    listener->OnAttach(this);
}

void Element::RemoveEventListener(const String &event, EventListener *listener, bool in_capture_phase)
{
    RemoveEventListener(Factory::GetEventId(event), listener, in_capture_phase);
}

void Element::RemoveEventListener(EventId id_, EventListener *listener, bool in_capture_phase)
{
    for (auto it = listeners.begin(); it != listeners.end(); ++it) {
        if (it->id == id_ && it->listener == listener && it->in_capture_phase == in_capture_phase) {
            listeners.erase(it);
            listener->OnDetach(this);
            return;
        }
    }
}

bool ElementInternal::HasListener(Element *e, EventId id, EventListener *listener, bool capture)
{
    for (auto &l : e->listeners)
        if (l.id == id && l.listener == listener && l.in_capture_phase == capture)
            return true;
    return false;
}

void ElementInternal::GetListeners(Element *e, EventId id, EventPhase phase, Vector<EventListener *> &out,
                                   Vector<bool> &capture_flags)
{
    out.clear();
    capture_flags.clear();
    for (auto &l : e->listeners) {
        if (l.id != id)
            continue;
        const bool wanted = phase == EventPhase::Target || (phase == EventPhase::Capture) == l.in_capture_phase;
        if (wanted) {
            out.push_back(l.listener);
            capture_flags.push_back(l.in_capture_phase);
        }
    }
}

void ElementInternal::DetachAllListeners(Element *e)
{
    auto list = std::move(e->listeners);
    e->listeners.clear();
    for (auto &l : list)
        l.listener->OnDetach(e);
}

bool Element::DispatchEvent(const String &type, const Dictionary &parameters)
{
    const EventSpecification &spec = GetEventSpecification(type);
    return DispatchEventInternal(this, spec.id, spec.type, parameters, spec.interruptible, spec.bubbles,
                                 spec.default_action_phase);
}

bool Element::DispatchEvent(const String &type, const Dictionary &parameters, bool interruptible, bool bubbles)
{
    const EventSpecification &spec = GetEventSpecification(type);
    return DispatchEventInternal(this, spec.id, spec.type, parameters, interruptible, bubbles,
                                 spec.default_action_phase);
}

bool Element::DispatchEvent(EventId id_, const Dictionary &parameters)
{
    const EventSpecification &spec = GetEventSpecification(id_);
    return DispatchEventInternal(this, spec.id, spec.type, parameters, spec.interruptible, spec.bubbles,
                                 spec.default_action_phase);
}

/* ---- Inner RML ---- */

void Element::SetInnerRML(const String &rml)
{
    /* Children go (safely, should an event be in dispatch), then the markup is parsed in. */
    while (!children.empty()) {
        Element *last = children.back().get();
        ElementPtr taken = RemoveChild(last);
        ContextInternal::DeferRelease(GetContext(), std::move(taken));
    }
    if (!rml.empty())
        DocumentBuilder::ParseInnerRml(this, rml);
    DirtyLayout();
}

void Element::GetInnerRML(String &content) const
{
    content.clear();
    for (const auto &child : children)
        content += DocumentBuilder::SerialiseElement(child.get());
}

String Element::GetInnerRML() const
{
    String s;
    GetInnerRML(s);
    return s;
}

/* ---- Layout ---- */

void ElementInternal::SetBox(Element *e, const Box &box, Vector2f offset, Vector2f content_size)
{
    const bool resized = e->box.GetSize(BoxArea::Border) != box.GetSize(BoxArea::Border);
    e->box = box;
    e->relative_offset = offset;
    e->content_size = content_size;
    e->layout_dirty = false;
    if (resized)
        e->OnResize();
}

Vector2f Element::GetRelativeOffset(BoxArea area)
{
    return relative_offset + box.GetPosition(area);
}

Vector2f Element::GetAbsoluteOffset(BoxArea area)
{
    /* A fixed box is placed against the window: the boxes around it that scroll do not
     * move it, nor what it holds. */
    auto fixed = [](Element *e) { return e->GetComputedValues().position == Style::Position::Fixed; };
    bool scrolls = !fixed(this);
    Vector2f offset = relative_offset;
    for (Element *p = parent; p; p = p->parent) {
        offset += p->relative_offset + p->box.GetPosition(BoxArea::Content);
        if (scrolls)
            offset -= p->scroll_offset;
        scrolls = scrolls && !fixed(p);
    }
    return offset + box.GetPosition(area);
}

float Element::GetClientLeft()
{
    return box.GetPosition(BoxArea::Padding).x;
}
float Element::GetClientTop()
{
    return box.GetPosition(BoxArea::Padding).y;
}
float Element::GetClientWidth()
{
    return std::max(0.f, box.GetSize(BoxArea::Padding).x - scrollbar_width);
}
float Element::GetClientHeight()
{
    return std::max(0.f, box.GetSize(BoxArea::Padding).y - scrollbar_height);
}
float Element::GetOffsetLeft()
{
    return relative_offset.x;
}
float Element::GetOffsetTop()
{
    return relative_offset.y;
}
float Element::GetOffsetWidth()
{
    return box.GetSize(BoxArea::Border).x;
}
float Element::GetOffsetHeight()
{
    return box.GetSize(BoxArea::Border).y;
}
float Element::GetScrollLeft()
{
    return scroll_offset.x;
}
float Element::GetScrollTop()
{
    return scroll_offset.y;
}
float Element::GetScrollWidth()
{
    return std::max(content_size.x, GetClientWidth());
}
float Element::GetScrollHeight()
{
    return std::max(content_size.y, GetClientHeight());
}

void Element::SetScrollLeft(float scroll_left)
{
    const float max_scroll = std::max(0.f, GetScrollWidth() - GetClientWidth());
    scroll_offset.x = std::clamp(std::isfinite(scroll_left) ? scroll_left : 0.f, 0.f, max_scroll);
}

void Element::SetScrollTop(float scroll_top)
{
    const float max_scroll = std::max(0.f, GetScrollHeight() - GetClientHeight());
    scroll_offset.y = std::clamp(std::isfinite(scroll_top) ? scroll_top : 0.f, 0.f, max_scroll);
}

void Element::ScrollTo(Vector2f offset, ScrollBehavior)
{
    SetScrollLeft(offset.x);
    SetScrollTop(offset.y);
}

bool Element::GetIntrinsicDimensions(Vector2f &, float &)
{
    return false;
}

FontFaceHandle Element::GetFontFaceHandle() const
{
    if (computed.font_family.empty())
        return 0;
    FontFaceHandle face = 0;
    if (ElementInternal::GetCachedFontFace(this, face))
        return face;
    const int size = int(std::lround(std::clamp(computed.font_size, 0.f, 100000.f)));
    return GetFontEngineInterface()->GetFontFaceHandle(computed.font_family, computed.font_style,
                                                       computed.font_weight, size);
}

void Element::DirtyLayout()
{
    layout_dirty = true;
    for (Element *p = parent; p && !p->layout_dirty; p = p->parent)
        p->layout_dirty = true;
}

/* ---- Hooks ---- */

void Element::OnUpdate() {}
void Element::OnRender() {}
void Element::OnLayout() {}
void Element::OnResize() {}
void Element::OnDpRatioChange() {}
void Element::OnChildAdd(Element *) {}
void Element::OnChildRemove(Element *) {}
void Element::OnPropertyChange(const PropertyIdSet &) {}

void Element::OnAttributeChange(const ElementAttributes &changed)
{
    auto it = changed.find("id");
    if (it != changed.end()) {
        id = it->second.Get<String>();
        ElementInternal::DirtyDefinition(this);
    }
    it = changed.find("class");
    if (it != changed.end()) {
        classes.clear();
        StringList names;
        StringUtilities::ExpandString(names, it->second.Get<String>(), ' ');
        for (auto &n : names)
            if (std::find(classes.begin(), classes.end(), n) == classes.end())
                classes.push_back(n);
        ElementInternal::DirtyDefinition(this);
    }
    it = changed.find("style");
    if (it != changed.end()) {
        /* The style attribute replaces every local property. */
        const PropertyDictionary old_properties = inline_properties;
        for (const auto &entry : old_properties.GetProperties())
            RemoveProperty(entry.first);
        const String style = it->second.Get<String>();
        StringList declarations;
        StringUtilities::ExpandString(declarations, style, ';', '(', ')');
        for (const String &d : declarations) {
            size_t colon = d.find(':');
            if (colon == String::npos) {
                Log::Message(Log::LT_WARNING, "Syntax error in the style attribute of %s: '%s'.", GetAddress().c_str(),
                             d.c_str());
                continue;
            }
            SetProperty(StringUtilities::StripWhitespace(d.substr(0, colon)),
                        StringUtilities::StripWhitespace(d.substr(colon + 1)));
        }
    }
}

void Element::ProcessDefaultAction(Event &event)
{
    /* A press focuses the element pressed. */
    if (event.GetId() == EventId::Mousedown && event.GetPhase() == EventPhase::Target &&
        event.GetParameter<int>("button", 0) == 0) {
        for (Element *e = this; e; e = e->parent)
            if (e->Focus())
                break;
    }
}

} // namespace Rml
