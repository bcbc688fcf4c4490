/*
 * Corrupt lexer input: good texts of tokens, numbers, vectors and matrices damaged in
 * many seeded ways and read as strings and as files, token by token and through the
 * number, vector and matrix parsers. Errors are tokens and callback reports; what must
 * never happen is a crash, a sanitizer report, a write past the caller's arrays, or a
 * read that never reaches the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/support/corrupt_cases.h"
#include "vorlex/core/fw/vxlexer.h"

namespace {

const vx_lexer_keyword corrupt_keywords[] = {{"alpha", 128}, {"beta", 129}, {"gamma_long_keyword", 130}};

const char *const good_texts[] = {
    "alpha = [1, -2.5, +3, 0x1F]; beta \"a string\" gamma_long_keyword # comment\n ident_99 'q' 1e3 -0.25\n",
    "[[1, 0, 0], [0, 1.5, 0], [0, 0, -1], [4, 5, 6]] [7, 8] 42 -3.75 +-6\n",
    "\"an unterminated string\n[1,2,3]\n\"\" \"x\\\"y\" 12345678901234 0x7FFFFFFFFFFF 3.4e38 1e-45 .5 5.\n",
};

int errors_seen;
void count_error(vx_lexer *, const char *) { errors_seen++; }

class LexerCorrupt : public VxLibraryFileTest {
protected:
    void SetUp() override
    {
        VxLibraryFileTest::SetUp();
        lexer = VxLexerAllocate(corrupt_keywords, 3);
        ASSERT_NE(lexer, nullptr);
        VxLexerErrorSet(lexer, count_error);
        VxLexerCommentSet(lexer, '#');
    }
    void TearDown() override
    {
        VxLexerFree(lexer);
        VxLibraryFileTest::TearDown();
    }

    /* Tokens to the end; false when the end never came. */
    bool tokens()
    {
        for (int guard = 0; guard < 100000; guard++) {
            VxLexerAdvance(lexer);
            if (lexer->current.kind == VX_LEXER_EOF)
                return true;
        }
        return false;
    }

    /* The parsers in turn to the end, into arrays fenced by sentinels; false when the end
     * never came. */
    bool parses()
    {
        VxLexerAdvance(lexer);
        for (int guard = 0; guard < 20000; guard++) {
            if (lexer->current.kind == VX_LEXER_EOF)
                return true;
            struct {
                vx_float m[4 * 3];
                vx_float fence_m;
                vx_fixed v[3];
                vx_fixed fence_v;
            } out;
            out.fence_m = 12345.0f;
            out.fence_v = 0x5EED;
            switch (guard % 5) {
            case 0: VxParseMatrixFloat(lexer, out.m, 3, 4); break;
            case 1: VxParseVectorFixed(lexer, out.v, 3); break;
            case 2: VxParseInteger(lexer); break;
            case 3: VxParseFixed(lexer); break;
            default: VxParseFloat(lexer); break;
            }
            EXPECT_EQ(out.fence_m, 12345.0f);
            EXPECT_EQ(out.fence_v, 0x5EED);
            if (lexer->current.kind == VX_LEXER_ERROR)
                VxLexerAdvance(lexer);
        }
        return false;
    }

    void readAll(const std::string &text, bool as_file)
    {
        if (as_file) {
            writeFile("bad.txt", text);
            ASSERT_EQ(VxLexerPushFile(lexer, "bad.txt"), 0);
        } else {
            ASSERT_EQ(VxLexerPushString(lexer, text.c_str(), "bad"), 0);
        }
        EXPECT_TRUE(tokens());
        VxLexerPop(lexer);
        if (as_file)
            ASSERT_EQ(VxLexerPushFile(lexer, "bad.txt"), 0);
        else
            ASSERT_EQ(VxLexerPushString(lexer, text.c_str(), "bad"), 0);
        EXPECT_TRUE(parses());
        VxLexerPop(lexer);
    }

    vx_lexer *lexer = nullptr;
};

TEST_F(LexerCorrupt, DamagedTextsEndCleanly)
{
    uint32_t seed = 41;
    for (const char *good : good_texts) {
        CorruptPlan plan;
        plan.truncate_up_to = 200;
        plan.flips = 300;
        plan.fields = 50;
        plan.slices = 150;
        plan.lines = 30;
        std::vector<CorruptCase> cases = CorruptCasesOf(good, seed++, plan);
        for (size_t i = 0; i < cases.size(); i++) {
            SCOPED_TRACE(cases[i].what);
            /* a zero byte ends a string source early: give files the cases that hold one */
            std::string text = cases[i].bytes;
            bool as_file = text.find('\0') != std::string::npos || i % 4 == 0;
            readAll(text, as_file);
            if (HasFatalFailure())
                return;
        }
    }
}

TEST_F(LexerCorrupt, OverlongWordsStringsAndNumbers)
{
    const std::string cases[] = {
        std::string(5000, 'w'),
        "\"" + std::string(5000, 's') + "\"",
        "\"" + std::string(300, 's'),
        std::string(400, '9'),
        "0x" + std::string(400, 'F'),
        "1." + std::string(400, '5') + "e" + std::string(50, '9'),
        "[" + std::string(3000, '[') + "1",
        std::string(3000, ']'),
        std::string(3000, '-') + "1",
        "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]",
        "[[1,2,3,4,5],[1,2,3,4,5],[1,2,3,4,5],[1,2,3,4,5],[1,2,3,4,5],[1,2,3,4,5]]",
        std::string(1000, '#'),
        std::string("\x01\x02\xFF\xFE\x7F", 5),
    };
    for (const std::string &c : cases) {
        SCOPED_TRACE(c.substr(0, 20));
        readAll(c, false);
        readAll(c, true);
        if (HasFatalFailure())
            return;
    }
}

/* Reals beyond the fixed range once converted out of range (undefined): they now
 * saturate, and a minus sign in front negates the saturated value. */
TEST_F(LexerCorrupt, OutOfRangeRealsSaturateAsFixed)
{
    const std::string overflow = std::string(60, '9') + ".5"; /* beyond a float: infinity */
    struct {
        std::string text;
        vx_fixed fixed;
    } cases[] = {
        {"1.5", 98304},
        {"-0.25", -16384},
        {"32767.5", 0x7FFF8000},
        {"99999999999.5", INT32_MAX},
        {"-99999999999.5", -INT32_MAX},
        {"40000.0", INT32_MAX},
        {"-32768.0", -INT32_MAX},
        {overflow, INT32_MAX},
        {"-" + overflow, -INT32_MAX},
    };
    for (auto &c : cases) {
        ASSERT_EQ(VxLexerPushString(lexer, c.text.c_str(), "n"), 0);
        VxLexerAdvance(lexer);
        EXPECT_EQ(VxParseFixed(lexer), c.fixed) << c.text;
        VxLexerPop(lexer);
    }
}

} // namespace
