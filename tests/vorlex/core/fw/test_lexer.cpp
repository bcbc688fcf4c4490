#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxlexer.h"

namespace {

enum { KW_TRUE = 128, KW_FALSE, KW_MATERIAL };

const vx_lexer_keyword keywords[] = {
    {"true", KW_TRUE},
    {"false", KW_FALSE},
    {"material", KW_MATERIAL},
};

/* One token as text: "I:name", "S:text", "N:int", "R:real", "K:kind", "X:message",
 * "EOF", or the character itself. */
std::string describe(const vx_lexer_token &t)
{
    char buf[300];
    switch (t.kind) {
    case VX_LEXER_EOF: return "EOF";
    case VX_LEXER_ERROR: return std::string("X:") + t.v.error;
    case VX_LEXER_IDENT: return std::string("I:") + t.v.string;
    case VX_LEXER_STRING: return std::string("S:") + t.v.string;
    case VX_LEXER_INTEGER: snprintf(buf, sizeof buf, "N:%lld", (long long)t.v.integer); return buf;
    case VX_LEXER_REAL: snprintf(buf, sizeof buf, "R:%g", (double)t.v.real); return buf;
    default:
        if (t.kind >= 128) {
            snprintf(buf, sizeof buf, "K:%d", t.kind);
            return buf;
        }
        return std::string(1, (char)t.kind);
    }
}


std::vector<std::string> *current_errors;

void record_error(vx_lexer *, const char *message)
{
    if (current_errors)
        current_errors->emplace_back(message);
}

class Lexer : public VxLibraryTest {
protected:
    void SetUp() override
    {
        VxLibraryTest::SetUp();
        lexer = VxLexerAllocate(keywords, 3);
        ASSERT_NE(lexer, nullptr);
        VxLexerErrorSet(lexer, record_error);
        current_errors = &errors;
    }
    void TearDown() override
    {
        current_errors = nullptr;
        VxLexerFree(lexer);
        VxLibraryTest::TearDown();
    }
    std::vector<std::string> tokens(const char *text, char comment = 0)
    {
        VxLexerCommentSet(lexer, comment);
        EXPECT_EQ(VxLexerPushString(lexer, text, "text"), 0);
        std::vector<std::string> out;
        for (int guard = 0; guard < 100; guard++) {
            VxLexerAdvance(lexer);
            out.push_back(describe(lexer->current));
            if (lexer->current.kind == VX_LEXER_EOF)
                break;
        }
        return out;
    }
    void start(const char *text)
    {
        ASSERT_EQ(VxLexerPushString(lexer, text, "text"), 0);
        VxLexerAdvance(lexer);
    }
    vx_lexer *lexer = nullptr;
    std::vector<std::string> errors;
};

TEST_F(Lexer, TokenSequences)
{
    using V = std::vector<std::string>;
    struct Case {
        const char *text;
        char comment;
        V expected;
    } cases[] = {
        {"abc = -12, \"x y\"; more text", ';', V{"I:abc", "=", "-", "N:12", ",", "S:x y", "EOF"}},
        {"0x1F", 0, V{"N:31", "EOF"}},
        {"0X1f 0x", 0, V{"N:31", "N:0", "EOF"}},
        {"1.5", 0, V{"R:1.5", "EOF"}},
        {"1.5.5", 0, V{"R:1.5", "EOF"}},
        {"12abc", 0, V{"N:12", "EOF"}},
        {"12xyz", 0, V{"N:12", "I:yz", "EOF"}},
        {"True tRUE true TRUE", 0, V{"I:True", "K:128", "K:128", "I:TRUE"}},
        {"material Material mATERIAL", 0, V{"K:130", "I:Material", "K:130", "EOF"}},
        {"\"open\nnext", 0, V{"X:Unterminated string", "I:next", "EOF"}},
        {"\"open", 0, V{"X:Unterminated string", "EOF"}},
        {"a\x01 b", 0, V{"I:a", "X:Unexpected character", "I:b", "EOF"}},
        {"_under_score9 [1,2]", 0, V{"I:_under_score9", "[", "N:1", ",", "N:2", "]", "EOF"}},
        {"# comment\nx # tail", '#', V{"I:x", "EOF"}},
        {"a\x1a\t\r\nb", 0, V{"I:a", "I:b", "EOF"}},
        {"\"\"", 0, V{"S:", "EOF"}},
        {"", 0, V{"EOF"}},
    };
    for (auto &c : cases) {
        V got = tokens(c.text, c.comment);
        if (c.expected.back() != "EOF")
            got.resize(c.expected.size());
        EXPECT_EQ(got, c.expected) << "text: " << c.text;
        while (VxLexerPop(lexer)) {
        }
    }
}

TEST_F(Lexer, LongWordsAndStringsAreCutOrRejectedWithinTheBuffer)
{
    std::string word(300, 'w');
    auto got = tokens(word.c_str());
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "I:" + std::string(255, 'w'));
    EXPECT_EQ(got[1], "I:" + std::string(45, 'w'));

    std::string text = "\"" + std::string(300, 's') + "\" after";
    got = tokens(text.c_str());
    EXPECT_EQ(got, (std::vector<std::string>{"X:Unterminated string", "I:after", "EOF"}));

    std::string fits = "\"" + std::string(255, 's') + "\"";
    got = tokens(fits.c_str());
    EXPECT_EQ(got[0], "S:" + std::string(255, 's'));

    std::string digits(300, '7');
    got = tokens(digits.c_str());
    ASSERT_EQ(got.size(), 3u); /* 254 digits, then the other 46 */
}

TEST_F(Lexer, SourcesStackAndCountLines)
{
    ASSERT_EQ(VxLexerPushString(lexer, "outer", "o"), 0);
    ASSERT_EQ(VxLexerPushString(lexer, "inner\n\nlast", "i"), 0);
    std::vector<std::string> seen;
    char pos[64];
    for (;;) {
        VxLexerAdvance(lexer);
        if (lexer->current.kind == VX_LEXER_EOF)
            break;
        VxLexerPosition(lexer, pos, sizeof pos);
        seen.push_back(describe(lexer->current) + "@" + pos);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"I:inner@i:1 ", "I:last@i:3 ", "I:outer@o:1 "}));
    VxLexerPosition(lexer, pos, sizeof pos);
    EXPECT_STREQ(pos, "");
    char tiny[4];
    ASSERT_EQ(VxLexerPushString(lexer, "x", "longname"), 0);
    VxLexerPosition(lexer, tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "lon");
    EXPECT_EQ(VxLexerPushString(lexer, nullptr, "empty"), 0);
    VxLexerAdvance(lexer);
    EXPECT_EQ(describe(lexer->current), "I:x");
}

class LexerFile : public VxLibraryFileTest {};

TEST_F(LexerFile, ReadsFilesAndClosesThemWithTheSource)
{
    writeFile("m.txt", "material = [\n  1, # one\n  2 ];\n");
    vx_lexer *l = VxLexerAllocate(keywords, 3);
    VxLexerCommentSet(l, '#');
    EXPECT_EQ(VxLexerPushFile(l, "missing.txt"), VX_ERR_FAIL);
    ASSERT_EQ(VxLexerPushFile(l, "m.txt"), 0);
    std::vector<std::string> seen;
    for (VxLexerAdvance(l); l->current.kind != VX_LEXER_EOF; VxLexerAdvance(l))
        seen.push_back(describe(l->current));
    EXPECT_EQ(seen, (std::vector<std::string>{"K:130", "=", "[", "N:1", ",", "N:2", "]", ";"}));
    EXPECT_EQ(l->source, nullptr);
    VxLexerFree(l);
}

TEST_F(Lexer, TokenErrorsReportAndSkip)
{
    struct Case {
        const char *text;
        vx_int32 expected;
        const char *message; /* null: no report */
        const char *after;
    } cases[] = {
        {"a b ; c", ';', "expected ';'", ";"},
        {"a b", ';', "expected ';'", "EOF"},
        {"1 x", VX_LEXER_IDENT, "expected an identifier", "I:x"},
        {"x", VX_LEXER_STRING, "expected a string", "EOF"},
        {"x 3", VX_LEXER_INTEGER, "expected an integer", "N:3"},
        {"x", VX_LEXER_REAL, "expected a real number", "EOF"},
        {"x", VX_LEXER_EOF, "expected end of file", "EOF"},
        {"x", 7, "expected unknown token 7", "EOF"},
        {"x material", KW_MATERIAL, "expected 'material'", "K:130"},
        {"x", 200, "expected unknown keyword 200", "EOF"},
        {"\"bad\n;", ';', nullptr, ";"}, /* an error token is not reported again */
    };
    for (auto &c : cases) {
        errors.clear();
        start(c.text);
        VxLexerTokenError(lexer, c.expected);
        if (c.message) {
            ASSERT_EQ(errors.size(), 1u) << c.text;
            EXPECT_EQ(errors[0], c.message);
        } else {
            EXPECT_TRUE(errors.empty()) << c.text;
        }
        EXPECT_EQ(describe(lexer->current), c.after) << c.text;
        while (VxLexerPop(lexer)) {
        }
    }
}

TEST_F(Lexer, ParsesNumbers)
{
    struct Case {
        const char *text;
        vx_int32 integer;
        vx_fixed fixed;
        vx_float real;
        const char *integer_error;
    } cases[] = {
        {"-1.5", 0, -98304, -1.5f, "expecting an integer"},
        {"+-2", -2, -131072, -2.0f, nullptr},
        {"+7", 7, 7 << 16, 7.0f, nullptr},
        {"0x10", 16, 16 << 16, 16.0f, nullptr},
        {"0.25", 0, 16384, 0.25f, "expecting an integer"},
        {"x", 0, 0, 0.0f, "expecting an integer"},
    };
    for (auto &c : cases) {
        errors.clear();
        start(c.text);
        EXPECT_EQ(VxParseInteger(lexer), c.integer) << c.text;
        EXPECT_EQ(lexer->current.kind, VX_LEXER_EOF) << c.text; /* advanced past the number */
        if (c.integer_error) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], c.integer_error);
        } else {
            EXPECT_TRUE(errors.empty());
        }
        start(c.text);
        EXPECT_EQ(VxParseFixed(lexer), c.fixed) << c.text;
        start(c.text);
        EXPECT_EQ(VxParseFloat(lexer), c.real) << c.text;
    }
    errors.clear();
    start("x y");
    VxParseFixed(lexer);
    VxParseFloat(lexer);
    EXPECT_EQ(errors, (std::vector<std::string>{"expecting a fixed", "expecting a float"}));
}

TEST_F(Lexer, ParsesVectors)
{
    struct Case {
        const char *text;
        vx_int32 n;
        vx_int32 result;
        std::vector<vx_float> values;
        std::vector<std::string> errors;
        const char *after;
    } cases[] = {
        {"[1, 2] ;", 3, 2, {1, 2}, {}, ";"},
        {"[1, 2, 3] ;", 3, 3, {1, 2, 3}, {}, ";"},
        {"[1, 2, 3, 4] ;", 3, 4, {1, 2, 3}, {"expected ']'"}, ";"},
        {"[1, 2, 3,] ;", 3, 3, {1, 2, 3}, {}, ";"},
        /* A missing separator skips to the next ',' or the end. */
        {"[-0.5 2] ;", 3, 1, {-0.5f, 0}, {"expected ','"}, "EOF"},
        {"1, 2] ;", 2, 0, {0, 0}, {"expected '['"}, "EOF"},
        /* The wrong token is passed over like a number. */
        {"[] ;", 2, 1, {0}, {"expecting a float", "expected ','"}, "EOF"},
        {"[1, 2", 4, 2, {1, 2}, {"expected ','"}, "EOF"},
    };
    for (auto &c : cases) {
        errors.clear();
        start(c.text);
        vx_float out[4] = {};
        EXPECT_EQ(VxParseVectorFloat(lexer, out, c.n), c.result) << c.text;
        for (size_t i = 0; i < c.values.size(); i++)
            EXPECT_EQ(out[i], c.values[i]) << c.text << " [" << i << "]";
        EXPECT_EQ(errors, c.errors) << c.text;
        EXPECT_EQ(describe(lexer->current), c.after) << c.text;
        while (VxLexerPop(lexer)) {
        }
    }
    start("[1.5, -2]");
    vx_fixed fx[2];
    EXPECT_EQ(VxParseVectorFixed(lexer, fx, 2), 2);
    EXPECT_EQ(fx[0], 98304);
    EXPECT_EQ(fx[1], -131072);
}

TEST_F(Lexer, ParsesMatrices)
{
    vx_float m[3][4] = {};
    start("[[1, 0, 0], [0, 2, 0], [0, 0, 3]] ;");
    EXPECT_EQ(VxParseMatrixFloat(lexer, &m[0][0], 4, 3), 3);
    EXPECT_EQ(m[0][0], 1.0f);
    EXPECT_EQ(m[1][1], 2.0f);
    EXPECT_EQ(m[2][2], 3.0f);
    EXPECT_EQ(m[0][3], 0.0f); /* the stride column is left alone */
    EXPECT_EQ(lexer->current.kind, ';');
    EXPECT_TRUE(errors.empty());

    start("[[1, 2], [3, 4]] ;");
    vx_fixed f[4] = {};
    EXPECT_EQ(VxParseMatrixFixed(lexer, f, 2, 3), 2);
    EXPECT_EQ(f[3], 4 << 16);

    errors.clear();
    start("[[1], [2], [3]] ;");
    vx_fixed g[2] = {};
    EXPECT_EQ(VxParseMatrixFixed(lexer, g, 1, 2), 2); /* the list goes on: rows */
    EXPECT_EQ(g[1], 2 << 16);
    EXPECT_EQ(errors, (std::vector<std::string>{"expected ']'"}));
    EXPECT_EQ(lexer->current.kind, ']'); /* the skip stopped at the third row's ']' */
}

} // namespace
