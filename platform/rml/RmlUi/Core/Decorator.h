/*
 * Decorator.h -- the value of the "decorator" property: image(file [fit]) and
 * gradient(horizontal|vertical c1 c2) declarations.
 */
#pragma once

#include "Colour.h"
#include "Types.h"

namespace Rml {

struct DecoratorDeclaration {
    enum class Type { Image, Gradient };
    Type type = Type::Image;
    String image_source;       /* image(): the file, as written */
    String image_source_url;   /* the sheet or document it was declared in */
    String image_fit;          /* image(): "", "fill", "contain", "cover", "scale-none", "scale-down" */
    bool gradient_vertical = false;
    Colourb gradient_start, gradient_stop;
    bool operator==(const DecoratorDeclaration &o) const
    {
        return type == o.type && image_source == o.image_source && image_source_url == o.image_source_url &&
               image_fit == o.image_fit && gradient_vertical == o.gradient_vertical &&
               gradient_start == o.gradient_start && gradient_stop == o.gradient_stop;
    }
};

struct DecoratorDeclarationList {
    Vector<DecoratorDeclaration> list;
    String value; /* the declaration as written */
};

} // namespace Rml
