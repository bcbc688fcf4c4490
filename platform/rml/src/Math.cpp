/*
 * Math.cpp -- matrices, boxes, transforms and tweens.
 */
#include <cmath>
#include <cstring>

#include "CoreState.h"

namespace Rml {

/* ---- Matrix4f ---- */

Matrix4f::Matrix4f()
{
    for (int i = 0; i < 16; i++)
        m[i] = (i % 5 == 0) ? 1.f : 0.f;
}

Matrix4f Matrix4f::FromColumnMajor(const float *values)
{
    Matrix4f r;
    memcpy(r.m, values, sizeof(r.m));
    return r;
}

Matrix4f Matrix4f::FromRows(const float rows[4][4])
{
    Matrix4f r;
    for (int row = 0; row < 4; row++)
        for (int col = 0; col < 4; col++)
            r(row, col) = rows[row][col];
    return r;
}

Matrix4f Matrix4f::Identity()
{
    return Matrix4f();
}

Matrix4f Matrix4f::Translate(float x, float y, float z)
{
    Matrix4f r;
    r(0, 3) = x;
    r(1, 3) = y;
    r(2, 3) = z;
    return r;
}

Matrix4f Matrix4f::Scale(float x, float y, float z)
{
    Matrix4f r;
    r(0, 0) = x;
    r(1, 1) = y;
    r(2, 2) = z;
    return r;
}

Matrix4f Matrix4f::RotateZ(float angle)
{
    Matrix4f r;
    const float c = std::cos(angle), s = std::sin(angle);
    r(0, 0) = c;
    r(0, 1) = -s;
    r(1, 0) = s;
    r(1, 1) = c;
    return r;
}

Matrix4f Matrix4f::Skew(float angle_x, float angle_y)
{
    Matrix4f r;
    r(0, 1) = std::tan(angle_x);
    r(1, 0) = std::tan(angle_y);
    return r;
}

Matrix4f Matrix4f::Matrix2D(float a, float b, float c, float d, float e, float f)
{
    Matrix4f r;
    r(0, 0) = a;
    r(1, 0) = b;
    r(0, 1) = c;
    r(1, 1) = d;
    r(0, 3) = e;
    r(1, 3) = f;
    return r;
}

Matrix4f Matrix4f::ProjectOrtho(float left, float right, float bottom, float top, float z_near, float z_far)
{
    Matrix4f r;
    r(0, 0) = 2.f / (right - left);
    r(1, 1) = 2.f / (top - bottom);
    r(2, 2) = -2.f / (z_far - z_near);
    r(0, 3) = -(right + left) / (right - left);
    r(1, 3) = -(top + bottom) / (top - bottom);
    r(2, 3) = -(z_far + z_near) / (z_far - z_near);
    return r;
}

Matrix4f Matrix4f::operator*(const Matrix4f &o) const
{
    Matrix4f r;
    for (int row = 0; row < 4; row++)
        for (int col = 0; col < 4; col++) {
            float sum = 0.f;
            for (int k = 0; k < 4; k++)
                sum += (*this)(row, k) * o(k, col);
            r(row, col) = sum;
        }
    return r;
}

bool Matrix4f::operator==(const Matrix4f &o) const
{
    for (int i = 0; i < 16; i++)
        if (m[i] != o.m[i])
            return false;
    return true;
}

Vector2f Matrix4f::TransformPoint(Vector2f p) const
{
    const float x = (*this)(0, 0) * p.x + (*this)(0, 1) * p.y + (*this)(0, 3);
    const float y = (*this)(1, 0) * p.x + (*this)(1, 1) * p.y + (*this)(1, 3);
    const float w = (*this)(3, 0) * p.x + (*this)(3, 1) * p.y + (*this)(3, 3);
    if (w != 0.f && w != 1.f)
        return Vector2f(x / w, y / w);
    return Vector2f(x, y);
}

bool Matrix4f::Invert2D()
{
    const float a = (*this)(0, 0), c = (*this)(0, 1), e = (*this)(0, 3);
    const float b = (*this)(1, 0), d = (*this)(1, 1), f = (*this)(1, 3);
    const float det = a * d - b * c;
    if (det == 0.f)
        return false;
    const float inv = 1.f / det;
    Matrix4f r;
    r(0, 0) = d * inv;
    r(0, 1) = -c * inv;
    r(1, 0) = -b * inv;
    r(1, 1) = a * inv;
    r(0, 3) = (c * f - d * e) * inv;
    r(1, 3) = (b * e - a * f) * inv;
    *this = r;
    return true;
}

bool Matrix4f::Invert()
{
    /* Gauss-Jordan elimination with partial pivoting. */
    float a[4][8];
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 8; c++)
            a[r][c] = c < 4 ? (*this)(r, c) : (c - 4 == r ? 1.f : 0.f);
    for (int col = 0; col < 4; col++) {
        int pivot = col;
        for (int r = col + 1; r < 4; r++)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        if (a[pivot][col] == 0.f)
            return false;
        if (pivot != col)
            for (int c = 0; c < 8; c++)
                std::swap(a[pivot][c], a[col][c]);
        const float inv = 1.f / a[col][col];
        for (int c = 0; c < 8; c++)
            a[col][c] *= inv;
        for (int r = 0; r < 4; r++) {
            if (r == col)
                continue;
            const float f = a[r][col];
            for (int c = 0; c < 8; c++)
                a[r][c] -= f * a[col][c];
        }
    }
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            (*this)(r, c) = a[r][c + 4];
    return true;
}

/* ---- Box ---- */

Vector2f Box::GetPosition(BoxArea area) const
{
    Vector2f p(0, 0);
    for (int a = int(BoxArea::Border); a < int(area) && a < 3; a++) {
        p.x += edges[a][int(BoxEdge::Left)];
        p.y += edges[a][int(BoxEdge::Top)];
    }
    if (area == BoxArea::Margin) {
        p.x -= edges[0][int(BoxEdge::Left)];
        p.y -= edges[0][int(BoxEdge::Top)];
    }
    return p;
}

Vector2f Box::GetSize(BoxArea area) const
{
    Vector2f s = content;
    for (int a = int(BoxArea::Padding); a >= int(area) && a >= 0; a--) {
        s.x += edges[a][int(BoxEdge::Left)] + edges[a][int(BoxEdge::Right)];
        s.y += edges[a][int(BoxEdge::Top)] + edges[a][int(BoxEdge::Bottom)];
    }
    return s;
}

float Box::GetCumulativeEdge(BoxArea area, BoxEdge edge) const
{
    float sum = 0.f;
    for (int a = int(BoxArea::Padding); a >= int(area) && a >= 0; a--)
        sum += edges[a][int(edge)];
    return sum;
}

bool Box::operator==(const Box &o) const
{
    if (content != o.content)
        return false;
    for (int a = 0; a < 3; a++)
        for (int e = 0; e < 4; e++)
            if (edges[a][e] != o.edges[a][e])
                return false;
    return true;
}

/* ---- Transform ---- */

bool TransformPrimitive::operator==(const TransformPrimitive &o) const
{
    if (type != o.type)
        return false;
    switch (type) {
    case MATRIX2D:
        return memcmp(matrix_2d.values, o.matrix_2d.values, sizeof(matrix_2d.values)) == 0;
    case TRANSLATEX: return translate_x.values[0] == o.translate_x.values[0];
    case TRANSLATEY: return translate_y.values[0] == o.translate_y.values[0];
    case TRANSLATE2D:
        return translate_2d.values[0] == o.translate_2d.values[0] && translate_2d.values[1] == o.translate_2d.values[1];
    case SCALEX: return scale_x.values[0] == o.scale_x.values[0];
    case SCALEY: return scale_y.values[0] == o.scale_y.values[0];
    case SCALE2D: return scale_2d.values[0] == o.scale_2d.values[0] && scale_2d.values[1] == o.scale_2d.values[1];
    case ROTATE2D: return rotate_2d.values[0] == o.rotate_2d.values[0];
    case SKEWX: return skew_x.values[0] == o.skew_x.values[0];
    case SKEWY: return skew_y.values[0] == o.skew_y.values[0];
    }
    return false;
}

Transform::Transform(PrimitiveList primitives_) : primitives(std::move(primitives_)) {}

TransformPtr Transform::MakeProperty(PrimitiveList primitives)
{
    return MakeShared<Transform>(std::move(primitives));
}

/* ---- Tween ---- */

Tween::Tween(Type type, Direction direction)
{
    if (direction & In)
        type_in = type;
    else
        type_in = None;
    if (direction & Out)
        type_out = type;
    else
        type_out = None;
}

Tween::Tween(Type in, Type out) : type_in(in), type_out(out) {}

static float TweenIn(Tween::Type type, float t)
{
    constexpr float pi = 3.14159265358979f;
    switch (type) {
    case Tween::None:
    case Tween::Linear: return t;
    case Tween::Back: return t * t * (2.70158f * t - 1.70158f);
    case Tween::Bounce: {
        /* The mirror of bounce-out. */
        float u = 1.f - t;
        float r;
        if (u < 1.f / 2.75f)
            r = 7.5625f * u * u;
        else if (u < 2.f / 2.75f) {
            u -= 1.5f / 2.75f;
            r = 7.5625f * u * u + 0.75f;
        } else if (u < 2.5f / 2.75f) {
            u -= 2.25f / 2.75f;
            r = 7.5625f * u * u + 0.9375f;
        } else {
            u -= 2.625f / 2.75f;
            r = 7.5625f * u * u + 0.984375f;
        }
        return 1.f - r;
    }
    case Tween::Circular: return 1.f - std::sqrt(std::max(0.f, 1.f - t * t));
    case Tween::Cubic: return t * t * t;
    case Tween::Elastic:
        if (t <= 0.f || t >= 1.f)
            return t;
        return -std::pow(2.f, 10.f * (t - 1.f)) * std::sin((t - 1.075f) * (2.f * pi) / 0.3f);
    case Tween::Exponential: return t <= 0.f ? 0.f : std::pow(2.f, 10.f * (t - 1.f));
    case Tween::Quadratic: return t * t;
    case Tween::Quartic: return t * t * t * t;
    case Tween::Quintic: return t * t * t * t * t;
    case Tween::Sine: return 1.f - std::cos(t * pi * 0.5f);
    }
    return t;
}

static float TweenOut(Tween::Type type, float t)
{
    return 1.f - TweenIn(type, 1.f - t);
}

float Tween::operator()(float t) const
{
    if (t <= 0.f)
        return 0.f;
    if (t >= 1.f)
        return 1.f;
    if (type_in != None && type_out != None) {
        if (t < 0.5f)
            return 0.5f * TweenIn(type_in, 2.f * t);
        return 0.5f + 0.5f * TweenOut(type_out, 2.f * t - 1.f);
    }
    if (type_in != None)
        return TweenIn(type_in, t);
    if (type_out != None)
        return TweenOut(type_out, t);
    return t;
}

bool Tween::operator==(const Tween &o) const
{
    return type_in == o.type_in && type_out == o.type_out;
}

String Tween::to_string() const
{
    static const char *names[] = {"none",        "back",      "bounce",    "circular", "cubic",   "elastic",
                                  "exponential", "linear",    "quadratic", "quartic",  "quintic", "sine"};
    if (type_in == None && type_out == None)
        return "none";
    if (type_in == Linear || type_out == Linear)
        return "linear";
    if (type_in != None && type_out != None)
        return String(names[type_in]) + "-in-out";
    if (type_in != None)
        return String(names[type_in]) + "-in";
    return String(names[type_out]) + "-out";
}

} // namespace Rml
