/*
 * DataView.h -- what ties a document to its data models: the views (data-if,
 * data-visible, data-for, data-class-*, data-attr-*, data-style-* and "{{ }}" text) and
 * the event controller (data-event-*).
 *
 * Views are made when an element joins a context's tree under a model (the nearest
 * data-model root above it, itself included), and dropped when it leaves. A view records
 * which model variables its last evaluation read and runs again at the model's update
 * when one of them is dirty (a new view always runs once). A document is outside input:
 * an expression that does not parse, names an unknown variable or indexes past the end
 * is logged once with the document and the expression, and the view shows nothing.
 */
#pragma once

#include <RmlUi/Core.h>

#include "DataExpression.h"
#include "ElementInternal.h"

namespace Rml {

class DataView {
public:
    /* scope: the aliases of the data-for items around element. */
    DataView(Element *element, DataModel *model, const DataModelExpressionInterface &scope, String attribute,
             String source);
    virtual ~DataView();

    Element *GetElement() const { return element.get(); }
    /* The element's address when the view was made (an index key; may be freed). */
    Element *GetRawElement() const { return raw_element; }
    /* Unhooked from its element (which left the tree, or the model went). */
    bool IsDetached() const { return detached || !element; }
    virtual void Detach() { detached = true; }

    /* Whether the next model update must run this view. */
    bool NeedsUpdate(const UnorderedSet<String> &dirty_variables) const;
    /* Evaluates and applies to the element. */
    void Update();

protected:
    virtual void Apply(Element *element) = 0;
    /* The value of expression; false (logged once, as error) when it has none. */
    bool Evaluate(const DataExpression &expression, Variant &result);
    void LogError(const String &error);

    ObserverPtr element;
    Element *raw_element;
    DataModel *model;
    DataModelExpressionInterface scope;
    String attribute; /* e.g. "data-if", "#text" for text */
    String source;
    UnorderedSet<String> dependencies;
    bool detached = false;

private:
    bool ran = false;
    bool error_logged = false;
};

/* What data-for records on each item it makes: the aliases its subtree sees. */
struct DataItemAlias {
    ObserverPtr element;
    String iterator_name;
    DataAddress address; /* the list's address plus the item's index, aliases expanded */
    String index_name;
    int index = 0;
};

/* Binding and unbinding of element subtrees; called by the element tree's hooks. */
class DataBinding {
public:
    /* element joined a tree: bind the views of its subtree when that tree is a context's. */
    static void OnAttached(Element *element);
    /* element is leaving its tree: its subtree's views go. */
    static void OnDetaching(Element *element);
};

} // namespace Rml
