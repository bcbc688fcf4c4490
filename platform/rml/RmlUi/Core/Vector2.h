/*
 * Vector2.h -- two-component vectors (Vector2i, Vector2f) with the usual arithmetic.
 */
#pragma once

#include <cmath>

namespace Rml {

template <typename T> struct Vector2 {
    T x = T(0), y = T(0);

    constexpr Vector2() = default;
    constexpr Vector2(T v) : x(v), y(v) {}
    constexpr Vector2(T x_, T y_) : x(x_), y(y_) {}

    /* Conversion between element types (float to int truncates toward zero). */
    template <typename U> constexpr explicit operator Vector2<U>() const { return Vector2<U>(U(x), U(y)); }

    constexpr T &operator[](int i) { return i == 0 ? x : y; }
    constexpr T operator[](int i) const { return i == 0 ? x : y; }

    constexpr Vector2 operator-() const { return {T(-x), T(-y)}; }
    constexpr Vector2 operator+(Vector2 o) const { return {T(x + o.x), T(y + o.y)}; }
    constexpr Vector2 operator-(Vector2 o) const { return {T(x - o.x), T(y - o.y)}; }
    constexpr Vector2 operator*(Vector2 o) const { return {T(x * o.x), T(y * o.y)}; }
    constexpr Vector2 operator/(Vector2 o) const { return {T(x / o.x), T(y / o.y)}; }
    constexpr Vector2 operator*(T s) const { return {T(x * s), T(y * s)}; }
    constexpr Vector2 operator/(T s) const { return {T(x / s), T(y / s)}; }
    constexpr Vector2 &operator+=(Vector2 o) { return *this = *this + o; }
    constexpr Vector2 &operator-=(Vector2 o) { return *this = *this - o; }
    constexpr Vector2 &operator*=(T s) { return *this = *this * s; }
    constexpr Vector2 &operator/=(T s) { return *this = *this / s; }
    constexpr bool operator==(const Vector2 &o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Vector2 &o) const { return !(*this == o); }

    T DotProduct(Vector2 o) const { return x * o.x + y * o.y; }
    float Magnitude() const { return std::sqrt(float(x * x + y * y)); }
    T SquaredMagnitude() const { return x * x + y * y; }
};

template <typename T> constexpr Vector2<T> operator*(T s, Vector2<T> v) { return v * s; }

using Vector2i = Vector2<int>;
using Vector2f = Vector2<float>;

} // namespace Rml
