/*
 * PropertySpecification.h -- the property register behind StyleSheetSpecification, and
 * the value parsers.
 */
#pragma once

#include <RmlUi/Core.h>

namespace Rml {

class PropertyParser {
public:
    virtual ~PropertyParser() = default;
    /* Parses value into property (value and unit); keywords are the "keyword" list. */
    virtual bool ParseValue(Property &property, const String &value, const StringList &keywords) const = 0;
};

/* The parser of a name, null when unknown. */
PropertyParser *GetPropertyParser(const String &name);

/* The parsers of the structured values (PropertyParsers.cpp). */
PropertyParser *GetTransformParser();
PropertyParser *GetAnimationParser();
PropertyParser *GetTransitionParser();
PropertyParser *GetDecoratorParser();
PropertyParser *GetFontEffectParser();

/* A number with an optional unit ("12px", "50%", "1.5"); false when it is not one. */
bool ParsePropertyNumber(const String &text, float &number, Unit &unit);
/* A colour ("#rgb[a]", "#rrggbb[aa]", "rgb()", "rgba()" or a name). */
bool ParsePropertyColour(const String &text, Colourb &colour);

class PropertySpecification {
public:
    static PropertySpecification &Get();

    void RegisterDefaults();
    void Reset();

    PropertyDefinition &RegisterProperty(const String &name, const String &default_value, bool inherited,
                                         bool forces_layout);
    const PropertyDefinition *GetProperty(PropertyId id) const;
    const PropertyDefinition *GetProperty(const String &name) const;
    PropertyId GetPropertyId(const String &name) const;
    const String &GetPropertyName(PropertyId id) const;
    Vector<PropertyId> GetInheritedProperties() const;

    ShorthandId RegisterShorthand(const String &name, const String &property_names, ShorthandType type);
    ShorthandId GetShorthandId(const String &name) const;
    /* The properties a shorthand sets (empty for an unknown name). */
    Vector<PropertyId> GetShorthandProperties(const String &name) const;
    bool ParsePropertyDeclaration(PropertyDictionary &dictionary, const String &name, const String &value) const;

private:
    struct Shorthand {
        String name;
        ShorthandType type;
        Vector<PropertyId> properties; /* every property it sets */
        StringList shorthands;         /* RecursiveRepeat: the shorthands it repeats on */
    };
    Vector<UniquePtr<PropertyDefinition>> properties; /* index = PropertyId */
    Vector<String> property_names;
    UnorderedMap<String, PropertyId> property_ids;
    Vector<Shorthand> shorthands; /* index = ShorthandId */
    UnorderedMap<String, ShorthandId> shorthand_ids;
    PropertyId next_custom_id = PropertyId::FirstCustomId;
    bool defaults_registered = false;
};

/* Keeps the library's caches and registers tidy at Shutdown (defined where they live). */
void ClearElementInstancers();
void ClearStyleSheetCacheInternal();
void ResetEventIds();

} // namespace Rml
