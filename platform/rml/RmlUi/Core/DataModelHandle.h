/*
 * DataModelHandle.h -- the program's side of a data model: a constructor to bind
 * variables, getters, event callbacks and types, and a handle to mark variables dirty.
 * A variable stays dirty from the mark until the next Context::Update processes the
 * model. Dirtying an unknown name logs a warning and does nothing.
 */
#pragma once

#include "DataTypeRegister.h"
#include "DataTypes.h"
#include "Types.h"

namespace Rml {

class DataModelHandle {
public:
    DataModelHandle(DataModel *model_ = nullptr) : model(model_) {}

    bool IsVariableDirty(const String &variable_name);
    void DirtyVariable(const String &variable_name);
    void DirtyAllVariables();
    explicit operator bool() const { return model != nullptr; }

private:
    DataModel *model;
};

class DataModelConstructor {
public:
    DataModelConstructor() = default;
    DataModelConstructor(DataModel *model_, DataTypeRegister *type_register_)
        : model(model_), type_register(type_register_)
    {
    }

    DataModelHandle GetModelHandle() const { return DataModelHandle(model); }

    /* Binds a variable of the program; T is a scalar or a registered type. */
    template <typename T> bool Bind(const String &name, T *ptr)
    {
        if (!model || !ptr)
            return false;
        VariableDefinition *definition = type_register->GetDefinition<T>();
        if (!definition)
            return false;
        return BindVariable(name, DataVariable(definition, ptr));
    }
    /* A getter (run at every evaluation) and an optional setter. */
    bool BindFunc(const String &name, DataGetFunc get_func, DataSetFunc set_func = {});
    /* A callback for data-event-* attributes. */
    bool BindEventCallback(const String &name, DataEventFunc event_func);
    template <typename T>
    bool BindEventCallback(const String &name, void (T::*method)(DataModelHandle, Event &, const VariantList &),
                           T *object)
    {
        return BindEventCallback(name, [method, object](DataModelHandle handle, Event &event, const VariantList &args) {
            (object->*method)(handle, event, args);
        });
    }
    bool BindCustomDataVariable(const String &name, DataVariable variable) { return BindVariable(name, variable); }

    template <typename T> StructHandle<T> RegisterStruct()
    {
        if (!type_register)
            return StructHandle<T>(nullptr, nullptr);
        return type_register->RegisterStruct<T>();
    }
    template <typename Container> bool RegisterArray()
    {
        return type_register && type_register->RegisterArray<Container>();
    }
    bool RegisterTransformFunc(const String &name, DataTransformFunc transform_func);

    explicit operator bool() const { return model && type_register; }

private:
    bool BindVariable(const String &name, DataVariable variable);

    DataModel *model = nullptr;
    DataTypeRegister *type_register = nullptr;
};

} // namespace Rml
