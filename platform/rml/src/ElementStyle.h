/*
 * ElementStyle.h -- the sheet side of an element's style: the declarations of the rules
 * that match it (its definition), rebuilt when its classes, pseudo-classes, id or place
 * in the tree change.
 */
#pragma once

#include <RmlUi/Core.h>

#include "ElementAnimation.h"

namespace Rml {

struct StyleDefinition;

class ElementStyleState {
public:
    SharedPtr<const StyleDefinition> definition;
    bool definition_dirty = true;
    /* The change that dirtied the definition may change what descendants match as well:
     * they match again at the next style update. */
    bool rematch_descendants = false;
    /* The font properties last resolved and the face they give; the engine is asked
     * again only when they change (text elements at style resolution, others when
     * their face is first wanted). */
    String font_key;
    FontFaceHandle font_face = 0;
    bool font_face_known = false;

    /* Values written by running animations and transitions; they come before the
     * element's own (inline and sheet) values. */
    PropertyDictionary animated;
    /* Set while the element's own value is read past its animations. */
    bool suppress_animated = false;
    Vector<AnimationRun> runs;
    /* The animation list the keyframe runs were started from. */
    AnimationList animation_list;
    /* The own values of the transitionable properties at the last style update, to see
     * which changed (none known before the first). */
    PropertyDictionary transition_base;
    bool base_known = false;
    /* Listed with the context as having animations or transitions to advance. */
    bool animation_listed = false;
    /* Out of date only because animated values moved. */
    bool animated_only = false;
    /* The computed values have been worked out once. */
    bool values_known = false;
    /* Which of visibility, clip, focus and cursor the element sets itself (as bits of
     * ElementStyle.cpp's InheritedBits). */
    uint32_t own_plain = 0;
    /* The element's place in its document's list for drawing, while the list is made. */
    int render_index = -1;
};

} // namespace Rml

namespace Rml {

/* Pixels of a length (percentages against base, em against font_size, rem against the
 * document's font size, dp times the ratio, vw and vh against the viewport). */
float ResolveLengthPx(const Property &property, float base, float font_size, float root_font_size, float dp_ratio,
                      Vector2f viewport);

} // namespace Rml
