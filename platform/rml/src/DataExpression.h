/*
 * DataExpression.h -- the expressions of data views and data events: parsed once into a
 * tree, evaluated against a model at every update. Documents only read models, so there
 * is no assignment. A document is outside input: a source that does not parse, a name the
 * model does not know or an index past the end gives an error text, never a crash.
 */
#pragma once

#include <RmlUi/Core.h>

namespace Rml {

class DataModel;

/* What an expression reads: variables by address, and transform functions. */
class DataExpressionInterface {
public:
    virtual ~DataExpressionInterface();
    /* The value at an address; false with an error text when it has none. */
    virtual bool GetValue(const DataAddress &address, Variant &out, String &error) = 0;
    /* A transform the program registered; false when there is none of that name. */
    virtual bool CallTransform(const String &name, Variant &inout, const VariantList &arguments);
};

/* Resolves addresses in a model, with the aliases of the data-for items around a view:
 * an iterator name stands for an address, an index name for a number. */
class DataModelExpressionInterface final : public DataExpressionInterface {
public:
    explicit DataModelExpressionInterface(DataModel *model_) : model(model_) {}
    void AddIteratorAlias(const String &name, DataAddress address) { iterator_aliases[name] = std::move(address); }
    void AddIndexAlias(const String &name, int index) { index_aliases[name] = index; }

    /* The address with every alias replaced (an index alias is not an address: false). */
    bool Expand(const DataAddress &address, DataAddress &out, String &error) const;
    /* The variable at an address (arrays and structs included); empty with an error text. */
    DataVariable Resolve(const DataAddress &address, String &error) const;

    bool GetValue(const DataAddress &address, Variant &out, String &error) override;
    bool CallTransform(const String &name, Variant &inout, const VariantList &arguments) override;

    /* Collects the model variables (top-level names, aliases expanded) that evaluations
     * read into dependencies, so a view knows which dirty marks concern it; null: none. */
    void SetDependencySet(UnorderedSet<String> *dependencies_) { dependencies = dependencies_; }
    DataModel *GetModel() const { return model; }

private:
    DataModel *model;
    UnorderedSet<String> *dependencies = nullptr;
    UnorderedMap<String, DataAddress> iterator_aliases;
    UnorderedMap<String, int> index_aliases;
};

struct DataExpressionNode;

class DataExpression {
public:
    DataExpression();
    explicit DataExpression(UniquePtr<DataExpressionNode> root_);
    ~DataExpression();
    DataExpression(DataExpression &&) noexcept;
    DataExpression &operator=(DataExpression &&) noexcept;

    /* False with an error text (and an empty expression) when the source does not parse. */
    bool Parse(const String &source, String &error);
    bool Evaluate(DataExpressionInterface &interface, Variant &result, String &error) const;
    explicit operator bool() const { return root != nullptr; }

    /* The address when the whole expression is a plain path (data-for needs the list, not
     * a value); index expressions in it are evaluated. False when it is not a path. */
    bool EvaluateAddress(DataExpressionInterface &interface, DataAddress &out, String &error) const;

private:
    UniquePtr<DataExpressionNode> root;
};

/* The calls of a data-event attribute: `f(a, b); g()`. */
class DataEventExpression {
public:
    struct Call {
        String name;
        Vector<DataExpression> arguments;
    };
    bool Parse(const String &source, String &error);
    const Vector<Call> &GetCalls() const { return calls; }
    static bool EvaluateArguments(const Call &call, DataExpressionInterface &interface, VariantList &out,
                                  String &error);

private:
    Vector<Call> calls;
};

/* The text an expression's value shows: whole numbers without decimals. */
String DataValueToString(const Variant &value);
/* Whether a value counts as true (none, false, 0 and the empty string do not). */
bool DataValueIsTrue(const Variant &value);

} // namespace Rml
