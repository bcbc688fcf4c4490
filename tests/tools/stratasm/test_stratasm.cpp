/* The strat assembler and disassembler: the bytes each form makes, the resource table,
 * the text coming back unchanged, and any program body surviving a round trip. */
#include <stdlib.h>
#include <string.h>

#include <dirent.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/stratasm/stratasm.h"
#include "tools/stratasm/stratops.h"

using namespace stratasm;

namespace {

std::vector<uint8_t> body(const std::string &text)
{
    Program p;
    std::string error;
    EXPECT_TRUE(Assemble(text, &p, &error)) << error << "\n" << text;
    return Body(p);
}

uint32_t u16(const std::vector<uint8_t> &b, size_t at)
{
    return b[at] | (b[at + 1] << 8);
}

int32_t i32(const std::vector<uint8_t> &b, size_t at)
{
    return (int32_t)(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | ((uint32_t)b[at + 3] << 24));
}

/* The bytes of one expression as stLetGVar 0's operand, up to the table. */
std::vector<uint8_t> exprBytes(const std::string &expr)
{
    std::vector<uint8_t> b = body("    stLetGVar 0, " + expr + "\n");
    if (b.size() < 7)
        return {};
    return std::vector<uint8_t>(b.begin() + 7, b.begin() + u16(b, 2));
}

std::string disassemble(const std::vector<uint8_t> &file, const std::vector<Entry> &entries = {})
{
    std::string text, error;
    EXPECT_TRUE(Disassemble(file, entries, "", &text, &error)) << error;
    return text;
}

std::vector<uint8_t> C(int32_t v)
{
    uint32_t u = (uint32_t)v;
    return {4, (uint8_t)u, (uint8_t)(u >> 8), (uint8_t)(u >> 16), (uint8_t)(u >> 24)};
}

std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(StratAsm, ExpressionsCompileToPostfixTokens)
{
    struct {
        const char *text;
        std::vector<uint8_t> bytes;
    } table[] = {
        {"3", cat({C(3 << 16), {18}})},                  /* decimal numbers are 16.16 */
        {"0.5", cat({C(0x8000), {18}})},
        {"0x8000", cat({C(0x8000), {18}})},              /* hexadecimal numbers are raw */
        {"-2.25", cat({C(-0x24000), {18}})},             /* a negative literal is one constant */
        {"-(2)", cat({C(2 << 16), {30, 18}})},           /* a negated expression uses token 30 */
        {"1 + 2 * 3", cat({C(1 << 16), C(2 << 16), C(3 << 16), {9, 6, 18}})},
        {"(1 + 2) * 3", cat({C(1 << 16), C(2 << 16), {6}, C(3 << 16), {9, 18}})},
        {"8 - 2 - 1", cat({C(8 << 16), C(2 << 16), {7}, C(1 << 16), {7, 18}})}, /* left to right */
        {"var[1] == 2 && !alien[25]", {2, 1, 0, 4, 0, 0, 2, 0, 12, 3, 25, 0, 31, 32, 18}},
        {"gvar[255] | param[7] & pparam[1]", {28, 255, 0, 29, 7, 0, 45, 1, 0, 10, 11, 18}},
        {"pvar[-1] >> 2", cat({{1, 0xff, 0xff}, C(2 << 16), {36, 18}})},
        {"sin(alien[6]) / cos(0)", cat({{3, 6, 0, 20}, C(0), {21, 8, 18}})},
        {"dist(1, 2, 3)", cat({C(1 << 16), C(2 << 16), C(3 << 16), {34, 18}})},
        {"first(rand(10), 0)", cat({C(10 << 16), {25}, C(0), {35, 18}})},
        {"pcontrol(17) <= near(4) - nearxz(5)",
         cat({C(17 << 16), {46}, C(4 << 16), {33}, C(5 << 16), {27, 7, 17, 18}})},
        {"ret0", {38}},
        {"bytes(0x07, 0x12)", {7, 18}},
        {"sfx(2, 5, 100)", cat({{19, 9, 2}, C(5 << 16), {18}, C(100 << 16), {18, 18}})},
        {"swimanim(7)", {19, 142, 7, 0, 0, 0, 18}},
        {"object(-1, \"AB\")", {19, 1, 0xff, 0xff, 0xff, 0xff, 2, 'A', 'B', 18}},
    };
    for (auto &row : table)
        EXPECT_EQ(exprBytes(row.text), row.bytes) << row.text;
}

TEST(StratAsm, ReferencesMakeTheirTableEntries)
{
    std::vector<uint8_t> b = body("link \"Door\"\n"
                                  "    stSetModel object(\"CRYSTAL1.MOD\")\n"
                                  "    stPlayAnim anim(\"SPIN.ANI\", 4)\n"
                                  "    stLetGVar 0, sfx(0, sample(\"CRYS\"))\n"
                                  "    stLetGVar 1, swimanim() + swimsound()\n"
                                  "    stSpawn \"DeathFX\", 1\n"
                                  "    stFileEnd\n");
    size_t at = u16(b, 2);
    ASSERT_EQ(b[at], 7);      /* entries */
    EXPECT_EQ(b[at + 1], 0);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + at + 2, b.begin() + at + 8),
              (std::vector<uint8_t>{0, 4, 'D', 'o', 'o', 'r'}));
    struct Ref {
        int type;
        uint32_t position;
    };
    std::vector<Ref> refs;
    for (size_t p = at + 8; p + 3 <= b.size(); p += 3)
        refs.push_back({b[p], u16(b, p + 1)});
    ASSERT_EQ(refs.size(), 6u);
    /* In code order: model, conditional animation, sound, swimming animation and sound,
     * strat; each position names where the resolver writes. */
    EXPECT_EQ(refs[0].type, 2);
    EXPECT_EQ(std::string((const char *)&b[refs[0].position + 1], b[refs[0].position]), "CRYSTAL1.MOD");
    EXPECT_EQ(i32(b, refs[0].position - 4), 0);
    EXPECT_EQ(b[refs[0].position - 6], 19);
    EXPECT_EQ(refs[1].type, 7);
    size_t cond = refs[1].position + 1 + b[refs[1].position];
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + cond, b.begin() + cond + 7), cat({C(4 << 16), {35, 18}}));
    EXPECT_EQ(refs[2].type, 3);
    EXPECT_EQ(b[refs[2].position - 5], 4); /* sub-kind 4 */
    EXPECT_EQ(refs[3].type, 6);
    EXPECT_EQ(b[refs[3].position - 6], 142); /* the value sits 5 before the position */
    EXPECT_EQ(refs[4].type, 9);
    EXPECT_EQ(b[refs[4].position - 6], 81);
    EXPECT_EQ(refs[5].type, 1);
    /* The spawn slot: opcode, i32 -1, u16 0, u8 0, byte 0, k = parameters + 1, name. */
    uint32_t name = refs[5].position;
    EXPECT_EQ(b[name - 10], 0x30);
    EXPECT_EQ(i32(b, name - 9), -1);
    EXPECT_EQ(u16(b, name - 5), 0u);
    EXPECT_EQ(b[name - 3], 0);
    EXPECT_EQ(b[name - 2], 0);
    EXPECT_EQ(b[name - 1], 2);
    EXPECT_EQ(std::string((const char *)&b[name + 1], b[name]), "DeathFX");
}

TEST(StratAsm, JumpsAndEntries)
{
    Program p;
    std::string error;
    ASSERT_TRUE(Assemble("file PICKUP\n"
                         "entry Crystal S\n"
                         "top: stIf 1, skip\n"      /* 4: opcode, 5..10: expression, 11: skip */
                         "    stWait 2\n"
                         "skip:\n"
                         "entry Spark none\n"
                         "    stGoto top\n"
                         "    stFileEnd\n",
                         &p, &error))
        << error;
    std::vector<uint8_t> b = Body(p);
    EXPECT_EQ(b[4], 0x15);
    EXPECT_EQ(u16(b, 11), 7u); /* 11 + 2 + 7 = 20, past the stWait at 13 */
    EXPECT_EQ(b[20], 0x1e);
    EXPECT_EQ(u16(b, 21), 4u);
    ASSERT_EQ(p.entries.size(), 2u);
    EXPECT_EQ(p.entries[0].name, "Crystal");
    EXPECT_EQ(p.entries[0].address, 4);
    EXPECT_EQ(p.entries[0].varClass, 1);
    EXPECT_EQ(p.entries[1].address, 20);
    EXPECT_EQ(IndexSql(p, "X"),
              "INSERT INTO StratIndex (name, file_name, pc, dummy, var_size) VALUES ('Crystal', 'PICKUP', 4, 0, 1);\n"
              "INSERT INTO StratIndex (name, file_name, pc, dummy, var_size) VALUES ('Spark', 'PICKUP', 20, 0, 0);\n");
    EXPECT_EQ(i32(p.bytes, 0), (int32_t)b.size()); /* the size word */
}

TEST(StratAsm, ErrorsNameTheLine)
{
    struct {
        const char *text;
        const char *error;
    } table[] = {
        {"    stWiat 3\n", "line 1: unknown command \"stWiat\""},
        {"\n    stGoto nowhere\n", "line 2: unknown label \"nowhere\""},
        {"back:\n    stIf 1, back\n", "line 2: skip target is behind the skip or too far ahead"},
        {"    stSetModel object(\"A.MOD\", 1)\n", "line 1: object references cannot be conditional"},
        {"    stWait 1 + ret0\n", "line 1: ret0 must be the whole expression"},
        {"    stWait 1 + anim(\"A.ANI\", 1)\n", "line 1: a conditional resource must be the whole expression"},
        {"    stWait 40000\n", "line 1: number 40000 out of the 16.16 range"},
        {"    stShadowType 256\n", "line 1: byte 256 out of range"},
        {"    stTurnTowardY \"Nobody\", 1\n", "line 1: unknown link \"Nobody\""},
        {"    stPlaySound 2, 1\n", "line 1: expected ',' at the end of the line"},
        {"    stPrint \"open\n", "line 1: unterminated string"},
        {"resource 3, @0x10\n    stWait sample(\"X\")\n", "line 2: with resource lines every reference gives its stored value"},
        {"a:\na:\n", "line 2: label \"a\" defined twice"},
        {"entry ThisNameIsMuchTooLongForAStrat S\n", "line 1: strat name \"ThisNameIsMuchTooLongForAStrat\" longer than 23 characters"},
    };
    for (auto &row : table) {
        Program p;
        std::string error;
        EXPECT_FALSE(Assemble(row.text, &p, &error)) << row.text;
        EXPECT_EQ(error, row.error) << row.text;
        EXPECT_TRUE(p.bytes.empty());
    }
}

/* Canonical text, as the disassembler prints it, comes back unchanged. */
TEST(StratAsm, DisassemblerPrintsTheSameText)
{
    const std::string text = "header 0x1234\n"
                             "link \"Door\"\n"
                             "link \"Tarq\"\n"
                             "\n"
                             "entry Crystal S\n"
                             "    stCreateTrigger 2, 30, L0115\n"
                             "    stSetModel object(\"CRYSTAL1.MOD\")\n"
                             "    stPlayAnim anim(\"SPIN.ANI\", 4 & 12)\n"
                             "L0040:\n"
                             "    stIf var[0] == 1 && !alien[25], L0065\n"
                             "    stLetGVar 0, var[0] + 2.5 * -3\n"
                             "L0065:\n"
                             "    stFor var[1], 0, 3\n"
                             "    stNext\n"
                             "    stTurnTowardY \"Tarq\", sin(alien[6]) - -1.5\n"
                             "    stSpawn \"DeathFX\", 1, 2\n"
                             "    stLetGVar 1, sfx(2, sample(\"CRYS\"), 100)\n"
                             "    stSwitch param[0], L00da, L00d4: 1, L00d7: 2\n"
                             "L00d4:\n"
                             "    stEndCase L00da\n"
                             "L00d7:\n"
                             "    stEndCase L00da\n"
                             "L00da:\n"
                             "    stPlaySound 4, 1, 2, 3, 4\n"
                             "    stBlink 3, 4\n"
                             "    stLetGVar 2, swimanim()\n"
                             "    stLetGVar 3, swimsound()\n"
                             "    stLetGVar 4, ret0\n"
                             "    stGoto L0040\n"
                             "L0115:\n"
                             "    stPrint \"hi \\\"there\\\"\\x01\"\n"
                             "    stEndTrigger\n"
                             "    stLetGVar 5, -(1) * (2 - 3) / -var[2] << 1.25\n"
                             "    stLetGVar 6, 1 - (2 - 3) - 4 | 5 & (6 | 7)\n"
                             "    stLetGVar 7, dist(1, 2, 3) >= first(abs(-0.00002), zero42(0))\n"
                             "    stInc gvar[3]\n"
                             "    stWobble varref(7, 2)\n"
                             "    stMovePosition param[0], pvar[1], pparam[2], 1, 2\n"
                             "    stCreateTrigger 1, L0115\n"
                             "    stCreateTrigger 4\n"
                             "    stKillTrigger 65535\n"
                             "    stLetAVar 66, 20\n"
                             "    stBonus 3, 0, 0, 0\n"
                             "    stYarritTest 9, bytes(0x07, 0x12)\n"
                             "    stCloseEyes\n"
                             "    stTurnTowardXY 3, 1, 2\n"
                             "    stSpawnFrom \"Spark\"\n"
                             "    opcode 0x41\n"
                             "    .byte 0x00, 0x13\n"
                             "    stCommandError\n"
                             "    stFileEnd\n";
    Program p;
    std::string error;
    ASSERT_TRUE(Assemble(text, &p, &error)) << error;
    std::string back = disassemble(p.bytes, p.entries);
    /* ".byte 0x00, 0x13" reads back as a command error and a raw byte 0x13 (not a
     * command start), so that line is the one place the text may differ. */
    std::string expected = text;
    size_t k = expected.find("    .byte 0x00, 0x13\n");
    expected.replace(k, strlen("    .byte 0x00, 0x13\n"), "    stCommandError\n    .byte 0x13\n");
    EXPECT_EQ(back, expected);
    Program again;
    ASSERT_TRUE(Assemble(back, &again, &error)) << error;
    EXPECT_EQ(again.bytes, p.bytes);
}

/* A table the assembler would not make is printed line by line, and the references
 * carry their stored values; the bytes come back the same. */
TEST(StratAsm, ExplicitTablesRoundTrip)
{
    Program p;
    std::string error;
    ASSERT_TRUE(Assemble("    stPlayAnim anim(5, \"A.ANI\", 1)\n"
                         "    stSpawn slot(3, 0x40, 2, 0), \"Kid\"\n"
                         "    stTurnTowardY 1, 4\n"
                         "    stFileEnd\n"
                         "resource 7, @0x000b\n"
                         "link \"Far\"\n"
                         "resource 12\n"
                         "link \"Near\"\n"
                         "resource 1, @0x0023\n",
                         &p, &error))
        << error;
    std::string text = disassemble(p.bytes);
    EXPECT_NE(text.find("stPlayAnim anim(5, \"A.ANI\", 1)"), std::string::npos) << text;
    EXPECT_NE(text.find("stSpawn slot(3, 64, 2, 0), \"Kid\""), std::string::npos) << text;
    EXPECT_NE(text.find("stTurnTowardY 1, 4"), std::string::npos) << text; /* slots as numbers */
    EXPECT_NE(text.find("resource 7, @0x000b\nlink \"Far\"\nresource 12\nlink \"Near\"\nresource 1, @0x0023\n"),
              std::string::npos)
        << text;
    Program again;
    ASSERT_TRUE(Assemble(text, &again, &error)) << error << "\n" << text;
    EXPECT_EQ(again.bytes, p.bytes);
}

/* Whatever the code bytes and the table, the printed text assembles to the same file. */
TEST(StratAsm, AnyBodyRoundTrips)
{
    std::mt19937 rng(20240612);
    for (int round = 0; round < 400; round++) {
        size_t code = 1 + rng() % 200;
        std::vector<uint8_t> b(4 + code);
        b[0] = (uint8_t)rng();
        b[1] = (uint8_t)(rng() % 3 ? 0 : rng());
        for (size_t k = 4; k < b.size(); k++) {
            /* Mostly tokens and opcodes of interest, some noise. */
            static const uint8_t common[] = {0x10, 0x15, 0x1a, 0x1e, 0x30, 0x31, 0x3c, 0x0e, 0x18, 0x09,
                                             4, 18, 19, 2, 6, 35, 38, 9, 1, 3, 80, 142};
            b[k] = rng() % 3 ? common[rng() % sizeof common] : (uint8_t)rng();
        }
        b[2] = b.size() & 0xff;
        b[3] = (uint8_t)(b.size() >> 8);
        int entries = (int)(rng() % 4);
        b.push_back((uint8_t)entries);
        b.push_back(0);
        for (int e = 0; e < entries; e++) {
            int type = (int)(rng() % 12);
            b.push_back((uint8_t)type);
            if (type == 0) {
                b.push_back(2);
                b.push_back('L');
                b.push_back((uint8_t)('a' + e));
            } else if (type <= 9) {
                uint32_t pos = 4 + rng() % code;
                b.push_back(pos & 0xff);
                b.push_back((uint8_t)(pos >> 8));
            }
        }
        std::vector<uint8_t> file(4 + b.size());
        file[0] = (uint8_t)b.size();
        file[1] = (uint8_t)(b.size() >> 8);
        std::copy(b.begin(), b.end(), file.begin() + 4);
        std::vector<Entry> marks = {{"Start", 4, 1}};
        std::string text = disassemble(file, marks);
        Program p;
        std::string error;
        ASSERT_TRUE(Assemble(text, &p, &error)) << error << "\n" << text;
        ASSERT_EQ(p.bytes, file) << text;
        ASSERT_EQ(p.entries.size(), 1u);
        EXPECT_EQ(disassemble(p.bytes, marks), text);
    }
}

TEST(StratAsm, UnreadableFilesAreRefused)
{
    std::string text, error;
    EXPECT_FALSE(Disassemble({1, 2, 3}, {}, "", &text, &error));
    EXPECT_EQ(error, "too short for a strat program");
    EXPECT_FALSE(Disassemble({9, 0, 0, 0, 0, 0, 6, 0}, {}, "", &text, &error));
    EXPECT_EQ(error, "the size word says 9 bytes, the file holds 4");
    EXPECT_FALSE(Disassemble({6, 0, 0, 0, 0, 0, 9, 0, 0, 0}, {}, "", &text, &error));
    EXPECT_EQ(error, "the resource table offset is outside the program");
    /* A table entry that runs off the end. */
    EXPECT_FALSE(Disassemble({9, 0, 0, 0, 0, 0, 5, 0, 0x3b, 1, 0, 3, 4}, {}, "", &text, &error));
    EXPECT_EQ(error, "the resource table runs past the program");
}

TEST(StratAsm, EveryCommandNameAssembles)
{
    for (int op = 0; op < 256; op++) {
        const Command &c = kCommands[op];
        if (op && strcmp(c.name, "stCommandError") == 0)
            continue;
        EXPECT_EQ(FindCommand(c.name), op) << c.name;
    }
    EXPECT_EQ(FindCommand("stNoSuchThing"), -1);
}

/* The sample game's programs: each assembles, and its text printed back assembles to the
 * same bytes. */
TEST(StratAsm, SampleProgramsRoundTrip)
{
    std::string folder = TestSourceDir() + "/data/strats";
    DIR *dir = opendir(folder.c_str());
    ASSERT_NE(dir, nullptr) << folder;
    int programs = 0;
    while (struct dirent *e = readdir(dir)) {
        std::string name = e->d_name;
        if (name.size() < 7 || name.compare(name.size() - 6, 6, ".strat") != 0)
            continue;
        std::ifstream in(folder + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        Program p;
        std::string error;
        ASSERT_TRUE(Assemble(text.str(), &p, &error)) << name << ": " << error;
        EXPECT_FALSE(p.entries.empty()) << name;
        Program again;
        ASSERT_TRUE(Assemble(disassemble(p.bytes, p.entries), &again, &error)) << name << ": " << error;
        EXPECT_EQ(again.bytes, p.bytes) << name;
        programs++;
    }
    closedir(dir);
    EXPECT_GT(programs, 0);
}

class StratAsmTool : public TempDirTest {};

TEST_F(StratAsmTool, WritesProgramAndIndexAndPrintsThemBack)
{
    writeFile("p.strat", "entry Door M\n    stWait 1\n    stFileEnd\n");
    std::string tool = STRATASM_EXE;
    ASSERT_EQ(system((tool + " asm p.strat DOOR.BIN --index DOOR.sql").c_str()), 0);
    EXPECT_EQ(readFile("DOOR.sql"),
              "INSERT INTO StratIndex (name, file_name, pc, dummy, var_size) VALUES ('Door', 'DOOR', 4, 0, 2);\n");
    ASSERT_EQ(system((tool + " dis DOOR.BIN --index DOOR.sql > out.strat").c_str()), 0);
    EXPECT_EQ(readFile("out.strat"), "entry Door M\n    stWait 1\n    stFileEnd\n");
    EXPECT_NE(system((tool + " asm missing.strat X.BIN 2>/dev/null").c_str()), 0);
    writeFile("bad.strat", "    stWait\n");
    EXPECT_NE(system((tool + " asm bad.strat X.BIN 2>err.txt").c_str()), 0);
    EXPECT_EQ(readFile("err.txt"), "bad.strat: line 1: expected an expression at the end of the line\n");
    EXPECT_EQ(system((tool + " --help >/dev/null").c_str()), 0);
}

} // namespace
