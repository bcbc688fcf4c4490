/*
 * Tween.h -- easing functions of animations and transitions: linear, back, bounce,
 * circular, cubic, elastic, exponential, quadratic, quartic, quintic and sine, each with
 * in, out and in-out directions.
 */
#pragma once

#include "Types.h"

namespace Rml {

class Tween {
public:
    enum Type { None, Back, Bounce, Circular, Cubic, Elastic, Exponential, Linear, Quadratic, Quartic, Quintic, Sine };
    enum Direction { In = 1, Out = 2, InOut = 3 };

    Tween(Type type = Linear, Direction direction = Out);
    Tween(Type type_in, Type type_out);

    /* The eased progress for t in [0, 1]. */
    float operator()(float t) const;
    bool operator==(const Tween &o) const;
    bool operator!=(const Tween &o) const { return !(*this == o); }
    /* The RCSS name, such as "cubic-in-out". */
    String to_string() const;

private:
    Type type_in = None;
    Type type_out = Linear;
};

} // namespace Rml
