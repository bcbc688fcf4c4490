/*
 * ElementStyle.h -- the sheet side of an element's style: the declarations of the rules
 * that match it (its definition), rebuilt when its classes, pseudo-classes, id or place
 * in the tree change.
 */
#pragma once

#include <RmlUi/Core.h>

namespace Rml {

class ElementStyleState {
public:
    PropertyDictionary definition;
    bool definition_dirty = true;
    /* The font request last made during style resolution (to ask again only on change). */
    String font_key;
    FontFaceHandle font_face = 0;
};

} // namespace Rml

namespace Rml {

/* Pixels of a length (percentages against base, em against font_size, rem against the
 * document's font size, dp times the ratio, vw and vh against the viewport). */
float ResolveLengthPx(const Property &property, float base, float font_size, float root_font_size, float dp_ratio,
                      Vector2f viewport);

} // namespace Rml
