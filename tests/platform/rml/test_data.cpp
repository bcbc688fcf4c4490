/*
 * test_data.cpp -- data models: binding through the constructor, the type register's
 * duplicates, the dirty set, and the expressions views and events evaluate.
 */
#include "platform/rml/src/DataExpression.h"
#include "platform/rml/src/DataModel.h"
#include "tests/platform/rml/support/rml_test_support.h"

#include <array>
#include <gtest/gtest.h>

using namespace RmlTest;

namespace {

struct Row {
    Rml::String name;
    int id = 0;
    std::vector<int> volume;
};

struct Fixture {
    Rml::DataTypeRegister types;
    Rml::DataModel model{nullptr, "test", &types};
    Rml::DataModelConstructor constructor{&model, &types};

    std::vector<Row> rows{{"Music", 3, {1, 2, 3}}, {"Sound", 7, {4, 5}}};
    int count = 5;
    float scale = 1.5f;
    bool flag = true;
    Rml::String title = "Mirewood";
    std::array<int, 15> password{};
    std::vector<std::vector<std::vector<int>>> grid{{{1, 2}, {3}}, {{4, 5, 6}}};
    int getter_calls = 0;

    Fixture()
    {
        // A member's type is registered before the struct that holds it.
        constructor.RegisterArray<std::vector<int>>();
        if (auto row = constructor.RegisterStruct<Row>()) {
            row.RegisterMember("name", &Row::name);
            row.RegisterMember("id", &Row::id);
            row.RegisterMember("volume", &Row::volume);
        }
        constructor.RegisterArray<std::vector<Row>>();
        constructor.RegisterArray<std::array<int, 15>>();
        constructor.RegisterArray<std::vector<std::vector<int>>>();
        constructor.RegisterArray<std::vector<std::vector<std::vector<int>>>>();
        constructor.Bind("rows", &rows);
        constructor.Bind("count", &count);
        constructor.Bind("scale", &scale);
        constructor.Bind("flag", &flag);
        constructor.Bind("title", &title);
        constructor.Bind("password", &password);
        constructor.Bind("grid", &grid);
        constructor.BindFunc("calls", [this](Rml::Variant &v) { v = ++getter_calls; });
        constructor.RegisterTransformFunc("twice", [](Rml::Variant &v, const Rml::VariantList &) {
            v = Rml::DataValueToString(v) + Rml::DataValueToString(v);
            return true;
        });
        password[14] = 9;
    }

    /* The value shown for an expression, or "ERROR: ..." */
    Rml::String Show(const Rml::String &source, Rml::DataModelExpressionInterface *scope = nullptr)
    {
        Rml::DataModelExpressionInterface plain(&model);
        Rml::DataExpression expression;
        Rml::String error;
        if (!expression.Parse(source, error))
            return "PARSE: " + error;
        Rml::Variant value;
        if (!expression.Evaluate(scope ? *scope : plain, value, error))
            return "ERROR: " + error;
        return Rml::DataValueToString(value);
    }
};

class RmlDataTest : public RmlTest {};

TEST_F(RmlDataTest, ExpressionTable)
{
    Fixture f;
    // The items of a data-for over rows, at the second row, inside the volume of that row.
    Rml::DataModelExpressionInterface scope(&f.model);
    scope.AddIteratorAlias("it", {Rml::DataAddressEntry("rows"), Rml::DataAddressEntry(1)});
    scope.AddIndexAlias("it_index", 1);
    scope.AddIteratorAlias("pip", {Rml::DataAddressEntry("it"), Rml::DataAddressEntry("volume"), Rml::DataAddressEntry(0)});
    scope.AddIndexAlias("pip_index", 0);

    const struct {
        const char *source;
        const char *shown;
    } cases[] = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"7 % 4 - 10 / 4", "0.5"},
        {"-count + 1", "-4"},
        {"count > 4 && !false", "true"},
        {"count >= 6 || title == 'Mirewood'", "true"},
        {"count != 5", "false"},
        {"scale * 2", "3"},
        {"'a' < 'b'", "true"},
        {"flag ? 'on' : 'off'", "on"},
        {"count < 3 ? 'low' : count < 6 ? 'mid' : 'high'", "mid"},
        {"'sub-' + it_index", "sub-1"},
        {"'pit-' + (it_index + 1)", "pit-2"},
        {"rows.size", "2"},
        {"rows[0].name + '/' + rows[1].id", "Music/7"},
        {"rows[rows.size - 1].volume[1]", "5"},
        {"rows[0].volume.size", "3"},
        {"it.name", "Sound"},
        {"it.volume[it_index]", "5"},
        {"pip", "4"},
        {"pip_index == 0 && it.id == 7", "true"},
        {"password[14]", "9"},
        {"password.size", "15"},
        {"grid[0][1][0] + grid[1][0][2]", "9"},
        {"grid[1][0].size", "3"},
        {"title | to_upper", "MIREWOOD"},
        {"'AbC' | to_lower", "abc"},
        {"scale | format(2)", "1.50"},
        {"2.6 | round", "3"},
        {"count | twice", "55"},
        {"\"double\" + 'single'", "doublesingle"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(f.Show(c.source, &scope), c.shown) << c.source;
}

TEST_F(RmlDataTest, BadExpressionsGiveAnErrorNotACrash)
{
    Fixture f;
    const struct {
        const char *source;
        const char *error_part;
    } cases[] = {
        {"1 +", "PARSE: unexpected end"},
        {"(1", "PARSE: expected ')'"},
        {"'open", "PARSE: unterminated string"},
        {"a ? b", "PARSE: expected ':'"},
        {"count count", "PARSE: unexpected 'c'"},
        {"rows[", "PARSE:"},
        {"", "PARSE:"},
        {"count | ", "PARSE: expected a transform name"},
        {"missing + 1", "ERROR: unknown variable 'missing'"},
        {"rows[2].name", "ERROR: index 2 is past the end of 'rows'"},
        {"rows[-1].name", "ERROR: index -1 is out of range"},
        {"password[15]", "ERROR: index 15 is past the end"},
        {"rows[0].colour", "ERROR: unknown member 'colour'"},
        {"rows", "ERROR: 'rows' names a list or a struct"},
        {"count[0]", "ERROR: cannot index"},
        {"count / 0", "ERROR: division by zero"},
        {"count % 0", "ERROR: division by zero"},
        {"title | nosuch", "ERROR: unknown transform 'nosuch'"},
        {"it.name", "ERROR: unknown variable 'it'"},
    };
    for (const auto &c : cases) {
        const Rml::String shown = f.Show(c.source);
        EXPECT_EQ(shown.rfind(c.error_part, 0), 0u) << c.source << " -> " << shown;
    }
    // Hostile nesting stops at a depth limit instead of exhausting the stack.
    EXPECT_EQ(f.Show(Rml::String(100000, '(') + "1").rfind("PARSE: expression nested too deeply", 0), 0u);
    EXPECT_EQ(f.Show(Rml::String(100000, '!') + "1").rfind("PARSE: expression nested too deeply", 0), 0u);
    // An index past the end is refused before the array is asked, so nothing is logged per update.
    system.log.clear();
    f.Show("rows[9].name");
    EXPECT_TRUE(system.log.empty());
    // The logical operators stop early: the guarded read past the end never happens.
    EXPECT_EQ(f.Show("rows.size > 5 && rows[5].id == 1"), "false");
}

TEST_F(RmlDataTest, EventCallsParseWithArguments)
{
    Fixture f;
    Rml::DataModelExpressionInterface scope(&f.model);
    scope.AddIteratorAlias("it", {Rml::DataAddressEntry("rows"), Rml::DataAddressEntry(0)});
    Rml::DataEventExpression events;
    Rml::String error;
    ASSERT_TRUE(events.Parse("update_volume(it.name); keydown_to_set_menu_state(72, 1) ; close()", error)) << error;
    ASSERT_EQ(events.GetCalls().size(), 3u);
    EXPECT_EQ(events.GetCalls()[1].name, "keydown_to_set_menu_state");
    Rml::VariantList arguments;
    ASSERT_TRUE(Rml::DataEventExpression::EvaluateArguments(events.GetCalls()[0], scope, arguments, error));
    ASSERT_EQ(arguments.size(), 1u);
    EXPECT_EQ(arguments[0].GetType(), Rml::Variant::STRING);
    EXPECT_EQ(arguments[0].Get<Rml::String>(), "Music");
    ASSERT_TRUE(Rml::DataEventExpression::EvaluateArguments(events.GetCalls()[1], scope, arguments, error));
    EXPECT_EQ(arguments[0].Get<int>(), 72); // numbers arrive as doubles and convert
    EXPECT_TRUE(Rml::DataEventExpression::EvaluateArguments(events.GetCalls()[2], scope, arguments, error));
    EXPECT_TRUE(arguments.empty());

    for (const char *bad : {"", "f(", "f(1 2)", "f(1); 3", "(x)"})
        EXPECT_FALSE(events.Parse(bad, error)) << bad;
    EXPECT_TRUE(events.GetCalls().empty());
}

TEST_F(RmlDataTest, GettersRunAtEveryEvaluationAndDirtyStaysUntilUpdate)
{
    Fixture f;
    EXPECT_EQ(f.Show("calls"), "1");
    EXPECT_EQ(f.Show("calls + calls"), "5");

    Rml::DataModelHandle handle = f.constructor.GetModelHandle();
    f.rows.push_back({"Voice", 9, {}});
    handle.DirtyVariable("rows");
    EXPECT_TRUE(handle.IsVariableDirty("rows"));
    EXPECT_FALSE(handle.IsVariableDirty("count"));
    EXPECT_EQ(f.Show("rows.size + ':' + rows[2].name"), "3:Voice");
    f.model.Update();
    EXPECT_FALSE(handle.IsVariableDirty("rows"));
    handle.DirtyAllVariables();
    EXPECT_TRUE(handle.IsVariableDirty("count"));
    EXPECT_TRUE(handle.IsVariableDirty("calls"));
    handle.DirtyVariable("nosuch");
    EXPECT_TRUE(system.Logged("nosuch"));
}

TEST_F(RmlDataTest, DuplicateRegistrationsAreRefusedAndBindingStillWorks)
{
    Fixture f;
    // A second model on the same register, as the audio and display screens share a context.
    Rml::DataModel second(nullptr, "second", &f.types);
    Rml::DataModelConstructor constructor(&second, &f.types);
    system.log.clear();
    EXPECT_FALSE(constructor.RegisterArray<std::vector<int>>());
    EXPECT_FALSE(system.Messages(Rml::Log::LT_ERROR).empty());
    auto row = constructor.RegisterStruct<Row>();
    EXPECT_FALSE(row);
    std::vector<int> levels{10, 20};
    std::vector<Row> rows{{"Again", 1, {}}};
    EXPECT_TRUE(constructor.Bind("levels", &levels));
    EXPECT_TRUE(constructor.Bind("rows", &rows));
    Rml::DataModelExpressionInterface scope(&second);
    Rml::DataExpression expression;
    Rml::String error;
    Rml::Variant value;
    ASSERT_TRUE(expression.Parse("levels[1] + rows[0].name", error));
    ASSERT_TRUE(expression.Evaluate(scope, value, error)) << error;
    EXPECT_EQ(Rml::DataValueToString(value), "20Again");
    {
        // data-for needs the list's address, its index expressions evaluated.
        Rml::DataAddress address;
        ASSERT_TRUE(expression.Parse("rows[levels.size - 2]", error));
        ASSERT_TRUE(expression.EvaluateAddress(scope, address, error)) << error;
        ASSERT_EQ(address.size(), 2u);
        EXPECT_EQ(address[0].name, "rows");
        EXPECT_EQ(address[1].index, 0);
    }
}

} // namespace
