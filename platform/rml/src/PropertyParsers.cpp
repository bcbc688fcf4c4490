/*
 * PropertyParsers.cpp -- parsers of the structured values: transform lists, animation
 * and transition lists, decorators and font effects. Each refuses (returns false) any
 * value it cannot read whole, so the declaration is skipped with a message.
 */
#include <cmath>

#include "PropertySpecification.h"

namespace Rml {

namespace {

constexpr int max_list_entries = 64; /* functions or entries in one value */

struct Function {
    String name;
    StringList arguments;
};

/* "name(a, b) name(c d)": functions separated by white space or commas. */
bool ParseFunctions(const String &value, Vector<Function> &out)
{
    size_t pos = 0;
    const size_t n = value.size();
    while (pos < n) {
        while (pos < n && (StringUtilities::IsWhitespace(value[pos]) || value[pos] == ','))
            pos++;
        if (pos >= n)
            break;
        const size_t start = pos;
        while (pos < n && (std::isalnum((unsigned char)value[pos]) || value[pos] == '-' || value[pos] == '_'))
            pos++;
        if (pos == start || pos >= n || value[pos] != '(')
            return false;
        Function f;
        f.name = StringUtilities::ToLower(value.substr(start, pos - start));
        const size_t close = value.find(')', pos + 1);
        if (close == String::npos)
            return false;
        String args = value.substr(pos + 1, close - pos - 1);
        if (args.find('(') != String::npos) {
            /* rgb() inside a function: keep it whole. */
            size_t depth_close = pos + 1;
            int depth = 1;
            for (; depth_close < n && depth > 0; depth_close++) {
                if (value[depth_close] == '(')
                    depth++;
                else if (value[depth_close] == ')')
                    depth--;
            }
            if (depth != 0)
                return false;
            args = value.substr(pos + 1, depth_close - pos - 2);
            pos = depth_close;
        } else {
            pos = close + 1;
        }
        /* Arguments split at commas and spaces outside parentheses and quotes. */
        String piece;
        int depth = 0;
        char quote = 0;
        for (char c : args) {
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '(') {
                depth++;
            } else if (c == ')') {
                depth--;
            } else if (depth == 0 && (c == ',' || StringUtilities::IsWhitespace(c))) {
                if (!piece.empty())
                    f.arguments.push_back(piece);
                piece.clear();
                continue;
            }
            piece += c;
        }
        if (!piece.empty())
            f.arguments.push_back(piece);
        out.push_back(std::move(f));
        if (int(out.size()) > max_list_entries)
            return false;
    }
    return !out.empty();
}

bool Number(const String &text, Unit accepted, NumericValue &out)
{
    float number;
    Unit unit;
    if (!ParsePropertyNumber(text, number, unit))
        return false;
    if (unit == Unit::NUMBER && number == 0.f && !Any(accepted, Unit::NUMBER)) {
        if (Any(accepted, Unit::PX))
            unit = Unit::PX;
        else if (Any(accepted, Unit::DEG))
            unit = Unit::DEG;
    }
    if (!Any(accepted, unit))
        return false;
    out = NumericValue(number, unit);
    return true;
}

/* ---- transform ---- */

class TransformParser final : public PropertyParser {
public:
    bool ParseValue(Property &property, const String &value, const StringList &) const override
    {
        Vector<Function> functions;
        if (!ParseFunctions(value, functions))
            return false;
        Transform::PrimitiveList primitives;
        for (const Function &f : functions) {
            const auto &a = f.arguments;
            NumericValue v[6];
            auto lengths = [&](size_t count) {
                for (size_t i = 0; i < count; i++)
                    if (!Number(a[i], Unit::LENGTH_PERCENT, v[i]))
                        return false;
                return true;
            };
            auto numbers = [&](size_t count) {
                for (size_t i = 0; i < count; i++)
                    if (!Number(a[i], Unit::NUMBER, v[i]))
                        return false;
                return true;
            };
            auto angles = [&](size_t count) {
                for (size_t i = 0; i < count; i++)
                    if (!Number(a[i], Unit::ANGLE, v[i]))
                        return false;
                return true;
            };
            if ((f.name == "translatex" || f.name == "translatey") && a.size() == 1 && lengths(1)) {
                if (f.name == "translatex")
                    primitives.emplace_back(Transforms::TranslateX(v[0].number, v[0].unit));
                else
                    primitives.emplace_back(Transforms::TranslateY(v[0].number, v[0].unit));
            } else if (f.name == "translate" && (a.size() == 1 || a.size() == 2) && lengths(a.size())) {
                Transforms::Translate2D t;
                t.values[0] = v[0];
                t.values[1] = a.size() == 2 ? v[1] : NumericValue(0.f, Unit::PX);
                primitives.emplace_back(t);
            } else if ((f.name == "scalex" || f.name == "scaley") && a.size() == 1 && numbers(1)) {
                if (f.name == "scalex")
                    primitives.emplace_back(Transforms::ScaleX(v[0].number));
                else
                    primitives.emplace_back(Transforms::ScaleY(v[0].number));
            } else if (f.name == "scale" && (a.size() == 1 || a.size() == 2) && numbers(a.size())) {
                primitives.emplace_back(Transforms::Scale2D(v[0].number, a.size() == 2 ? v[1].number : v[0].number));
            } else if ((f.name == "rotate" || f.name == "rotatez") && a.size() == 1 && angles(1)) {
                primitives.emplace_back(Transforms::Rotate2D(v[0].number, v[0].unit));
            } else if (f.name == "skewx" && a.size() == 1 && angles(1)) {
                primitives.emplace_back(Transforms::SkewX(v[0].number, v[0].unit));
            } else if (f.name == "skewy" && a.size() == 1 && angles(1)) {
                primitives.emplace_back(Transforms::SkewY(v[0].number, v[0].unit));
            } else if (f.name == "skew" && (a.size() == 1 || a.size() == 2) && angles(a.size())) {
                primitives.emplace_back(Transforms::SkewX(v[0].number, v[0].unit));
                if (a.size() == 2)
                    primitives.emplace_back(Transforms::SkewY(v[1].number, v[1].unit));
            } else if (f.name == "matrix" && a.size() == 6 && numbers(6)) {
                primitives.emplace_back(
                    Transforms::Matrix2D(v[0].number, v[1].number, v[2].number, v[3].number, v[4].number, v[5].number));
            } else {
                return false;
            }
        }
        property.value = Variant(Transform::MakeProperty(std::move(primitives)));
        property.unit = Unit::TRANSFORM;
        return true;
    }
};

/* ---- animation and transition ---- */

bool ParseTime(const String &token, float &seconds)
{
    const String t = StringUtilities::ToLower(token);
    String number;
    float scale;
    if (t.size() > 2 && t.compare(t.size() - 2, 2, "ms") == 0) {
        number = t.substr(0, t.size() - 2);
        scale = 0.001f;
    } else if (t.size() > 1 && t.back() == 's') {
        number = t.substr(0, t.size() - 1);
        scale = 1.f;
    } else {
        return false;
    }
    float value;
    Unit unit;
    if (!ParsePropertyNumber(number, value, unit) || unit != Unit::NUMBER || value < 0.f)
        return false;
    seconds = value * scale;
    return true;
}

bool ParseTween(const String &token, Tween &tween)
{
    static const struct {
        const char *name;
        Tween::Type type;
    } types[] = {{"back", Tween::Back},           {"bounce", Tween::Bounce},       {"circular", Tween::Circular},
                 {"cubic", Tween::Cubic},         {"elastic", Tween::Elastic},     {"exponential", Tween::Exponential},
                 {"linear", Tween::Linear},       {"quadratic", Tween::Quadratic}, {"quartic", Tween::Quartic},
                 {"quintic", Tween::Quintic},     {"sine", Tween::Sine}};
    const String t = StringUtilities::ToLower(token);
    for (const auto &type : types) {
        const String base = type.name;
        if (t == base) {
            tween = Tween(type.type, Tween::InOut);
            return true;
        }
        if (t == base + "-in") {
            tween = Tween(type.type, Tween::In);
            return true;
        }
        if (t == base + "-out") {
            tween = Tween(type.type, Tween::Out);
            return true;
        }
        if (t == base + "-in-out") {
            tween = Tween(type.type, Tween::InOut);
            return true;
        }
    }
    return false;
}

StringList SplitWhitespace(const String &s)
{
    StringList out;
    String piece;
    for (char c : s) {
        if (StringUtilities::IsWhitespace(c)) {
            if (!piece.empty())
                out.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty())
        out.push_back(piece);
    return out;
}

bool IsIdentifier(const String &s)
{
    if (s.empty() || std::isdigit((unsigned char)s[0]))
        return false;
    for (char c : s)
        if (!(std::isalnum((unsigned char)c) || c == '-' || c == '_'))
            return false;
    return true;
}

class AnimationParser final : public PropertyParser {
public:
    bool ParseValue(Property &property, const String &value, const StringList &) const override
    {
        StringList entries;
        StringUtilities::ExpandString(entries, value, ',');
        if (entries.empty() || int(entries.size()) > max_list_entries)
            return false;
        AnimationList list;
        for (const String &entry : entries) {
            const StringList tokens = SplitWhitespace(entry);
            Animation animation;
            int times = 0;
            bool have_count = false, have_tween = false;
            for (const String &raw : tokens) {
                const String token = StringUtilities::StripWhitespace(raw);
                if (token.empty())
                    continue;
                const String lower = StringUtilities::ToLower(token);
                float seconds;
                Tween tween;
                if (ParseTime(token, seconds)) {
                    if (times == 0)
                        animation.duration = seconds;
                    else if (times == 1)
                        animation.delay = seconds;
                    else
                        return false;
                    times++;
                } else if (lower == "infinite" && !have_count) {
                    animation.num_iterations = -1;
                    have_count = true;
                } else if (lower == "alternate") {
                    animation.alternate = true;
                } else if (lower == "paused") {
                    animation.paused = true;
                } else if (!have_tween && ParseTween(token, tween)) {
                    animation.tween = tween;
                    have_tween = true;
                } else if (!have_count && std::isdigit((unsigned char)token[0])) {
                    float count;
                    Unit unit;
                    if (!ParsePropertyNumber(token, count, unit) || unit != Unit::NUMBER || count < 1.f ||
                        count != std::floor(count) || count > 1e6f)
                        return false;
                    animation.num_iterations = int(count);
                    have_count = true;
                } else if (animation.name.empty() && IsIdentifier(token)) {
                    animation.name = token;
                } else {
                    return false;
                }
            }
            if (animation.name.empty() || times == 0)
                return false;
            list.push_back(animation);
        }
        property.value = Variant(list);
        property.unit = Unit::ANIMATION;
        return true;
    }
};

class TransitionParser final : public PropertyParser {
public:
    bool ParseValue(Property &property, const String &value, const StringList &) const override
    {
        StringList entries;
        StringUtilities::ExpandString(entries, value, ',');
        if (entries.empty() || int(entries.size()) > max_list_entries)
            return false;
        TransitionList result;
        result.none = false;
        for (const String &entry : entries) {
            const StringList tokens = SplitWhitespace(entry);
            Vector<PropertyId> ids;
            bool all = false;
            Transition transition;
            int times = 0;
            bool have_tween = false, have_factor = false;
            for (const String &raw : tokens) {
                const String token = StringUtilities::StripWhitespace(raw);
                if (token.empty())
                    continue;
                const String lower = StringUtilities::ToLower(token);
                float seconds;
                Tween tween;
                if (ParseTime(token, seconds)) {
                    if (times == 0)
                        transition.duration = seconds;
                    else if (times == 1)
                        transition.delay = seconds;
                    else
                        return false;
                    times++;
                } else if (lower == "all") {
                    all = true;
                } else if (!have_tween && ParseTween(token, tween)) {
                    transition.tween = tween;
                    have_tween = true;
                } else if (StyleSheetSpecification::GetPropertyId(lower) != PropertyId::Invalid) {
                    ids.push_back(StyleSheetSpecification::GetPropertyId(lower));
                } else if (StyleSheetSpecification::GetShorthandId(lower) != ShorthandId::Invalid) {
                    for (PropertyId id : PropertySpecification::Get().GetShorthandProperties(lower))
                        ids.push_back(id);
                } else if (!have_factor && std::isdigit((unsigned char)token[0])) {
                    float factor;
                    Unit unit;
                    if (!ParsePropertyNumber(token, factor, unit) || unit != Unit::NUMBER || factor < 0.f ||
                        factor > 1.f)
                        return false;
                    transition.reverse_adjustment_factor = factor;
                    have_factor = true;
                } else {
                    return false;
                }
            }
            if (times == 0 || (ids.empty() && !all) || (all && !ids.empty()))
                return false;
            if (all) {
                result.all = true;
                transition.id = PropertyId::Invalid;
                result.transitions.push_back(transition);
            }
            for (PropertyId id : ids) {
                transition.id = id;
                result.transitions.push_back(transition);
            }
        }
        property.value = Variant(result);
        property.unit = Unit::TRANSITION;
        return true;
    }
};

/* ---- decorator ---- */

class DecoratorParser final : public PropertyParser {
public:
    bool ParseValue(Property &property, const String &value, const StringList &) const override
    {
        auto list = MakeShared<DecoratorDeclarationList>();
        list->value = StringUtilities::StripWhitespace(value);
        const String lower = StringUtilities::ToLower(list->value);
        if (lower != "none" && !lower.empty()) {
            Vector<Function> functions;
            if (!ParseFunctions(list->value, functions))
                return false;
            for (const Function &f : functions) {
                DecoratorDeclaration d;
                if (f.name == "image" && (f.arguments.size() == 1 || f.arguments.size() == 2)) {
                    d.type = DecoratorDeclaration::Type::Image;
                    String source = f.arguments[0];
                    if (source.size() >= 2 && (source[0] == '"' || source[0] == '\'') && source.back() == source[0])
                        source = source.substr(1, source.size() - 2);
                    if (source.empty())
                        return false;
                    d.image_source = source;
                    if (f.arguments.size() == 2) {
                        const String fit = StringUtilities::ToLower(f.arguments[1]);
                        if (fit != "fill" && fit != "contain" && fit != "cover" && fit != "scale-none" &&
                            fit != "scale-down")
                            return false;
                        d.image_fit = fit;
                    }
                } else if (f.name == "gradient" && f.arguments.size() == 3) {
                    d.type = DecoratorDeclaration::Type::Gradient;
                    const String direction = StringUtilities::ToLower(f.arguments[0]);
                    if (direction != "horizontal" && direction != "vertical")
                        return false;
                    d.gradient_vertical = direction == "vertical";
                    if (!ParsePropertyColour(f.arguments[1], d.gradient_start) ||
                        !ParsePropertyColour(f.arguments[2], d.gradient_stop))
                        return false;
                } else {
                    return false;
                }
                list->list.push_back(d);
            }
        }
        property.value = Variant(DecoratorsPtr(list));
        property.unit = Unit::DECORATOR;
        return true;
    }
};

/* ---- font-effect ---- */

class FontEffectParser final : public PropertyParser {
public:
    bool ParseValue(Property &property, const String &value, const StringList &) const override
    {
        Vector<Function> functions;
        if (!ParseFunctions(value, functions))
            return false;
        auto effects = MakeShared<FontEffects>();
        effects->value = StringUtilities::StripWhitespace(value);
        for (const Function &f : functions) {
            const auto &a = f.arguments;
            /* Sizes in whole pixels; the last argument may be a colour. */
            Vector<int> sizes;
            Colourb colour(255, 255, 255, 255);
            bool have_colour = false;
            for (size_t i = 0; i < a.size(); i++) {
                NumericValue v;
                if (Number(a[i], Unit::PX | Unit::DP, v)) {
                    if (have_colour || std::fabs(v.number) > 1000.f)
                        return false;
                    sizes.push_back(int(std::lround(v.number)));
                } else if (i + 1 == a.size() && ParsePropertyColour(a[i], colour)) {
                    have_colour = true;
                } else {
                    return false;
                }
            }
            SharedPtr<FontEffect> effect;
            if (f.name == "shadow" && sizes.size() == 2) {
                auto e = MakeShared<FontEffectShadow>();
                if (!e->Initialise(Vector2i(sizes[0], sizes[1])))
                    return false;
                effect = e;
            } else if (f.name == "outline" && sizes.size() == 1) {
                auto e = MakeShared<FontEffectOutline>();
                if (!e->Initialise(sizes[0]))
                    return false;
                effect = e;
            } else if (f.name == "glow" && (sizes.size() == 2 || sizes.size() == 4)) {
                auto e = MakeShared<FontEffectGlow>();
                const Vector2i offset = sizes.size() == 4 ? Vector2i(sizes[2], sizes[3]) : Vector2i(0, 0);
                if (!e->Initialise(sizes[0], sizes[1], offset))
                    return false;
                effect = e;
            } else if (f.name == "blur" && sizes.size() == 1) {
                auto e = MakeShared<FontEffectBlur>();
                if (!e->Initialise(sizes[0]))
                    return false;
                effect = e;
            } else {
                return false;
            }
            effect->SetColour(colour);
            effects->list.push_back(effect);
        }
        property.value = Variant(FontEffectsPtr(effects));
        property.unit = Unit::FONTEFFECT;
        return true;
    }
};

TransformParser transform_parser;
AnimationParser animation_parser;
TransitionParser transition_parser;
DecoratorParser decorator_parser;
FontEffectParser font_effect_parser;

} // namespace

PropertyParser *GetTransformParser() { return &transform_parser; }
PropertyParser *GetAnimationParser() { return &animation_parser; }
PropertyParser *GetTransitionParser() { return &transition_parser; }
PropertyParser *GetDecoratorParser() { return &decorator_parser; }
PropertyParser *GetFontEffectParser() { return &font_effect_parser; }

} // namespace Rml
