/*
 * ElementText.cpp -- text elements: their geometry through the font engine, one list for
 * every line, rebuilt when the face's version changes.
 */
#include <cmath>

#include "CoreState.h"

namespace Rml {

ElementText::ElementText(const String &tag_) : Element(tag_) {}

ElementText::~ElementText() = default;

void ElementText::SetText(const String &text_)
{
    if (text == text_)
        return;
    text = text_;
    geometry_dirty = true;
    DirtyLayout();
}

void ElementText::GenerateGeometry()
{
    FontEngineInterface *engine = GetFontEngineInterface();
    const FontFaceHandle face = GetFontFaceHandle();
    for (auto &g : geometry)
        g.Release(true);
    geometry.clear();
    geometry_dirty = false;
    if (!face)
        return;
    const ComputedValues &cv = GetComputedValues();
    if (cv.font_effect && !cv.font_effect->list.empty())
        font_effects_handle = engine->PrepareFontEffects(face, cv.font_effect->list);
    else
        font_effects_handle = 0;
    font_handle_version = engine->GetVersion(face);
    /* The colour carries the element's opacity; the opacity goes along as well. */
    Colourb colour = cv.color;
    colour.alpha = uint8_t(std::lround(float(colour.alpha) * cv.opacity));
    const float baseline = engine->GetFontMetrics(face).ascent;
    if (lines.empty()) {
        engine->GenerateString(face, font_effects_handle, text, Vector2f(0, baseline), colour, cv.opacity,
                               cv.letter_spacing, geometry);
        return;
    }
    for (const Line &line : lines)
        engine->GenerateString(face, font_effects_handle, line.text, line.position + Vector2f(0, baseline), colour,
                               cv.opacity, cv.letter_spacing, geometry);
}

void ElementText::OnRender()
{
    const FontFaceHandle face = GetFontFaceHandle();
    if (!face)
        return;
    if (!geometry_dirty && GetFontEngineInterface()->GetVersion(face) != font_handle_version)
        geometry_dirty = true;
    if (geometry_dirty)
        GenerateGeometry();
    const Vector2f offset = GetAbsoluteOffset(BoxArea::Content);
    for (auto &g : geometry)
        g.Render(offset);
}

void ElementText::OnPropertyChange(const PropertyIdSet &)
{
    geometry_dirty = true;
}

} // namespace Rml
