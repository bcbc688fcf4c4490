/*
 * DataModel.cpp -- data models, the type register's out-of-line parts, handles and
 * constructors.
 */
#include "DataModel.h"

#include <algorithm>

#include "CoreState.h"

namespace Rml {

/* ---- Variables ---- */

VariableDefinition::~VariableDefinition() = default;

bool VariableDefinition::Get(void *, Variant &)
{
    return false;
}

bool VariableDefinition::Set(void *, const Variant &)
{
    return false;
}

int VariableDefinition::Size(void *)
{
    return 0;
}

DataVariable VariableDefinition::Child(void *, const DataAddressEntry &)
{
    return DataVariable();
}

DataVariable DataVariable::Child(const DataAddressEntry &address)
{
    return definition ? definition->Child(ptr, address) : DataVariable();
}

StructMember::~StructMember() = default;

StructDefinition::StructDefinition() : VariableDefinition(DataVariableType::Struct) {}
StructDefinition::~StructDefinition() = default;

void StructDefinition::AddMember(const String &name, UniquePtr<StructMember> member)
{
    if (!members.emplace(name, std::move(member)).second)
        Log::Message(Log::LT_ERROR, "Member '%s' was already registered in this struct.", name.c_str());
}

DataVariable StructDefinition::Child(void *ptr, const DataAddressEntry &address)
{
    auto it = members.find(address.name);
    if (it == members.end())
        return DataVariable();
    return DataVariable(it->second->GetDefinition(), it->second->GetPointer(ptr));
}

void TransformFuncRegister::Register(const String &name, DataTransformFunc transform_func)
{
    if (!transform_functions.emplace(name, std::move(transform_func)).second)
        Log::Message(Log::LT_WARNING, "Transform function '%s' was already registered.", name.c_str());
}

bool TransformFuncRegister::Call(const String &name, Variant &inout_result, const VariantList &arguments) const
{
    auto it = transform_functions.find(name);
    if (it == transform_functions.end())
        return false;
    return it->second(inout_result, arguments);
}

DataTypeRegister::DataTypeRegister() = default;
DataTypeRegister::~DataTypeRegister() = default;

/* ---- Model ---- */

DataModel::DataModel(Context *context_, const String &name_, DataTypeRegister *type_register_)
    : context(context_), name(name_), type_register(type_register_)
{
}

DataModel::~DataModel()
{
    DetachAllViews();
}

bool DataModel::BindVariable(const String &var_name, DataVariable variable)
{
    if (var_name.empty() || !variable)
        return false;
    if (!variables.emplace(var_name, variable).second) {
        Log::Message(Log::LT_WARNING, "Data model variable '%s' was already bound.", var_name.c_str());
        return false;
    }
    return true;
}

bool DataModel::BindFunc(const String &var_name, DataGetFunc get_func, DataSetFunc set_func)
{
    auto definition = MakeUnique<FuncDefinition>(std::move(get_func), std::move(set_func));
    FuncDefinition *ptr = definition.get();
    if (!BindVariable(var_name, DataVariable(ptr, nullptr)))
        return false;
    functions.push_back(std::move(definition));
    return true;
}

bool DataModel::BindEventCallback(const String &callback_name, DataEventFunc event_func)
{
    if (callback_name.empty() || !event_func)
        return false;
    if (!event_callbacks.emplace(callback_name, std::move(event_func)).second) {
        Log::Message(Log::LT_WARNING, "Data event callback '%s' was already bound.", callback_name.c_str());
        return false;
    }
    return true;
}

DataVariable DataModel::GetVariable(const String &var_name) const
{
    auto it = variables.find(var_name);
    if (it == variables.end())
        return DataVariable();
    return it->second;
}

const DataEventFunc *DataModel::GetEventCallback(const String &callback_name) const
{
    auto it = event_callbacks.find(callback_name);
    return it == event_callbacks.end() ? nullptr : &it->second;
}

void DataModel::DirtyVariable(const String &var_name)
{
    if (!variables.count(var_name)) {
        Log::Message(Log::LT_WARNING, "Cannot dirty unknown variable '%s' of data model '%s'.", var_name.c_str(),
                     name.c_str());
        return;
    }
    dirty_variables.insert(var_name);
}

bool DataModel::IsVariableDirty(const String &var_name) const
{
    return dirty_variables.count(var_name) != 0;
}

void DataModel::DirtyAllVariables()
{
    for (auto &entry : variables)
        dirty_variables.insert(entry.first);
}

void DataModel::Update(bool can_free)
{
    if (can_free)
        FreeDetachedViews();
    /* A view runs again only when a variable it read is dirty, or for the first time: with
     * neither, no view can need to run, and most frames (a menu held still, the heads-up
     * display between changes of its values) end here. */
    if (dirty_variables.empty() && !views_added)
        return;
    views_added = false;
    /* By index: running a view may add views (the items of a data-for and what is inside
     * them), which run in this same pass. */
    for (size_t i = 0; i < views.size(); i++) {
        DataView *view = views[i].get();
        if (!view->IsDetached() && view->NeedsUpdate(dirty_variables))
            view->Update();
    }
    dirty_variables.clear();
}

void DataModel::AddView(UniquePtr<DataView> view)
{
    views_by_element[view->GetRawElement()].push_back(view.get());
    views.push_back(std::move(view));
    views_added = true;
}

void DataModel::RemoveViews(Element *element)
{
    auto it = views_by_element.find(element);
    if (it == views_by_element.end())
        return;
    for (DataView *view : it->second)
        view->Detach();
    views_detached = true;
    views_by_element.erase(it);
}

void DataModel::DetachAllViews()
{
    for (auto &view : views)
        view->Detach();
    views_detached = true;
    views_by_element.clear();
    item_aliases.clear();
}

void DataModel::FreeDetachedViews()
{
    /* Most frames neither free an element nor detach a view: then there is nothing to look
     * for among the views. */
    const uint64_t generation = GetCoreState().tree_generation;
    if (!views_detached && views_checked_generation == generation)
        return;
    views_detached = false;
    views_checked_generation = generation;
    /* Looked for first: the partition takes a buffer of the views' size. */
    const auto gone = [](const UniquePtr<DataView> &v) { return v->IsDetached(); };
    if (std::none_of(views.begin(), views.end(), gone))
        return;
    auto first_gone = std::stable_partition(views.begin(), views.end(),
                                            [](const UniquePtr<DataView> &v) { return !v->IsDetached(); });
    if (first_gone == views.end())
        return;
    for (auto it = first_gone; it != views.end(); ++it) {
        /* A freed element's views may still be indexed under its address. */
        auto entry = views_by_element.find((*it)->GetRawElement());
        if (entry != views_by_element.end()) {
            auto &list = entry->second;
            list.erase(std::remove(list.begin(), list.end(), it->get()), list.end());
            if (list.empty())
                views_by_element.erase(entry);
        }
    }
    views.erase(first_gone, views.end());
    for (auto it = item_aliases.begin(); it != item_aliases.end();)
        it = it->second.element ? std::next(it) : item_aliases.erase(it);
}

void DataModel::SetItemAlias(Element *element, DataItemAlias alias)
{
    item_aliases[element] = std::move(alias);
}

const DataItemAlias *DataModel::GetItemAlias(Element *element) const
{
    auto it = item_aliases.find(element);
    if (it == item_aliases.end() || it->second.element.get() != element)
        return nullptr;
    return &it->second;
}

void DataModel::RemoveItemAlias(Element *element)
{
    item_aliases.erase(element);
}

/* ---- Handle and constructor ---- */

bool DataModelHandle::IsVariableDirty(const String &variable_name)
{
    return model && model->IsVariableDirty(variable_name);
}

void DataModelHandle::DirtyVariable(const String &variable_name)
{
    if (model)
        model->DirtyVariable(variable_name);
}

void DataModelHandle::DirtyAllVariables()
{
    if (model)
        model->DirtyAllVariables();
}

bool DataModelConstructor::BindFunc(const String &name, DataGetFunc get_func, DataSetFunc set_func)
{
    return model && model->BindFunc(name, std::move(get_func), std::move(set_func));
}

bool DataModelConstructor::BindEventCallback(const String &name, DataEventFunc event_func)
{
    return model && model->BindEventCallback(name, std::move(event_func));
}

bool DataModelConstructor::RegisterTransformFunc(const String &name, DataTransformFunc transform_func)
{
    if (!type_register)
        return false;
    type_register->GetTransformFuncRegister()->Register(name, std::move(transform_func));
    return true;
}

bool DataModelConstructor::BindVariable(const String &name, DataVariable variable)
{
    return model && model->BindVariable(name, variable);
}

} // namespace Rml
