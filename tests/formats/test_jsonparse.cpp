/*
 * test_jsonparse.cpp -- the JSON parsing every reader of the game and its tools shares:
 * the depth bound on both sides of its limit, nesting far past it in every shape (no
 * stack is spent on it), the faults RapidJSON names with their byte, the relaxed flags
 * the tools use, and reading a file through the stream buffer.
 */
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "formats/jsonparse.h"

namespace {

std::string Arrays(size_t depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

std::string Objects(size_t depth)
{
    std::string t;
    for (size_t i = 0; i < depth; i++)
        t += "{\"k\": ";
    return t + "0" + std::string(depth, '}');
}

TEST(JsonParse, DepthUpToTheLimitParsesAndBeyondItIsRefusedWithItsByte)
{
    struct Case {
        const char *name;
        std::string text;
        const char *what; /* null: parses */
        size_t offset;
    } cases[] = {
        {"arrays at the limit", Arrays(JSON_MAX_DEPTH), nullptr, 0},
        {"objects at the limit", Objects(JSON_MAX_DEPTH), nullptr, 0},
        {"arrays one past", Arrays(JSON_MAX_DEPTH + 1), "nested deeper than 256", 256},
        {"objects one past", Objects(JSON_MAX_DEPTH + 1), "nested deeper than 256", 1536},
        {"mixed one past", "{\"a\": " + Arrays(JSON_MAX_DEPTH) + "}", "nested deeper than 256", 261},
        {"200,000 open brackets", std::string(200000, '['), "nested deeper than 256", 256},
        {"a million closed brackets", Arrays(1000000), "nested deeper than 256", 256},
        {"many shallow values", "[" + [] {
             std::string t;
             for (int i = 0; i < 100000; i++)
                 t += "[1],";
             return t;
         }() + "0]", nullptr, 0},
        {"cut short", "{\"a\": [1, 2", "Missing a comma or ']' after an array element.", 11},
        {"two values", "{} {}", "The document root must not be followed by other values.", 3},
        {"empty", "", "The document is empty.", 0},
        {"a comment", "[1] // one", "The document root must not be followed by other values.", 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rapidjson::Document doc;
        doc.SetObject();
        JsonFault fault;
        const bool ok = JSON_ParseText(c.text.data(), c.text.size(), &doc, &fault);
        EXPECT_EQ(ok, c.what == nullptr);
        if (c.what) {
            EXPECT_EQ(fault.what, c.what);
            EXPECT_EQ(fault.offset, c.offset);
            EXPECT_TRUE(doc.IsNull()) << "a refused text leaves no document";
        } else {
            EXPECT_EQ(fault.what, "");
            EXPECT_FALSE(doc.IsNull());
        }
    }
}

TEST(JsonParse, TheToolsRelaxedFlagsAndAFileFromItsPosition)
{
    const std::string relaxed = "// a description\n{\"a\": [1, 2,], /* kept */ \"b\": {\"c\": true,},}";
    rapidjson::Document doc;
    JsonFault fault;
    EXPECT_FALSE(JSON_ParseText(relaxed.data(), relaxed.size(), &doc, &fault));
    ASSERT_TRUE((JSON_ParseText<rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>(
        relaxed.data(), relaxed.size(), &doc, &fault)))
        << fault.what;
    EXPECT_EQ(doc["a"].Size(), 2u);
    EXPECT_TRUE(doc["b"]["c"].GetBool());

    /* Longer than the stream buffer, read from where the file stands. */
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    std::string body = "{\"names\": [";
    for (int i = 0; i < 1000; i++)
        body += std::string(i ? "," : "") + "\"name" + std::to_string(i) + "\"";
    body += "]}";
    fputs("skip", f);
    fputs(body.c_str(), f);
    fseek(f, 4, SEEK_SET);
    ASSERT_TRUE(JSON_ParseFile(f, &doc, &fault)) << fault.what;
    EXPECT_EQ(doc["names"].Size(), 1000u);
    EXPECT_STREQ(doc["names"][999].GetString(), "name999");

    rewind(f);
    fputs(std::string(200000, '[').c_str(), f);
    rewind(f);
    EXPECT_FALSE(JSON_ParseFile(f, &doc, &fault));
    EXPECT_EQ(fault.what, "nested deeper than 256");
    EXPECT_EQ(fault.offset, 256u);
    fclose(f);
}

} // namespace
