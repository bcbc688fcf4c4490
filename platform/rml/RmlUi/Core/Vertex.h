/*
 * Vertex.h -- one vertex of UI geometry as the render interface receives it: 20 bytes,
 * position at 0, colour at 8, texture coordinate at 12.
 */
#pragma once

#include <cstddef>

#include "Colour.h"
#include "Vector2.h"

namespace Rml {

struct Vertex {
    Vector2f position;
    Colourb colour;
    Vector2f tex_coord;
};

static_assert(sizeof(Vertex) == 20, "the render interface binds a 20-byte vertex");
static_assert(offsetof(Vertex, position) == 0 && offsetof(Vertex, colour) == 8 && offsetof(Vertex, tex_coord) == 12,
              "the render interface binds these offsets");

} // namespace Rml
