/*
 * ElementDecoration.cpp -- image() and gradient() decorators of element boxes.
 */
#include "ElementDecoration.h"

#include <algorithm>
#include <cmath>

#include "ElementInternal.h"

namespace Rml {

static Colourb DecorationWithOpacity(Colourb colour, float opacity)
{
    colour.alpha = uint8_t(std::lround(float(colour.alpha) * opacity));
    return colour;
}

void ElementDecoration::SetDecorators(Element *e, const DecoratorsPtr &decorators_)
{
    decorators = decorators_;
    layers.clear();
    if (!decorators)
        return;
    /* As with CSS backgrounds, the first declaration is on top: drawn last. */
    for (size_t i = decorators->list.size(); i-- > 0;) {
        const DecoratorDeclaration &d = decorators->list[i];
        auto layer = MakeUnique<Layer>();
        layer->declaration = &d;
        if (d.type == DecoratorDeclaration::Type::Image) {
            /* Relative to the sheet that declared it; inline declarations to the document. */
            String url = d.image_source_url;
            if (url.empty())
                if (ElementDocument *document = e->GetOwnerDocument())
                    url = document->GetSourceURL();
            layer->texture.Set(d.image_source, url);
        }
        layers.push_back(std::move(layer));
    }
}

/* The picture's rectangle in the box for a fit mode, before cropping to the box. */
static void FitImage(const String &fit, Vector2f box, Vector2f picture, Vector2f &origin, Vector2f &extent)
{
    extent = box;
    if (fit.empty() || fit == "fill") {
        origin = Vector2f(0, 0);
        return;
    }
    const float contain = std::min(box.x / picture.x, box.y / picture.y);
    float scale = 1.f;
    if (fit == "contain")
        scale = contain;
    else if (fit == "cover")
        scale = std::max(box.x / picture.x, box.y / picture.y);
    else if (fit == "scale-down")
        scale = std::min(1.f, contain);
    /* "scale-none" keeps 1. Centred in the box either way. */
    extent = picture * scale;
    origin = (box - extent) * 0.5f;
}

void ElementDecoration::Build(Layer &layer)
{
    layer.geometry.Release(true);
    const DecoratorDeclaration &d = *layer.declaration;
    if (size.x <= 0.f || size.y <= 0.f)
        return;
    auto &vertices = layer.geometry.GetVertices();
    auto &indices = layer.geometry.GetIndices();
    if (d.type == DecoratorDeclaration::Type::Gradient) {
        const Colourb start = DecorationWithOpacity(d.gradient_start, opacity), stop = DecorationWithOpacity(d.gradient_stop, opacity);
        if (start.alpha == 0 && stop.alpha == 0)
            return;
        vertices.resize(4);
        indices.resize(6);
        GeometryUtilities::GenerateQuad(vertices.data(), indices.data(), Vector2f(0, 0), size, start);
        /* Corners top-left, top-right, bottom-right, bottom-left: horizontal runs left to
         * right, vertical top to bottom. */
        if (d.gradient_vertical)
            vertices[2].colour = vertices[3].colour = stop;
        else
            vertices[1].colour = vertices[2].colour = stop;
        return;
    }

    const Colourb colour = DecorationWithOpacity(image_colour, opacity);
    if (colour.alpha == 0 || layer.texture_size.x <= 0 || layer.texture_size.y <= 0)
        return; /* a picture that failed to load draws nothing */
    Vector2f origin, extent;
    FitImage(d.image_fit, size, Vector2f(layer.texture_size), origin, extent);
    if (!(extent.x > 0.f) || !(extent.y > 0.f))
        return;
    /* What overhangs the box is cut off through the texture coordinates. */
    const Vector2f top_left(std::max(origin.x, 0.f), std::max(origin.y, 0.f));
    const Vector2f bottom_right(std::min(origin.x + extent.x, size.x), std::min(origin.y + extent.y, size.y));
    if (bottom_right.x <= top_left.x || bottom_right.y <= top_left.y)
        return;
    const Vector2f uv_top_left((top_left.x - origin.x) / extent.x, (top_left.y - origin.y) / extent.y);
    const Vector2f uv_bottom_right((bottom_right.x - origin.x) / extent.x, (bottom_right.y - origin.y) / extent.y);
    vertices.resize(4);
    indices.resize(6);
    GeometryUtilities::GenerateQuad(vertices.data(), indices.data(), top_left, bottom_right - top_left, colour,
                                    uv_top_left, uv_bottom_right);
    layer.geometry.SetTexture(&layer.texture);
}

void ElementDecoration::Render(Element *e)
{
    const ComputedValues &cv = e->GetComputedValues();
    if (cv.decorator != decorators)
        SetDecorators(e, cv.decorator);
    if (layers.empty())
        return;
    const Vector2f box = e->GetBox().GetSize(BoxArea::Padding);
    const bool box_changed = box != size || cv.opacity != opacity || cv.image_color != image_colour;
    size = box;
    opacity = cv.opacity;
    image_colour = cv.image_color;
    const Vector2f at = e->GetAbsoluteOffset(BoxArea::Padding);
    for (auto &layer : layers) {
        /* The picture's size is known once it has loaded (and may change if it reloads). */
        const Vector2i texture_size = layer->texture ? layer->texture.GetDimensions() : Vector2i(0, 0);
        if (box_changed || !layer->built || texture_size != layer->texture_size) {
            layer->texture_size = texture_size;
            Build(*layer);
            layer->built = true;
        }
        layer->geometry.Render(at);
    }
}

void ElementInternal::RenderDecorators(Element *e)
{
    if (!e->decoration) {
        if (!e->GetComputedValues().decorator)
            return;
        e->decoration = MakeUnique<ElementDecoration>();
    }
    e->decoration->Render(e);
}

} // namespace Rml
