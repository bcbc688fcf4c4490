/*
 * Colour.h -- RGBA colours: Colourb (four bytes, straight alpha) and Colourf.
 */
#pragma once

#include <cstdint>

namespace Rml {

template <typename T, int MAX> struct Colour {
    T red = 0, green = 0, blue = 0, alpha = T(MAX);

    constexpr Colour() = default;
    constexpr Colour(T rgb, T a = T(MAX)) : red(rgb), green(rgb), blue(rgb), alpha(a) {}
    constexpr Colour(T r, T g, T b, T a = T(MAX)) : red(r), green(g), blue(b), alpha(a) {}

    constexpr T &operator[](int i) { return i == 0 ? red : i == 1 ? green : i == 2 ? blue : alpha; }
    constexpr T operator[](int i) const { return i == 0 ? red : i == 1 ? green : i == 2 ? blue : alpha; }
    constexpr bool operator==(const Colour &o) const
    {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    constexpr bool operator!=(const Colour &o) const { return !(*this == o); }
};

using Colourb = Colour<uint8_t, 255>;
using Colourf = Colour<float, 1>;

} // namespace Rml
