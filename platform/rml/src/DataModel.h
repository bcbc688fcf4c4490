/*
 * DataModel.h -- a data model: its bound variables, event callbacks, and the set of
 * variables dirtied since the last Context::Update.
 */
#pragma once

#include <RmlUi/Core.h>

namespace Rml {

class DataModel {
public:
    DataModel(Context *context, const String &name, DataTypeRegister *type_register);
    ~DataModel();

    const String &GetName() const { return name; }
    DataTypeRegister *GetTypeRegister() const { return type_register; }

    bool BindVariable(const String &name, DataVariable variable);
    bool BindFunc(const String &name, DataGetFunc get_func, DataSetFunc set_func);
    bool BindEventCallback(const String &name, DataEventFunc event_func);

    /* The variable at a name (top level); empty (logged) when unknown. */
    DataVariable GetVariable(const String &name) const;
    const DataEventFunc *GetEventCallback(const String &name) const;

    void DirtyVariable(const String &name);
    bool IsVariableDirty(const String &name) const;
    void DirtyAllVariables();
    /* Runs the views of dirty variables and clears the dirty set. */
    void Update();

private:
    Context *context;
    String name;
    DataTypeRegister *type_register;
    UnorderedMap<String, DataVariable> variables;
    Vector<UniquePtr<FuncDefinition>> functions;
    UnorderedMap<String, DataEventFunc> event_callbacks;
    UnorderedSet<String> dirty_variables;
};

} // namespace Rml
