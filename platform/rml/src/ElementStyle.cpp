/*
 * ElementStyle.cpp -- the cascade: matched rules, inheritance and computed values, and
 * font requests made while resolving them.
 */
#include "ElementStyle.h"

#include <algorithm>
#include <cmath>

#include "CoreState.h"
#include "DocumentBuilder.h"
#include "ElementInternal.h"
#include "StyleSheet.h"

namespace Rml {

float ResolveLengthPx(const Property &p, float base, float font_size, float root_font_size, float dp_ratio,
                      Vector2f viewport)
{
    const float v = p.value.Get<float>();
    switch (p.unit) {
    case Unit::PX: return v;
    case Unit::NUMBER: return v;
    case Unit::DP: return v * dp_ratio;
    case Unit::PERCENT: return v * base * 0.01f;
    case Unit::EM: return v * font_size;
    case Unit::REM: return v * root_font_size;
    case Unit::VW: return v * viewport.x * 0.01f;
    case Unit::VH: return v * viewport.y * 0.01f;
    case Unit::INCH: return v * 96.f;
    case Unit::CM: return v * 96.f / 2.54f;
    case Unit::MM: return v * 96.f / 25.4f;
    case Unit::PT: return v * 96.f / 72.f;
    case Unit::PC: return v * 16.f;
    default: return 0.f;
    }
}

static ElementStyleState &StyleState(UniquePtr<ElementStyleState> &state)
{
    if (!state)
        state = MakeUnique<ElementStyleState>();
    return *state;
}

const StyleDefinition &ElementInternal::GetDefinition(Element *e)
{
    static const StyleDefinition empty;
    ElementStyleState &state = StyleState(ElementInternal::StyleStatePtr(e));
    if (state.definition_dirty) {
        state.definition_dirty = false;
        const StyleSheet *sheet = nullptr;
        if (ElementDocument *document = e->GetOwnerDocument())
            if (const DocumentHeader *header = DocumentBuilder::GetHeader(document))
                sheet = header->style_sheet.get();
        if (sheet)
            state.definition = sheet->GetDefinition(e);
        else
            state.definition.reset();
    }
    return state.definition ? *state.definition : empty;
}

void ElementInternal::MarkStyleDirty(Element *e)
{
    e->style_dirty = true;
    if (e->style_state)
        e->style_state->animated_only = false;
    for (Element *p = e->parent; p && !p->style_dirty_below; p = p->parent)
        p->style_dirty_below = true;
}

void ElementInternal::MarkAnimatedValuesDirty(Element *e)
{
    const bool only = !e->style_dirty || (e->style_state && e->style_state->animated_only);
    MarkStyleDirty(e);
    if (e->style_state)
        e->style_state->animated_only = only;
}

void ElementInternal::DirtyDefinition(Element *e)
{
    ElementStyleState &state = StyleState(ElementInternal::StyleStatePtr(e));
    state.definition_dirty = true;
    state.rematch_descendants = true;
    MarkStyleDirty(e);
}

static const StyleSheet *SheetOf(ElementDocument *document)
{
    const DocumentHeader *header = document ? DocumentBuilder::GetHeader(document) : nullptr;
    return header ? header->style_sheet.get() : nullptr;
}

void ElementInternal::DirtyDefinitionBy(Element *e, const String &name, bool pseudo_class)
{
    auto *document = dynamic_cast<ElementDocument *>(e);
    if (!document)
        document = e->GetOwnerDocument();
    if (!document) {
        /* Outside every document (the context's root): no sheet styles e itself, but the
         * documents under it match their selectors up through it. */
        for (int i = 0, n = e->GetNumChildren(true); i < n; i++)
            if (auto *child = dynamic_cast<ElementDocument *>(e->GetChild(i))) {
                const StyleSheet *sheet = SheetOf(child);
                if (!sheet || sheet->SelectsDescendantsBy(e, name, pseudo_class))
                    DirtyDefinition(child);
            }
        return;
    }
    /* A name no selector of the sheet mentions cannot change what matches. */
    const StyleSheet *sheet = SheetOf(document);
    if (sheet && !sheet->SelectsBy(name, pseudo_class))
        return;
    ElementStyleState &state = StyleState(ElementInternal::StyleStatePtr(e));
    state.definition_dirty = true;
    MarkStyleDirty(e);
    if (!sheet || sheet->SelectsDescendantsBy(e, name, pseudo_class))
        state.rematch_descendants = true;
}

const Property *ElementInternal::GetOwnProperty(Element *e, PropertyId id)
{
    if (const ElementStyleState *state = e->style_state.get())
        if (!state->suppress_animated && state->animated.GetNumProperties() > 0)
            if (const Property *p = state->animated.GetProperty(id))
                return p;
    if (e->GetLocalStyleProperties().GetNumProperties() > 0)
        if (const Property *p = e->GetLocalStyleProperties().GetProperty(id))
            return p;
    return GetDefinition(e).Get(id);
}

FontFaceHandle ElementInternal::GetStyleFontFace(Element *e)
{
    return e->style_state ? e->style_state->font_face : 0;
}

bool ElementInternal::GetCachedFontFace(const Element *e, FontFaceHandle &face)
{
    ElementStyleState *state = e->style_state.get();
    if (!state || state->font_key.empty())
        return false;
    if (!state->font_face_known) {
        FontEngineInterface *engine = GetFontEngineInterface();
        if (!engine)
            return false;
        const ComputedValues &cv = e->computed;
        const int size = int(std::lround(std::clamp(cv.font_size, 0.f, 100000.f)));
        state->font_face = engine->GetFontFaceHandle(cv.font_family, cv.font_style, cv.font_weight, size);
        state->font_face_known = true;
    }
    face = state->font_face;
    return true;
}

void ElementInternal::ForgetFontFaces(Element *root)
{
    Walk(root, [](Element *e) {
        /* A text's geometry points into the released faces' textures: it is built anew,
         * whatever version number the new face happens to have. */
        if (auto *text = dynamic_cast<ElementText *>(e)) {
            for (auto &g : text->geometry)
                g.Release(true);
            text->geometry.clear();
            text->geometry_dirty = true;
        }
        if (e->style_state && !e->style_state->font_key.empty()) {
            e->style_state->font_key.clear();
            e->style_state->font_face = 0;
            e->style_state->font_face_known = false;
            MarkStyleDirty(e);
            e->DirtyLayout();
        }
    });
}

void ElementInternal::SetTextLines(ElementText *e, Vector<ElementText::Line> lines)
{
    bool same = lines.size() == e->lines.size();
    for (size_t i = 0; same && i < lines.size(); i++)
        same = lines[i].text == e->lines[i].text && lines[i].position == e->lines[i].position &&
               lines[i].width == e->lines[i].width;
    if (same)
        return;
    e->lines = std::move(lines);
    e->geometry_dirty = true;
}

namespace {

/* What a restyle changed in an element's computed values. */
struct StyleChange {
    bool any = false;
    bool layout = false;    /* its box or its text's lines may change */
    uint32_t inherited = 0; /* the values its children take over that changed (InheritedBits) */
    bool font = false;      /* the face to ask for */
    bool paint_order = false;
};

/* Lengths resolve against what surrounds the element. */
struct Env {
    float dp = 1.f;
    Vector2f viewport;
    float root_font_size = 12.f;
    float font_size = 12.f;
    float Px(const Property &p, float base) const
    {
        return ResolveLengthPx(p, base, font_size, root_font_size, dp, viewport);
    }
};

int Keyword(const Property &p, int fallback)
{
    return p.unit == Unit::KEYWORD ? p.value.Get<int>() : fallback;
}

LengthPercentageAuto ToLPA(const Property &p, const Env &env)
{
    if (p.unit == Unit::KEYWORD || p.unit == Unit::UNKNOWN)
        return LengthPercentageAuto(LengthPercentageAuto::Auto);
    if (p.unit == Unit::PERCENT)
        return LengthPercentageAuto(LengthPercentageAuto::Percentage, p.value.Get<float>());
    return LengthPercentageAuto(LengthPercentageAuto::Length, env.Px(p, 0.f));
}

LengthPercentage ToLP(const Property &p, const Env &env, float none_value = 0.f)
{
    if (p.unit == Unit::KEYWORD || p.unit == Unit::UNKNOWN)
        return LengthPercentage(LengthPercentage::Length, none_value);
    if (p.unit == Unit::PERCENT)
        return LengthPercentage(LengthPercentage::Percentage, p.value.Get<float>());
    return LengthPercentage(LengthPercentage::Length, env.Px(p, 0.f));
}

float ToLength(const Property &p, const Env &env)
{
    return p.unit != Unit::KEYWORD ? env.Px(p, 0.f) : 0.f;
}

Colourb ToColour(const Property &p, Colourb fallback)
{
    return p.unit == Unit::COLOUR ? p.value.Get<Colourb>(fallback) : fallback;
}

/* A transform-origin component: keywords are 0, 50 and 100 percent. */
LengthPercentage ToOrigin(const Property &p, const Env &env)
{
    if (p.unit == Unit::KEYWORD)
        return LengthPercentage(LengthPercentage::Percentage, float(p.value.Get<int>()) * 50.f);
    return ToLP(p, env);
}

/* Writes one property's value into the computed values. Font size and line height are
 * resolved before (every length depends on the font size); custom properties have no
 * computed value. */
void Apply(ComputedValues &cv, PropertyId id, const Property &p, const Env &env)
{
    switch (id) {
    case PropertyId::Display: cv.display = Style::Display(Keyword(p, int(Style::Display::Inline))); break;
    case PropertyId::Position: cv.position = Style::Position(Keyword(p, 0)); break;
    case PropertyId::Top: cv.top = ToLPA(p, env); break;
    case PropertyId::Right: cv.right = ToLPA(p, env); break;
    case PropertyId::Bottom: cv.bottom = ToLPA(p, env); break;
    case PropertyId::Left: cv.left = ToLPA(p, env); break;
    case PropertyId::Width: cv.width = ToLPA(p, env); break;
    case PropertyId::Height: cv.height = ToLPA(p, env); break;
    case PropertyId::MinWidth: cv.min_width = ToLP(p, env); break;
    case PropertyId::MinHeight: cv.min_height = ToLP(p, env); break;
    case PropertyId::MaxWidth: cv.max_width = ToLP(p, env, -1.f); break;
    case PropertyId::MaxHeight: cv.max_height = ToLP(p, env, -1.f); break;
    case PropertyId::MarginTop: cv.margin_top = ToLPA(p, env); break;
    case PropertyId::MarginRight: cv.margin_right = ToLPA(p, env); break;
    case PropertyId::MarginBottom: cv.margin_bottom = ToLPA(p, env); break;
    case PropertyId::MarginLeft: cv.margin_left = ToLPA(p, env); break;
    case PropertyId::PaddingTop: cv.padding_top = ToLP(p, env); break;
    case PropertyId::PaddingRight: cv.padding_right = ToLP(p, env); break;
    case PropertyId::PaddingBottom: cv.padding_bottom = ToLP(p, env); break;
    case PropertyId::PaddingLeft: cv.padding_left = ToLP(p, env); break;
    case PropertyId::BorderTopWidth: cv.border_top_width = std::max(0.f, ToLength(p, env)); break;
    case PropertyId::BorderRightWidth: cv.border_right_width = std::max(0.f, ToLength(p, env)); break;
    case PropertyId::BorderBottomWidth: cv.border_bottom_width = std::max(0.f, ToLength(p, env)); break;
    case PropertyId::BorderLeftWidth: cv.border_left_width = std::max(0.f, ToLength(p, env)); break;
    case PropertyId::BorderTopColor: cv.border_top_color = ToColour(p, Colourb(0, 0, 0)); break;
    case PropertyId::BorderRightColor: cv.border_right_color = ToColour(p, Colourb(0, 0, 0)); break;
    case PropertyId::BorderBottomColor: cv.border_bottom_color = ToColour(p, Colourb(0, 0, 0)); break;
    case PropertyId::BorderLeftColor: cv.border_left_color = ToColour(p, Colourb(0, 0, 0)); break;
    case PropertyId::BoxSizing: cv.box_sizing = Style::BoxSizing(Keyword(p, 0)); break;
    case PropertyId::ZIndex:
        cv.z_index_auto = p.unit == Unit::KEYWORD;
        cv.z_index = cv.z_index_auto ? 0.f : p.value.Get<float>();
        break;
    case PropertyId::OverflowX: cv.overflow_x = Style::Overflow(Keyword(p, 0)); break;
    case PropertyId::OverflowY: cv.overflow_y = Style::Overflow(Keyword(p, 0)); break;
    case PropertyId::Clip: cv.clip = Style::Clip(Keyword(p, 0)); break;
    case PropertyId::Visibility: cv.visibility = Style::Visibility(Keyword(p, 0)); break;
    case PropertyId::VerticalAlign: cv.vertical_align = Style::VerticalAlign(Keyword(p, 0)); break;
    case PropertyId::BackgroundColor: cv.background_color = ToColour(p, Colourb(0, 0, 0, 0)); break;
    case PropertyId::Decorator:
        cv.decorator = p.unit == Unit::DECORATOR ? p.value.Get<DecoratorsPtr>() : DecoratorsPtr();
        break;
    case PropertyId::Color: cv.color = ToColour(p, Colourb(255, 255, 255)); break;
    case PropertyId::ImageColor: cv.image_color = ToColour(p, Colourb(255, 255, 255)); break;
    case PropertyId::Opacity: cv.opacity = std::clamp(p.value.Get<float>(1.f), 0.f, 1.f); break;
    case PropertyId::FontFamily:
        cv.font_family = StringUtilities::ToLower(StringUtilities::StripWhitespace(p.value.Get<String>()));
        break;
    case PropertyId::FontWeight:
        cv.font_weight = Keyword(p, 0) == 1 ? Style::FontWeight::Bold : Style::FontWeight::Normal;
        break;
    case PropertyId::FontStyle: cv.font_style = Style::FontStyle(Keyword(p, 0)); break;
    case PropertyId::TextAlign: cv.text_align = Style::TextAlign(Keyword(p, 0)); break;
    case PropertyId::WhiteSpace: cv.white_space = Style::WhiteSpace(Keyword(p, 0)); break;
    case PropertyId::LetterSpacing: cv.letter_spacing = p.unit == Unit::KEYWORD ? 0.f : env.Px(p, 0.f); break;
    case PropertyId::TextTransform: cv.text_transform = Style::TextTransform(Keyword(p, 0)); break;
    case PropertyId::FontEffect:
        cv.font_effect = p.unit == Unit::FONTEFFECT ? p.value.Get<FontEffectsPtr>() : FontEffectsPtr();
        break;
    case PropertyId::Focus: cv.focus = Style::Focus(Keyword(p, int(Style::Focus::Auto))); break;
    case PropertyId::TabIndex: cv.tab_index = Style::TabIndex(Keyword(p, 0)); break;
    case PropertyId::Cursor: cv.cursor = p.unit == Unit::STRING ? p.value.Get<String>() : String(); break;
    case PropertyId::Transform:
        cv.transform = p.unit == Unit::TRANSFORM ? p.value.Get<TransformPtr>() : TransformPtr();
        break;
    case PropertyId::TransformOriginX: cv.transform_origin_x = ToOrigin(p, env); break;
    case PropertyId::TransformOriginY: cv.transform_origin_y = ToOrigin(p, env); break;
    case PropertyId::TransformOriginZ: cv.transform_origin_z = ToLength(p, env); break;
    case PropertyId::Animation:
        if (p.unit == Unit::ANIMATION)
            cv.animation = p.value.Get<AnimationList>();
        else
            cv.animation.clear();
        break;
    case PropertyId::Transition:
        cv.transition = p.unit == Unit::TRANSITION ? p.value.Get<TransitionList>() : TransitionList();
        break;
    default: break; /* font size, line height and the custom properties */
    }
}

/* The values of an element that sets nothing itself and has no parent: every property's
 * default. An element starts from these for what it does not inherit. */
const ComputedValues &Defaults()
{
    static const ComputedValues defaults = [] {
        ComputedValues cv;
        Env env;
        for (size_t i = 1; i < size_t(PropertyId::NumDefinedIds); i++) {
            const PropertyDefinition *definition = StyleSheetSpecification::GetProperty(PropertyId(i));
            if (definition && definition->GetDefaultValue())
                Apply(cv, PropertyId(i), *definition->GetDefaultValue(), env);
        }
        cv.font_size = 12.f;
        cv.line_height_inherit_type_number = true;
        cv.line_height_number = 1.2f;
        cv.line_height = cv.font_size * 1.2f;
        cv.letter_spacing = 0.f;
        return cv;
    }();
    return defaults;
}

/* Takes over the values children inherit. */
void Inherit(ComputedValues &cv, const ComputedValues &parent)
{
    cv.clip = parent.clip;
    cv.visibility = parent.visibility;
    cv.color = parent.color;
    cv.opacity = parent.opacity;
    cv.font_family = parent.font_family;
    cv.font_style = parent.font_style;
    cv.font_weight = parent.font_weight;
    cv.font_size = parent.font_size;
    cv.line_height = parent.line_height;
    cv.line_height_inherit_type_number = parent.line_height_inherit_type_number;
    cv.line_height_number = parent.line_height_number;
    cv.text_align = parent.text_align;
    cv.white_space = parent.white_space;
    cv.letter_spacing = parent.letter_spacing;
    cv.text_transform = parent.text_transform;
    cv.font_effect = parent.font_effect;
    cv.focus = parent.focus;
    cv.cursor = parent.cursor;
}

/* The inherited values, a bit each. The first four change nothing but themselves: no
 * length, face, geometry or transition follows them (Show and Hide change visibility). */
enum InheritedBits : uint32_t {
    InheritVisibility = 1 << 0,
    InheritClip = 1 << 1,
    InheritFocus = 1 << 2,
    InheritCursor = 1 << 3,
    InheritOther = 1 << 4, /* colour, opacity, the font and text values */
    InheritPlain = InheritVisibility | InheritClip | InheritFocus | InheritCursor,
};

uint32_t InheritedDiffer(const ComputedValues &a, const ComputedValues &b)
{
    uint32_t bits = 0;
    if (a.visibility != b.visibility)
        bits |= InheritVisibility;
    if (a.clip != b.clip)
        bits |= InheritClip;
    if (a.focus != b.focus)
        bits |= InheritFocus;
    if (a.cursor != b.cursor)
        bits |= InheritCursor;
    if (a.color != b.color || a.opacity != b.opacity || a.font_style != b.font_style ||
        a.font_weight != b.font_weight || a.font_size != b.font_size || a.line_height != b.line_height ||
        a.line_height_inherit_type_number != b.line_height_inherit_type_number ||
        a.line_height_number != b.line_height_number || a.text_align != b.text_align ||
        a.white_space != b.white_space || a.letter_spacing != b.letter_spacing ||
        a.text_transform != b.text_transform || a.font_effect != b.font_effect || a.font_family != b.font_family)
        bits |= InheritOther;
    return bits;
}

/* Of the plain inherited values, those the element sets itself. */
template <typename Own> uint32_t OwnPlainBits(const Own &own)
{
    uint32_t bits = 0;
    if (own(PropertyId::Visibility))
        bits |= InheritVisibility;
    if (own(PropertyId::Clip))
        bits |= InheritClip;
    if (own(PropertyId::Focus))
        bits |= InheritFocus;
    if (own(PropertyId::Cursor))
        bits |= InheritCursor;
    return bits;
}

/* Takes over the plain inherited values of bits that the element does not set itself;
 * returns those that changed. */
uint32_t TakePlainValues(ComputedValues &cv, const ComputedValues &parent, uint32_t bits, uint32_t own)
{
    const uint32_t take = bits & InheritPlain & ~own;
    uint32_t changed = 0;
    if ((take & InheritVisibility) && cv.visibility != parent.visibility) {
        cv.visibility = parent.visibility;
        changed |= InheritVisibility;
    }
    if ((take & InheritClip) && cv.clip != parent.clip) {
        cv.clip = parent.clip;
        changed |= InheritClip;
    }
    if ((take & InheritFocus) && cv.focus != parent.focus) {
        cv.focus = parent.focus;
        changed |= InheritFocus;
    }
    if ((take & InheritCursor) && cv.cursor != parent.cursor) {
        cv.cursor = parent.cursor;
        changed |= InheritCursor;
    }
    return changed;
}

bool FontDiffers(const ComputedValues &a, const ComputedValues &b)
{
    return a.font_size != b.font_size || a.font_style != b.font_style || a.font_weight != b.font_weight ||
           a.font_effect != b.font_effect || a.font_family != b.font_family;
}

/* What the box and the lines of text are made of. */
bool LayoutDiffers(const ComputedValues &a, const ComputedValues &b)
{
    return a.display != b.display || a.position != b.position || !(a.top == b.top) || !(a.right == b.right) ||
           !(a.bottom == b.bottom) || !(a.left == b.left) || !(a.width == b.width) || !(a.height == b.height) ||
           !(a.min_width == b.min_width) || !(a.min_height == b.min_height) || !(a.max_width == b.max_width) ||
           !(a.max_height == b.max_height) || !(a.margin_top == b.margin_top) || !(a.margin_right == b.margin_right) ||
           !(a.margin_bottom == b.margin_bottom) || !(a.margin_left == b.margin_left) ||
           !(a.padding_top == b.padding_top) || !(a.padding_right == b.padding_right) ||
           !(a.padding_bottom == b.padding_bottom) || !(a.padding_left == b.padding_left) ||
           a.border_top_width != b.border_top_width || a.border_right_width != b.border_right_width ||
           a.border_bottom_width != b.border_bottom_width || a.border_left_width != b.border_left_width ||
           a.box_sizing != b.box_sizing || a.overflow_x != b.overflow_x || a.overflow_y != b.overflow_y ||
           a.vertical_align != b.vertical_align ||
           a.line_height != b.line_height || a.text_align != b.text_align || a.white_space != b.white_space ||
           a.letter_spacing != b.letter_spacing || a.text_transform != b.text_transform || FontDiffers(a, b);
}

/* The colours and pictures of the element's own geometry (besides the inherited ones). */
bool PaintDiffers(const ComputedValues &a, const ComputedValues &b)
{
    return a.border_top_color != b.border_top_color || a.border_right_color != b.border_right_color ||
           a.border_bottom_color != b.border_bottom_color || a.border_left_color != b.border_left_color ||
           a.background_color != b.background_color || a.decorator != b.decorator || a.image_color != b.image_color;
}

/* The element's values worked out again from its own properties (animated, inline, from
 * the sheet, in that order of precedence), its parent's values and the defaults. */
StyleChange ComputeValues(Element *el, ElementStyleState &state)
{
    ComputedValues &cv = ElementInternal::MutableComputedValues(el);
    /* One scratch set of values, swapped with the element's: its strings and lists keep
     * their room from element to element. */
    static ComputedValues next;
    Element *parent_element = el->GetParentNode();
    const ComputedValues *parent = parent_element ? &parent_element->GetComputedValues() : nullptr;

    Env env;
    if (Context *context = el->GetContext()) {
        env.dp = context->GetDensityIndependentPixelRatio();
        env.viewport = Vector2f(context->GetDimensions());
    }
    ElementDocument *document = el->GetOwnerDocument();
    if (document && document != el)
        env.root_font_size = document->GetComputedValues().font_size;

    const StyleDefinition *definition = state.definition.get();
    const PropertyDictionary &local = el->GetLocalStyleProperties();
    const PropertyDictionary *animated =
        !state.suppress_animated && state.animated.GetNumProperties() > 0 ? &state.animated : nullptr;
    const bool has_local = local.GetNumProperties() > 0;
    auto own = [&](PropertyId id) -> const Property * {
        if (animated)
            if (const Property *p = animated->GetProperty(id))
                return p;
        if (has_local)
            if (const Property *p = local.GetProperty(id))
                return p;
        return definition ? definition->Get(id) : nullptr;
    };

    next = Defaults();
    if (parent)
        Inherit(next, *parent);

    /* Font size first: em lengths of every other property follow it. */
    const float parent_font = parent ? parent->font_size : 12.f;
    if (const Property *p = own(PropertyId::FontSize)) {
        env.font_size = parent_font;
        next.font_size = std::clamp(env.Px(*p, parent_font), 0.f, 10000.f);
    }
    env.font_size = next.font_size;
    if (document == el)
        env.root_font_size = next.font_size;
    if (const Property *p = own(PropertyId::LineHeight)) {
        next.line_height_inherit_type_number = p->unit == Unit::NUMBER;
        next.line_height_number = p->unit == Unit::NUMBER ? p->value.Get<float>() : 0.f;
        next.line_height = p->unit == Unit::NUMBER ? next.font_size * p->value.Get<float>() : env.Px(*p, next.font_size);
    } else if (next.line_height_inherit_type_number) {
        next.line_height = next.font_size * next.line_height_number;
    }
    next.line_height = std::clamp(next.line_height, 0.f, 100000.f);

    auto special = [](PropertyId id) { return id == PropertyId::FontSize || id == PropertyId::LineHeight; };
    if (definition)
        for (size_t i = 0; i < definition->ids.size(); i++) {
            const PropertyId id = definition->ids[i];
            if (special(id) || (animated && animated->GetProperty(id)) || (has_local && local.GetProperty(id)))
                continue;
            Apply(next, id, definition->values[i], env);
        }
    if (has_local)
        for (const auto &entry : local.GetProperties())
            if (!special(entry.first) && !(animated && animated->GetProperty(entry.first)))
                Apply(next, entry.first, entry.second, env);
    if (animated)
        for (const auto &entry : animated->GetProperties())
            if (!special(entry.first))
                Apply(next, entry.first, entry.second, env);

    /* Transforms, the animation and transition lists, tab-index and the stacking order
     * are read as they are drawn or used: no geometry depends on them. */
    StyleChange change;
    change.inherited = InheritedDiffer(next, cv);
    change.layout = LayoutDiffers(next, cv);
    change.font = FontDiffers(next, cv);
    change.paint_order = next.display != cv.display || next.position != cv.position ||
                         next.z_index_auto != cv.z_index_auto || next.z_index != cv.z_index;
    change.any = change.inherited != 0 || change.layout || PaintDiffers(next, cv);
    state.own_plain = OwnPlainBits(own);
    std::swap(cv, next);
    /* What the scratch now holds is the element's old values: what they share goes now,
     * as it would have with them. */
    next.decorator.reset();
    next.font_effect.reset();
    next.transform.reset();
    return change;
}

/* When only animated values moved, those of the properties below are written over the
 * element's values as they stand (what they would come to worked out in full: animated
 * values come first, and nothing else depends on these). False, having changed nothing,
 * when another property is animated. */
bool ApplyAnimatedValues(Element *el, ElementStyleState &state, StyleChange &change)
{
    for (const auto &entry : state.animated.GetProperties()) {
        switch (entry.first) {
        case PropertyId::Transform:
        case PropertyId::TransformOriginX:
        case PropertyId::TransformOriginY:
        case PropertyId::TransformOriginZ:
        case PropertyId::Opacity:
        case PropertyId::Color:
        case PropertyId::BackgroundColor:
        case PropertyId::ImageColor:
        case PropertyId::BorderTopColor:
        case PropertyId::BorderRightColor:
        case PropertyId::BorderBottomColor:
        case PropertyId::BorderLeftColor:
        case PropertyId::Top:
        case PropertyId::Right:
        case PropertyId::Bottom:
        case PropertyId::Left:
        case PropertyId::Width:
        case PropertyId::Height:
        case PropertyId::MarginTop:
        case PropertyId::MarginRight:
        case PropertyId::MarginBottom:
        case PropertyId::MarginLeft:
        case PropertyId::PaddingTop:
        case PropertyId::PaddingRight:
        case PropertyId::PaddingBottom:
        case PropertyId::PaddingLeft: break;
        default: return false;
        }
    }
    ComputedValues &cv = ElementInternal::MutableComputedValues(el);
    Env env;
    if (Context *context = el->GetContext()) {
        env.dp = context->GetDensityIndependentPixelRatio();
        env.viewport = Vector2f(context->GetDimensions());
    }
    ElementDocument *document = el->GetOwnerDocument();
    env.root_font_size = document ? document->GetComputedValues().font_size : cv.font_size;
    env.font_size = cv.font_size;
    for (const auto &entry : state.animated.GetProperties()) {
        const PropertyId id = entry.first;
        if (id == PropertyId::Opacity || id == PropertyId::Color) {
            const float opacity = cv.opacity;
            const Colourb color = cv.color;
            Apply(cv, id, entry.second, env);
            if (cv.opacity != opacity || cv.color != color) {
                change.inherited |= InheritOther;
                change.any = true;
            }
            continue;
        }
        Apply(cv, id, entry.second, env);
        switch (id) {
        case PropertyId::Transform:
        case PropertyId::TransformOriginX:
        case PropertyId::TransformOriginY:
        case PropertyId::TransformOriginZ: break;
        case PropertyId::BackgroundColor:
        case PropertyId::ImageColor:
        case PropertyId::BorderTopColor:
        case PropertyId::BorderRightColor:
        case PropertyId::BorderBottomColor:
        case PropertyId::BorderLeftColor: change.any = true; break;
        default:
            change.any = true;
            change.layout = true;
            break;
        }
    }
    return true;
}

/* Notes the element's font properties when they change. A text element asks the font
 * engine for its face (and prepares its effects) at once: the engine learns of every
 * face in use while styles resolve. Other elements ask when their face is first wanted. */
void RequestFont(Element *el, ElementStyleState &state)
{
    const ComputedValues &cv = el->GetComputedValues();
    if (cv.font_family.empty()) {
        state.font_key.clear();
        state.font_face = 0;
        state.font_face_known = true;
        return;
    }
    const int size = int(std::lround(std::clamp(cv.font_size, 0.f, 100000.f)));
    char buffer[64];
    snprintf(buffer, sizeof(buffer), "/%d/%d/%d/%p", int(cv.font_style), int(cv.font_weight), size,
             static_cast<const void *>(cv.font_effect.get()));
    String key = cv.font_family;
    key += buffer;
    if (key == state.font_key)
        return;
    state.font_key = std::move(key);
    state.font_face = 0;
    state.font_face_known = false;
    if (!dynamic_cast<ElementText *>(el))
        return;
    FontEngineInterface *engine = GetFontEngineInterface();
    if (!engine)
        return;
    const FontFaceHandle face = engine->GetFontFaceHandle(cv.font_family, cv.font_style, cv.font_weight, size);
    state.font_face = face;
    state.font_face_known = true;
    ElementInternal::CallDirtyLayout(el);
    if (face && cv.font_effect && !cv.font_effect->list.empty())
        engine->PrepareFontEffects(face, cv.font_effect->list);
}

/* Restyles what is out of date in e's subtree. e itself is worked out again when its own
 * style is out of date, when its parent's values that it inherits changed (inherit), or
 * when what its selectors match may have changed (rematch: its rules are matched again
 * too). Its children follow when a value they inherit changed; subtrees with nothing out
 * of date are not visited. */
void UpdateRecursive(Element *e, uint32_t inherit, bool rematch)
{
    const bool recompute = inherit != 0 || rematch || ElementInternal::IsStyleDirty(e);
    if (!recompute && !ElementInternal::IsStyleDirtyBelow(e))
        return;
    uint32_t children_inherit = 0;
    bool children_rematch = rematch;
    ElementStyleState *known = ElementInternal::StyleStatePtr(e).get();
    if (recompute && !rematch && !ElementInternal::IsStyleDirty(e) && (inherit & ~InheritPlain) == 0 && known &&
        known->values_known && !known->definition_dirty && !known->rematch_descendants && e->GetParentNode()) {
        /* Only plain inherited values changed above (a document shown or hidden): they are
         * taken over where the element does not set them; nothing else can follow. */
        children_inherit = TakePlainValues(ElementInternal::MutableComputedValues(e),
                                        e->GetParentNode()->GetComputedValues(), inherit, known->own_plain);
    } else if (StyleChange moved; recompute && !rematch && inherit == 0 && known && known->animated_only &&
                                      known->values_known && !known->definition_dirty &&
                                      ApplyAnimatedValues(e, *known, moved)) {
        known->animated_only = false;
        ElementInternal::MarkStyleClean(e);
        if (moved.any)
            ElementInternal::CallOnPropertyChange(e);
        if (moved.layout)
            ElementInternal::CallDirtyLayout(e);
        children_inherit = moved.inherited;
    } else if (recompute) {
        ElementStyleState &state = StyleState(ElementInternal::StyleStatePtr(e));
        children_rematch = rematch || state.rematch_descendants;
        state.rematch_descendants = false;
        if (rematch)
            state.definition_dirty = true;
        ElementInternal::GetDefinition(e);
        /* Animated values alone moving start and stop nothing: the declarations that
         * would are as they were. */
        if (!state.animated_only || inherit != 0 || rematch)
            AnimationsOnStyleChange(e, state);
        state.animated_only = false;
        const bool first = !state.values_known;
        const StyleChange change = ComputeValues(e, state);
        state.values_known = true;
        /* Asked again when the font changed, or when the faces were let go. */
        if (change.font || first || (state.font_key.empty() && !e->GetComputedValues().font_family.empty()))
            RequestFont(e, state);
        if (change.any || first)
            ElementInternal::CallOnPropertyChange(e);
        ElementInternal::MarkStyleClean(e);
        if (change.layout || first)
            ElementInternal::CallDirtyLayout(e);
        if (change.paint_order || first)
            ElementInternal::DirtyPaintOrder(e);
        children_inherit = first ? ~uint32_t(0) : change.inherited;
        /* Lengths in rem follow the document's font size, however deep. */
        if (change.font && dynamic_cast<ElementDocument *>(e))
            children_rematch = true;
    }
    ElementInternal::ClearStyleDirtyBelow(e);
    /* The context's root holds the documents but no style of its own that they take:
     * its restyle leaves each document to its own dirty state. */
    const bool context_root = !e->GetParentNode() && !e->GetOwnerDocument() && !dynamic_cast<ElementDocument *>(e);
    if (context_root) {
        children_inherit = 0;
        children_rematch = false;
    }
    for (int i = 0, n = e->GetNumChildren(true); i < n; i++)
        UpdateRecursive(e->GetChild(i), children_inherit, children_rematch);
}

} // namespace

void ElementInternal::UpdateStyleRecursive(Element *e, bool force)
{
    if (force)
        MarkStyleDirty(e);
    UpdateRecursive(e, 0, false);
}

} // namespace Rml
