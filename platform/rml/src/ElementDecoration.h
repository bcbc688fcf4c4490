/*
 * ElementDecoration.h -- an element's decorators ("decorator: image(...), gradient(...)")
 * drawn over its padding box after the background and borders. Each decorator is one
 * geometry, compiled once and rebuilt only when the declarations, the box, the image's
 * size, the image colour or the opacity change.
 */
#pragma once

#include <RmlUi/Core.h>

namespace Rml {

class ElementDecoration {
public:
    /* Draws e's decorators (builds them first if stale); nothing when it has none. */
    void Render(Element *e);

private:
    struct Layer {
        const DecoratorDeclaration *declaration = nullptr;
        Texture texture; /* image(): the picture; empty for gradient() */
        Vector2i texture_size;
        Geometry geometry;
        bool built = false;
    };
    void SetDecorators(Element *e, const DecoratorsPtr &decorators);
    void Build(Layer &layer);

    DecoratorsPtr decorators;       /* the list the layers were made for */
    Vector<UniquePtr<Layer>> layers; /* in drawing order (geometry points at its layer's texture) */
    Vector2f size;            /* of the padding box */
    float opacity = 1.f;
    Colourb image_colour;
};

} // namespace Rml
