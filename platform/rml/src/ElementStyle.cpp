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

const PropertyDictionary &ElementInternal::GetDefinition(Element *e)
{
    ElementStyleState &state = StyleState(ElementInternal::StyleStatePtr(e));
    if (state.definition_dirty) {
        state.definition_dirty = false;
        const StyleSheet *sheet = nullptr;
        if (ElementDocument *document = e->GetOwnerDocument())
            if (const DocumentHeader *header = DocumentBuilder::GetHeader(document))
                sheet = header->style_sheet.get();
        if (sheet)
            sheet->BuildDefinition(e, state.definition);
        else
            state.definition = PropertyDictionary();
    }
    return state.definition;
}

void ElementInternal::DirtyDefinition(Element *e)
{
    ElementStyleState &state = StyleState(ElementInternal::StyleStatePtr(e));
    state.definition_dirty = true;
    state.rematch_descendants = true;
    e->style_dirty = true;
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
                if (!sheet || sheet->SelectsDescendantsBy(name, pseudo_class))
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
    e->style_dirty = true;
    if (!sheet || sheet->SelectsDescendantsBy(name, pseudo_class))
        state.rematch_descendants = true;
}

const Property *ElementInternal::GetOwnProperty(Element *e, PropertyId id)
{
    if (const ElementStyleState *state = e->style_state.get())
        if (!state->suppress_animated && state->animated.GetNumProperties() > 0)
            if (const Property *p = state->animated.GetProperty(id))
                return p;
    if (const Property *p = e->GetLocalStyleProperties().GetProperty(id))
        return p;
    return GetDefinition(e).GetProperty(id);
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
            e->style_dirty = true;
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

struct Resolver {
    Element *element;
    const ComputedValues *parent;
    float dp;
    Vector2f viewport;
    float root_font_size;
    float font_size = 12.f;

    /* Own value, else the parent's (inherited properties), else the default. */
    const Property *Get(PropertyId id) const
    {
        if (const Property *p = ElementInternal::GetOwnProperty(element, id))
            return p;
        const PropertyDefinition *definition = StyleSheetSpecification::GetProperty(id);
        if (!definition)
            return nullptr;
        if (definition->IsInherited() && element->GetParentNode())
            return element->GetParentNode()->GetProperty(id);
        return definition->GetDefaultValue();
    }
    int Keyword(PropertyId id, int fallback = 0) const
    {
        const Property *p = Get(id);
        return p && p->unit == Unit::KEYWORD ? p->value.Get<int>() : fallback;
    }
    float Px(const Property &p, float base) const
    {
        return ResolveLengthPx(p, base, font_size, root_font_size, dp, viewport);
    }
    LengthPercentageAuto LPA(PropertyId id) const
    {
        const Property *p = Get(id);
        if (!p || p->unit == Unit::KEYWORD || p->unit == Unit::UNKNOWN)
            return LengthPercentageAuto(LengthPercentageAuto::Auto);
        if (p->unit == Unit::PERCENT)
            return LengthPercentageAuto(LengthPercentageAuto::Percentage, p->value.Get<float>());
        return LengthPercentageAuto(LengthPercentageAuto::Length, Px(*p, 0.f));
    }
    LengthPercentage LP(PropertyId id, float none_value = 0.f) const
    {
        const Property *p = Get(id);
        if (!p || p->unit == Unit::KEYWORD || p->unit == Unit::UNKNOWN)
            return LengthPercentage(LengthPercentage::Length, none_value);
        if (p->unit == Unit::PERCENT)
            return LengthPercentage(LengthPercentage::Percentage, p->value.Get<float>());
        return LengthPercentage(LengthPercentage::Length, Px(*p, 0.f));
    }
    float Length(PropertyId id) const
    {
        const Property *p = Get(id);
        return p && p->unit != Unit::KEYWORD ? Px(*p, 0.f) : 0.f;
    }
    Colourb Colour(PropertyId id, Colourb fallback) const
    {
        const Property *p = Get(id);
        return p && p->unit == Unit::COLOUR ? p->value.Get<Colourb>(fallback) : fallback;
    }
    /* A transform-origin component: keywords are 0, 50 and 100 percent. */
    LengthPercentage Origin(PropertyId id) const
    {
        const Property *p = Get(id);
        if (p && p->unit == Unit::KEYWORD)
            return LengthPercentage(LengthPercentage::Percentage, float(p->value.Get<int>()) * 50.f);
        return LP(id);
    }
};

void ComputeValues(Element *el)
{
    ComputedValues &cv = ElementInternal::MutableComputedValues(el);
    Element *parent_element = el->GetParentNode();
    Resolver r{el, parent_element ? &parent_element->GetComputedValues() : nullptr, 1.f, Vector2f(0, 0), 12.f};
    if (Context *context = el->GetContext()) {
        r.dp = context->GetDensityIndependentPixelRatio();
        r.viewport = Vector2f(context->GetDimensions());
    }
    ElementDocument *document = el->GetOwnerDocument();
    if (document && document != el)
        r.root_font_size = document->GetComputedValues().font_size;

    /* Font size first: em lengths of every other property follow it. */
    const float parent_font = r.parent ? r.parent->font_size : 12.f;
    if (const Property *p = ElementInternal::GetOwnProperty(el, PropertyId::FontSize)) {
        Resolver rf = r;
        rf.font_size = parent_font;
        cv.font_size = std::clamp(rf.Px(*p, parent_font), 0.f, 10000.f);
    } else if (r.parent) {
        cv.font_size = parent_font;
    } else if (const Property *d = r.Get(PropertyId::FontSize)) {
        cv.font_size = r.Px(*d, 12.f);
    }
    r.font_size = cv.font_size;
    if (document == el)
        r.root_font_size = cv.font_size;

    cv.display = Style::Display(r.Keyword(PropertyId::Display, int(Style::Display::Inline)));
    cv.position = Style::Position(r.Keyword(PropertyId::Position));
    cv.top = r.LPA(PropertyId::Top);
    cv.right = r.LPA(PropertyId::Right);
    cv.bottom = r.LPA(PropertyId::Bottom);
    cv.left = r.LPA(PropertyId::Left);
    cv.width = r.LPA(PropertyId::Width);
    cv.height = r.LPA(PropertyId::Height);
    cv.min_width = r.LP(PropertyId::MinWidth);
    cv.min_height = r.LP(PropertyId::MinHeight);
    cv.max_width = r.LP(PropertyId::MaxWidth, -1.f);
    cv.max_height = r.LP(PropertyId::MaxHeight, -1.f);
    cv.margin_top = r.LPA(PropertyId::MarginTop);
    cv.margin_right = r.LPA(PropertyId::MarginRight);
    cv.margin_bottom = r.LPA(PropertyId::MarginBottom);
    cv.margin_left = r.LPA(PropertyId::MarginLeft);
    cv.padding_top = r.LP(PropertyId::PaddingTop);
    cv.padding_right = r.LP(PropertyId::PaddingRight);
    cv.padding_bottom = r.LP(PropertyId::PaddingBottom);
    cv.padding_left = r.LP(PropertyId::PaddingLeft);
    cv.border_top_width = std::max(0.f, r.Length(PropertyId::BorderTopWidth));
    cv.border_right_width = std::max(0.f, r.Length(PropertyId::BorderRightWidth));
    cv.border_bottom_width = std::max(0.f, r.Length(PropertyId::BorderBottomWidth));
    cv.border_left_width = std::max(0.f, r.Length(PropertyId::BorderLeftWidth));
    cv.border_top_color = r.Colour(PropertyId::BorderTopColor, Colourb(0, 0, 0));
    cv.border_right_color = r.Colour(PropertyId::BorderRightColor, Colourb(0, 0, 0));
    cv.border_bottom_color = r.Colour(PropertyId::BorderBottomColor, Colourb(0, 0, 0));
    cv.border_left_color = r.Colour(PropertyId::BorderLeftColor, Colourb(0, 0, 0));
    cv.box_sizing = Style::BoxSizing(r.Keyword(PropertyId::BoxSizing));
    if (const Property *p = r.Get(PropertyId::ZIndex)) {
        cv.z_index_auto = p->unit == Unit::KEYWORD;
        cv.z_index = cv.z_index_auto ? 0.f : p->value.Get<float>();
    }
    cv.overflow_x = Style::Overflow(r.Keyword(PropertyId::OverflowX));
    cv.overflow_y = Style::Overflow(r.Keyword(PropertyId::OverflowY));
    cv.clip = Style::Clip(r.Keyword(PropertyId::Clip));
    cv.visibility = Style::Visibility(r.Keyword(PropertyId::Visibility));

    cv.background_color = r.Colour(PropertyId::BackgroundColor, Colourb(0, 0, 0, 0));
    {
        const Property *p = r.Get(PropertyId::Decorator);
        cv.decorator = p && p->unit == Unit::DECORATOR ? p->value.Get<DecoratorsPtr>() : DecoratorsPtr();
    }
    cv.color = r.Colour(PropertyId::Color, Colourb(255, 255, 255));
    cv.image_color = r.Colour(PropertyId::ImageColor, Colourb(255, 255, 255));
    if (const Property *p = r.Get(PropertyId::Opacity))
        cv.opacity = std::clamp(p->value.Get<float>(1.f), 0.f, 1.f);

    if (const Property *p = r.Get(PropertyId::FontFamily))
        cv.font_family = StringUtilities::ToLower(StringUtilities::StripWhitespace(p->value.Get<String>()));
    cv.font_style = Style::FontStyle(r.Keyword(PropertyId::FontStyle));
    cv.font_weight = r.Keyword(PropertyId::FontWeight) == 1 ? Style::FontWeight::Bold : Style::FontWeight::Normal;
    if (const Property *p = ElementInternal::GetOwnProperty(el, PropertyId::LineHeight)) {
        cv.line_height_inherit_type_number = p->unit == Unit::NUMBER;
        cv.line_height_number = p->unit == Unit::NUMBER ? p->value.Get<float>() : 0.f;
        cv.line_height = p->unit == Unit::NUMBER ? cv.font_size * p->value.Get<float>() : r.Px(*p, cv.font_size);
    } else if (r.parent) {
        cv.line_height_inherit_type_number = r.parent->line_height_inherit_type_number;
        cv.line_height_number = r.parent->line_height_number;
        cv.line_height = cv.line_height_inherit_type_number ? cv.font_size * cv.line_height_number
                                                             : r.parent->line_height;
    } else {
        cv.line_height_inherit_type_number = true;
        cv.line_height_number = 1.2f;
        cv.line_height = cv.font_size * 1.2f;
    }
    cv.line_height = std::clamp(cv.line_height, 0.f, 100000.f);
    cv.text_align = Style::TextAlign(r.Keyword(PropertyId::TextAlign));
    cv.white_space = Style::WhiteSpace(r.Keyword(PropertyId::WhiteSpace));
    if (const Property *p = ElementInternal::GetOwnProperty(el, PropertyId::LetterSpacing))
        cv.letter_spacing = p->unit == Unit::KEYWORD ? 0.f : r.Px(*p, 0.f);
    else
        cv.letter_spacing = r.parent ? r.parent->letter_spacing : 0.f;
    cv.text_transform = Style::TextTransform(r.Keyword(PropertyId::TextTransform));
    {
        const Property *p = r.Get(PropertyId::FontEffect);
        cv.font_effect = p && p->unit == Unit::FONTEFFECT ? p->value.Get<FontEffectsPtr>() : FontEffectsPtr();
    }

    cv.focus = Style::Focus(r.Keyword(PropertyId::Focus, int(Style::Focus::Auto)));
    cv.tab_index = Style::TabIndex(r.Keyword(PropertyId::TabIndex));
    {
        const Property *p = r.Get(PropertyId::Cursor);
        cv.cursor = p && p->unit == Unit::STRING ? p->value.Get<String>() : String();
    }

    {
        const Property *p = r.Get(PropertyId::Transform);
        cv.transform = p && p->unit == Unit::TRANSFORM ? p->value.Get<TransformPtr>() : TransformPtr();
    }
    cv.transform_origin_x = r.Origin(PropertyId::TransformOriginX);
    cv.transform_origin_y = r.Origin(PropertyId::TransformOriginY);
    cv.transform_origin_z = r.Length(PropertyId::TransformOriginZ);
    {
        const Property *p = r.Get(PropertyId::Animation);
        cv.animation = p && p->unit == Unit::ANIMATION ? p->value.Get<AnimationList>() : AnimationList();
        const Property *t = r.Get(PropertyId::Transition);
        cv.transition = t && t->unit == Unit::TRANSITION ? t->value.Get<TransitionList>() : TransitionList();
    }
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

/* Restyles e when it or an ancestor changed (force). Its rules are matched again when
 * its own definition was made dirty (classes, pseudo-classes, id, place in the tree) or
 * an ancestor's change may alter what descendants match (rematch): a changed inherited
 * value alone leaves every matched rule as it was. */
void UpdateRecursive(Element *e, bool force, bool rematch)
{
    const bool recompute = force || ElementInternal::IsStyleDirty(e);
    bool rematched = rematch;
    if (recompute) {
        ElementStyleState &state = StyleState(ElementInternal::StyleStatePtr(e));
        rematched = rematch || state.rematch_descendants;
        state.rematch_descendants = false;
        if (rematch)
            state.definition_dirty = true;
        ElementInternal::GetDefinition(e);
        AnimationsOnStyleChange(e, state);
        ComputeValues(e);
        RequestFont(e, state);
        ElementInternal::CallOnPropertyChange(e);
        ElementInternal::MarkStyleClean(e);
        ElementInternal::CallDirtyLayout(e);
    }
    /* The context's root holds the documents but no style of its own that they take:
     * its restyle leaves each document to its own dirty state. */
    const bool context_root = !e->GetParentNode() && !e->GetOwnerDocument() && !dynamic_cast<ElementDocument *>(e);
    for (int i = 0, n = e->GetNumChildren(true); i < n; i++)
        UpdateRecursive(e->GetChild(i), recompute && !context_root, rematched && !context_root);
}

} // namespace

void ElementInternal::UpdateStyleRecursive(Element *e, bool force)
{
    UpdateRecursive(e, force, force);
}

} // namespace Rml
