/*
 * ElementAnimation.h -- running animations and transitions of an element: the keyframe
 * tracks of each "animation" entry and the one track of each transition, their timing
 * (delay, iterations, alternate, tween), the values they write above the element's own
 * properties, and the end events they fire.
 */
#pragma once

#include <RmlUi/Core.h>

namespace Rml {

class ElementStyleState;

/* One property's keys: positions 0..1 (sorted, first 0 and last 1) and their values. */
struct AnimationTrack {
    PropertyId id = PropertyId::Invalid;
    Vector<float> positions;
    Vector<Property> values;
};

/* One started animation entry or transition. */
struct AnimationRun {
    bool transition = false;
    String name; /* the @keyframes name; for a transition the property's name */
    double start = 0.0;
    float duration = 0.f;
    float delay = 0.f;
    int iterations = 1; /* -1: infinite */
    bool alternate = false;
    Tween tween;
    Vector<AnimationTrack> tracks;
    bool finished = false; /* a finished animation holds its last values until it is removed */
    /* Started outside a context update, or in a hidden document: its clock starts at the
     * first context update that finds its document shown, until then it holds its start. */
    bool clock_pending = false;
};

/* The value between a and b at alpha: numbers, lengths (other units through e, in
 * pixels), percentages, colours and transforms blend; anything else switches half way.
 * Returns false when it switched. */
bool InterpolateProperty(Element *e, const Property &a, const Property &b, float alpha, Property &out);

/* At a style update of e, before its values are computed: starts transitions of the
 * properties whose own value changed and that e's transition list names, and restarts the
 * keyframe animations when e's animation list changed. Only the properties that some
 * transition of the document (or e's own style) names are followed. */
void AnimationsOnStyleChange(Element *e, ElementStyleState &state);

/* Advances every running animation and transition of the context's elements to the
 * system clock's time, then fires animationend and transitionend for those that ended. */
void UpdateAnimations(Context *context);

} // namespace Rml
