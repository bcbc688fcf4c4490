/*
 * Context.cpp -- documents, update and render passes, focus, input and data models.
 */
#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "ContextInternal.h"
#include "CoreState.h"
#include "DataModel.h"
#include "DocumentBuilder.h"
#include "ElementAnimation.h"
#include "ElementInternal.h"
#include "ElementStyle.h"
#include "Layout.h"
#include "TransformUtilities.h"

namespace Rml {

/* ---- ContextInternal ---- */

ContextInternal::ContextInternal(Context *context_) : context(context_)
{
    root = ElementPtr(new Element("#root"));
    default_data_type_register = MakeUnique<DataTypeRegister>();
}

ContextInternal::~ContextInternal()
{
    /* Documents go before the models their elements may still refer to. */
    deferred_release.clear();
    unloaded_documents.clear();
    root.reset();
    data_models.clear();
    removed_models.clear();
}

void ContextInternal::EndDispatch()
{
    if (--dispatch_depth > 0)
        return;
    dispatch_depth = 0;
    deferred_release.clear();
    removed_models.clear();
    if (release_pending) {
        release_pending = false;
        ReleaseUnloadedDocuments();
    }
}

void ContextInternal::DeferRelease(Context *context, ElementPtr element)
{
    ContextInternal *ci = Get(context);
    if (ci && ci->dispatch_depth > 0)
        ci->deferred_release.push_back(std::move(element));
    /* Otherwise it is freed here. */
}

void ContextInternal::OnElementAttached(Element *element)
{
    DataBinding::OnAttached(element);
}

void ContextInternal::OnElementDetaching(Element *element)
{
    DataBinding::OnDetaching(element);
    ContextInternal *ci = Get(element->GetContext());
    if (!ci)
        return;
    /* Focus and hover leave the subtree. */
    for (Element *e = ci->focus.get(); e; e = e->GetParentNode())
        if (e == element) {
            Element *parent = element->GetParentNode();
            ElementInternal::SetFocusChild(parent, nullptr);
            ci->focus = ObserverPtr(parent ? parent : ci->root.get());
            break;
        }
    for (Element *e = ci->hover.get(); e; e = e->GetParentNode())
        if (e == element) {
            ci->hover = ObserverPtr();
            ci->hover_chain.clear();
            break;
        }
    for (Element *e = ci->active.get(); e; e = e->GetParentNode())
        if (e == element) {
            ci->active = ObserverPtr();
            break;
        }
}

bool ContextInternal::OnFocusChange(Element *element, bool focus_visible)
{
    if (Element *modal = modal_document.get()) {
        if (element->GetOwnerDocument() != modal && element != modal)
            return false;
    }
    /* The old and new chains, leaf first. */
    ElementList old_chain, new_chain;
    for (Element *e = focus.get(); e; e = e->GetParentNode())
        old_chain.push_back(e);
    for (Element *e = element; e; e = e->GetParentNode())
        new_chain.push_back(e);

    /* The pointers and pseudo-classes change first, then the events go out. */
    for (Element *e : old_chain) {
        e->SetPseudoClass("focus", false);
        e->SetPseudoClass("focus-visible", false);
        ElementInternal::SetFocusChild(e, nullptr);
    }
    for (size_t i = 1; i < new_chain.size(); i++)
        ElementInternal::SetFocusChild(new_chain[i], new_chain[i - 1]);
    for (Element *e : new_chain)
        e->SetPseudoClass("focus", true);
    if (focus_visible)
        element->SetPseudoClass("focus-visible", true);
    focus = ObserverPtr(element);

    Vector<ObserverPtr> blur_targets, focus_targets;
    for (Element *e : old_chain)
        if (std::find(new_chain.begin(), new_chain.end(), e) == new_chain.end())
            blur_targets.push_back(ObserverPtr(e));
    for (Element *e : new_chain)
        if (std::find(old_chain.begin(), old_chain.end(), e) == old_chain.end())
            focus_targets.push_back(ObserverPtr(e));
    for (auto &o : blur_targets)
        if (Element *e = o.get())
            e->DispatchEvent(EventId::Blur, Dictionary());
    for (auto &o : focus_targets)
        if (Element *e = o.get())
            e->DispatchEvent(EventId::Focus, Dictionary());
    return true;
}

void ContextInternal::AddDocument(ElementPtr document)
{
    auto *doc = static_cast<ElementDocument *>(document.get());
    /* Owned first, so that the tree reaches its context as it attaches (data views bind). */
    ElementInternal::SetOwnerDocument(doc, doc);
    root->AppendChild(std::move(document));
}

void ContextInternal::CloseDocument(ElementDocument *document)
{
    if (!document || document->closed)
        return;
    document->closed = true;
    document->Hide();
    if (modal_document.get() == document)
        modal_document = ObserverPtr();
    if (document->GetParentNode() == root.get()) {
        ElementPtr taken = ElementInternal::TakeChild(root.get(), document);
        /* Focus, hover and active leave it; its elements stay alive until released. */
        for (Element *e = focus.get(); e; e = e->GetParentNode())
            if (e == document) {
                focus = ObserverPtr(root.get());
                ElementInternal::SetFocusChild(root.get(), nullptr);
                break;
            }
        for (Element *e = hover.get(); e; e = e->GetParentNode())
            if (e == document) {
                hover = ObserverPtr();
                hover_chain.clear();
                break;
            }
        for (Element *e = active.get(); e; e = e->GetParentNode())
            if (e == document) {
                active = ObserverPtr();
                break;
            }
        unloaded_documents.push_back(std::move(taken));
    }
}

void ContextInternal::ReleaseUnloadedDocuments()
{
    if (dispatch_depth > 0) {
        /* An event is still running through these elements: free them when it ends. */
        release_pending = true;
        return;
    }
    auto documents = std::move(unloaded_documents);
    unloaded_documents.clear();
    for (auto &d : documents)
        if (d)
            d->DispatchEvent(EventId::Unload, Dictionary());
    documents.clear();
}

ElementList ContextInternal::GetDocuments()
{
    ElementList out;
    for (int i = 0, n = root->GetNumChildren(); i < n; i++)
        out.push_back(root->GetChild(i));
    return out;
}

void ContextInternal::UpdateStyleAndLayout(Element *root_element)
{
    ElementInternal::UpdateStyleRecursive(root_element);
    if (auto *document = dynamic_cast<ElementDocument *>(root_element))
        LayoutDocument(document);
    else
        for (Element *d : GetDocuments())
            if (auto *doc = dynamic_cast<ElementDocument *>(d))
                LayoutDocument(doc);
}

void ContextInternal::LayoutDocument(ElementDocument *document)
{
    /* Only what changed since the last pass (style, content, size or dp ratio) lays out again. */
    if (!ElementInternal::IsLayoutDirty(document))
        return;
    LayoutEngine::FormatDocument(document, Vector2f(context->GetDimensions()));
}

/* ---- Context ---- */

Context::Context(const String &name_) : name(name_), internal(MakeUnique<ContextInternal>(this)) {}

Context::~Context()
{
    internal.reset();
}

void Context::SetDimensions(const Vector2i &dimensions_)
{
    if (dimensions_ == dimensions)
        return;
    dimensions = dimensions_;
    /* vw and vh lengths resolve again. */
    for (Element *d : internal->GetDocuments()) {
        ElementInternal::DirtyDefinition(d);
        d->DirtyLayout();
    }
}

void Context::SetDensityIndependentPixelRatio(float ratio)
{
    if (!(ratio > 0.f) || !std::isfinite(ratio))
        return;
    if (ratio == density_independent_pixel_ratio)
        return;
    density_independent_pixel_ratio = ratio;
    for (Element *d : internal->GetDocuments()) {
        ElementInternal::Walk(d, [](Element *e) { ElementInternal::CallOnDpRatioChange(e); });
        /* dp lengths resolve again. */
        ElementInternal::DirtyDefinition(d);
        d->DirtyLayout();
    }
}

/* The library's own element types whose OnUpdate does nothing. */
static bool UpdatesNothing(Element *e)
{
    const std::type_info &type = typeid(*e);
    return type == typeid(Element) || type == typeid(ElementText) || type == typeid(ElementDocument);
}

void ContextInternal::RunOnUpdate()
{
    if (updatable_generation != GetCoreState().tree_generation) {
        updatable.clear();
        for (Element *d : GetDocuments())
            ElementInternal::Walk(d, [this](Element *e) {
                if (!UpdatesNothing(e))
                    updatable.push_back(ObserverPtr(e));
            });
        updatable_generation = GetCoreState().tree_generation;
    }
    /* On a copy: an element's OnUpdate may change the tree, and the list with it. */
    const Vector<ObserverPtr> elements = updatable;
    for (const ObserverPtr &o : elements)
        if (Element *e = o.get())
            ElementInternal::CallOnUpdate(e);
}

ContextInternal::RenderList &ContextInternal::GetRenderList(Element *document)
{
    RenderList *list = nullptr;
    for (RenderList &l : render_lists)
        if (l.document == document)
            list = &l;
    if (!list) {
        render_lists.emplace_back();
        list = &render_lists.back();
        list->document = document;
    }
    if (list->generation == GetCoreState().tree_generation && list->generation != 0)
        return *list;
    list->tree.clear();
    list->parent.clear();
    list->paint.clear();
    /* Each element notes its place in the list on its style state while the list is made. */
    struct Walker {
        RenderList &list;
        void Add(Element *e, int parent)
        {
            const int i = int(list.tree.size());
            ElementStyleState *state = ElementInternal::StyleStatePtr(e).get();
            if (state)
                state->render_index = i;
            list.tree.push_back(e);
            list.parent.push_back(parent);
            for (int c = 0, n = e->GetNumChildren(true); c < n; c++)
                Add(e->GetChild(c), i);
        }
    } walker{*list};
    walker.Add(document, -1);
    ElementList order;
    GetPaintOrder(document, order, 0);
    for (Element *e : order) {
        const ElementStyleState *state = ElementInternal::StyleStatePtr(e).get();
        const int i = state ? state->render_index : -1;
        if (i >= 0 && size_t(i) < list->tree.size() && list->tree[size_t(i)] == e)
            list->paint.push_back(i);
    }
    list->generation = GetCoreState().tree_generation;
    return *list;
}

bool Context::Update()
{
    if (internal->update_in_progress)
        return true;
    internal->update_in_progress = true;
    ReleaseUnloadedDocuments();
    /* Detached views are freed only when no event is in dispatch (Update may be called
     * from an event callback whose view is among them). */
    const bool can_free = internal->dispatch_depth == 0;
    for (auto &entry : internal->data_models)
        entry.second->Update(can_free);
    /* Animations and transitions advance first (their end events may change classes), then
     * styles resolve, starting what the changes start. */
    UpdateAnimations(this);
    ElementInternal::UpdateStyleRecursive(internal->root.get());
    internal->RunOnUpdate();
    for (Element *d : internal->GetDocuments())
        if (auto *doc = dynamic_cast<ElementDocument *>(d))
            internal->LayoutDocument(doc);
    internal->update_in_progress = false;
    return true;
}

namespace {

/* The scissor rectangle in force while drawing, in whole context pixels. */
struct ClipRegion {
    bool enabled = false;
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ClipRegion &o) const
    {
        return enabled == o.enabled && (!enabled || (x == o.x && y == o.y && width == o.width && height == o.height));
    }
};

/* A scissor coordinate as an int, held within +-2^30 so that a width taken between two
 * of them cannot overflow: a box of 2147483647px, or a NaN from a broken layout, would
 * otherwise convert out of range (undefined) and clip its whole content away. */
int ClipCoordinate(float v)
{
    constexpr float limit = float(1 << 30);
    if (std::isnan(v))
        return 0;
    return int(std::clamp(v, -limit, limit));
}

} // namespace

bool Context::Render()
{
    RenderInterface *ri = ActiveRenderInterface();
    if (!ri)
        return true; /* nothing to draw with */
    /* The render interface is told only of changes of the scissor; it is left off. */
    ClipRegion current;
    auto apply = [ri, &current](const ClipRegion &region) {
        if (region == current)
            return;
        /* Enabled before the region is given: a render interface may keep a region only
         * while scissoring is on (the kit's does), and would lose the first one. */
        if (region.enabled != current.enabled)
            ri->EnableScissorRegion(region.enabled);
        if (region.enabled)
            ri->SetScissorRegion(region.x, region.y, region.width, region.height);
        current = region;
    };
    /* What an element takes from its ancestors (visibility, clipping, transform) is the
     * same for all children of one parent: it is worked out once per parent, each parent's
     * from its own parent's, in one pass over the document's elements. */
    using Bounds = ContextInternal::RenderBounds;
    using FromAncestors = ContextInternal::RenderFromAncestors;
    Vector<Matrix4f> &matrices = internal->render_matrices;
    /* The transform in force: set when it changes, cleared (null) on leaving transformed content. */
    bool transformed = false;
    Matrix4f current_transform;
    auto transform = [ri, &transformed, &current_transform, &matrices](int index) {
        if (index < 0) {
            /* Untransformed content (most of it): no matrix to compare. */
            if (transformed) {
                ri->SetTransform(nullptr);
                transformed = false;
            }
            return;
        }
        const Matrix4f &m = matrices[size_t(index)];
        if (transformed && m == current_transform)
            return;
        ri->SetTransform(&m);
        transformed = true;
        current_transform = m;
    };
    auto to_region = [](const Bounds &b) {
        ClipRegion region;
        if (!b.enabled)
            return region;
        region.enabled = true;
        region.x = ClipCoordinate(std::floor(b.left));
        region.y = ClipCoordinate(std::floor(b.top));
        region.width = std::max(0, ClipCoordinate(std::ceil(b.right)) - region.x);
        region.height = std::max(0, ClipCoordinate(std::ceil(b.bottom)) - region.y);
        return region;
    };
    const FromAncestors none;
    Vector<FromAncestors> &info = internal->render_info;
    const ElementList documents = internal->GetDocuments();
    /* Lists of documents no longer shown go. */
    internal->render_lists.erase(std::remove_if(internal->render_lists.begin(), internal->render_lists.end(),
                                                [&documents](const ContextInternal::RenderList &l) {
                                                    return std::find(documents.begin(), documents.end(), l.document) ==
                                                           documents.end();
                                                }),
                                 internal->render_lists.end());
    for (Element *d : documents) {
        if (!d->IsVisible())
            continue;
        const ContextInternal::RenderList &list = internal->GetRenderList(d);
        const uint64_t generation = list.generation;
        /* Every entry is written below before it is read. */
        if (info.size() < list.tree.size())
            info.resize(list.tree.size());
        matrices.clear();
        for (size_t i = 0; i < list.tree.size(); i++) {
            Element *p = list.tree[i];
            const FromAncestors &outer = list.parent[i] >= 0 ? info[size_t(list.parent[i])] : none;
            FromAncestors &here = info[i];
            const bool document = list.parent[i] < 0;
            if (!outer.visible) {
                /* Inside a hidden element nothing draws, so nothing else about it is
                 * needed (a hidden menu's whole tree is passed over here). */
                here = FromAncestors();
                here.self_visible = here.visible = false;
                continue;
            }
            here.self_visible = p->IsVisible(false);
            here.visible = outer.visible && here.self_visible;
            /* Clipping: the padding boxes of the ancestors that clip their overflow, up to
             * and including the document (an element is not clipped by its own); a fixed
             * box is placed against the window, past them all, and is clipped by none. */
            const ComputedValues &cv = p->GetComputedValues();
            here.clip = document || cv.position == Style::Position::Fixed ? Bounds() : outer.clip;
            if (cv.overflow_x != Style::Overflow::Visible || cv.overflow_y != Style::Overflow::Visible) {
                const Vector2f position = p->GetAbsoluteOffset(BoxArea::Padding);
                const Vector2f size = p->GetBox().GetSize(BoxArea::Padding);
                Bounds &b = here.clip;
                if (!b.enabled) {
                    b.enabled = true;
                    b.left = position.x, b.top = position.y, b.right = position.x + size.x, b.bottom = position.y + size.y;
                } else {
                    b.left = std::max(b.left, position.x), b.top = std::max(b.top, position.y);
                    b.right = std::min(b.right, position.x + size.x), b.bottom = std::min(b.bottom, position.y + size.y);
                }
            }
            /* A document's transform does not carry its context root's. The element is
             * drawn with the transform its children take. */
            const int carried = document ? -1 : outer.transform;
            here.transform = carried;
            if (cv.transform && !cv.transform->GetPrimitives().empty()) {
                Matrix4f local;
                if (GetElementLocalTransform(p, local)) {
                    matrices.push_back(carried >= 0 ? matrices[size_t(carried)] * local : local);
                    here.transform = int(matrices.size()) - 1;
                }
            }
        }
        for (const int i : list.paint) {
            Element *e = list.tree[size_t(i)];
            if (!info[size_t(i)].self_visible)
                continue;
            const FromAncestors &above = list.parent[size_t(i)] >= 0 ? info[size_t(list.parent[size_t(i)])] : none;
            if (!above.visible)
                continue;
            const bool fixed = e->GetComputedValues().position == Style::Position::Fixed;
            const ClipRegion region = to_region(fixed ? Bounds() : above.clip);
            if (region.enabled && (region.width == 0 || region.height == 0))
                continue; /* clipped away whole */
            apply(region);
            transform(info[size_t(i)].transform);
            ElementInternal::RenderBackground(e);
            ElementInternal::RenderDecorators(e);
            ElementInternal::CallOnRender(e);
            /* An element's own drawing changed the tree (freed elements, perhaps): the rest
             * of the document waits for the next frame. */
            if (GetCoreState().tree_generation != generation)
                break;
        }
    }
    apply(ClipRegion());
    if (transformed)
        ri->SetTransform(nullptr);
    return true;
}

ElementDocument *Context::CreateDocument(const String &instancer_name)
{
    ElementPtr element = Factory::InstanceElement(nullptr, instancer_name, "body", XMLAttributes());
    auto *document = dynamic_cast<ElementDocument *>(element.get());
    if (!document) {
        Log::Message(Log::LT_ERROR, "Instancer '%s' did not make a document.", instancer_name.c_str());
        return nullptr;
    }
    document->context = this;
    document->SetProperty(PropertyId::Visibility, Property(int(Style::Visibility::Hidden), Unit::KEYWORD));
    internal->AddDocument(std::move(element));
    return document;
}

ElementDocument *Context::LoadDocument(const String &document_path, bool rewrite_font_sizes)
{
    StreamFile stream;
    if (!stream.Open(document_path)) {
        Log::Message(Log::LT_ERROR, "Failed to load document %s: it could not be read.", document_path.c_str());
        return nullptr;
    }
    return LoadDocument(&stream, rewrite_font_sizes);
}

ElementDocument *Context::LoadDocument(Stream *document_stream, bool rewrite_font_sizes)
{
    if (!document_stream)
        return nullptr;
    ElementPtr element = Factory::InstanceElement(nullptr, "body", "body", XMLAttributes());
    auto *document = dynamic_cast<ElementDocument *>(element.get());
    if (!document)
        return nullptr;
    document->context = this;
    document->source_url = document_stream->GetSourceURL();
    document->SetProperty(PropertyId::Visibility, Property(int(Style::Visibility::Hidden), Unit::KEYWORD));
    if (!DocumentBuilder::BuildDocument(document, document_stream, rewrite_font_sizes)) {
        Log::Message(Log::LT_ERROR, "Failed to load document %s: the markup is malformed.",
                     document_stream->GetSourceURL().c_str());
        return nullptr;
    }
    internal->AddDocument(std::move(element));
    document->DispatchEvent(EventId::Load, Dictionary());
    /* The load callback may have closed it. */
    if (document->closed)
        return document;
    document->UpdateDocument();
    return document;
}

ElementDocument *Context::LoadDocumentFromMemory(const String &document_rml, const String &source_url)
{
    StreamMemory stream(reinterpret_cast<const byte *>(document_rml.data()), document_rml.size());
    stream.SetSourceURL(source_url);
    return LoadDocument(&stream, false);
}

void Context::UnloadDocument(ElementDocument *document)
{
    internal->CloseDocument(document);
}

void Context::UnloadAllDocuments()
{
    for (Element *d : internal->GetDocuments())
        internal->CloseDocument(dynamic_cast<ElementDocument *>(d));
}

void Context::ReleaseUnloadedDocuments()
{
    internal->ReleaseUnloadedDocuments();
}

int Context::GetNumDocuments() const
{
    return internal->root->GetNumChildren();
}

ElementDocument *Context::GetDocument(int index)
{
    return dynamic_cast<ElementDocument *>(internal->root->GetChild(index));
}

ElementDocument *Context::GetDocument(const String &id)
{
    for (Element *d : internal->GetDocuments())
        if (d->GetId() == id)
            return dynamic_cast<ElementDocument *>(d);
    return nullptr;
}

Element *Context::GetFocusElement()
{
    return internal->focus.get();
}

Element *Context::GetHoverElement()
{
    return internal->hover.get();
}

Element *Context::GetRootElement()
{
    return internal->root.get();
}

/* ---- Stacking order ---- */

namespace {

bool FormsStackingContext(Element *e)
{
    const ComputedValues &cv = e->GetComputedValues();
    return dynamic_cast<ElementDocument *>(e) != nullptr ||
           (cv.position != Style::Position::Static && !cv.z_index_auto);
}

struct StackEntry {
    Element *element;
    int layer; /* 0 negative z, 1 in flow, 2 positioned at z auto or 0, 3 positive z */
    float z;
};

void CollectLayer(Element *e, int base_layer, Vector<StackEntry> &entries, int depth)
{
    if (depth > 1024)
        return;
    for (int i = 0, n = e->GetNumChildren(true); i < n; i++) {
        Element *child = e->GetChild(i);
        const ComputedValues &cv = child->GetComputedValues();
        if (cv.display == Style::Display::None)
            continue;
        if (FormsStackingContext(child)) {
            entries.push_back({child, cv.z_index < 0 ? 0 : (cv.z_index > 0 ? 3 : 2), cv.z_index});
            continue;
        }
        const int layer = cv.position != Style::Position::Static ? 2 : base_layer;
        entries.push_back({child, layer, 0.f});
        CollectLayer(child, layer, entries, depth + 1);
    }
}

} // namespace

void ContextInternal::GetPaintOrder(Element *context_root, ElementList &order, int depth)
{
    order.push_back(context_root);
    Vector<StackEntry> entries;
    CollectLayer(context_root, 1, entries, 0);
    auto before = [](const StackEntry &a, const StackEntry &b) {
        return a.layer != b.layer ? a.layer < b.layer : a.z < b.z;
    };
    /* Content in flow alone (long lists) is in order already. */
    if (!std::is_sorted(entries.begin(), entries.end(), before))
        std::stable_sort(entries.begin(), entries.end(), before);
    for (const StackEntry &entry : entries) {
        if (entry.element != context_root && FormsStackingContext(entry.element) && depth < 256)
            GetPaintOrder(entry.element, order, depth + 1);
        else
            order.push_back(entry.element);
    }
}

/* Whether point lies inside every clipping (overflow not visible) ancestor of e up to root
 * that clips it: those above a fixed box do not. */
static bool InsideClips(Element *e, Element *root, Vector2f point)
{
    for (Element *c = e, *p = e->GetParentNode(); p && p != root->GetParentNode(); c = p, p = p->GetParentNode()) {
        if (c->GetComputedValues().position == Style::Position::Fixed)
            break;
        const ComputedValues &cv = p->GetComputedValues();
        if (cv.overflow_x == Style::Overflow::Visible && cv.overflow_y == Style::Overflow::Visible)
            continue;
        const Vector2f position = p->GetAbsoluteOffset(BoxArea::Padding);
        const Vector2f size = p->GetBox().GetSize(BoxArea::Padding);
        if (point.x < position.x || point.y < position.y || point.x >= position.x + size.x ||
            point.y >= position.y + size.y)
            return false;
    }
    return true;
}

Element *Context::GetElementAtPoint(Vector2f point, const Element *ignore_element, Element *element) const
{
    if (!element) {
        /* Documents drawn last are on top. */
        ElementList documents = internal->GetDocuments();
        for (size_t i = documents.size(); i-- > 0;) {
            if (!documents[i]->IsVisible())
                continue;
            if (Element *hit = GetElementAtPoint(point, ignore_element, documents[i]))
                return hit;
        }
        return nullptr;
    }
    /* The topmost element in stacking order whose border box holds the point. */
    ElementList order;
    ContextInternal::GetPaintOrder(element, order, 0);
    for (size_t i = order.size(); i-- > 0;) {
        Element *e = order[i];
        if (dynamic_cast<ElementText *>(e) != nullptr)
            continue;
        bool ignored = false;
        for (Element *p = e; p && p != element->GetParentNode(); p = p->GetParentNode())
            if (p == ignore_element || !p->IsVisible())
                ignored = true;
        if (ignored)
            continue;
        const Vector2f position = e->GetAbsoluteOffset(BoxArea::Border);
        const Vector2f size = e->GetBox().GetSize(BoxArea::Border);
        if (point.x >= position.x && point.y >= position.y && point.x < position.x + size.x &&
            point.y < position.y + size.y && InsideClips(e, element, point))
            return e;
    }
    return nullptr;
}

void Context::AddEventListener(const String &event, EventListener *listener, bool in_capture_phase)
{
    internal->root->AddEventListener(event, listener, in_capture_phase);
}

void Context::RemoveEventListener(const String &event, EventListener *listener, bool in_capture_phase)
{
    internal->root->RemoveEventListener(event, listener, in_capture_phase);
}

static Dictionary KeyParameters(Input::KeyIdentifier key, int modifiers)
{
    Dictionary p;
    p["key_identifier"] = int(key);
    p["ctrl_key"] = int((modifiers & Input::KM_CTRL) != 0);
    p["shift_key"] = int((modifiers & Input::KM_SHIFT) != 0);
    p["alt_key"] = int((modifiers & Input::KM_ALT) != 0);
    p["meta_key"] = int((modifiers & Input::KM_META) != 0);
    p["caps_lock_key"] = int((modifiers & Input::KM_CAPSLOCK) != 0);
    p["num_lock_key"] = int((modifiers & Input::KM_NUMLOCK) != 0);
    p["scroll_lock_key"] = int((modifiers & Input::KM_SCROLLLOCK) != 0);
    return p;
}

/* The target of key and text input: the focus leaf, else the root. */
static Element *InputTarget(ContextInternal *ci)
{
    Element *target = ci->focus.get();
    return target ? target : ci->root.get();
}

bool Context::ProcessKeyDown(Input::KeyIdentifier key_identifier, int key_modifier_state)
{
    return InputTarget(internal.get())->DispatchEvent(EventId::Keydown, KeyParameters(key_identifier, key_modifier_state));
}

bool Context::ProcessKeyUp(Input::KeyIdentifier key_identifier, int key_modifier_state)
{
    return InputTarget(internal.get())->DispatchEvent(EventId::Keyup, KeyParameters(key_identifier, key_modifier_state));
}

bool Context::ProcessTextInput(Character character)
{
    return ProcessTextInput(StringUtilities::ToUTF8(character));
}

bool Context::ProcessTextInput(const String &string)
{
    Dictionary p;
    p["text"] = string;
    return InputTarget(internal.get())->DispatchEvent(EventId::Textinput, p);
}

static Dictionary MouseParameters(Vector2i position, int button, int modifiers)
{
    Dictionary p = KeyParameters(Input::KI_UNKNOWN, modifiers);
    p.erase("key_identifier");
    p["mouse_x"] = position.x;
    p["mouse_y"] = position.y;
    if (button >= 0)
        p["button"] = button;
    return p;
}

/* Re-reads the element under the mouse; mouseout and mouseover to the elements left and
 * entered, :hover moved, and the cursor of the new hover element set. */
static void UpdateHover(Context *context, ContextInternal *ci, int modifiers)
{
    Element *new_hover = context->GetElementAtPoint(Vector2f(ci->mouse_position));
    if (!ci->mouse_active)
        new_hover = nullptr;
    Element *old_hover = ci->hover.get();
    if (new_hover == old_hover)
        return;
    Vector<ObserverPtr> new_chain;
    for (Element *e = new_hover; e; e = e->GetParentNode())
        new_chain.push_back(ObserverPtr(e));
    Dictionary p = MouseParameters(ci->mouse_position, -1, modifiers);
    for (auto &o : ci->hover_chain)
        if (Element *e = o.get())
            if (std::find(new_chain.begin(), new_chain.end(), o) == new_chain.end())
                e->SetPseudoClass("hover", false);
    for (auto &o : new_chain)
        if (Element *e = o.get())
            e->SetPseudoClass("hover", true);
    ci->hover = ObserverPtr(new_hover);
    ci->hover_chain = new_chain;
    if (old_hover)
        old_hover->DispatchEvent(EventId::Mouseout, p);
    if (Element *h = ci->hover.get())
        h->DispatchEvent(EventId::Mouseover, p);
    /* Read through the cascade now: the :hover rules that name it match from this move on. */
    String cursor;
    if (Element *h = ci->hover.get())
        if (const Property *p = h->GetProperty(PropertyId::Cursor))
            cursor = p->unit == Unit::STRING ? p->value.Get<String>() : String();
    if (cursor != ci->cursor_name) {
        ci->cursor_name = cursor;
        GetSystemInterface()->SetMouseCursor(cursor);
    }
}

bool Context::ProcessMouseMove(int x, int y, int key_modifier_state)
{
    internal->mouse_position = Vector2i(x, y);
    internal->mouse_active = true;
    UpdateHover(this, internal.get(), key_modifier_state);
    if (Element *h = internal->hover.get())
        return h->DispatchEvent(EventId::Mousemove, MouseParameters(internal->mouse_position, -1, key_modifier_state));
    return true;
}

bool Context::ProcessMouseButtonDown(int button_index, int key_modifier_state)
{
    UpdateHover(this, internal.get(), key_modifier_state);
    Element *target = internal->hover.get();
    if (!target)
        return true;
    if (button_index == 0)
        internal->active = ObserverPtr(target);
    return target->DispatchEvent(EventId::Mousedown,
                                 MouseParameters(internal->mouse_position, button_index, key_modifier_state));
}

bool Context::ProcessMouseButtonUp(int button_index, int key_modifier_state)
{
    UpdateHover(this, internal.get(), key_modifier_state);
    Element *target = internal->hover.get();
    bool result = true;
    if (target) {
        ObserverPtr target_alive(target);
        result = target->DispatchEvent(EventId::Mouseup,
                                       MouseParameters(internal->mouse_position, button_index, key_modifier_state));
        /* A press and a release on the same element make a click. */
        if (button_index == 0 && target_alive.get() && internal->active.get() == target)
            result = target->DispatchEvent(EventId::Click,
                                           MouseParameters(internal->mouse_position, button_index, key_modifier_state)) &&
                     result;
    }
    if (button_index == 0)
        internal->active = ObserverPtr();
    return result;
}

bool Context::ProcessMouseWheel(float wheel_delta, int key_modifier_state)
{
    Element *target = internal->hover.get();
    if (!target)
        target = InputTarget(internal.get());
    Dictionary p = MouseParameters(internal->mouse_position, -1, key_modifier_state);
    p["wheel_delta_x"] = 0.f;
    p["wheel_delta_y"] = wheel_delta;
    return target->DispatchEvent(EventId::Mousescroll, p);
}

bool Context::ProcessMouseLeave()
{
    internal->mouse_active = false;
    UpdateHover(this, internal.get(), 0);
    return true;
}

bool Context::IsMouseInteracting() const
{
    return internal->hover.get() != nullptr;
}

DataModelConstructor Context::CreateDataModel(const String &model_name, DataTypeRegister *data_type_register)
{
    if (model_name.empty() || internal->data_models.count(model_name)) {
        Log::Message(Log::LT_ERROR, "Data model name '%s' already exists.", model_name.c_str());
        return DataModelConstructor();
    }
    DataTypeRegister *type_register =
        data_type_register ? data_type_register : internal->default_data_type_register.get();
    auto model = MakeUnique<DataModel>(this, model_name, type_register);
    DataModel *ptr = model.get();
    internal->data_models[model_name] = std::move(model);
    return DataModelConstructor(ptr, type_register);
}

DataModelConstructor Context::GetDataModel(const String &model_name)
{
    auto it = internal->data_models.find(model_name);
    if (it == internal->data_models.end())
        return DataModelConstructor();
    return DataModelConstructor(it->second.get(), it->second->GetTypeRegister());
}

bool Context::RemoveDataModel(const String &model_name)
{
    auto it = internal->data_models.find(model_name);
    if (it == internal->data_models.end())
        return false;
    /* Elements under the model forget it first. */
    DataModel *model = it->second.get();
    ElementInternal::Walk(internal->root.get(), [model](Element *e) {
        if (e->GetDataModel() == model)
            ElementInternal::SetDataModel(e, nullptr);
    });
    for (auto &d : internal->unloaded_documents)
        ElementInternal::Walk(d.get(), [model](Element *e) {
            if (e->GetDataModel() == model)
                ElementInternal::SetDataModel(e, nullptr);
        });
    /* The views let go of live elements now (event listeners included); the model itself
     * is freed once no event is being dispatched, as a callback of it may be running. */
    model->DetachAllViews();
    UniquePtr<DataModel> removed = std::move(it->second);
    internal->data_models.erase(it);
    if (internal->dispatch_depth > 0)
        internal->removed_models.push_back(std::move(removed));
    return true;
}

RenderInterface *Context::GetRenderInterface() const
{
    return ActiveRenderInterface();
}

} // namespace Rml
