/*
 * Variant.h -- a value of one of the types attributes, properties, events and data
 * models carry. Get<T>() converts between numbers, between numbers and strings, and
 * to and from bool; a value that cannot be converted gives the default.
 */
#pragma once

#include <limits>
#include <type_traits>
#include <variant>

#include "Animation.h"
#include "Colour.h"
#include "Decorator.h"
#include "Transform.h"
#include "Types.h"
#include "Vector2.h"

namespace Rml {

/* The value of the "font-effect" property: the effects and the declaration as written. */
struct FontEffects {
    FontEffectList list;
    String value;
};

class Variant {
public:
    enum Type {
        NONE = '-',
        BOOL = 'B',
        BYTE = 'b',
        CHAR = 'c',
        FLOAT = 'f',
        DOUBLE = 'd',
        INT = 'i',
        INT64 = 'I',
        UINT = 'u',
        UINT64 = 'U',
        STRING = 's',
        VECTOR2F = '2',
        COLOURF = 'g',
        COLOURB = 'h',
        VOIDPTR = '*',
        TRANSFORMPTR = 't',
        TRANSITIONLIST = 'T',
        ANIMATIONLIST = 'A',
        DECORATORSPTR = 'D',
        FONTEFFECTSPTR = 'F',
    };

    Variant() = default;
    Variant(const Variant &) = default;
    Variant(Variant &&) noexcept = default;
    Variant &operator=(const Variant &) = default;
    Variant &operator=(Variant &&) noexcept = default;

    template <typename T, typename = std::enable_if_t<!std::is_same_v<std::decay_t<T>, Variant>>>
    Variant(T &&t)
    {
        Set(std::forward<T>(t));
    }
    template <typename T, typename = std::enable_if_t<!std::is_same_v<std::decay_t<T>, Variant>>>
    Variant &operator=(T &&t)
    {
        Set(std::forward<T>(t));
        return *this;
    }

    void Clear() { data = std::monostate{}; }
    Type GetType() const;

    /* The value converted to T, or default_value when it cannot be. */
    template <typename T> T Get(T default_value = T()) const
    {
        GetInto(default_value);
        return default_value;
    }
    /* Converts into value; false (value untouched) when it cannot. */
    template <typename T> bool GetInto(T &value) const;

    /* Direct access to the stored value; the type must match exactly. */
    template <typename T> const T &GetReference() const { return std::get<T>(data); }

    bool operator==(const Variant &o) const;
    bool operator!=(const Variant &o) const { return !(*this == o); }

private:
    using Storage = std::variant<std::monostate, bool, byte, char, float, double, int, int64_t, unsigned int,
                                 uint64_t, String, Vector2f, Colourf, Colourb, void *, TransformPtr, TransitionList,
                                 AnimationList, DecoratorsPtr, FontEffectsPtr>;
    Storage data;

    void Set(bool v) { data = v; }
    void Set(byte v) { data = v; }
    void Set(char v) { data = v; }
    void Set(float v) { data = v; }
    void Set(double v) { data = v; }
    void Set(int v) { data = v; }
    void Set(long v) { data = int64_t(v); }
    void Set(long long v) { data = int64_t(v); }
    void Set(unsigned int v) { data = v; }
    void Set(unsigned long v) { data = uint64_t(v); }
    void Set(unsigned long long v) { data = uint64_t(v); }
    void Set(const char *v) { data = String(v ? v : ""); }
    void Set(char *v) { data = String(v ? v : ""); }
    void Set(const String &v) { data = v; }
    void Set(String &&v) { data = std::move(v); }
    void Set(Vector2f v) { data = v; }
    void Set(Colourf v) { data = v; }
    void Set(Colourb v) { data = v; }
    void Set(void *v) { data = v; }
    void Set(const TransformPtr &v) { data = v; }
    void Set(const TransitionList &v) { data = v; }
    void Set(const AnimationList &v) { data = v; }
    void Set(const DecoratorsPtr &v) { data = v; }
    void Set(const FontEffectsPtr &v) { data = v; }
    template <typename E, typename = std::enable_if_t<std::is_enum_v<E>>> void Set(E e)
    {
        Set(static_cast<std::underlying_type_t<E>>(e));
    }
    template <size_t N> void Set(const char (&v)[N]) { data = String(v); }
    void Set(const Variant &v) { data = v.data; }
};

namespace VariantDetail {

/* Number parsing and formatting used by the conversions (in Variant.cpp). */
bool ParseDouble(const String &s, double &out);
bool ParseInt64(const String &s, int64_t &out);
String FormatDouble(double v);
String FormatInt64(int64_t v);
String FormatUint64(uint64_t v);

template <typename T> constexpr bool is_number = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;

} // namespace VariantDetail

template <typename T> bool Variant::GetInto(T &value) const
{
    using namespace VariantDetail;
    if constexpr (std::is_enum_v<T>) {
        std::underlying_type_t<T> u{};
        if (!GetInto(u))
            return false;
        value = T(u);
        return true;
    } else {
        return std::visit(
            [&value](const auto &v) -> bool {
                using S = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<S, std::monostate>) {
                    return false;
                } else if constexpr (std::is_same_v<S, T>) {
                    value = v;
                    return true;
                } else if constexpr (std::is_same_v<T, bool>) {
                    if constexpr (std::is_arithmetic_v<S>) {
                        value = v != S(0);
                        return true;
                    } else if constexpr (std::is_same_v<S, String>) {
                        if (v == "true") { value = true; return true; }
                        if (v == "false") { value = false; return true; }
                        double d;
                        if (!ParseDouble(v, d))
                            return false;
                        value = d != 0.0;
                        return true;
                    } else {
                        return false;
                    }
                } else if constexpr (is_number<T>) {
                    if constexpr (std::is_arithmetic_v<S>) {
                        if constexpr (std::is_floating_point_v<S> && std::is_integral_v<T>) {
                            /* Out-of-range values saturate instead of being undefined. */
                            double d = double(v);
                            if (!(d == d))
                                return false;
                            if (d <= double(std::numeric_limits<T>::lowest()))
                                value = std::numeric_limits<T>::lowest();
                            else if (d >= double(std::numeric_limits<T>::max()))
                                value = std::numeric_limits<T>::max();
                            else
                                value = T(d);
                        } else if constexpr (std::is_same_v<T, float> && std::is_same_v<S, double>) {
                            double d = v;
                            if (d > double(std::numeric_limits<float>::max()) && d != std::numeric_limits<double>::infinity())
                                d = double(std::numeric_limits<float>::max());
                            else if (d < -double(std::numeric_limits<float>::max()) && d != -std::numeric_limits<double>::infinity())
                                d = -double(std::numeric_limits<float>::max());
                            value = float(d);
                        } else {
                            value = T(v);
                        }
                        return true;
                    } else if constexpr (std::is_same_v<S, String>) {
                        if constexpr (std::is_integral_v<T>) {
                            int64_t i;
                            if (ParseInt64(v, i)) {
                                value = T(i);
                                return true;
                            }
                        }
                        double d;
                        if (!ParseDouble(v, d))
                            return false;
                        return Variant(d).GetInto(value);
                    } else {
                        return false;
                    }
                } else if constexpr (std::is_same_v<T, String>) {
                    if constexpr (std::is_same_v<S, bool>) {
                        value = v ? "1" : "0";
                        return true;
                    } else if constexpr (std::is_same_v<S, char>) {
                        value = String(1, v);
                        return true;
                    } else if constexpr (std::is_floating_point_v<S>) {
                        value = FormatDouble(double(v));
                        return true;
                    } else if constexpr (std::is_integral_v<S> && std::is_signed_v<S>) {
                        value = FormatInt64(int64_t(v));
                        return true;
                    } else if constexpr (std::is_integral_v<S>) {
                        value = FormatUint64(uint64_t(v));
                        return true;
                    } else if constexpr (std::is_same_v<S, Vector2f>) {
                        value = FormatDouble(v.x) + ", " + FormatDouble(v.y);
                        return true;
                    } else if constexpr (std::is_same_v<S, Colourb>) {
                        value = FormatInt64(v.red) + ", " + FormatInt64(v.green) + ", " + FormatInt64(v.blue) + ", " +
                                FormatInt64(v.alpha);
                        return true;
                    } else {
                        return false;
                    }
                } else if constexpr (std::is_same_v<T, Colourf> && std::is_same_v<S, Colourb>) {
                    value = Colourf(v.red / 255.f, v.green / 255.f, v.blue / 255.f, v.alpha / 255.f);
                    return true;
                } else if constexpr (std::is_same_v<T, Colourb> && std::is_same_v<S, Colourf>) {
                    auto c = [](float f) { return uint8_t(f <= 0.f ? 0 : f >= 1.f ? 255 : int(f * 255.f + 0.5f)); };
                    value = Colourb(c(v.red), c(v.green), c(v.blue), c(v.alpha));
                    return true;
                } else {
                    return false;
                }
            },
            data);
    }
}

} // namespace Rml
