/*
 * Animation.h -- the values of the "animation" and "transition" properties.
 */
#pragma once

#include "ID.h"
#include "Tween.h"
#include "Types.h"

namespace Rml {

/* One entry of an "animation" list. */
struct Animation {
    float duration = 0.f;
    Tween tween;
    float delay = 0.f;
    bool alternate = false;
    bool paused = false;
    int num_iterations = 1; /* -1: infinite */
    String name;
    bool operator==(const Animation &o) const
    {
        return duration == o.duration && tween == o.tween && delay == o.delay && alternate == o.alternate &&
               paused == o.paused && num_iterations == o.num_iterations && name == o.name;
    }
};

/* One entry of a "transition" list. */
struct Transition {
    PropertyId id = PropertyId::Invalid;
    Tween tween;
    float duration = 0.f;
    float delay = 0.f;
    float reverse_adjustment_factor = 0.f;
    bool operator==(const Transition &o) const
    {
        return id == o.id && tween == o.tween && duration == o.duration && delay == o.delay &&
               reverse_adjustment_factor == o.reverse_adjustment_factor;
    }
};

struct TransitionList {
    bool none = true;
    bool all = false;
    Vector<Transition> transitions;
    bool operator==(const TransitionList &o) const
    {
        return none == o.none && all == o.all && transitions == o.transitions;
    }
};

} // namespace Rml
