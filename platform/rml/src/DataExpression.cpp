/*
 * DataExpression.cpp -- tokenizer, recursive-descent parser and evaluator of data
 * expressions. Precedence, loosest first: `|` transforms, `?:`, `||`, `&&`, `== !=`,
 * `< <= > >=`, `+ -`, `* / %`, unary `! -`, then literals, paths and parentheses.
 */
#include "DataExpression.h"

#include "DataModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Rml {

namespace {

/* Deep enough for any real document, shallow enough that hostile nesting cannot
 * exhaust the stack of the recursive parser or evaluator. */
constexpr int max_depth = 64;

enum class NodeType { Literal, Path, Unary, Binary, Ternary, Transform };

} // namespace

struct DataExpressionNode {
    NodeType type = NodeType::Literal;
    Variant value;                                    // Literal
    String root;                                      // Path: first name
    Vector<std::pair<String, UniquePtr<DataExpressionNode>>> steps; // Path: member, or index node
    String op;                                        // Unary, Binary; Transform: name
    Vector<UniquePtr<DataExpressionNode>> children;   // operands; Transform: input then arguments
};

namespace {

using Node = DataExpressionNode;
using NodePtr = UniquePtr<Node>;

class Parser {
public:
    explicit Parser(const String &source_) : source(source_) {}

    String error;

    NodePtr ParseWhole()
    {
        NodePtr node = ParsePipe();
        SkipSpace();
        if (node && pos < source.size())
            Fail("unexpected '" + String(1, source[pos]) + "'");
        return error.empty() ? std::move(node) : nullptr;
    }

    /* `name(args); name(args)` */
    bool ParseCalls(Vector<DataEventExpression::Call> &calls)
    {
        while (true) {
            SkipSpace();
            if (pos >= source.size())
                break;
            DataEventExpression::Call call;
            call.name = ParseName();
            if (call.name.empty())
                return Fail("expected a callback name");
            SkipSpace();
            if (Accept("(")) {
                SkipSpace();
                if (!Accept(")")) {
                    do {
                        NodePtr argument = ParsePipe();
                        if (!argument)
                            return false;
                        call.arguments.push_back(DataExpressionFromNode(std::move(argument)));
                    } while (Accept(","));
                    if (!Accept(")"))
                        return Fail("expected ')'");
                }
            }
            calls.push_back(std::move(call));
            SkipSpace();
            if (!Accept(";") && pos < source.size())
                return Fail("expected ';'");
        }
        if (calls.empty())
            return Fail("no call");
        return true;
    }

    static DataExpression DataExpressionFromNode(NodePtr node);

private:
    const String &source;
    size_t pos = 0;
    int depth = 0;

    bool Fail(const String &message)
    {
        if (error.empty())
            error = message + " at character " + std::to_string(pos + 1);
        return false;
    }

    void SkipSpace()
    {
        while (pos < source.size() && std::isspace(static_cast<unsigned char>(source[pos])))
            ++pos;
    }

    bool Peek(const char *token)
    {
        SkipSpace();
        return source.compare(pos, std::strlen(token), token) == 0;
    }

    bool Accept(const char *token)
    {
        if (!Peek(token))
            return false;
        pos += std::strlen(token);
        return true;
    }

    String ParseName()
    {
        SkipSpace();
        size_t start = pos;
        if (pos < source.size() && (std::isalpha(static_cast<unsigned char>(source[pos])) || source[pos] == '_')) {
            while (pos < source.size() &&
                   (std::isalnum(static_cast<unsigned char>(source[pos])) || source[pos] == '_'))
                ++pos;
        }
        return source.substr(start, pos - start);
    }

    struct DepthGuard {
        Parser &parser;
        explicit DepthGuard(Parser &p) : parser(p) { ++parser.depth; }
        ~DepthGuard() { --parser.depth; }
    };

    static NodePtr MakeBinary(const String &op, NodePtr left, NodePtr right)
    {
        auto node = MakeUnique<Node>();
        node->type = NodeType::Binary;
        node->op = op;
        node->children.push_back(std::move(left));
        node->children.push_back(std::move(right));
        return node;
    }

    NodePtr ParsePipe()
    {
        DepthGuard guard(*this);
        if (depth > max_depth) {
            Fail("expression nested too deeply");
            return nullptr;
        }
        NodePtr node = ParseTernary();
        while (node && Peek("|") && !Peek("||")) {
            ++pos;
            auto transform = MakeUnique<Node>();
            transform->type = NodeType::Transform;
            transform->op = ParseName();
            if (transform->op.empty()) {
                Fail("expected a transform name");
                return nullptr;
            }
            transform->children.push_back(std::move(node));
            if (Accept("(") && !Accept(")")) {
                do {
                    NodePtr argument = ParseTernary();
                    if (!argument)
                        return nullptr;
                    transform->children.push_back(std::move(argument));
                } while (Accept(","));
                if (!Accept(")")) {
                    Fail("expected ')'");
                    return nullptr;
                }
            }
            node = std::move(transform);
        }
        return node;
    }

    NodePtr ParseTernary()
    {
        NodePtr condition = ParseBinary(0);
        if (!condition || !Accept("?"))
            return condition;
        DepthGuard guard(*this);
        if (depth > max_depth) {
            Fail("expression nested too deeply");
            return nullptr;
        }
        NodePtr when_true = ParseTernary();
        if (!when_true)
            return nullptr;
        if (!Accept(":")) {
            Fail("expected ':'");
            return nullptr;
        }
        NodePtr when_false = ParseTernary();
        if (!when_false)
            return nullptr;
        auto node = MakeUnique<Node>();
        node->type = NodeType::Ternary;
        node->children.push_back(std::move(condition));
        node->children.push_back(std::move(when_true));
        node->children.push_back(std::move(when_false));
        return node;
    }

    /* Binary levels, loosest first; longer operators before their prefixes. */
    NodePtr ParseBinary(int level)
    {
        static const Vector<Vector<const char *>> levels = {
            {"||"}, {"&&"}, {"==", "!="}, {"<=", ">=", "<", ">"}, {"+", "-"}, {"*", "/", "%"}};
        if (level == int(levels.size()))
            return ParseUnary();
        NodePtr left = ParseBinary(level + 1);
        while (left) {
            const char *found = nullptr;
            for (const char *op : levels[size_t(level)])
                if (Peek(op)) {
                    found = op;
                    break;
                }
            if (!found)
                break;
            pos += std::strlen(found);
            NodePtr right = ParseBinary(level + 1);
            if (!right)
                return nullptr;
            left = MakeBinary(found, std::move(left), std::move(right));
        }
        return left;
    }

    NodePtr ParseUnary()
    {
        DepthGuard guard(*this);
        if (depth > max_depth) {
            Fail("expression nested too deeply");
            return nullptr;
        }
        for (const char *op : {"!", "-"}) {
            if (Peek(op) && !Peek("!=")) {
                ++pos;
                NodePtr operand = ParseUnary();
                if (!operand)
                    return nullptr;
                auto node = MakeUnique<Node>();
                node->type = NodeType::Unary;
                node->op = op;
                node->children.push_back(std::move(operand));
                return node;
            }
        }
        return ParsePrimary();
    }

    NodePtr ParsePrimary()
    {
        SkipSpace();
        if (pos >= source.size()) {
            Fail("unexpected end");
            return nullptr;
        }
        const char c = source[pos];
        if (Accept("(")) {
            NodePtr inner = ParsePipe();
            if (!inner)
                return nullptr;
            if (!Accept(")")) {
                Fail("expected ')'");
                return nullptr;
            }
            return inner;
        }
        auto node = MakeUnique<Node>();
        if (c == '\'' || c == '"') {
            ++pos;
            String text;
            while (pos < source.size() && source[pos] != c) {
                if (source[pos] == '\\' && pos + 1 < source.size())
                    ++pos;
                text += source[pos++];
            }
            if (pos >= source.size()) {
                Fail("unterminated string");
                return nullptr;
            }
            ++pos;
            node->value = text;
            return node;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
            const char *begin = source.c_str() + pos;
            char *end = nullptr;
            const double number = std::strtod(begin, &end);
            if (end == begin) {
                Fail("bad number");
                return nullptr;
            }
            pos += size_t(end - begin);
            node->value = number;
            return node;
        }
        String name = ParseName();
        if (name.empty()) {
            Fail("unexpected '" + String(1, c) + "'");
            return nullptr;
        }
        if (name == "true" || name == "false") {
            node->value = (name == "true");
            return node;
        }
        node->type = NodeType::Path;
        node->root = name;
        while (true) {
            if (pos < source.size() && source[pos] == '.') {
                ++pos;
                String member = ParseName();
                if (member.empty()) {
                    Fail("expected a member name");
                    return nullptr;
                }
                node->steps.emplace_back(member, nullptr);
            } else if (pos < source.size() && source[pos] == '[') {
                ++pos;
                NodePtr index = ParsePipe();
                if (!index)
                    return nullptr;
                if (!Accept("]")) {
                    Fail("expected ']'");
                    return nullptr;
                }
                node->steps.emplace_back(String(), std::move(index));
            } else {
                break;
            }
        }
        return node;
    }
};

double ToNumber(const Variant &value)
{
    if (value.GetType() == Variant::STRING)
        return std::strtod(value.GetReference<String>().c_str(), nullptr);
    return value.Get<double>();
}

bool IsTrue(const Variant &value)
{
    switch (value.GetType()) {
    case Variant::NONE:
        return false;
    case Variant::BOOL:
        return value.Get<bool>();
    case Variant::STRING:
        return !value.GetReference<String>().empty();
    default:
        return ToNumber(value) != 0.0;
    }
}

bool Evaluate(const Node &node, DataExpressionInterface &interface, Variant &out, String &error);

bool EvaluatePath(const Node &node, DataExpressionInterface &interface, DataAddress &address, String &error)
{
    address.clear();
    address.emplace_back(node.root);
    for (const auto &step : node.steps) {
        if (!step.second) {
            address.emplace_back(step.first);
            continue;
        }
        Variant index;
        if (!Evaluate(*step.second, interface, index, error))
            return false;
        const double number = ToNumber(index);
        if (!(number >= 0.0 && number < 2147483647.0)) {
            error = "index " + DataValueToString(index) + " is out of range";
            return false;
        }
        address.emplace_back(int(number));
    }
    return true;
}

bool Compare(const String &op, const Variant &a, const Variant &b)
{
    const bool strings = a.GetType() == Variant::STRING || b.GetType() == Variant::STRING;
    int order;
    if (strings) {
        const String sa = DataValueToString(a), sb = DataValueToString(b);
        order = sa < sb ? -1 : (sb < sa ? 1 : 0);
    } else {
        const double na = ToNumber(a), nb = ToNumber(b);
        order = na < nb ? -1 : (nb < na ? 1 : 0);
    }
    if (op == "==")
        return order == 0;
    if (op == "!=")
        return order != 0;
    if (op == "<")
        return order < 0;
    if (op == "<=")
        return order <= 0;
    if (op == ">")
        return order > 0;
    return order >= 0;
}

bool BuiltInTransform(const String &name, Variant &value, const VariantList &arguments)
{
    if (name == "to_upper" || name == "to_lower") {
        String text = DataValueToString(value);
        for (char &c : text)
            c = char(name == "to_upper" ? std::toupper(static_cast<unsigned char>(c))
                                        : std::tolower(static_cast<unsigned char>(c)));
        value = text;
        return true;
    }
    if (name == "round") {
        value = std::round(ToNumber(value));
        return true;
    }
    if (name == "format") {
        const int decimals = arguments.empty() ? 0 : std::clamp(int(ToNumber(arguments[0])), 0, 20);
        char buffer[64];
        std::snprintf(buffer, sizeof(buffer), "%.*f", decimals, ToNumber(value));
        value = String(buffer);
        return true;
    }
    return false;
}

bool Evaluate(const Node &node, DataExpressionInterface &interface, Variant &out, String &error)
{
    switch (node.type) {
    case NodeType::Literal:
        out = node.value;
        return true;
    case NodeType::Path: {
        DataAddress address;
        return EvaluatePath(node, interface, address, error) && interface.GetValue(address, out, error);
    }
    case NodeType::Unary: {
        Variant operand;
        if (!Evaluate(*node.children[0], interface, operand, error))
            return false;
        if (node.op == "!")
            out = !IsTrue(operand);
        else
            out = -ToNumber(operand);
        return true;
    }
    case NodeType::Ternary: {
        Variant condition;
        if (!Evaluate(*node.children[0], interface, condition, error))
            return false;
        return Evaluate(*node.children[IsTrue(condition) ? 1 : 2], interface, out, error);
    }
    case NodeType::Transform: {
        Variant value;
        if (!Evaluate(*node.children[0], interface, value, error))
            return false;
        VariantList arguments;
        for (size_t i = 1; i < node.children.size(); ++i) {
            arguments.emplace_back();
            if (!Evaluate(*node.children[i], interface, arguments.back(), error))
                return false;
        }
        if (!interface.CallTransform(node.op, value, arguments) && !BuiltInTransform(node.op, value, arguments)) {
            error = "unknown transform '" + node.op + "'";
            return false;
        }
        out = std::move(value);
        return true;
    }
    case NodeType::Binary:
        break;
    }

    Variant left;
    if (!Evaluate(*node.children[0], interface, left, error))
        return false;
    // The logical operators stop early, so `i < list.size && list[i].x` is safe.
    if (node.op == "&&" || node.op == "||") {
        const bool l = IsTrue(left);
        if (node.op == "&&" ? !l : l) {
            out = l;
            return true;
        }
        Variant right;
        if (!Evaluate(*node.children[1], interface, right, error))
            return false;
        out = IsTrue(right);
        return true;
    }
    Variant right;
    if (!Evaluate(*node.children[1], interface, right, error))
        return false;
    const String &op = node.op;
    if (op == "+" && (left.GetType() == Variant::STRING || right.GetType() == Variant::STRING)) {
        out = DataValueToString(left) + DataValueToString(right);
        return true;
    }
    if (op == "+" || op == "-" || op == "*" || op == "/" || op == "%") {
        const double a = ToNumber(left), b = ToNumber(right);
        if ((op == "/" || op == "%") && b == 0.0) {
            error = "division by zero";
            return false;
        }
        out = op == "+" ? a + b : op == "-" ? a - b : op == "*" ? a * b : op == "/" ? a / b : std::fmod(a, b);
        return true;
    }
    out = Compare(op, left, right);
    return true;
}

} // namespace

DataExpression Parser::DataExpressionFromNode(NodePtr node)
{
    return DataExpression(std::move(node));
}

bool DataValueIsTrue(const Variant &value)
{
    return IsTrue(value);
}

String DataValueToString(const Variant &value)
{
    switch (value.GetType()) {
    case Variant::NONE:
        return String();
    case Variant::STRING:
        return value.GetReference<String>();
    case Variant::BOOL:
        return value.Get<bool>() ? "true" : "false";
    case Variant::FLOAT:
    case Variant::DOUBLE: {
        const double number = value.Get<double>();
        char buffer[64];
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15)
            std::snprintf(buffer, sizeof(buffer), "%.0f", number);
        else
            std::snprintf(buffer, sizeof(buffer), "%g", number);
        return buffer;
    }
    default:
        return value.Get<String>();
    }
}

/* ---- Interfaces ---- */

DataExpressionInterface::~DataExpressionInterface() = default;

bool DataExpressionInterface::CallTransform(const String &, Variant &, const VariantList &)
{
    return false;
}

bool DataModelExpressionInterface::Expand(const DataAddress &address, DataAddress &out, String &error) const
{
    out = address;
    // An alias may stand for another alias's items (nested data-for), so expand until the
    // first name is a model variable; the bound keeps a cycle from looping.
    for (int guard = 0; guard < max_depth && !out.empty(); ++guard) {
        const String &first = out.front().name;
        if (index_aliases.count(first)) {
            error = "'" + first + "' is an index, not a variable";
            return false;
        }
        auto it = iterator_aliases.find(first);
        if (it == iterator_aliases.end())
            return true;
        DataAddress expanded = it->second;
        expanded.insert(expanded.end(), out.begin() + 1, out.end());
        out = std::move(expanded);
    }
    error = "alias loop";
    return false;
}

DataVariable DataModelExpressionInterface::Resolve(const DataAddress &address, String &error) const
{
    DataAddress expanded;
    if (address.empty() || !Expand(address, expanded, error))
        return DataVariable();
    if (dependencies)
        dependencies->insert(expanded.front().name);
    DataVariable variable = model ? model->GetVariable(expanded.front().name) : DataVariable();
    if (!variable) {
        error = "unknown variable '" + expanded.front().name + "'";
        return DataVariable();
    }
    for (size_t i = 1; i < expanded.size(); ++i) {
        const DataAddressEntry &entry = expanded[i];
        if (variable.Type() == DataVariableType::Array && entry.index >= 0 && entry.index >= variable.Size()) {
            error = "index " + std::to_string(entry.index) + " is past the end of '" + expanded.front().name +
                    "' (size " + std::to_string(variable.Size()) + ")";
            return DataVariable();
        }
        if (variable.Type() == DataVariableType::Array && entry.index < 0) {
            error = "'" + entry.name + "' is not a member of an array";
            return DataVariable();
        }
        DataVariable child = variable.Child(entry);
        if (!child) {
            error = entry.index >= 0 ? "cannot index '" + expanded.front().name + "'"
                                     : "unknown member '" + entry.name + "'";
            return DataVariable();
        }
        variable = child;
    }
    return variable;
}

bool DataModelExpressionInterface::GetValue(const DataAddress &address, Variant &out, String &error)
{
    if (address.size() == 1) {
        auto it = index_aliases.find(address.front().name);
        if (it != index_aliases.end()) {
            out = it->second;
            return true;
        }
    }
    // `list.size` reads the length of an array.
    if (address.size() >= 2 && address.back().index < 0 && address.back().name == "size") {
        DataAddress list(address.begin(), address.end() - 1);
        String list_error;
        DataVariable variable = Resolve(list, list_error);
        if (variable && variable.Type() == DataVariableType::Array) {
            out = variable.Size();
            return true;
        }
    }
    DataVariable variable = Resolve(address, error);
    if (!variable)
        return false;
    if (variable.Type() == DataVariableType::Array || variable.Type() == DataVariableType::Struct) {
        error = "'" + address.front().name + "' names a list or a struct, not a value";
        return false;
    }
    if (!variable.Get(out)) {
        error = "'" + address.front().name + "' has no value";
        return false;
    }
    return true;
}

bool DataModelExpressionInterface::CallTransform(const String &name, Variant &inout, const VariantList &arguments)
{
    DataTypeRegister *types = model ? model->GetTypeRegister() : nullptr;
    return types && types->GetTransformFuncRegister()->Call(name, inout, arguments);
}

/* ---- Expressions ---- */

DataExpression::DataExpression() = default;
DataExpression::DataExpression(UniquePtr<DataExpressionNode> root_) : root(std::move(root_)) {}
DataExpression::~DataExpression() = default;
DataExpression::DataExpression(DataExpression &&) noexcept = default;
DataExpression &DataExpression::operator=(DataExpression &&) noexcept = default;

bool DataExpression::Parse(const String &source, String &error)
{
    Parser parser(source);
    root = parser.ParseWhole();
    if (!root) {
        error = parser.error.empty() ? "empty expression" : parser.error;
        return false;
    }
    return true;
}

bool DataExpression::Evaluate(DataExpressionInterface &interface, Variant &result, String &error) const
{
    if (!root) {
        error = "expression did not parse";
        return false;
    }
    return Rml::Evaluate(*root, interface, result, error);
}

bool DataExpression::EvaluateAddress(DataExpressionInterface &interface, DataAddress &out, String &error) const
{
    if (!root || root->type != NodeType::Path) {
        error = "expected a variable name";
        return false;
    }
    return EvaluatePath(*root, interface, out, error);
}

bool DataEventExpression::Parse(const String &source, String &error)
{
    calls.clear();
    Parser parser(source);
    if (!parser.ParseCalls(calls)) {
        calls.clear();
        error = parser.error;
        return false;
    }
    return true;
}

bool DataEventExpression::EvaluateArguments(const Call &call, DataExpressionInterface &interface, VariantList &out,
                                            String &error)
{
    out.clear();
    for (const DataExpression &argument : call.arguments) {
        out.emplace_back();
        if (!argument.Evaluate(interface, out.back(), error))
            return false;
    }
    return true;
}

} // namespace Rml
