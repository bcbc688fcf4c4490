/*
 * mkachieve: a source with comments becomes plain JSON scrambled with the key (byte i
 * XOR key byte i mod 4, first key byte first), the digest row is the FNV-1 64 hash of
 * the salt and the stored bytes, and sources the game could not use are refused.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/test_support.h"
#include "tools/mkachieve/achievewrite.h"

namespace {

class MkAchieve : public TempDirTest {
protected:
    int run(const std::string &args)
    {
        const std::string command = std::string(MKACHIEVE_EXE) + " " + args + " >" + path("err") + " 2>&1";
        const int status = system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(MkAchieve, WritesTheScrambledFileAndItsDigestRow)
{
    writeFile("src.json", "// thresholds\n{\"noHit\": {\"threshold\": 9}, \"beatZudoz\": {\"threshold\": 1.5},}\n");
    ASSERT_EQ(run("--key 01020304 --salt ab " + path("src.json") + " " + path("kelvoch") + " " + path("hash.sql")), 0)
        << readFile("err");
    std::string stored = readFile("kelvoch");
    ASSERT_FALSE(stored.empty());
    std::string text = stored;
    for (size_t i = 0; i < text.size(); i++)
        text[i] = (char)(text[i] ^ (char)(1 + i % 4));
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    ASSERT_FALSE(doc.HasParseError()) << text;
    EXPECT_EQ(doc["noHit"]["threshold"].GetInt(), 9);
    EXPECT_EQ(doc["beatZudoz"]["threshold"].GetDouble(), 1.5);

    /* The hash blob is the digest little-endian, the salt blob the salt's bytes. */
    std::vector<uint8_t> bytes(stored.begin(), stored.end());
    uint64_t digest = ACHIEVEWRITE_Digest("ab", bytes);
    char hex[17];
    for (int i = 0; i < 8; i++)
        snprintf(hex + 2 * i, 3, "%02x", (unsigned)(digest >> (8 * i)) & 0xFFu);
    EXPECT_NE(readFile("hash.sql").find("VALUES (x'" + std::string(hex) + "', x'6162');"), std::string::npos)
        << readFile("hash.sql");
    /* FNV-1 64 of the empty input is its offset basis; of "a", a known value. */
    EXPECT_EQ(ACHIEVEWRITE_Digest("", {}), 0xcbf29ce484222325ull);
    EXPECT_EQ(ACHIEVEWRITE_Digest("a", {}), 0xaf63bd4c8601b7beull);

    /* The default key is the game's default setting, "Kelv". */
    ASSERT_EQ(run(path("src.json") + " " + path("k2") + " " + path("h2.sql")), 0);
    std::string k2 = readFile("k2");
    EXPECT_EQ(std::vector<uint8_t>(k2.begin(), k2.end()), ACHIEVEWRITE_Scramble(text, 0x4B656C76u));
}

TEST_F(MkAchieve, RefusesSourcesTheGameCannotUse)
{
    struct Case {
        const char *source, *message;
    } cases[] = {
        {"[1, 2]", "not an object"},
        {"{}", "no achievement ids"},
        {"{\"noHit\": 9}", "noHit: expected an object"},
        {"{\"noHit\": {\"limit\": 9}}", "noHit: no \"threshold\""},
        {"{\"noHit\": {\"threshold\": \"nine\"}}", "noHit.threshold"},
        {"{\"noHit\": {\"threshold\": 9}", "JSON error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        writeFile("bad.json", c.source);
        EXPECT_EQ(run(path("bad.json") + " " + path("out") + " " + path("out.sql")), 1);
        EXPECT_NE(readFile("err").find(c.message), std::string::npos) << readFile("err");
        EXPECT_FALSE(std::ifstream(path("out")).good());
    }
    EXPECT_EQ(run("--key 123 a b c"), 2);
    EXPECT_EQ(run("a b"), 2);
}

} // namespace
