/*
 * Unit.h -- the units a property value carries, as bits so that a parser can accept a set
 * of them (Unit::LENGTH_PERCENT and so on).
 */
#pragma once

#include <cstdint>

namespace Rml {

enum class Unit : uint32_t {
    UNKNOWN = 0,
    KEYWORD = 1u << 0,     /* index into the parser's keyword list */
    STRING = 1u << 1,
    COLOUR = 1u << 2,
    RATIO = 1u << 3,       /* width / height */
    NUMBER = 1u << 4,      /* no unit */
    PERCENT = 1u << 5,
    PX = 1u << 6,
    DP = 1u << 7,          /* density-independent pixels: px x the context's ratio */
    VW = 1u << 8,
    VH = 1u << 9,
    X = 1u << 10,          /* resolution */
    EM = 1u << 11,
    REM = 1u << 12,
    INCH = 1u << 13,
    CM = 1u << 14,
    MM = 1u << 15,
    PT = 1u << 16,
    PC = 1u << 17,
    DEG = 1u << 18,
    RAD = 1u << 19,
    TRANSFORM = 1u << 20,
    TRANSITION = 1u << 21,
    ANIMATION = 1u << 22,
    DECORATOR = 1u << 23,
    FONTEFFECT = 1u << 24,

    PPI_UNIT = INCH | CM | MM | PT | PC,
    ABSOLUTE_LENGTH = PX | DP | VW | VH | PPI_UNIT,
    LENGTH = ABSOLUTE_LENGTH | EM | REM,
    LENGTH_PERCENT = LENGTH | PERCENT,
    NUMBER_LENGTH_PERCENT = NUMBER | LENGTH_PERCENT,
    ANGLE = DEG | RAD,
    NUMERIC = NUMBER_LENGTH_PERCENT | ANGLE | X,
};

constexpr Unit operator|(Unit a, Unit b) { return Unit(uint32_t(a) | uint32_t(b)); }
constexpr Unit operator&(Unit a, Unit b) { return Unit(uint32_t(a) & uint32_t(b)); }
/* Whether any bit of b is set in a. */
constexpr bool Any(Unit a, Unit b) { return (uint32_t(a) & uint32_t(b)) != 0; }

/* A number with its unit, as transforms and resolved lengths carry it. */
struct NumericValue {
    NumericValue() = default;
    NumericValue(float number_, Unit unit_) : number(number_), unit(unit_) {}
    float number = 0.f;
    Unit unit = Unit::UNKNOWN;
    bool operator==(const NumericValue &o) const { return number == o.number && unit == o.unit; }
    bool operator!=(const NumericValue &o) const { return !(*this == o); }
};

} // namespace Rml
