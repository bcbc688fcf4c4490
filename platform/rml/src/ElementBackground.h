/*
 * ElementBackground.h -- an element's box paint: the background colour over the padding
 * box and the four solid borders, kept as one geometry that is rebuilt only when the box,
 * the colours or the opacity change (so it compiles once across frames).
 */
#pragma once

#include <RmlUi/Core.h>

namespace Rml {

class ElementBackground {
public:
    /* Draws e's background and borders at its border box (builds them first if stale). */
    void Render(Element *e);

private:
    struct Key {
        Vector2f border_size;
        float edges[4] = {};
        Colourb background;
        Colourb borders[4];
        float opacity = 1.f;
        bool operator==(const Key &o) const;
    };
    void Build(const Key &key);

    Key key;
    bool built = false;
    Geometry geometry;
};

} // namespace Rml
