/* The tools' JSON reading: a description nested past any real one is an error naming
 * the depth and its byte (the parser spends no stack on it), comments and trailing
 * commas are read, and a missing file or broken text says so. */
#include <string>

#include "tests/support/test_support.h"
#include "tools/jsonread/jsonread.h"

namespace {

class JsonRead : public TempDirTest {};

TEST_F(JsonRead, DescriptionsAreReadOrRefusedWithTheirByte)
{
    struct Case {
        const char *what;
        std::string text;
        const char *error; /* null: read */
    } cases[] = {
        {"comments and trailing commas", "// models\n{\"models\": [{\"file\": \"a\",},], /* end */}", nullptr},
        {"200,000 open brackets", std::string(200000, '['), "JSON error at byte 256: nested deeper than 256"},
        {"200,000 closed brackets in a member",
         "{\"models\": " + std::string(200000, '[') + std::string(200000, ']') + "}",
         "JSON error at byte 266: nested deeper than 256"},
        {"cut short", "{\"models\": [", "JSON error at byte 12: "},
        {"a key given twice, deep inside", "{\"models\": [{\"a\": {\"b\": 1}}, {\"a\": {\"b\": 1, \"b\": 2}}]}",
         "models[1].a.b: given more than once"},
        {"a key given twice at the top", "{\"models\": [1], \"x\": 0, \"models\": []}", "models: given more than once"},
        {"a key with a NUL given twice", "{\"models\": [{\"a\\u0000\": 1, \"a\\u0000\": 2}]}",
         "models[0].a\\u0000: given more than once"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("desc.json", c.text);
        try {
            rapidjson::Document doc = jsonread::ReadFile(path("desc.json"));
            EXPECT_EQ(c.error, nullptr);
            EXPECT_EQ(jsonread::Array(doc, "models", "").Size(), 1u);
        } catch (const jsonread::Error &e) {
            ASSERT_NE(c.error, nullptr) << e.what();
            EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
        }
    }
    EXPECT_THROW(jsonread::ReadFile(path("missing.json")), jsonread::Error);
}

} // namespace
