/*
 * Property.cpp -- property values, definitions, the register and the value parsers.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "CoreState.h"
#include "PropertySpecification.h"
#include "TransformUtilities.h"

namespace Rml {

/* ---- Value parsers ---- */

namespace {

struct UnitName {
    const char *name;
    Unit unit;
};
const UnitName unit_names[] = {{"px", Unit::PX},   {"dp", Unit::DP},   {"%", Unit::PERCENT}, {"em", Unit::EM},
                               {"rem", Unit::REM}, {"vw", Unit::VW},   {"vh", Unit::VH},     {"in", Unit::INCH},
                               {"cm", Unit::CM},   {"mm", Unit::MM},   {"pt", Unit::PT},     {"pc", Unit::PC},
                               {"deg", Unit::DEG}, {"rad", Unit::RAD}, {"x", Unit::X}};

/* A number followed by a unit (or none); false when the text is not one. */
bool ParseNumberUnit(const String &text, float &number, Unit &unit)
{
    String s = StringUtilities::StripWhitespace(text);
    if (s.empty())
        return false;
    const char *begin = s.c_str();
    char *end = nullptr;
    double d = strtod(begin, &end);
    if (end == begin || !std::isfinite(d) || std::fabs(d) > 1e30)
        return false;
    /* strtod accepts forms RCSS does not ("inf", "0x10"). */
    for (const char *p = begin; p < end; p++)
        if (!(std::isdigit((unsigned char)*p) || *p == '.' || *p == '-' || *p == '+' || *p == 'e' || *p == 'E'))
            return false;
    String suffix = StringUtilities::ToLower(String(end));
    number = float(d);
    if (suffix.empty()) {
        unit = Unit::NUMBER;
        return true;
    }
    for (const UnitName &u : unit_names)
        if (suffix == u.name) {
            unit = u.unit;
            return true;
        }
    return false;
}

class NumberParser final : public PropertyParser {
public:
    explicit NumberParser(Unit accepted_) : accepted(accepted_) {}
    bool ParseValue(Property &property, const String &value, const StringList &) const override
    {
        float number;
        Unit unit;
        if (!ParseNumberUnit(value, number, unit))
            return false;
        /* A bare 0 is a length of 0px wherever a length is accepted. */
        if (unit == Unit::NUMBER && !Any(accepted, Unit::NUMBER) && number == 0.f && Any(accepted, Unit::PX))
            unit = Unit::PX;
        if (!Any(accepted, unit))
            return false;
        property.value = Variant(number);
        property.unit = unit;
        return true;
    }

private:
    Unit accepted;
};

class KeywordParser final : public PropertyParser {
public:
    bool ParseValue(Property &property, const String &value, const StringList &keywords) const override
    {
        const String v = StringUtilities::ToLower(StringUtilities::StripWhitespace(value));
        for (size_t i = 0; i < keywords.size(); i++)
            if (keywords[i] == v) {
                property.value = Variant(int(i));
                property.unit = Unit::KEYWORD;
                return true;
            }
        return false;
    }
};

class StringParser final : public PropertyParser {
public:
    bool ParseValue(Property &property, const String &value, const StringList &) const override
    {
        String v = StringUtilities::StripWhitespace(value);
        if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
            v = v.substr(1, v.size() - 2);
        property.value = Variant(v);
        property.unit = Unit::STRING;
        return true;
    }
};

/* A navigation target: "#" and an element id, kept as written. A bare name is refused,
 * so that a target missing its '#' is reported where it is written, not followed to
 * whatever element happens to carry that id. */
class NavTargetParser final : public PropertyParser {
public:
    bool ParseValue(Property &property, const String &value, const StringList &) const override
    {
        const String v = StringUtilities::StripWhitespace(value);
        if (v.size() < 2 || v[0] != '#')
            return false;
        for (char c : v)
            if (StringUtilities::IsWhitespace(c))
                return false;
        property.value = Variant(v);
        property.unit = Unit::STRING;
        return true;
    }
};

class ColourParser final : public PropertyParser {
public:
    bool ParseValue(Property &property, const String &value, const StringList &) const override
    {
        Colourb c;
        if (!Parse(StringUtilities::ToLower(StringUtilities::StripWhitespace(value)), c))
            return false;
        property.value = Variant(c);
        property.unit = Unit::COLOUR;
        return true;
    }

    static bool Parse(const String &v, Colourb &c)
    {
        if (v.empty())
            return false;
        if (v[0] == '#') {
            String hex = v.substr(1);
            for (char ch : hex)
                if (!std::isxdigit((unsigned char)ch))
                    return false;
            auto nib = [](char ch) { return ch <= '9' ? ch - '0' : ch - 'a' + 10; };
            if (hex.size() == 3 || hex.size() == 4) {
                uint8_t ch[4] = {255, 255, 255, 255};
                for (size_t i = 0; i < hex.size(); i++)
                    ch[i] = uint8_t(nib(hex[i]) * 17);
                c = Colourb(ch[0], ch[1], ch[2], ch[3]);
                return true;
            }
            if (hex.size() == 6 || hex.size() == 8) {
                uint8_t ch[4] = {255, 255, 255, 255};
                for (size_t i = 0; i < hex.size() / 2; i++)
                    ch[i] = uint8_t(nib(hex[2 * i]) * 16 + nib(hex[2 * i + 1]));
                c = Colourb(ch[0], ch[1], ch[2], ch[3]);
                return true;
            }
            return false;
        }
        if (StringUtilities::StartsWith(v, "rgb")) {
            size_t open = v.find('('), close = v.rfind(')');
            if (open == String::npos || close == String::npos || close < open)
                return false;
            StringList parts;
            StringUtilities::ExpandString(parts, v.substr(open + 1, close - open - 1), ',');
            if (parts.size() != 3 && parts.size() != 4)
                return false;
            float f[4] = {0, 0, 0, 255};
            for (size_t i = 0; i < parts.size(); i++) {
                float n;
                Unit u;
                if (!ParseNumberUnit(parts[i], n, u))
                    return false;
                if (u == Unit::PERCENT)
                    n = n * 2.55f;
                else if (u != Unit::NUMBER)
                    return false;
                f[i] = n;
            }
            if (parts.size() == 4 && f[3] <= 1.f && parts[3].find('%') == String::npos && parts[3].find('.') != String::npos)
                f[3] *= 255.f;
            auto b = [](float x) { return uint8_t(std::clamp(x, 0.f, 255.f) + 0.5f > 255.f ? 255 : int(std::clamp(x, 0.f, 255.f) + 0.5f)); };
            c = Colourb(b(f[0]), b(f[1]), b(f[2]), b(f[3]));
            return true;
        }
        static const struct {
            const char *name;
            Colourb colour;
        } names[] = {{"transparent", Colourb(0, 0, 0, 0)}, {"black", Colourb(0, 0, 0)},
                     {"white", Colourb(255, 255, 255)},     {"red", Colourb(255, 0, 0)},
                     {"green", Colourb(0, 128, 0)},         {"lime", Colourb(0, 255, 0)},
                     {"blue", Colourb(0, 0, 255)},          {"yellow", Colourb(255, 255, 0)},
                     {"cyan", Colourb(0, 255, 255)},        {"aqua", Colourb(0, 255, 255)},
                     {"magenta", Colourb(255, 0, 255)},     {"fuchsia", Colourb(255, 0, 255)},
                     {"gray", Colourb(128, 128, 128)},      {"grey", Colourb(128, 128, 128)},
                     {"silver", Colourb(192, 192, 192)},    {"maroon", Colourb(128, 0, 0)},
                     {"olive", Colourb(128, 128, 0)},       {"navy", Colourb(0, 0, 128)},
                     {"purple", Colourb(128, 0, 128)},      {"teal", Colourb(0, 128, 128)},
                     {"orange", Colourb(255, 165, 0)}};
        for (auto &n : names)
            if (v == n.name) {
                c = n.colour;
                return true;
            }
        return false;
    }
};


NumberParser number_parser(Unit::NUMBER);
NumberParser length_parser(Unit::LENGTH);
NumberParser length_percent_parser(Unit::LENGTH_PERCENT);
NumberParser number_length_percent_parser(Unit::NUMBER_LENGTH_PERCENT);
NumberParser percent_parser(Unit::PERCENT);
NumberParser angle_parser(Unit::ANGLE);
NumberParser resolution_parser(Unit::X);
KeywordParser keyword_parser;
StringParser string_parser;
NavTargetParser nav_target_parser;
ColourParser colour_parser;

} // namespace

bool ParsePropertyNumber(const String &text, float &number, Unit &unit)
{
    return ParseNumberUnit(text, number, unit);
}

bool ParsePropertyColour(const String &text, Colourb &colour)
{
    return ColourParser::Parse(StringUtilities::ToLower(StringUtilities::StripWhitespace(text)), colour);
}

PropertyParser *GetPropertyParser(const String &name)
{
    static const struct {
        const char *name;
        PropertyParser *parser;
    } parsers[] = {{"number", &number_parser},
                   {"length", &length_parser},
                   {"length_percent", &length_percent_parser},
                   {"number_length_percent", &number_length_percent_parser},
                   {"percent", &percent_parser},
                   {"angle", &angle_parser},
                   {"resolution", &resolution_parser},
                   {"keyword", &keyword_parser},
                   {"string", &string_parser},
                   {"nav_target", &nav_target_parser},
                   {"colour", &colour_parser},
                   {"color", &colour_parser},
                   {"transform", GetTransformParser()},
                   {"animation", GetAnimationParser()},
                   {"transition", GetTransitionParser()},
                   {"decorator", GetDecoratorParser()},
                   {"font_effect", GetFontEffectParser()}};
    for (auto &p : parsers)
        if (name == p.name)
            return p.parser;
    return nullptr;
}

/* ---- Property ---- */

NumericValue Property::GetNumericValue() const
{
    return NumericValue(value.Get<float>(), unit);
}

String Property::ToString() const
{
    if (definition) {
        String s;
        if (definition->GetValue(s, *this))
            return s;
    }
    String s = value.Get<String>();
    if (Any(unit, Unit::NUMERIC) && unit != Unit::NUMBER) {
        for (const UnitName &u : unit_names)
            if (u.unit == unit) {
                s += u.name;
                break;
            }
    }
    return s;
}

void PropertyDictionary::Import(const PropertyDictionary &other, int specificity)
{
    for (const auto &entry : other.properties) {
        Property p = entry.second;
        if (specificity >= 0)
            p.specificity = specificity;
        properties[entry.first] = p;
    }
}

void PropertyDictionary::SetSourceOfAllProperties(const SharedPtr<const PropertySource> &source)
{
    for (auto &entry : properties)
        entry.second.source = source;
}

/* ---- PropertyDefinition ---- */

PropertyDefinition::PropertyDefinition(PropertyId id_, const String &default_value_, bool inherited_,
                                       bool forces_layout_)
    : id(id_), default_text(default_value_), inherited(inherited_), forces_layout(forces_layout_)
{
    default_value.value = Variant(default_value_);
    default_value.unit = Unit::UNKNOWN;
    default_value.definition = this;
}

PropertyDefinition::~PropertyDefinition() = default;

PropertyDefinition &PropertyDefinition::AddParser(const String &parser_name, const String &parser_parameters)
{
    PropertyParser *parser = GetPropertyParser(parser_name);
    if (!parser) {
        Log::Message(Log::LT_ERROR, "Property was registered with an invalid parser '%s'.", parser_name.c_str());
        return *this;
    }
    ParserEntry entry{parser, parser_parameters, {}};
    if (parser_name == "keyword") {
        StringList words;
        StringUtilities::ExpandString(words, parser_parameters, ',');
        for (auto &w : words)
            entry.keywords.push_back(StringUtilities::ToLower(w));
    }
    parsers.push_back(entry);

    /* The default becomes parseable once its parser is there. */
    if (default_value.unit == Unit::UNKNOWN) {
        Property parsed;
        if (ParseValue(parsed, default_text)) {
            default_value = parsed;
            default_value.definition = this;
        }
    }
    return *this;
}

bool PropertyDefinition::ParseValue(Property &property, const String &value) const
{
    for (size_t i = 0; i < parsers.size(); i++) {
        if (parsers[i].parser->ParseValue(property, value, parsers[i].keywords)) {
            property.definition = this;
            property.parser_index = int(i);
            return true;
        }
    }
    property.unit = Unit::UNKNOWN;
    return false;
}

bool PropertyDefinition::GetValue(String &value, const Property &property) const
{
    if (property.unit == Unit::KEYWORD) {
        int index = property.value.Get<int>(-1);
        if (property.parser_index >= 0 && property.parser_index < int(parsers.size())) {
            const StringList &words = parsers[size_t(property.parser_index)].keywords;
            if (index >= 0 && index < int(words.size())) {
                value = words[size_t(index)];
                return true;
            }
        }
        for (const auto &p : parsers)
            if (index >= 0 && index < int(p.keywords.size())) {
                value = p.keywords[size_t(index)];
                return true;
            }
        return false;
    }
    if (property.unit == Unit::COLOUR) {
        Colourb c = property.value.Get<Colourb>();
        char buffer[32];
        snprintf(buffer, sizeof(buffer), "rgba(%d,%d,%d,%d)", c.red, c.green, c.blue, c.alpha);
        value = buffer;
        return true;
    }
    if (property.unit == Unit::TRANSFORM) {
        const TransformPtr transform = property.value.Get<TransformPtr>();
        value = transform ? TransformToString(*transform) : String("none");
        return true;
    }
    value = property.value.Get<String>();
    if (Any(property.unit, Unit::NUMERIC) && property.unit != Unit::NUMBER)
        for (const UnitName &u : unit_names)
            if (u.unit == property.unit) {
                value += u.name;
                break;
            }
    return true;
}

/* ---- The register ---- */

PropertySpecification &PropertySpecification::Get()
{
    static PropertySpecification spec;
    return spec;
}

void PropertySpecification::Reset()
{
    properties.clear();
    property_names.clear();
    property_ids.clear();
    shorthands.clear();
    shorthand_ids.clear();
    next_custom_id = PropertyId::FirstCustomId;
    defaults_registered = false;
}

static const String empty_string;

PropertyDefinition &PropertySpecification::RegisterProperty(const String &name, const String &default_value,
                                                            bool inherited, bool forces_layout)
{
    const String lower = StringUtilities::ToLower(name);
    auto it = property_ids.find(lower);
    if (it != property_ids.end()) {
        Log::Message(Log::LT_ERROR, "Property '%s' was registered twice.", name.c_str());
        return *properties[size_t(it->second)];
    }
    PropertyId id;
    if (!defaults_registered) {
        /* Built-in properties are registered in id order. */
        id = PropertyId(properties.empty() ? 1 : properties.size());
    } else {
        id = next_custom_id;
        next_custom_id = PropertyId(uint16_t(next_custom_id) + 1);
    }
    if (properties.size() <= size_t(id)) {
        properties.resize(size_t(id) + 1);
        property_names.resize(size_t(id) + 1);
    }
    properties[size_t(id)] = MakeUnique<PropertyDefinition>(id, default_value, inherited, forces_layout);
    property_names[size_t(id)] = lower;
    property_ids[lower] = id;
    return *properties[size_t(id)];
}

const PropertyDefinition *PropertySpecification::GetProperty(PropertyId id) const
{
    if (size_t(id) >= properties.size())
        return nullptr;
    return properties[size_t(id)].get();
}

const PropertyDefinition *PropertySpecification::GetProperty(const String &name) const
{
    return GetProperty(GetPropertyId(name));
}

PropertyId PropertySpecification::GetPropertyId(const String &name) const
{
    auto it = property_ids.find(StringUtilities::ToLower(name));
    return it == property_ids.end() ? PropertyId::Invalid : it->second;
}

const String &PropertySpecification::GetPropertyName(PropertyId id) const
{
    if (size_t(id) >= property_names.size())
        return empty_string;
    return property_names[size_t(id)];
}

Vector<PropertyId> PropertySpecification::GetInheritedProperties() const
{
    Vector<PropertyId> out;
    for (auto &p : properties)
        if (p && p->IsInherited())
            out.push_back(p->GetId());
    return out;
}

ShorthandId PropertySpecification::RegisterShorthand(const String &name, const String &property_names_,
                                                     ShorthandType type)
{
    const String lower = StringUtilities::ToLower(name);
    if (shorthand_ids.count(lower)) {
        Log::Message(Log::LT_ERROR, "Shorthand '%s' was registered twice.", name.c_str());
        return ShorthandId::Invalid;
    }
    Shorthand s{lower, type, {}, {}};
    StringList names;
    StringUtilities::ExpandString(names, property_names_, ',');
    for (auto &n : names) {
        if (type == ShorthandType::RecursiveRepeat) {
            const ShorthandId sub = GetShorthandId(n);
            if (sub == ShorthandId::Invalid) {
                Log::Message(Log::LT_ERROR, "Shorthand '%s' names an unknown shorthand '%s'.", name.c_str(), n.c_str());
                return ShorthandId::Invalid;
            }
            s.shorthands.push_back(shorthands[size_t(sub)].name);
            for (PropertyId covered : shorthands[size_t(sub)].properties)
                s.properties.push_back(covered);
            continue;
        }
        PropertyId id = GetPropertyId(n);
        if (id == PropertyId::Invalid) {
            Log::Message(Log::LT_ERROR, "Shorthand '%s' names an unknown property '%s'.", name.c_str(), n.c_str());
            return ShorthandId::Invalid;
        }
        s.properties.push_back(id);
    }
    if (shorthands.empty())
        shorthands.resize(1); /* id 0 is Invalid */
    ShorthandId id = ShorthandId(shorthands.size());
    shorthands.push_back(s);
    shorthand_ids[lower] = id;
    return id;
}

ShorthandId PropertySpecification::GetShorthandId(const String &name) const
{
    auto it = shorthand_ids.find(StringUtilities::ToLower(name));
    return it == shorthand_ids.end() ? ShorthandId::Invalid : it->second;
}

Vector<PropertyId> PropertySpecification::GetShorthandProperties(const String &name) const
{
    ShorthandId id = GetShorthandId(name);
    if (id == ShorthandId::Invalid)
        return {};
    return shorthands[size_t(id)].properties;
}

/* Splits a value at white space outside parentheses and quotes. */
static StringList SplitValue(const String &value)
{
    StringList out;
    String piece;
    int depth = 0;
    char quote = 0;
    for (char c : value) {
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            depth++;
        } else if (c == ')' && depth > 0) {
            depth--;
        } else if (depth == 0 && StringUtilities::IsWhitespace(c)) {
            if (!piece.empty())
                out.push_back(piece);
            piece.clear();
            continue;
        }
        piece += c;
    }
    if (!piece.empty())
        out.push_back(piece);
    return out;
}

bool PropertySpecification::ParsePropertyDeclaration(PropertyDictionary &dictionary, const String &name,
                                                     const String &value) const
{
    const String stripped = StringUtilities::StripWhitespace(value);
    PropertyId id = GetPropertyId(name);
    if (id != PropertyId::Invalid) {
        Property p;
        if (!properties[size_t(id)]->ParseValue(p, stripped))
            return false;
        dictionary.SetProperty(id, p);
        return true;
    }
    ShorthandId sid = GetShorthandId(name);
    if (sid == ShorthandId::Invalid)
        return false;
    const Shorthand &s = shorthands[size_t(sid)];
    StringList values = SplitValue(stripped);
    if (values.empty())
        return false;
    PropertyDictionary parsed;
    auto parse_into = [&](PropertyId pid, const String &v) {
        Property p;
        if (!properties[size_t(pid)]->ParseValue(p, v))
            return false;
        parsed.SetProperty(pid, p);
        return true;
    };
    switch (s.type) {
    case ShorthandType::Box: {
        if (s.properties.size() != 4 || values.size() > 4)
            return false;
        static const int map[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
        for (size_t i = 0; i < 4; i++)
            if (!parse_into(s.properties[i], values[size_t(map[values.size() - 1][i])]))
                return false;
        break;
    }
    case ShorthandType::Replicate: {
        if (values.size() != 1 && values.size() != s.properties.size())
            return false;
        for (size_t i = 0; i < s.properties.size(); i++)
            if (!parse_into(s.properties[i], values[values.size() == 1 ? 0 : i]))
                return false;
        break;
    }
    case ShorthandType::RecursiveRepeat: {
        for (const String &sub : s.shorthands)
            if (!ParsePropertyDeclaration(parsed, sub, stripped))
                return false;
        break;
    }
    case ShorthandType::FallThrough: {
        size_t next = 0;
        for (const String &v : values) {
            bool taken = false;
            while (next < s.properties.size() && !taken) {
                taken = parse_into(s.properties[next], v);
                next++;
            }
            if (!taken)
                return false;
        }
        break;
    }
    }
    dictionary.Import(parsed);
    return true;
}

/* The built-in properties and shorthands, in PropertyId order. */
void PropertySpecification::RegisterDefaults()
{
    Reset();
    struct Def {
        PropertyId id;
        const char *name;
        const char *default_value;
        bool inherited;
        bool layout;
        const char *parser1;
        const char *params1;
        const char *parser2;
    };
    static const Def defs[] = {
        {PropertyId::Display, "display", "inline", false, true, "keyword", "none, block, inline, inline-block", nullptr},
        {PropertyId::Position, "position", "static", false, true, "keyword", "static, relative, absolute, fixed", nullptr},
        {PropertyId::Top, "top", "auto", false, false, "keyword", "auto", "length_percent"},
        {PropertyId::Right, "right", "auto", false, false, "keyword", "auto", "length_percent"},
        {PropertyId::Bottom, "bottom", "auto", false, false, "keyword", "auto", "length_percent"},
        {PropertyId::Left, "left", "auto", false, false, "keyword", "auto", "length_percent"},
        {PropertyId::Width, "width", "auto", false, true, "keyword", "auto", "length_percent"},
        {PropertyId::Height, "height", "auto", false, true, "keyword", "auto", "length_percent"},
        {PropertyId::MinWidth, "min-width", "0px", false, true, "length_percent", "", nullptr},
        {PropertyId::MinHeight, "min-height", "0px", false, true, "length_percent", "", nullptr},
        {PropertyId::MaxWidth, "max-width", "none", false, true, "keyword", "none", "length_percent"},
        {PropertyId::MaxHeight, "max-height", "none", false, true, "keyword", "none", "length_percent"},
        {PropertyId::MarginTop, "margin-top", "0px", false, true, "keyword", "auto", "length_percent"},
        {PropertyId::MarginRight, "margin-right", "0px", false, true, "keyword", "auto", "length_percent"},
        {PropertyId::MarginBottom, "margin-bottom", "0px", false, true, "keyword", "auto", "length_percent"},
        {PropertyId::MarginLeft, "margin-left", "0px", false, true, "keyword", "auto", "length_percent"},
        {PropertyId::PaddingTop, "padding-top", "0px", false, true, "length_percent", "", nullptr},
        {PropertyId::PaddingRight, "padding-right", "0px", false, true, "length_percent", "", nullptr},
        {PropertyId::PaddingBottom, "padding-bottom", "0px", false, true, "length_percent", "", nullptr},
        {PropertyId::PaddingLeft, "padding-left", "0px", false, true, "length_percent", "", nullptr},
        {PropertyId::BorderTopWidth, "border-top-width", "0px", false, true, "length", "", nullptr},
        {PropertyId::BorderRightWidth, "border-right-width", "0px", false, true, "length", "", nullptr},
        {PropertyId::BorderBottomWidth, "border-bottom-width", "0px", false, true, "length", "", nullptr},
        {PropertyId::BorderLeftWidth, "border-left-width", "0px", false, true, "length", "", nullptr},
        {PropertyId::BorderTopColor, "border-top-color", "black", false, false, "colour", "", nullptr},
        {PropertyId::BorderRightColor, "border-right-color", "black", false, false, "colour", "", nullptr},
        {PropertyId::BorderBottomColor, "border-bottom-color", "black", false, false, "colour", "", nullptr},
        {PropertyId::BorderLeftColor, "border-left-color", "black", false, false, "colour", "", nullptr},
        {PropertyId::BoxSizing, "box-sizing", "content-box", false, true, "keyword", "content-box, border-box", nullptr},
        {PropertyId::ZIndex, "z-index", "auto", false, false, "keyword", "auto", "number"},
        {PropertyId::OverflowX, "overflow-x", "visible", false, true, "keyword", "visible, hidden, auto, scroll", nullptr},
        {PropertyId::OverflowY, "overflow-y", "visible", false, true, "keyword", "visible, hidden, auto, scroll", nullptr},
        {PropertyId::Clip, "clip", "auto", true, false, "keyword", "auto, none", "number"},
        {PropertyId::Visibility, "visibility", "visible", true, false, "keyword", "visible, hidden", nullptr},
        {PropertyId::VerticalAlign, "vertical-align", "baseline", false, true, "keyword",
         "baseline, top, bottom, middle, text-top, text-bottom", nullptr},
        {PropertyId::BackgroundColor, "background-color", "transparent", false, false, "colour", "", nullptr},
        {PropertyId::Decorator, "decorator", "", false, false, "decorator", "", nullptr},
        {PropertyId::Color, "color", "white", true, false, "colour", "", nullptr},
        {PropertyId::ImageColor, "image-color", "white", false, false, "colour", "", nullptr},
        {PropertyId::Opacity, "opacity", "1", true, false, "number", "", nullptr},
        {PropertyId::FontFamily, "font-family", "", true, true, "string", "", nullptr},
        {PropertyId::FontSize, "font-size", "12px", true, true, "length_percent", "", nullptr},
        {PropertyId::FontWeight, "font-weight", "normal", true, true, "keyword", "normal, bold", nullptr},
        {PropertyId::FontStyle, "font-style", "normal", true, true, "keyword", "normal, italic", nullptr},
        {PropertyId::LineHeight, "line-height", "1.2", true, true, "number_length_percent", "", nullptr},
        {PropertyId::TextAlign, "text-align", "left", true, true, "keyword", "left, right, center, justify", nullptr},
        {PropertyId::WhiteSpace, "white-space", "normal", true, true, "keyword", "normal, pre, nowrap, pre-wrap, pre-line", nullptr},
        {PropertyId::LetterSpacing, "letter-spacing", "normal", true, true, "keyword", "normal", "length"},
        {PropertyId::TextTransform, "text-transform", "none", true, true, "keyword", "none, capitalize, uppercase, lowercase", nullptr},
        {PropertyId::FontEffect, "font-effect", "none", true, false, "keyword", "none", "font_effect"},
        {PropertyId::Focus, "focus", "auto", true, false, "keyword", "none, auto", nullptr},
        {PropertyId::TabIndex, "tab-index", "none", false, false, "keyword", "none, auto", nullptr},
        {PropertyId::NavUp, "nav-up", "none", false, false, "keyword", "none, auto, horizontal, vertical", "nav_target"},
        {PropertyId::NavRight, "nav-right", "none", false, false, "keyword", "none, auto, horizontal, vertical", "nav_target"},
        {PropertyId::NavDown, "nav-down", "none", false, false, "keyword", "none, auto, horizontal, vertical", "nav_target"},
        {PropertyId::NavLeft, "nav-left", "none", false, false, "keyword", "none, auto, horizontal, vertical", "nav_target"},
        {PropertyId::Cursor, "cursor", "", true, false, "string", "", nullptr},
        {PropertyId::Transform, "transform", "none", false, false, "keyword", "none", "transform"},
        {PropertyId::TransformOriginX, "transform-origin-x", "50%", false, false, "keyword", "left, center, right", "length_percent"},
        {PropertyId::TransformOriginY, "transform-origin-y", "50%", false, false, "keyword", "top, center, bottom", "length_percent"},
        {PropertyId::TransformOriginZ, "transform-origin-z", "0px", false, false, "length", "", nullptr},
        {PropertyId::Animation, "animation", "none", false, false, "keyword", "none", "animation"},
        {PropertyId::Transition, "transition", "none", false, false, "keyword", "none", "transition"},
    };
    static_assert(sizeof(defs) / sizeof(defs[0]) == size_t(PropertyId::NumDefinedIds) - 1, "every built-in property");
    for (const Def &d : defs) {
        PropertyDefinition &def = RegisterProperty(d.name, d.default_value, d.inherited, d.layout);
        if (def.GetId() != d.id)
            Log::Message(Log::LT_ASSERT, "Built-in property '%s' has the wrong id.", d.name);
        def.AddParser(d.parser1, d.params1);
        if (d.parser2)
            def.AddParser(d.parser2);
    }
    defaults_registered = true;
    next_custom_id = PropertyId::FirstCustomId;

    RegisterShorthand("margin", "margin-top, margin-right, margin-bottom, margin-left", ShorthandType::Box);
    RegisterShorthand("padding", "padding-top, padding-right, padding-bottom, padding-left", ShorthandType::Box);
    RegisterShorthand("border-width", "border-top-width, border-right-width, border-bottom-width, border-left-width",
                      ShorthandType::Box);
    RegisterShorthand("border-color", "border-top-color, border-right-color, border-bottom-color, border-left-color",
                      ShorthandType::Box);
    RegisterShorthand("border-top", "border-top-width, border-top-color", ShorthandType::FallThrough);
    RegisterShorthand("border-right", "border-right-width, border-right-color", ShorthandType::FallThrough);
    RegisterShorthand("border-bottom", "border-bottom-width, border-bottom-color", ShorthandType::FallThrough);
    RegisterShorthand("border-left", "border-left-width, border-left-color", ShorthandType::FallThrough);
    RegisterShorthand("border", "border-top, border-right, border-bottom, border-left", ShorthandType::RecursiveRepeat);
    RegisterShorthand("inset", "top, right, bottom, left", ShorthandType::Box);
    RegisterShorthand("overflow", "overflow-x, overflow-y", ShorthandType::Replicate);
    RegisterShorthand("nav", "nav-up, nav-right, nav-down, nav-left", ShorthandType::Box);
    RegisterShorthand("font", "font-style, font-weight, font-size, font-family", ShorthandType::FallThrough);
    RegisterShorthand("transform-origin", "transform-origin-x, transform-origin-y, transform-origin-z",
                      ShorthandType::FallThrough);
}

/* ---- StyleSheetSpecification ---- */

PropertyDefinition &StyleSheetSpecification::RegisterProperty(const String &property_name,
                                                              const String &default_value, bool inherited,
                                                              bool forces_layout)
{
    return PropertySpecification::Get().RegisterProperty(property_name, default_value, inherited, forces_layout);
}

const PropertyDefinition *StyleSheetSpecification::GetProperty(const String &property_name)
{
    return PropertySpecification::Get().GetProperty(property_name);
}

const PropertyDefinition *StyleSheetSpecification::GetProperty(PropertyId id)
{
    return PropertySpecification::Get().GetProperty(id);
}

PropertyId StyleSheetSpecification::GetPropertyId(const String &property_name)
{
    return PropertySpecification::Get().GetPropertyId(property_name);
}

const String &StyleSheetSpecification::GetPropertyName(PropertyId id)
{
    return PropertySpecification::Get().GetPropertyName(id);
}

Vector<PropertyId> StyleSheetSpecification::GetInheritedProperties()
{
    return PropertySpecification::Get().GetInheritedProperties();
}

ShorthandId StyleSheetSpecification::RegisterShorthand(const String &shorthand_name, const String &property_names,
                                                       ShorthandType type)
{
    return PropertySpecification::Get().RegisterShorthand(shorthand_name, property_names, type);
}

ShorthandId StyleSheetSpecification::GetShorthandId(const String &shorthand_name)
{
    return PropertySpecification::Get().GetShorthandId(shorthand_name);
}

bool StyleSheetSpecification::ParsePropertyDeclaration(PropertyDictionary &dictionary, const String &property_name,
                                                       const String &property_value)
{
    return PropertySpecification::Get().ParsePropertyDeclaration(dictionary, property_name, property_value);
}

} // namespace Rml
