/*
 * DataView.cpp -- data views and the data-event controller, and their binding as
 * elements join and leave a context's tree.
 */
#include "DataView.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "ContextInternal.h"
#include "CoreState.h"
#include "DataModel.h"

namespace Rml {

/* ---- The view base ---- */

DataView::DataView(Element *element_, DataModel *model_, const DataModelExpressionInterface &scope_,
                   String attribute_, String source_)
    : element(element_), raw_element(element_), model(model_), scope(scope_), attribute(std::move(attribute_)),
      source(std::move(source_))
{
    scope.SetDependencySet(&dependencies);
}

DataView::~DataView() = default;

bool DataView::NeedsUpdate(const UnorderedSet<String> &dirty_variables) const
{
    if (!ran)
        return true;
    for (const String &name : dependencies)
        if (dirty_variables.count(name))
            return true;
    return false;
}

void DataView::Update()
{
    Element *e = element.get();
    if (!e || detached)
        return;
    ran = true;
    dependencies.clear();
    Apply(e);
}

bool DataView::Evaluate(const DataExpression &expression, Variant &result)
{
    String error;
    if (expression && expression.Evaluate(scope, result, error))
        return true;
    LogError(error);
    result = Variant();
    return false;
}

void DataView::LogError(const String &error)
{
    /* Once per view: the same fault would otherwise fill the log at every update. */
    if (error_logged)
        return;
    error_logged = true;
    Element *e = element.get();
    ElementDocument *document = e ? e->GetOwnerDocument() : nullptr;
    Log::Message(Log::LT_WARNING, "Data binding %s=\"%s\" in %s on %s: %s; it shows nothing.", attribute.c_str(),
                 source.c_str(), document ? document->GetSourceURL().c_str() : "[no document]",
                 e ? e->GetAddress(false, false).c_str() : "[gone]", error.c_str());
}

namespace {

/* ---- Attribute views: if, visible, class, attr, style ---- */

enum class ViewKind { Attr, Class, Style, If, Visible };

class DataViewExpression final : public DataView {
public:
    DataViewExpression(Element *element_, DataModel *model_, const DataModelExpressionInterface &scope_,
                       const String &attribute_, const String &source_, ViewKind kind_, String name_)
        : DataView(element_, model_, scope_, attribute_, source_), kind(kind_), name(std::move(name_))
    {
        String error;
        if (!expression.Parse(source, error))
            parse_error = error;
    }

protected:
    void Apply(Element *e) override
    {
        Variant value;
        bool ok;
        if (!parse_error.empty()) {
            LogError(parse_error);
            ok = false;
        } else {
            ok = Evaluate(expression, value);
        }
        switch (kind) {
        case ViewKind::If:
        case ViewKind::Visible: {
            /* Not shown unless the condition holds (a faulty one included). Only what the
             * view set is taken back: an inline value of the document or the program stays. */
            const PropertyId id = kind == ViewKind::If ? PropertyId::Display : PropertyId::Visibility;
            const int hidden = kind == ViewKind::If ? int(Style::Display::None) : int(Style::Visibility::Hidden);
            const Property *local = e->GetLocalProperty(id);
            const bool hidden_now = local && local->unit == Unit::KEYWORD && local->Get<int>() == hidden;
            if (ok && DataValueIsTrue(value)) {
                if (hid && hidden_now) {
                    if (saved_local)
                        e->SetProperty(id, *saved_local);
                    else
                        e->RemoveProperty(id);
                }
                hid = false;
                saved_local.reset();
            } else if (!hidden_now) {
                if (local)
                    saved_local = *local;
                else
                    saved_local.reset();
                e->SetProperty(id, Property(hidden, Unit::KEYWORD));
                hid = true;
            }
            break;
        }
        case ViewKind::Class:
            e->SetClass(name, ok && DataValueIsTrue(value));
            break;
        case ViewKind::Attr:
            if (ok) {
                /* Unchanged values are not set again: an image would reload its texture. */
                const String text = DataValueToString(value);
                const Variant *current = e->GetAttribute(name);
                if (!current || current->GetType() != Variant::STRING || current->Get<String>() != text)
                    e->SetAttribute(name, text);
            } else if (e->HasAttribute(name)) {
                e->RemoveAttribute(name);
            }
            break;
        case ViewKind::Style:
            if (ok) {
                const String text = DataValueToString(value);
                if (text != applied_style) {
                    applied_style = text;
                    if (!e->SetProperty(name, text))
                        e->RemoveProperty(name);
                }
            } else {
                applied_style.clear();
                e->RemoveProperty(name);
            }
            break;
        }
    }

private:
    ViewKind kind;
    String name;
    DataExpression expression;
    String parse_error;
    String applied_style;
    bool hid = false;
    std::optional<Property> saved_local; /* the inline value a hiding replaced */
};

/* ---- Text: "{{ expr }}" runs in a text element ---- */

/* The text as written, before a view (bound earlier) replaced it. */
String SourceOf(ElementText *element)
{
    String &source = ElementInternal::DataSource(element);
    if (source.empty())
        source = element->GetText();
    return source;
}

class DataViewText final : public DataView {
public:
    DataViewText(ElementText *element_, DataModel *model_, const DataModelExpressionInterface &scope_)
        : DataView(element_, model_, scope_, "text", SourceOf(element_))
    {
        size_t pos = 0;
        while (pos < source.size()) {
            const size_t open = source.find("{{", pos);
            if (open == String::npos) {
                segments.push_back({source.substr(pos), DataExpression(), false});
                break;
            }
            if (open > pos)
                segments.push_back({source.substr(pos, open - pos), DataExpression(), false});
            const size_t close = source.find("}}", open + 2);
            if (close == String::npos) {
                parse_error = "'{{' without '}}'";
                break;
            }
            Segment segment{source.substr(open + 2, close - open - 2), DataExpression(), true};
            String error;
            if (!segment.expression.Parse(segment.text, error)) {
                parse_error = "'" + segment.text + "': " + error;
                break;
            }
            segments.push_back(std::move(segment));
            pos = close + 2;
        }
    }

protected:
    void Apply(Element *e) override
    {
        auto *text_element = static_cast<ElementText *>(e);
        if (!parse_error.empty()) {
            LogError(parse_error);
            text_element->SetText(String());
            return;
        }
        String text;
        for (const Segment &segment : segments) {
            if (!segment.is_expression) {
                text += segment.text;
                continue;
            }
            Variant value;
            if (!Evaluate(segment.expression, value)) {
                text_element->SetText(String());
                return;
            }
            text += DataValueToString(value);
        }
        /* Shown text is translated, as static text is when parsed: models hold tokens. */
        String translated;
        GetSystemInterface()->TranslateString(translated, text);
        text_element->SetText(translated);
    }

private:
    struct Segment {
        String text;
        DataExpression expression;
        bool is_expression;
    };
    Vector<Segment> segments;
    String parse_error;
};

/* ---- data-for: one copy of the element per item of a list ---- */

/* A copy of a template for a new item: made through the same instancers from the same
 * attributes; an element that makes its own content from its attributes (such as the
 * "data" shorthand) keeps that content instead of the template's. */
ElementPtr CloneForItem(Element *source, bool is_template)
{
    if (auto *text = dynamic_cast<ElementText *>(source)) {
        ElementPtr copy = Factory::InstanceElement(nullptr, "#text", "#text", XMLAttributes());
        if (auto *text_copy = dynamic_cast<ElementText *>(copy.get()))
            text_copy->SetText(text->GetText());
        return copy;
    }
    XMLAttributes attributes = source->GetAttributes();
    if (is_template)
        attributes.erase("data-for");
    ElementPtr copy = Factory::InstanceElement(nullptr, source->GetTagName(), source->GetTagName(), attributes);
    if (!copy)
        return copy;
    if (copy->GetNumChildren(true) == 0)
        for (int i = 0, n = source->GetNumChildren(true); i < n; i++)
            if (ElementPtr child = CloneForItem(source->GetChild(i), false))
                copy->AppendChild(std::move(child));
    return copy;
}

bool SameAddress(const DataAddress &a, const DataAddress &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].index != b[i].index || (a[i].index < 0 && a[i].name != b[i].name))
            return false;
    return true;
}

class DataViewFor final : public DataView {
public:
    DataViewFor(Element *element_, DataModel *model_, const DataModelExpressionInterface &scope_, const String &source_)
        : DataView(element_, model_, scope_, "data-for", source_)
    {
        /* "it : list", "row, i : list", or just "list" (it, it_index). */
        String list_source = source;
        const size_t colon = source.find(':');
        if (colon != String::npos) {
            StringList names;
            StringUtilities::ExpandString(names, source.substr(0, colon), ',');
            list_source = source.substr(colon + 1);
            if (names.size() >= 1 && !names[0].empty())
                iterator_name = names[0];
            if (names.size() >= 2 && !names[1].empty())
                index_name = names[1];
            if (names.size() > 2 || !ValidName(iterator_name) || !ValidName(index_name))
                parse_error = "expected 'name : list' or 'name, index : list'";
        }
        String error;
        if (parse_error.empty() && !list.Parse(list_source, error))
            parse_error = error;
        /* The element itself stays as the hidden place holder of its items. */
        element_->SetProperty(PropertyId::Display, Property(int(Style::Display::None), Unit::KEYWORD));
    }

    void Detach() override
    {
        DataView::Detach();
        items.clear();
    }

protected:
    void Apply(Element *placeholder) override
    {
        Element *parent = placeholder->GetParentNode();
        if (!parent)
            return;
        int count = 0;
        DataAddress address;
        if (!parse_error.empty()) {
            LogError(parse_error);
        } else {
            String error;
            DataAddress path;
            DataVariable variable;
            if (list.EvaluateAddress(scope, path, error) && scope.Expand(path, address, error))
                variable = scope.Resolve(path, error);
            if (!variable) {
                LogError(error.empty() ? "not a variable" : error);
            } else if (variable.Type() != DataVariableType::Array) {
                LogError("'" + source + "' is not a list");
            } else {
                count = variable.Size();
            }
        }

        /* Items whose list moved, or that something else removed, are made again. */
        bool intact = SameAddress(address, items_address);
        for (const ObserverPtr &item : items)
            if (!item || item.get()->GetParentNode() != parent)
                intact = false;
        if (!intact) {
            RemoveItems(parent, 0);
            items_address = address;
        }
        RemoveItems(parent, size_t(count));
        while (int(items.size()) < count) {
            const int index = int(items.size());
            ElementPtr item = CloneForItem(placeholder, true);
            if (!item)
                break;
            DataItemAlias alias;
            alias.element = ObserverPtr(item.get());
            alias.iterator_name = iterator_name;
            alias.address = address;
            alias.address.emplace_back(index);
            alias.index_name = index_name;
            alias.index = index;
            model->SetItemAlias(item.get(), std::move(alias));
            /* Before the place holder, in list order; the views inside bind as it attaches. */
            items.push_back(ObserverPtr(parent->InsertBefore(std::move(item), placeholder)));
        }
    }

private:
    static bool ValidName(const String &name)
    {
        if (name.empty())
            return false;
        for (char c : name)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'))
                return false;
        return !std::isdigit(static_cast<unsigned char>(name[0]));
    }

    void RemoveItems(Element *parent, size_t keep)
    {
        while (items.size() > keep) {
            ObserverPtr item = items.back();
            items.pop_back();
            if (Element *e = item.get())
                if (e->GetParentNode() == parent)
                    ContextInternal::DeferRelease(parent->GetContext(), parent->RemoveChild(e));
        }
    }

    String iterator_name = "it";
    String index_name = "it_index";
    DataExpression list;
    String parse_error;
    DataAddress items_address;
    Vector<ObserverPtr> items;
};

/* ---- data-event-*: calls to the model's callbacks ---- */

/* The scope of an event's arguments: the view's, plus "ev.<parameter>". */
class EventExpressionInterface final : public DataExpressionInterface {
public:
    EventExpressionInterface(DataModelExpressionInterface &scope_, Event &event_) : scope(scope_), event(event_) {}
    bool GetValue(const DataAddress &address, Variant &out, String &error) override
    {
        if (address.size() == 2 && address[0].name == "ev" && address[1].index < 0) {
            const Dictionary &parameters = event.GetParameters();
            auto it = parameters.find(address[1].name);
            if (it == parameters.end()) {
                error = "the event has no parameter '" + address[1].name + "'";
                return false;
            }
            out = it->second;
            return true;
        }
        return scope.GetValue(address, out, error);
    }
    bool CallTransform(const String &name, Variant &inout, const VariantList &arguments) override
    {
        return scope.CallTransform(name, inout, arguments);
    }

private:
    DataModelExpressionInterface &scope;
    Event &event;
};

class DataViewEvent final : public DataView, public EventListener {
public:
    DataViewEvent(Element *element_, DataModel *model_, const DataModelExpressionInterface &scope_,
                  const String &attribute_, const String &source_, String event_type_)
        : DataView(element_, model_, scope_, attribute_, source_), event_type(std::move(event_type_))
    {
        String error;
        if (!calls.Parse(source, error))
            parse_error = error;
        element_->AddEventListener(event_type, this);
    }
    ~DataViewEvent() override { Unhook(); }

    void Detach() override
    {
        DataView::Detach();
        Unhook();
    }

    void ProcessEvent(Event &event) override
    {
        if (IsDetached())
            return;
        if (!parse_error.empty()) {
            LogError(parse_error);
            return;
        }
        for (const DataEventExpression::Call &call : calls.GetCalls()) {
            const DataEventFunc *callback = model->GetEventCallback(call.name);
            if (!callback) {
                LogError("no event callback '" + call.name + "'");
                continue;
            }
            EventExpressionInterface event_scope(scope, event);
            VariantList arguments;
            String error;
            if (!DataEventExpression::EvaluateArguments(call, event_scope, arguments, error)) {
                LogError(error);
                continue;
            }
            /* A copy: the callback may remove the model (its callbacks with it). */
            DataEventFunc function = *callback;
            function(DataModelHandle(model), event, arguments);
            /* The callback may have taken the element out of the tree, or the model away. */
            if (IsDetached())
                return;
        }
    }

protected:
    /* Events run on their own, not at model updates. */
    void Apply(Element *) override {}

private:
    void Unhook()
    {
        if (hooked)
            if (Element *e = element.get())
                e->RemoveEventListener(event_type, this);
        hooked = false;
    }

    String event_type;
    DataEventExpression calls;
    String parse_error;
    bool hooked = true;
};

/* ---- Binding ---- */

bool StartsWith(const String &s, const char *prefix, String &rest)
{
    const size_t n = std::char_traits<char>::length(prefix);
    if (s.compare(0, n, prefix) != 0)
        return false;
    rest = s.substr(n);
    return true;
}

/* The aliases element sees: those of the data-for items around it, inner ones last. */
DataModelExpressionInterface MakeScope(DataModel *model, Element *element)
{
    Vector<const DataItemAlias *> found;
    for (Element *e = element; e; e = e->GetParentNode())
        if (const DataItemAlias *alias = model->GetItemAlias(e))
            found.push_back(alias);
    DataModelExpressionInterface scope(model);
    for (size_t i = found.size(); i-- > 0;) {
        scope.AddIteratorAlias(found[i]->iterator_name, found[i]->address);
        scope.AddIndexAlias(found[i]->index_name, found[i]->index);
    }
    return scope;
}

void BindElement(Element *element, DataModel *model, bool &descend)
{
    descend = true;
    model->RemoveViews(element);
    const DataModelExpressionInterface scope = MakeScope(model, element);

    if (auto *text = dynamic_cast<ElementText *>(element)) {
        const String &kept = ElementInternal::DataSource(text);
        if ((kept.empty() ? text->GetText() : kept).find("{{") != String::npos)
            model->AddView(MakeUnique<DataViewText>(text, model, scope));
        return;
    }
    if (const Variant *for_source = element->GetAttribute("data-for")) {
        /* The element and its content are the template of the items. */
        descend = false;
        model->AddView(MakeUnique<DataViewFor>(element, model, scope, for_source->Get<String>()));
        return;
    }

    /* Attributes before classes: data-attr-class replaces the class list that
     * data-class-* then edits. */
    struct Pending {
        ViewKind kind;
        String attribute, name, source;
    };
    Vector<Pending> pending;
    Vector<std::pair<String, String>> events;
    for (const auto &entry : element->GetAttributes()) {
        const String &attribute = entry.first;
        if (attribute.compare(0, 5, "data-") != 0)
            continue;
        const String value = entry.second.Get<String>();
        String rest;
        if (attribute == "data-if")
            pending.push_back({ViewKind::If, attribute, String(), value});
        else if (attribute == "data-visible")
            pending.push_back({ViewKind::Visible, attribute, String(), value});
        else if (StartsWith(attribute, "data-attr-", rest) && !rest.empty())
            pending.push_back({ViewKind::Attr, attribute, rest, value});
        else if (StartsWith(attribute, "data-class-", rest) && !rest.empty())
            pending.push_back({ViewKind::Class, attribute, rest, value});
        else if (StartsWith(attribute, "data-style-", rest) && !rest.empty())
            pending.push_back({ViewKind::Style, attribute, rest, value});
        else if (StartsWith(attribute, "data-event-", rest) && !rest.empty())
            events.emplace_back(attribute, value);
    }
    std::sort(pending.begin(), pending.end(), [](const Pending &a, const Pending &b) {
        return a.kind != b.kind ? a.kind < b.kind : a.attribute < b.attribute;
    });
    for (const Pending &p : pending)
        model->AddView(MakeUnique<DataViewExpression>(element, model, scope, p.attribute, p.source, p.kind, p.name));
    std::sort(events.begin(), events.end());
    for (const auto &e : events)
        model->AddView(MakeUnique<DataViewEvent>(element, model, scope, e.first, e.second, e.first.substr(11)));
}

DataModel *FindModel(Context *context, const String &name, Element *root)
{
    ContextInternal *ci = ContextInternal::Get(context);
    auto it = ci->data_models.find(name);
    if (it != ci->data_models.end())
        return it->second.get();
    ElementDocument *document = root->GetOwnerDocument();
    Log::Message(Log::LT_WARNING, "Data model '%s' named in %s does not exist; nothing under %s is bound.",
                 name.c_str(), document ? document->GetSourceURL().c_str() : "[no document]",
                 root->GetAddress(false, false).c_str());
    return nullptr;
}

void BindRecursive(Context *context, Element *element, DataModel *inherited)
{
    DataModel *model = inherited;
    if (const Variant *name = element->GetAttribute("data-model"))
        model = FindModel(context, name->Get<String>(), element);
    ElementInternal::SetDataModel(element, model);
    bool descend = true;
    if (model)
        BindElement(element, model, descend);
    if (!descend)
        return;
    for (int i = 0, n = element->GetNumChildren(true); i < n; i++)
        BindRecursive(context, element->GetChild(i), model);
}

} // namespace

void DataBinding::OnAttached(Element *element)
{
    Context *context = element->GetContext();
    ContextInternal *ci = ContextInternal::Get(context);
    if (!ci)
        return;
    /* Only trees that are a context's bind (a document while it is parsed is not yet),
     * and nothing inside the template of a data-for. */
    Element *top = element;
    for (Element *e = element->GetParentNode(); e; e = e->GetParentNode()) {
        if (e->HasAttribute("data-for") && e->GetDataModel())
            return;
        top = e;
    }
    if (top != ci->GetRoot())
        return;
    Element *parent = element->GetParentNode();
    BindRecursive(context, element, parent ? parent->GetDataModel() : nullptr);
}

void DataBinding::OnDetaching(Element *element)
{
    ElementInternal::Walk(element, [](Element *e) {
        if (DataModel *model = e->GetDataModel()) {
            model->RemoveViews(e);
            model->RemoveItemAlias(e);
            ElementInternal::SetDataModel(e, nullptr);
        }
    });
}

} // namespace Rml
