/*
 * Transform.cpp -- transform lists: their matrices, the element's matrix about its
 * transform-origin, their RCSS text and the blend between two lists.
 */
#include "TransformUtilities.h"

#include <cmath>
#include <cstdio>

namespace Rml {

namespace {

constexpr float kPi = 3.14159265358979f;

float Radians(NumericValue v)
{
    return v.unit == Unit::RAD ? v.number : v.number * (kPi / 180.f);
}

/* The identity primitive of a type (what an absent list blends from or to). */
TransformPrimitive Identity(TransformPrimitive::Type type)
{
    switch (type) {
    case TransformPrimitive::MATRIX2D: return Transforms::Matrix2D();
    case TransformPrimitive::TRANSLATEX: return Transforms::TranslateX();
    case TransformPrimitive::TRANSLATEY: return Transforms::TranslateY();
    case TransformPrimitive::TRANSLATE2D: return Transforms::Translate2D();
    case TransformPrimitive::SCALEX: return Transforms::ScaleX();
    case TransformPrimitive::SCALEY: return Transforms::ScaleY();
    case TransformPrimitive::SCALE2D: return Transforms::Scale2D();
    case TransformPrimitive::ROTATE2D: return Transforms::Rotate2D();
    case TransformPrimitive::SKEWX: return Transforms::SkewX();
    case TransformPrimitive::SKEWY: return Transforms::SkewY();
    }
    return Transforms::Matrix2D();
}

/* The primitive's values as plain numbers or numbers with units, in one array view. */
struct Values {
    float *numbers = nullptr;      /* resolved primitives */
    NumericValue *units = nullptr; /* unresolved primitives */
    int count = 0;
};

Values View(TransformPrimitive &p)
{
    switch (p.type) {
    case TransformPrimitive::MATRIX2D: return {p.matrix_2d.values, nullptr, 6};
    case TransformPrimitive::TRANSLATEX: return {nullptr, p.translate_x.values, 1};
    case TransformPrimitive::TRANSLATEY: return {nullptr, p.translate_y.values, 1};
    case TransformPrimitive::TRANSLATE2D: return {nullptr, p.translate_2d.values, 2};
    case TransformPrimitive::SCALEX: return {p.scale_x.values, nullptr, 1};
    case TransformPrimitive::SCALEY: return {p.scale_y.values, nullptr, 1};
    case TransformPrimitive::SCALE2D: return {p.scale_2d.values, nullptr, 2};
    case TransformPrimitive::ROTATE2D: return {nullptr, p.rotate_2d.values, 1};
    case TransformPrimitive::SKEWX: return {nullptr, p.skew_x.values, 1};
    case TransformPrimitive::SKEWY: return {nullptr, p.skew_y.values, 1};
    }
    return {};
}

float LerpValue(float a, float b, float t)
{
    return a + (b - a) * t;
}

/* Blends one value with a unit; false when it had to snap. */
bool BlendValue(NumericValue a, NumericValue b, float alpha, NumericValue &out, const TransformLengthResolver &length)
{
    if (a.unit == b.unit) {
        out = NumericValue(LerpValue(a.number, b.number, alpha), a.unit);
        return true;
    }
    if (Any(a.unit, Unit::ANGLE) && Any(b.unit, Unit::ANGLE)) {
        out = NumericValue(LerpValue(Radians(a), Radians(b), alpha), Unit::RAD);
        return true;
    }
    /* A zero of no unit (an identity) blends in the other's unit. */
    if (a.number == 0.f && (a.unit == Unit::NUMBER || a.unit == Unit::UNKNOWN)) {
        out = NumericValue(LerpValue(0.f, b.number, alpha), b.unit);
        return true;
    }
    if (b.number == 0.f && (b.unit == Unit::NUMBER || b.unit == Unit::UNKNOWN)) {
        out = NumericValue(LerpValue(a.number, 0.f, alpha), a.unit);
        return true;
    }
    if (Any(a.unit, Unit::LENGTH) && Any(b.unit, Unit::LENGTH) && length) {
        out = NumericValue(LerpValue(length(a, 0.f), length(b, 0.f), alpha), Unit::PX);
        return true;
    }
    out = alpha < 0.5f ? a : b;
    return false;
}

String Number(float v)
{
    char buffer[32];
    snprintf(buffer, sizeof(buffer), "%g", double(v));
    return buffer;
}

String WithUnit(NumericValue v)
{
    static const struct {
        Unit unit;
        const char *name;
    } names[] = {{Unit::PX, "px"},   {Unit::DP, "dp"},   {Unit::PERCENT, "%"}, {Unit::EM, "em"},  {Unit::REM, "rem"},
                 {Unit::VW, "vw"},   {Unit::VH, "vh"},   {Unit::DEG, "deg"},   {Unit::RAD, "rad"}, {Unit::INCH, "in"},
                 {Unit::CM, "cm"},   {Unit::MM, "mm"},   {Unit::PT, "pt"},     {Unit::PC, "pc"}};
    String s = Number(v.number);
    for (const auto &n : names)
        if (n.unit == v.unit)
            return s + n.name;
    return s;
}

} // namespace

namespace {

/* A 2D affine transform [a c e; b d f; 0 0 1]: every primitive supported is one, and
 * composing them so takes a fraction of the work of 4 x 4 products (with the same sums in
 * the same order, so the same results). */
struct Affine {
    float a = 1.f, b = 0.f, c = 0.f, d = 1.f, e = 0.f, f = 0.f;
    Affine Then(const Affine &p) const
    {
        Affine r;
        r.a = a * p.a + c * p.b;
        r.b = b * p.a + d * p.b;
        r.c = a * p.c + c * p.d;
        r.d = b * p.c + d * p.d;
        r.e = a * p.e + c * p.f + e;
        r.f = b * p.e + d * p.f + f;
        return r;
    }
    static Affine Translate(float x, float y)
    {
        Affine r;
        r.e = x;
        r.f = y;
        return r;
    }
    Matrix4f ToMatrix() const { return Matrix4f::Matrix2D(a, b, c, d, e, f); }
};

Affine TransformAffine(const Transform &transform, Vector2f reference_size, const TransformLengthResolver &length)
{
    auto px = [&](NumericValue v, float base) {
        if (length)
            return length(v, base);
        return v.unit == Unit::PERCENT ? v.number * base * 0.01f : v.number;
    };
    Affine m;
    for (const TransformPrimitive &p : transform.GetPrimitives()) {
        Affine q;
        switch (p.type) {
        case TransformPrimitive::MATRIX2D: {
            const float *v = p.matrix_2d.values;
            q = Affine{v[0], v[1], v[2], v[3], v[4], v[5]};
            break;
        }
        case TransformPrimitive::TRANSLATEX: q = Affine::Translate(px(p.translate_x.values[0], reference_size.x), 0.f); break;
        case TransformPrimitive::TRANSLATEY: q = Affine::Translate(0.f, px(p.translate_y.values[0], reference_size.y)); break;
        case TransformPrimitive::TRANSLATE2D:
            q = Affine::Translate(px(p.translate_2d.values[0], reference_size.x),
                                  px(p.translate_2d.values[1], reference_size.y));
            break;
        case TransformPrimitive::SCALEX: q.a = p.scale_x.values[0]; break;
        case TransformPrimitive::SCALEY: q.d = p.scale_y.values[0]; break;
        case TransformPrimitive::SCALE2D:
            q.a = p.scale_2d.values[0];
            q.d = p.scale_2d.values[1];
            break;
        case TransformPrimitive::ROTATE2D: {
            const float angle = Radians(p.rotate_2d.values[0]);
            const float cosine = std::cos(angle), sine = std::sin(angle);
            q = Affine{cosine, sine, -sine, cosine, 0.f, 0.f};
            break;
        }
        case TransformPrimitive::SKEWX: q.c = std::tan(Radians(p.skew_x.values[0])); break;
        case TransformPrimitive::SKEWY: q.b = std::tan(Radians(p.skew_y.values[0])); break;
        }
        m = m.Then(q);
    }
    return m;
}

} // namespace

Matrix4f TransformMatrix(const Transform &transform, Vector2f reference_size, const TransformLengthResolver &length)
{
    return TransformAffine(transform, reference_size, length).ToMatrix();
}

bool GetElementLocalTransform(Element *e, Matrix4f &out)
{
    const ComputedValues &cv = e->GetComputedValues();
    if (!cv.transform || cv.transform->GetPrimitives().empty())
        return false;
    const Vector2f size = e->GetBox().GetSize(BoxArea::Border);
    const Vector2f position = e->GetAbsoluteOffset(BoxArea::Border);
    auto length = [e](NumericValue v, float base) {
        const Property property(v.number, v.unit);
        return e->ResolveNumericProperty(&property, base);
    };
    auto origin = [](const LengthPercentage &l, float base) {
        return l.type == LengthPercentage::Percentage ? l.value * base * 0.01f : l.value;
    };
    const Vector2f o(position.x + origin(cv.transform_origin_x, size.x), position.y + origin(cv.transform_origin_y, size.y));
    out = Affine::Translate(o.x, o.y).Then(TransformAffine(*cv.transform, size, length)).Then(Affine::Translate(-o.x, -o.y)).ToMatrix();
    return true;
}

String TransformToString(const Transform &transform)
{
    if (transform.GetPrimitives().empty())
        return "none";
    String s;
    for (const TransformPrimitive &p : transform.GetPrimitives()) {
        if (!s.empty())
            s += ' ';
        switch (p.type) {
        case TransformPrimitive::MATRIX2D: {
            s += "matrix(";
            for (int i = 0; i < 6; i++)
                s += (i ? ", " : "") + Number(p.matrix_2d.values[i]);
            s += ")";
            break;
        }
        case TransformPrimitive::TRANSLATEX: s += "translateX(" + WithUnit(p.translate_x.values[0]) + ")"; break;
        case TransformPrimitive::TRANSLATEY: s += "translateY(" + WithUnit(p.translate_y.values[0]) + ")"; break;
        case TransformPrimitive::TRANSLATE2D:
            s += "translate(" + WithUnit(p.translate_2d.values[0]) + ", " + WithUnit(p.translate_2d.values[1]) + ")";
            break;
        case TransformPrimitive::SCALEX: s += "scaleX(" + Number(p.scale_x.values[0]) + ")"; break;
        case TransformPrimitive::SCALEY: s += "scaleY(" + Number(p.scale_y.values[0]) + ")"; break;
        case TransformPrimitive::SCALE2D:
            s += "scale(" + Number(p.scale_2d.values[0]) + ", " + Number(p.scale_2d.values[1]) + ")";
            break;
        case TransformPrimitive::ROTATE2D: s += "rotate(" + WithUnit(p.rotate_2d.values[0]) + ")"; break;
        case TransformPrimitive::SKEWX: s += "skewX(" + WithUnit(p.skew_x.values[0]) + ")"; break;
        case TransformPrimitive::SKEWY: s += "skewY(" + WithUnit(p.skew_y.values[0]) + ")"; break;
        }
    }
    return s;
}

bool InterpolateTransform(const Transform &from, const Transform &to, float alpha, Transform &out,
                          const TransformLengthResolver &length)
{
    Transform::PrimitiveList a = from.GetPrimitives(), b = to.GetPrimitives();
    if (a.empty())
        for (const TransformPrimitive &p : b)
            a.push_back(Identity(p.type));
    if (b.empty())
        for (const TransformPrimitive &p : a)
            b.push_back(Identity(p.type));
    bool same_shape = a.size() == b.size();
    for (size_t i = 0; same_shape && i < a.size(); i++)
        same_shape = a[i].type == b[i].type;
    if (!same_shape) {
        /* No decomposition: lists of different shapes switch half way. */
        out = Transform(alpha < 0.5f ? from.GetPrimitives() : to.GetPrimitives());
        return false;
    }
    bool blended = true;
    Transform::PrimitiveList result = a;
    for (size_t i = 0; i < a.size(); i++) {
        Values va = View(a[i]), vb = View(b[i]), vr = View(result[i]);
        for (int k = 0; k < vr.count; k++) {
            if (vr.numbers)
                vr.numbers[k] = LerpValue(va.numbers[k], vb.numbers[k], alpha);
            else
                blended &= BlendValue(va.units[k], vb.units[k], alpha, vr.units[k], length);
        }
    }
    out = Transform(std::move(result));
    return blended;
}

} // namespace Rml
