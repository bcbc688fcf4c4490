/*
 * Property.h -- one property value: the parsed value, its unit and where it came from.
 * Keyword values are the keyword's index in the parser's list (an int).
 */
#pragma once

#include "ID.h"
#include "Types.h"
#include "Unit.h"
#include "Variant.h"

namespace Rml {

/* Where a property was declared (for messages). */
struct PropertySource {
    PropertySource(String path_, int line_number_, String rule_name_)
        : path(std::move(path_)), line_number(line_number_), rule_name(std::move(rule_name_))
    {
    }
    String path;
    int line_number;
    String rule_name;
};

class Property {
public:
    Property() = default;
    template <typename T> Property(const T &value_, Unit unit_, int specificity_ = -1)
        : value(value_), unit(unit_), specificity(specificity_)
    {
    }

    /* The value converted to T (keywords as their index). */
    template <typename T> T Get() const { return value.Get<T>(); }
    /* The value as RCSS text ("24dp", "#id", "auto"). */
    String ToString() const;
    /* The number and unit (for numeric units). */
    NumericValue GetNumericValue() const;

    bool operator==(const Property &o) const { return value == o.value && unit == o.unit; }
    bool operator!=(const Property &o) const { return !(*this == o); }

    Variant value;
    Unit unit = Unit::UNKNOWN;
    int specificity = -1;
    const PropertyDefinition *definition = nullptr;
    int parser_index = -1;
    SharedPtr<const PropertySource> source;
};

/* A set of properties by id (a rule's declarations, an element's inline style). */
class PropertyDictionary {
public:
    using PropertyMap = UnorderedMap<PropertyId, Property>;

    void SetProperty(PropertyId id, const Property &property) { properties[id] = property; }
    void RemoveProperty(PropertyId id) { properties.erase(id); }
    const Property *GetProperty(PropertyId id) const
    {
        auto it = properties.find(id);
        return it == properties.end() ? nullptr : &it->second;
    }
    int GetNumProperties() const { return int(properties.size()); }
    const PropertyMap &GetProperties() const { return properties; }
    /* Copies every property of other over this one's. */
    void Import(const PropertyDictionary &other, int specificity = -1);
    void SetSourceOfAllProperties(const SharedPtr<const PropertySource> &source);

private:
    PropertyMap properties;
};

} // namespace Rml
