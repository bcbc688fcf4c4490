/*
 * Matrix4.h -- 4x4 float matrices, column-major storage, acting on column vectors
 * (v' = M v). Products read right to left: projection * (base * matrix).
 */
#pragma once

#include "Vector2.h"

namespace Rml {

class Matrix4f {
public:
    /* The identity. */
    Matrix4f();
    /* From 16 values in column-major order (column 0 first). */
    static Matrix4f FromColumnMajor(const float *values);
    static Matrix4f FromRows(const float rows[4][4]);

    static Matrix4f Identity();
    static Matrix4f Translate(float x, float y, float z = 0.f);
    static Matrix4f Scale(float x, float y, float z = 1.f);
    /* Rotation about z by angle radians (positive turns x toward y). */
    static Matrix4f RotateZ(float angle);
    /* Skews by angles in radians along x and y. */
    static Matrix4f Skew(float angle_x, float angle_y);
    /* The 2D affine matrix (a b c d e f) of CSS matrix(). */
    static Matrix4f Matrix2D(float a, float b, float c, float d, float e, float f);
    /* Orthographic projection over the box; y grows downward when bottom > top. */
    static Matrix4f ProjectOrtho(float left, float right, float bottom, float top, float z_near, float z_far);

    /* Element at row r, column c. */
    float &operator()(int r, int c) { return m[c * 4 + r]; }
    float operator()(int r, int c) const { return m[c * 4 + r]; }
    /* The 16 values, column-major. */
    const float *data() const { return m; }
    float *data() { return m; }

    Matrix4f operator*(const Matrix4f &o) const;
    Matrix4f &operator*=(const Matrix4f &o) { return *this = *this * o; }
    bool operator==(const Matrix4f &o) const;
    bool operator!=(const Matrix4f &o) const { return !(*this == o); }

    /* Transforms a point (z = 0, w = 1), dividing by w. */
    Vector2f TransformPoint(Vector2f p) const;
    /* Inverse of the 2D affine part (rows and columns 0, 1 and the translation);
     * false (and no change) when singular. */
    bool Invert2D();
    /* The full 4x4 inverse; false (and no change) when singular. */
    bool Invert();

private:
    float m[16];
};

} // namespace Rml
