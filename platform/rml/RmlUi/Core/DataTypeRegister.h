/*
 * DataTypeRegister.h -- the types data models can bind, registered per context: scalars
 * (numbers, bool, String) are known; structs and arrays are registered once each. A
 * second registration of the same type logs an error and gives an empty handle (or
 * false); bindings of that type still work through the first registration.
 */
#pragma once

#include <type_traits>

#include "DataVariable.h"
#include "Log.h"
#include "Types.h"

namespace Rml {

class DataTypeRegister;

template <typename Object> class StructHandle {
public:
    StructHandle(DataTypeRegister *type_register_, StructDefinition *definition_)
        : type_register(type_register_), definition(definition_)
    {
    }
    /* Adds a data member; does nothing on an empty handle. */
    template <typename MemberType> StructHandle<Object> &RegisterMember(const String &name, MemberType Object::*member_ptr);
    explicit operator bool() const { return type_register && definition; }

private:
    DataTypeRegister *type_register;
    StructDefinition *definition;
};

/* Transform functions of data expressions ("| to_upper"). */
class TransformFuncRegister {
public:
    void Register(const String &name, DataTransformFunc transform_func);
    bool Call(const String &name, Variant &inout_result, const VariantList &arguments) const;

private:
    UnorderedMap<String, DataTransformFunc> transform_functions;
};

class DataTypeRegister {
public:
    DataTypeRegister();
    ~DataTypeRegister();

    template <typename T> StructHandle<T> RegisterStruct()
    {
        static_assert(std::is_class_v<T>, "a struct type");
        auto definition = MakeUnique<StructDefinition>();
        StructDefinition *ptr = definition.get();
        if (!type_register.emplace(Family<T>(), std::move(definition)).second) {
            Log::Message(Log::LT_ERROR, "Type was already registered with the data model.");
            return StructHandle<T>(nullptr, nullptr);
        }
        return StructHandle<T>(this, ptr);
    }

    template <typename Container> bool RegisterArray()
    {
        using value_type = typename Container::value_type;
        VariableDefinition *value_definition = GetDefinition<value_type>();
        if (!value_definition) {
            Log::Message(Log::LT_ERROR, "Cannot register an array whose element type is not registered.");
            return false;
        }
        if (!type_register.emplace(Family<Container>(), MakeUnique<ArrayDefinition<Container>>(value_definition)).second) {
            Log::Message(Log::LT_ERROR, "Array type was already registered with the data model.");
            return false;
        }
        return true;
    }

    /* The definition of T; null (logged) when T is neither a scalar nor registered. */
    template <typename T> VariableDefinition *GetDefinition()
    {
        if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, String>) {
            static ScalarDefinition<T> scalar;
            return &scalar;
        } else {
            auto it = type_register.find(Family<T>());
            if (it == type_register.end()) {
                Log::Message(Log::LT_ERROR, "Data type was not registered with the data model.");
                return nullptr;
            }
            return it->second.get();
        }
    }

    TransformFuncRegister *GetTransformFuncRegister() { return &transform_register; }

private:
    UnorderedMap<FamilyId, UniquePtr<VariableDefinition>> type_register;
    TransformFuncRegister transform_register;
};

template <typename Object>
template <typename MemberType>
StructHandle<Object> &StructHandle<Object>::RegisterMember(const String &name, MemberType Object::*member_ptr)
{
    if (!definition)
        return *this;
    if (VariableDefinition *member_definition = type_register->template GetDefinition<MemberType>())
        definition->AddMember(name, MakeUnique<StructMemberObject<Object, MemberType>>(member_definition, member_ptr));
    return *this;
}

} // namespace Rml
