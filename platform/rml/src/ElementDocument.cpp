/*
 * ElementDocument.cpp -- showing, hiding and closing documents, and their keyboard
 * navigation: Tab order, Enter, and arrows along nav-* properties.
 */
#include <cmath>
#include <limits>
#include <utility>

#include "ContextInternal.h"
#include "DocumentBuilder.h"
#include "CoreState.h"
#include "ElementInternal.h"

namespace Rml {

ElementDocument::ElementDocument(const String &tag_) : Element(tag_) {}

ElementDocument::~ElementDocument()
{
    /* The children go while this document is still whole (they may ask for it). */
    while (GetNumChildren(true) > 0) {
        Element *last = GetChild(GetNumChildren(true) - 1);
        ElementPtr taken = ElementInternal::TakeChild(this, last);
        taken.reset();
    }
}

void ElementDocument::SetTitle(const String &title_)
{
    title = title_;
}

void ElementDocument::Show(ModalFlag modal_flag, FocusFlag focus_flag)
{
    if (closed || !context)
        return;
    ContextInternal *ci = ContextInternal::Get(context);
    if (modal_flag == ModalFlag::Modal) {
        modal = true;
        ci->modal_document = ObserverPtr(this);
    } else if (modal_flag == ModalFlag::None) {
        modal = false;
        if (ci->modal_document.get() == this)
            ci->modal_document = ObserverPtr();
    }
    SetProperty(PropertyId::Visibility, Property(int(Style::Visibility::Visible), Unit::KEYWORD));
    /* Updated now, so that it reads as visible on return. */
    UpdateDocument();

    Element *to_focus = nullptr;
    switch (focus_flag) {
    case FocusFlag::None: break;
    case FocusFlag::Document: to_focus = this; break;
    case FocusFlag::Keep: {
        Element *leaf = GetFocusLeafNode();
        to_focus = leaf ? leaf : this;
        break;
    }
    case FocusFlag::Auto: {
        static const String autofocus = "autofocus";
        ElementInternal::Walk(this, [&to_focus](Element *e) {
            if (!to_focus && !e->GetAttributes().empty() && e->HasAttribute(autofocus))
                to_focus = e;
        });
        if (!to_focus)
            to_focus = this;
        break;
    }
    }
    if (to_focus && !to_focus->Focus(focus_flag == FocusFlag::Auto && to_focus != this))
        Focus();
    DispatchEvent(EventId::Show, Dictionary());
}

void ElementDocument::Hide()
{
    SetProperty(PropertyId::Visibility, Property(int(Style::Visibility::Hidden), Unit::KEYWORD));
    ElementInternal::UpdateStyleRecursive(this);
    if (context) {
        ContextInternal *ci = ContextInternal::Get(context);
        if (ci->modal_document.get() == this)
            ci->modal_document = ObserverPtr();
        modal = false;
        /* Focus leaves the document: blur reaches the old focus chain. */
        for (Element *e = ci->GetFocusLeaf(); e; e = e->GetParentNode())
            if (e == this) {
                ci->OnFocusChange(ci->GetRoot(), false);
                break;
            }
    }
    DispatchEvent(EventId::Hide, Dictionary());
}

void ElementDocument::Close()
{
    if (context)
        ContextInternal::Get(context)->CloseDocument(this);
    else
        closed = true;
}

void ElementDocument::UpdateDocument()
{
    if (!context)
        return;
    ContextInternal::Get(context)->UpdateStyleAndLayout(this);
}

ElementPtr ElementDocument::CreateElement(const String &name)
{
    return Factory::InstanceElement(nullptr, name, name, XMLAttributes());
}

ElementPtr ElementDocument::CreateTextNode(const String &text)
{
    ElementPtr element = Factory::InstanceElement(nullptr, "#text", "#text", XMLAttributes());
    if (auto *t = dynamic_cast<ElementText *>(element.get()))
        t->SetText(text);
    return element;
}

void ElementDocument::OnResize() {}

/* ---- Navigation ---- */

static bool IsTabbable(Element *e)
{
    const Property *p = e->GetProperty(PropertyId::TabIndex);
    return p && p->unit == Unit::KEYWORD && p->value.Get<int>() == int(Style::TabIndex::Auto) && e->IsVisible(true);
}

/* The next (or previous) tab-index:auto element in document order after from, wrapping. */
static Element *FindTabTarget(ElementDocument *document, Element *from, bool forward)
{
    ElementList order;
    ElementInternal::Walk(document, [&order](Element *e) {
        if (e != nullptr && IsTabbable(e))
            order.push_back(e);
    });
    if (order.empty())
        return nullptr;
    /* Position of from in document order among all elements. */
    ElementList all;
    ElementInternal::Walk(document, [&all](Element *e) { all.push_back(e); });
    size_t from_index = 0;
    bool found = false;
    for (size_t i = 0; i < all.size(); i++)
        if (all[i] == from) {
            from_index = i;
            found = true;
            break;
        }
    if (!found)
        return forward ? order.front() : order.back();
    auto index_of = [&all](Element *e) {
        for (size_t i = 0; i < all.size(); i++)
            if (all[i] == e)
                return i;
        return size_t(0);
    };
    if (forward) {
        for (Element *e : order)
            if (index_of(e) > from_index)
                return e;
        return order.front();
    }
    for (size_t i = order.size(); i-- > 0;)
        if (index_of(order[i]) < from_index)
            return order[i];
    return order.back();
}

/* The nearest focusable, visible element whose box lies in the direction from the
 * current one (distance between box centres, beyond the current box's edge). From the
 * document itself, the search starts at its edge facing away from the direction, and the
 * first element in document order that lies ahead of that edge is taken: a first arrow
 * press lands on the first item of a menu whichever arrow it is. */
static Element *FindSpatialTarget(ElementDocument *document, Element *from, int dx, int dy)
{
    Vector2f from_position = from->GetAbsoluteOffset(BoxArea::Border);
    Vector2f from_size = from->GetBox().GetSize(BoxArea::Border);
    if (from == document) {
        if (dx > 0)
            from_size.x = 0.f;
        else if (dx < 0)
            from_position.x += std::exchange(from_size.x, 0.f);
        else if (dy > 0)
            from_size.y = 0.f;
        else
            from_position.y += std::exchange(from_size.y, 0.f);
    }
    const Vector2f from_centre = from_position + from_size * 0.5f;
    Element *best = nullptr;
    float best_distance = std::numeric_limits<float>::max();
    ElementInternal::Walk(document, [&](Element *e) {
        if (e == from || e == document || !IsTabbable(e))
            return;
        const Vector2f p = e->GetAbsoluteOffset(BoxArea::Border);
        const Vector2f s = e->GetBox().GetSize(BoxArea::Border);
        const Vector2f c = p + s * 0.5f;
        bool ahead;
        if (dx > 0)
            ahead = p.x >= from_position.x + from_size.x;
        else if (dx < 0)
            ahead = p.x + s.x <= from_position.x;
        else if (dy > 0)
            ahead = p.y >= from_position.y + from_size.y;
        else
            ahead = p.y + s.y <= from_position.y;
        if (!ahead)
            return;
        if (from == document) {
            if (!best)
                best = e;
            return;
        }
        const Vector2f d = c - from_centre;
        const float distance = d.x * d.x + d.y * d.y;
        if (distance < best_distance) {
            best_distance = distance;
            best = e;
        }
    });
    return best;
}

void ElementDocument::ProcessDefaultAction(Event &event)
{
    Element::ProcessDefaultAction(event);
    if (event.GetId() != EventId::Keydown || !context)
        return;
    const auto key = Input::KeyIdentifier(event.GetParameter<int>("key_identifier", 0));
    Element *leaf = GetFocusLeafNode();
    if (!leaf)
        leaf = this;

    if (key == Input::KI_TAB) {
        const bool backward = event.GetParameter<int>("shift_key", 0) != 0;
        if (Element *next = FindTabTarget(this, leaf, !backward))
            next->Focus(true);
        return;
    }
    if (key == Input::KI_RETURN || key == Input::KI_NUMPADENTER) {
        /* Only a tab-index:auto element is clicked. */
        const Property *p = leaf->GetProperty(PropertyId::TabIndex);
        if (leaf != this && p && p->unit == Unit::KEYWORD && p->value.Get<int>() == int(Style::TabIndex::Auto))
            leaf->Click();
        return;
    }
    PropertyId nav;
    int dx = 0, dy = 0;
    switch (key) {
    case Input::KI_UP: nav = PropertyId::NavUp; dy = -1; break;
    case Input::KI_DOWN: nav = PropertyId::NavDown; dy = 1; break;
    case Input::KI_LEFT: nav = PropertyId::NavLeft; dx = -1; break;
    case Input::KI_RIGHT: nav = PropertyId::NavRight; dx = 1; break;
    default: return;
    }
    const Property *p = leaf->GetProperty(nav);
    if (!p)
        return;
    if (p->unit == Unit::STRING) {
        /* "#id": the element of that id in this document. */
        String target_id = p->value.Get<String>();
        if (!target_id.empty() && target_id[0] == '#')
            target_id = target_id.substr(1);
        Element *target = ElementUtilities::GetElementById(this, target_id);
        if (!target) {
            Log::Message(Log::LT_WARNING, "Navigation target '#%s' of %s is not in the document.", target_id.c_str(),
                         leaf->GetAddress().c_str());
            return;
        }
        target->Focus(true);
        return;
    }
    const auto keyword = Style::Nav(p->value.Get<int>());
    const bool allowed = keyword == Style::Nav::Auto || (keyword == Style::Nav::Horizontal && dx != 0) ||
                         (keyword == Style::Nav::Vertical && dy != 0);
    if (!allowed)
        return;
    if (Element *target = FindSpatialTarget(this, leaf, dx, dy))
        target->Focus(true);
}

} // namespace Rml
