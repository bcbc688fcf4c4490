/*
 * Transform.h -- the value of the "transform" property: a list of 2D primitives
 * (translate, scale, rotate, skew, matrix), each with its numbers and units as written.
 * Resolved to a Matrix4f against the element's box when drawn.
 */
#pragma once

#include "Matrix4.h"
#include "Types.h"
#include "Unit.h"

namespace Rml {

namespace Transforms {

/* Primitives whose values keep their units until resolved against a box. */
template <size_t N> struct UnresolvedPrimitive {
    NumericValue values[N];
};
/* Primitives whose values are plain numbers (scales, matrices). */
template <size_t N> struct ResolvedPrimitive {
    float values[N];
};

struct Matrix2D : ResolvedPrimitive<6> {
    Matrix2D(float a = 1, float b = 0, float c = 0, float d = 1, float e = 0, float f = 0)
    {
        values[0] = a; values[1] = b; values[2] = c; values[3] = d; values[4] = e; values[5] = f;
    }
};
struct TranslateX : UnresolvedPrimitive<1> {
    TranslateX(float x = 0, Unit unit = Unit::PX) { values[0] = NumericValue(x, unit); }
};
struct TranslateY : UnresolvedPrimitive<1> {
    TranslateY(float y = 0, Unit unit = Unit::PX) { values[0] = NumericValue(y, unit); }
};
struct Translate2D : UnresolvedPrimitive<2> {
    Translate2D(float x = 0, float y = 0, Unit unit = Unit::PX)
    {
        values[0] = NumericValue(x, unit);
        values[1] = NumericValue(y, unit);
    }
};
struct ScaleX : ResolvedPrimitive<1> {
    ScaleX(float v = 1) { values[0] = v; }
};
struct ScaleY : ResolvedPrimitive<1> {
    ScaleY(float v = 1) { values[0] = v; }
};
struct Scale2D : ResolvedPrimitive<2> {
    Scale2D(float x = 1, float y = 1) { values[0] = x; values[1] = y; }
};
/* Angles are kept with their unit (deg or rad). */
struct Rotate2D : UnresolvedPrimitive<1> {
    Rotate2D(float angle = 0, Unit unit = Unit::DEG) { values[0] = NumericValue(angle, unit); }
};
struct SkewX : UnresolvedPrimitive<1> {
    SkewX(float angle = 0, Unit unit = Unit::DEG) { values[0] = NumericValue(angle, unit); }
};
struct SkewY : UnresolvedPrimitive<1> {
    SkewY(float angle = 0, Unit unit = Unit::DEG) { values[0] = NumericValue(angle, unit); }
};

} // namespace Transforms

struct TransformPrimitive {
    enum Type { MATRIX2D, TRANSLATEX, TRANSLATEY, TRANSLATE2D, SCALEX, SCALEY, SCALE2D, ROTATE2D, SKEWX, SKEWY };

    TransformPrimitive(Transforms::Matrix2D p) : type(MATRIX2D) { matrix_2d = p; }
    TransformPrimitive(Transforms::TranslateX p) : type(TRANSLATEX) { translate_x = p; }
    TransformPrimitive(Transforms::TranslateY p) : type(TRANSLATEY) { translate_y = p; }
    TransformPrimitive(Transforms::Translate2D p) : type(TRANSLATE2D) { translate_2d = p; }
    TransformPrimitive(Transforms::ScaleX p) : type(SCALEX) { scale_x = p; }
    TransformPrimitive(Transforms::ScaleY p) : type(SCALEY) { scale_y = p; }
    TransformPrimitive(Transforms::Scale2D p) : type(SCALE2D) { scale_2d = p; }
    TransformPrimitive(Transforms::Rotate2D p) : type(ROTATE2D) { rotate_2d = p; }
    TransformPrimitive(Transforms::SkewX p) : type(SKEWX) { skew_x = p; }
    TransformPrimitive(Transforms::SkewY p) : type(SKEWY) { skew_y = p; }

    Type type;
    union {
        Transforms::Matrix2D matrix_2d;
        Transforms::TranslateX translate_x;
        Transforms::TranslateY translate_y;
        Transforms::Translate2D translate_2d;
        Transforms::ScaleX scale_x;
        Transforms::ScaleY scale_y;
        Transforms::Scale2D scale_2d;
        Transforms::Rotate2D rotate_2d;
        Transforms::SkewX skew_x;
        Transforms::SkewY skew_y;
    };

    bool operator==(const TransformPrimitive &o) const;
    bool operator!=(const TransformPrimitive &o) const { return !(*this == o); }
};

class Transform {
public:
    using PrimitiveList = Vector<TransformPrimitive>;

    Transform() = default;
    explicit Transform(PrimitiveList primitives);

    /* A shared transform made of the list. */
    static TransformPtr MakeProperty(PrimitiveList primitives);

    void AddPrimitive(const TransformPrimitive &p) { primitives.push_back(p); }
    void ClearPrimitives() { primitives.clear(); }
    PrimitiveList &GetPrimitives() { return primitives; }
    const PrimitiveList &GetPrimitives() const { return primitives; }
    int GetNumPrimitives() const { return int(primitives.size()); }
    const TransformPrimitive &GetPrimitive(int i) const { return primitives[size_t(i)]; }

    bool operator==(const Transform &o) const { return primitives == o.primitives; }

private:
    PrimitiveList primitives;
};

} // namespace Rml
