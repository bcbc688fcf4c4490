/*
 * PropertyDefinition.h -- one registered property: its default, whether it inherits or
 * forces layout, and the parsers that read its values (tried in the order added).
 */
#pragma once

#include "ID.h"
#include "Property.h"
#include "Types.h"

namespace Rml {

class PropertyParser;

class PropertyDefinition {
public:
    PropertyDefinition(PropertyId id, const String &default_value, bool inherited, bool forces_layout);
    PropertyDefinition(const PropertyDefinition &) = delete;
    PropertyDefinition &operator=(const PropertyDefinition &) = delete;
    ~PropertyDefinition();

    /* Adds a parser by name: "keyword" (parameters "a, b, c"), "number", "length",
     * "length_percent", "number_length_percent", "percent", "angle", "colour", "string",
     * "transform", "animation", "transition", "decorator", "font_effect". An unknown name
     * logs an error. The default value is parsed again after every parser added. */
    PropertyDefinition &AddParser(const String &parser_name, const String &parser_parameters = "");

    /* Parses value with the parsers in order; false when none accepts it. */
    bool ParseValue(Property &property, const String &value) const;
    /* The value as text, keywords by name. */
    bool GetValue(String &value, const Property &property) const;

    bool IsInherited() const { return inherited; }
    bool IsLayoutForced() const { return forces_layout; }
    const Property *GetDefaultValue() const { return &default_value; }
    PropertyId GetId() const { return id; }

private:
    struct ParserEntry {
        PropertyParser *parser;
        String parameters;
        StringList keywords; /* for "keyword" */
    };
    PropertyId id;
    String default_text;
    Property default_value;
    bool inherited;
    bool forces_layout;
    Vector<ParserEntry> parsers;
};

} // namespace Rml
