/*
 * StyleSheetSpecification.h -- the register of every property the library knows: the
 * built-in list and the ones the program registers, with their parsers and shorthands.
 * Set up by Initialise and emptied by Shutdown.
 */
#pragma once

#include "ID.h"
#include "PropertyDefinition.h"
#include "Types.h"

namespace Rml {

enum class ShorthandType {
    FallThrough, /* values go to the first property that accepts them, in order */
    Replicate,   /* one value for all, or one value each */
    Box,         /* 1-4 values: top right bottom left */
    RecursiveRepeat, /* names shorthands: the whole value is given to each of them */
};

class StyleSheetSpecification {
public:
    /* Registers a property; a name already taken logs an error and returns the existing one.
     * The default value is parsed once parsers are added. */
    static PropertyDefinition &RegisterProperty(const String &property_name, const String &default_value,
                                                bool inherited, bool forces_layout = false);
    static const PropertyDefinition *GetProperty(const String &property_name);
    static const PropertyDefinition *GetProperty(PropertyId id);
    static PropertyId GetPropertyId(const String &property_name);
    static const String &GetPropertyName(PropertyId id);
    /* The ids of every inherited property. */
    static Vector<PropertyId> GetInheritedProperties();

    /* A shorthand over properties named in a comma list. */
    static ShorthandId RegisterShorthand(const String &shorthand_name, const String &property_names,
                                         ShorthandType type);
    static ShorthandId GetShorthandId(const String &shorthand_name);

    /* Parses a declaration (a property or shorthand) into dictionary; false (nothing set)
     * when the name is unknown or the value does not parse. */
    static bool ParsePropertyDeclaration(PropertyDictionary &dictionary, const String &property_name,
                                         const String &property_value);
};

} // namespace Rml
