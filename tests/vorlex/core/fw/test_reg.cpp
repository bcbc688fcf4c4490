#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "vorlex/core/fw/vxfw.h"

namespace {

TEST(NamePattern, Table)
{
    struct {
        const char *pattern, *name;
        int match;
    } table[] = {
        {"W*", "width", 1},       {"W*", "W", 1},         {"W*", "awidth", 0},  {"?", "", 0},
        {"?", "x", 1},            {"a?c", "ABC", 1},      {"abc/def", "abc", 1}, {"abc/def", "abc/def", 0},
        {"/", "", 1},             {"*_I32", "WIDTH_I32", 1}, {"*", "", 1},      {"a*b*c", "axxbyyc", 1},
        {"a*b*c", "axxbyy", 0},   {"", "", 1},            {"", "a", 0},          {"\xe9", "\xc9", 0},
        {nullptr, nullptr, 1},    {nullptr, "x", 1},      {"x", nullptr, 0},
    };
    for (auto &row : table)
        EXPECT_EQ(VxNamePatternMatch(row.pattern, row.name), row.match)
            << (row.pattern ? row.pattern : "(null)") << " vs " << (row.name ? row.name : "(null)");
}

struct Named {
    void *reserved;
    const char *name;
};

class Registry : public VxLibraryTest {
protected:
    vx_registry reg{};
    Named a1{nullptr, "alpha"}, a2{nullptr, "alpha"}, b{nullptr, "beta"};
};

TEST_F(Registry, NewestFirstAndRemoval)
{
    VxRegistryNew(&reg);
    VxRegistryAdd(&reg, &a1);
    VxRegistryAdd(&reg, &b);
    VxRegistryAdd(&reg, &a2);
    EXPECT_EQ(VxRegistryFind(&reg, "ALPHA"), &a2);
    EXPECT_EQ(VxRegistryCount(&reg, nullptr), 3);
    EXPECT_EQ(VxRegistryCount(&reg, "*"), 3);
    EXPECT_EQ(VxRegistryCount(&reg, "a*"), 2);

    void *out[4];
    EXPECT_EQ(VxRegistryFindMany(&reg, "*", out, 2), 2);
    EXPECT_EQ(out[0], &a2);
    EXPECT_EQ(out[1], &b);

    EXPECT_EQ(VxRegistryRemove(&reg, &a2), &a2);
    EXPECT_EQ(VxRegistryFind(&reg, "alpha"), &a1);
    EXPECT_EQ(VxRegistryRemove(&reg, &a2), nullptr);
    EXPECT_EQ(VxRegistryCount(&reg, nullptr), 2);

    std::vector<std::string> names;
    EXPECT_EQ(VxRegistryEnum(&reg, nullptr, [](void *item, void *arg) -> vx_uint32 {
        ((std::vector<std::string> *)arg)->push_back(((Named *)item)->name);
        return 0;
    }, &names), 0u);
    EXPECT_EQ(names, (std::vector<std::string>{"beta", "alpha"}));
    EXPECT_EQ(VxRegistryEnum(&reg, "b*", [](void *, void *) -> vx_uint32 { return 7; }, nullptr), 7u);

    void *many[] = {&a1, &a2, &b};
    EXPECT_EQ(VxRegistryRemoveMany(&reg, many, 3), 2);
    EXPECT_EQ(VxRegistryAddMany(&reg, many, 3), 3);
    EXPECT_EQ(VxRegistryFind(&reg, "*"), &b);
    VxRegistryClear(&reg);
    EXPECT_EQ(VxRegistryCount(&reg, nullptr), 0);
}

Named hooked{nullptr, "loaded"};
std::string asked;

TEST_F(Registry, FindFailedHookSuppliesMissingItems)
{
    VxRegistryNew(&reg);
    EXPECT_EQ(VxRegistryFind(&reg, "x"), nullptr);
    reg.find_failed_hook = [](const char *pattern) -> void * {
        asked = pattern;
        return &hooked;
    };
    VxRegistryAdd(&reg, &b);
    EXPECT_EQ(VxRegistryFind(&reg, "beta"), &b);
    EXPECT_EQ(VxRegistryFind(&reg, "gamma"), &hooked);
    EXPECT_EQ(asked, "gamma");
    VxRegistryClear(&reg);
}

TEST_F(Registry, StaticEntries)
{
    vx_registry_entry entries[3];
    VxRegistryNewStatic(&reg, entries, 3);
    VxRegistryAddStatic(&reg, entries, &a1);
    VxRegistryAddStatic(&reg, entries, &b);
    EXPECT_EQ(VxRegistryFind(&reg, "*"), &b);
    EXPECT_EQ(VxRegistryRemoveStatic(&reg, &a1), &a1);
    EXPECT_EQ(entries[0].node.next, nullptr); /* freed for reuse */
    VxRegistryAddStatic(&reg, entries, &a2);
    EXPECT_EQ(entries[0].item, &a2);
    EXPECT_EQ(VxRegistryCount(&reg, nullptr), 2);
}

TEST_F(Registry, NullArgumentsAssert)
{
    try {
        VxRegistryAdd(nullptr, &a1);
        FAIL();
    } catch (const VxDiagFailure &e) {
        EXPECT_NE(std::string(e.what()).find("\"reg != NULL\""), std::string::npos);
    }
    VxRegistryNew(&reg);
    EXPECT_THROW(VxRegistryAdd(&reg, nullptr), VxDiagFailure);
}

} // namespace
