/*
 * DataModel.h -- a data model: its bound variables, event callbacks, and the set of
 * variables dirtied since the last Context::Update.
 */
#pragma once

#include <RmlUi/Core.h>

#include "DataView.h"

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
    /* Runs the new views and those that read a dirty variable (views made meanwhile, such
     * as the items of a data-for, run in the same pass), then clears the dirty set.
     * can_free: no event is being dispatched, so detached views may be freed now. */
    void Update(bool can_free = true);

    /* ---- Views ---- */
    void AddView(UniquePtr<DataView> view);
    /* Detaches the views of element; they are freed at a later update. */
    void RemoveViews(Element *element);
    /* Detaches every view (the model is being removed). */
    void DetachAllViews();
    int GetNumViews() const { return int(views.size()); }
    void SetItemAlias(Element *element, DataItemAlias alias);
    /* The alias an item of a data-for carries; null when element is none. */
    const DataItemAlias *GetItemAlias(Element *element) const;
    void RemoveItemAlias(Element *element);

private:
    void FreeDetachedViews();

    Context *context;
    String name;
    DataTypeRegister *type_register;
    UnorderedMap<String, DataVariable> variables;
    Vector<UniquePtr<FuncDefinition>> functions;
    UnorderedMap<String, DataEventFunc> event_callbacks;
    UnorderedSet<String> dirty_variables;
    Vector<UniquePtr<DataView>> views;
    /* Views added since the last update, which must run once whatever is dirty. */
    bool views_added = false;
    /* A view goes when it is detached here or its element is freed (which moves the tree's
     * generation on): without either since the last look, none has gone. */
    bool views_detached = false;
    uint64_t views_checked_generation = 0;
    UnorderedMap<Element *, Vector<DataView *>> views_by_element;
    UnorderedMap<Element *, DataItemAlias> item_aliases;
};

} // namespace Rml
