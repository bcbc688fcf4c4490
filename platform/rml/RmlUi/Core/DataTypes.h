/*
 * DataTypes.h -- the callback and address types of data models.
 */
#pragma once

#include "Types.h"
#include "Variant.h"

namespace Rml {

using DataGetFunc = Function<void(Variant &)>;
using DataSetFunc = Function<void(const Variant &)>;
using DataTransformFunc = Function<bool(Variant &, const VariantList &)>;
using DataEventFunc = Function<void(DataModelHandle, Event &, const VariantList &)>;

/* One step of a variable address: a member name or an index. */
struct DataAddressEntry {
    DataAddressEntry(const String &name_) : name(name_), index(-1) {}
    DataAddressEntry(const char *name_) : name(name_), index(-1) {}
    DataAddressEntry(int index_) : index(index_) {}
    String name;
    int index;
};
using DataAddress = Vector<DataAddressEntry>;

/* A number unique to each type, for the type register. */
using FamilyId = uintptr_t;
template <typename T> FamilyId Family()
{
    static char id;
    return reinterpret_cast<FamilyId>(&id);
}

} // namespace Rml
