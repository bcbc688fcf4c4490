/*
 * DataVariable.h -- how a data model reaches the program's variables: a definition per
 * type (scalar, getter function, array, struct) and a variable = definition + pointer.
 */
#pragma once

#include "DataTypes.h"
#include "Log.h"
#include "Types.h"
#include "Variant.h"

namespace Rml {

enum class DataVariableType { Scalar, Array, Struct, Function };

class DataVariable;

class VariableDefinition {
public:
    virtual ~VariableDefinition();
    DataVariableType Type() const { return type; }

    virtual bool Get(void *ptr, Variant &variant);
    virtual bool Set(void *ptr, const Variant &variant);
    virtual int Size(void *ptr);
    virtual DataVariable Child(void *ptr, const DataAddressEntry &address);

protected:
    explicit VariableDefinition(DataVariableType type_) : type(type_) {}

private:
    DataVariableType type;
};

class DataVariable {
public:
    DataVariable() = default;
    DataVariable(VariableDefinition *definition_, void *ptr_) : definition(definition_), ptr(ptr_) {}
    explicit operator bool() const { return definition != nullptr; }

    bool Get(Variant &variant) { return definition && definition->Get(ptr, variant); }
    bool Set(const Variant &variant) { return definition && definition->Set(ptr, variant); }
    int Size() { return definition ? definition->Size(ptr) : 0; }
    DataVariable Child(const DataAddressEntry &address);
    DataVariableType Type() const { return definition->Type(); }

private:
    VariableDefinition *definition = nullptr;
    void *ptr = nullptr;
};

template <typename T> class ScalarDefinition final : public VariableDefinition {
public:
    ScalarDefinition() : VariableDefinition(DataVariableType::Scalar) {}
    bool Get(void *ptr, Variant &variant) override
    {
        variant = *static_cast<const T *>(ptr);
        return true;
    }
    bool Set(void *ptr, const Variant &variant) override { return variant.GetInto<T>(*static_cast<T *>(ptr)); }
};

class FuncDefinition final : public VariableDefinition {
public:
    FuncDefinition(DataGetFunc get_, DataSetFunc set_)
        : VariableDefinition(DataVariableType::Function), get(std::move(get_)), set(std::move(set_))
    {
    }
    bool Get(void *, Variant &variant) override
    {
        if (!get)
            return false;
        get(variant);
        return true;
    }
    bool Set(void *, const Variant &variant) override
    {
        if (!set)
            return false;
        set(variant);
        return true;
    }

private:
    DataGetFunc get;
    DataSetFunc set;
};

template <typename Container> class ArrayDefinition final : public VariableDefinition {
public:
    explicit ArrayDefinition(VariableDefinition *underlying_)
        : VariableDefinition(DataVariableType::Array), underlying(underlying_)
    {
    }
    int Size(void *ptr) override { return int(static_cast<Container *>(ptr)->size()); }
    DataVariable Child(void *ptr, const DataAddressEntry &address) override
    {
        Container &c = *static_cast<Container *>(ptr);
        const int index = address.index;
        if (index < 0 || size_t(index) >= c.size()) {
            if (address.name != "size")
                Log::Message(Log::LT_WARNING, "Data array index out of bounds (%d of %d).", index, int(c.size()));
            return DataVariable();
        }
        return DataVariable(underlying, &c[size_t(index)]);
    }

private:
    VariableDefinition *underlying;
};

class StructMember {
public:
    explicit StructMember(VariableDefinition *definition_) : definition(definition_) {}
    virtual ~StructMember();
    VariableDefinition *GetDefinition() const { return definition; }
    virtual void *GetPointer(void *base_ptr) = 0;

private:
    VariableDefinition *definition;
};

template <typename Object, typename MemberType> class StructMemberObject final : public StructMember {
public:
    StructMemberObject(VariableDefinition *definition_, MemberType Object::*member_ptr_)
        : StructMember(definition_), member_ptr(member_ptr_)
    {
    }
    void *GetPointer(void *base_ptr) override { return &(static_cast<Object *>(base_ptr)->*member_ptr); }

private:
    MemberType Object::*member_ptr;
};

class StructDefinition final : public VariableDefinition {
public:
    StructDefinition();
    ~StructDefinition() override;
    /* A name already taken logs an error and is ignored. */
    void AddMember(const String &name, UniquePtr<StructMember> member);
    DataVariable Child(void *ptr, const DataAddressEntry &address) override;

private:
    SmallUnorderedMap<String, UniquePtr<StructMember>> members;
};

} // namespace Rml
