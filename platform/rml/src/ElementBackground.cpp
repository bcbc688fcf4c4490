/*
 * ElementBackground.cpp -- background colour and solid border geometry of element boxes.
 */
#include "ElementBackground.h"

#include <cmath>

#include "ElementInternal.h"

namespace Rml {

bool ElementBackground::Key::operator==(const Key &o) const
{
    for (int i = 0; i < 4; i++)
        if (edges[i] != o.edges[i] || borders[i] != o.borders[i])
            return false;
    return border_size == o.border_size && background == o.background && opacity == o.opacity;
}

static Colourb WithOpacity(Colourb colour, float opacity)
{
    colour.alpha = uint8_t(std::lround(float(colour.alpha) * opacity));
    return colour;
}

void ElementBackground::Build(const Key &k)
{
    geometry.Release(true);
    auto &vertices = geometry.GetVertices();
    auto &indices = geometry.GetIndices();
    auto quad = [&](Vector2f origin, Vector2f size, Colourb colour) {
        if (size.x <= 0.f || size.y <= 0.f || colour.alpha == 0)
            return;
        const size_t v = vertices.size(), i = indices.size();
        vertices.resize(v + 4);
        indices.resize(i + 6);
        GeometryUtilities::GenerateQuad(vertices.data() + v, indices.data() + i, origin, size, colour, int(v));
    };
    const float top = k.edges[int(BoxEdge::Top)], right = k.edges[int(BoxEdge::Right)],
                bottom = k.edges[int(BoxEdge::Bottom)], left = k.edges[int(BoxEdge::Left)];
    const Vector2f size = k.border_size;
    /* The background fills the padding box: under the borders it would only show through
     * a translucent border and double its tint there. */
    quad(Vector2f(left, top), Vector2f(size.x - left - right, size.y - top - bottom), WithOpacity(k.background, k.opacity));
    /* Square corners: the top and bottom borders run the full width, the sides between them. */
    quad(Vector2f(0, 0), Vector2f(size.x, top), WithOpacity(k.borders[int(BoxEdge::Top)], k.opacity));
    quad(Vector2f(0, size.y - bottom), Vector2f(size.x, bottom), WithOpacity(k.borders[int(BoxEdge::Bottom)], k.opacity));
    quad(Vector2f(0, top), Vector2f(left, size.y - top - bottom), WithOpacity(k.borders[int(BoxEdge::Left)], k.opacity));
    quad(Vector2f(size.x - right, top), Vector2f(right, size.y - top - bottom),
         WithOpacity(k.borders[int(BoxEdge::Right)], k.opacity));
    key = k;
    built = true;
}

void ElementBackground::Render(Element *e)
{
    const ComputedValues &cv = e->GetComputedValues();
    const Box &box = e->GetBox();
    Key k;
    k.border_size = box.GetSize(BoxArea::Border);
    for (int i = 0; i < 4; i++)
        k.edges[i] = box.GetEdge(BoxArea::Border, BoxEdge(i));
    k.background = cv.background_color;
    k.borders[int(BoxEdge::Top)] = cv.border_top_color;
    k.borders[int(BoxEdge::Right)] = cv.border_right_color;
    k.borders[int(BoxEdge::Bottom)] = cv.border_bottom_color;
    k.borders[int(BoxEdge::Left)] = cv.border_left_color;
    k.opacity = cv.opacity;
    if (!built || !(k == key))
        Build(k);
    /* Most boxes have neither background nor border: nothing to place. */
    if (!geometry.GetVertices().empty())
        geometry.Render(e->GetAbsoluteOffset(BoxArea::Border));
}

void ElementInternal::RenderBackground(Element *e)
{
    if (!e->background)
        e->background = MakeUnique<ElementBackground>();
    e->background->Render(e);
}

} // namespace Rml
