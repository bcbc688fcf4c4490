/* The expression evaluator and the interpreter: values as a table, the random numbers,
 * loops, waits, jumps and switches tick by tick, the kill path, and hostile programs
 * that each kill only their own strat. */
#include <string.h>

#include <string>

#include "formats/gamemath.h"
#include "source/csource/app/gameinput.h"
#include "source/csource/world/camera.h"
#include "tests/source/csource/strat/strat_test_support.h"
#include "tools/stratasm/stratops.h"

namespace {

class StratVm : public strattest::StratTest {
protected:
    /* One program of one entry (variable class S) from its commands. */
    Strat *run(const std::string &commands, const std::string &file = "PROG", const std::string &name = "Prog")
    {
        addProgram(file, "entry " + name + " S\n" + commands);
        start();
        return create(name);
    }
    /* "Print" lines of one text logged so far. */
    static int prints(const std::string &text) { return logged("Print \"" + text + "\""); }
    /* The value of one expression, evaluated by a fresh strat of a program made for it. */
    vx_int32 value(const std::string &expr, Strat **out = nullptr)
    {
        if (!started_) {
            start();
            started_ = true;
        }
        std::string file = "E" + std::to_string(++programs_made_);
        addProgram(file, "    stYarritTest 0, " + expr + "\n    stFileEnd\n");
        StratEntry entry = {stLoadProgram(file.c_str()), STRAT_CODE_START, STRAT_VARS_S};
        EXPECT_NE(entry.program, nullptr) << expr;
        if (!entry.program)
            return 0;
        Strat *s = stAddStrategy(file.c_str(), &entry, nullptr, nullptr, nullptr, nullptr, STRAT_MODE_PLAIN, nullptr);
        EXPECT_NE(s, nullptr) << expr;
        if (!s)
            return 0;
        s->pc = STRAT_CODE_START + 2;
        if (out)
            *out = s;
        return stEvaluate(s);
    }
    /* The same strat pointed at another expression. */
    vx_int32 again(Strat *s, const std::string &expr)
    {
        std::string file = "E" + std::to_string(++programs_made_);
        addProgram(file, "    stYarritTest 0, " + expr + "\n    stFileEnd\n");
        s->program = stLoadProgram(file.c_str());
        s->pc = STRAT_CODE_START + 2;
        return stEvaluate(s);
    }
    void SetUp() override
    {
        StratTest::SetUp();
        g_PadHeld = g_PadPressed = g_PadReleased = 0;
    }
    int programs_made_ = 0;
    bool started_ = false;
};

TEST_F(StratVm, ExpressionsAsATable)
{
    /* Expressions are compiled by the assembler; each value is checked as the game's. */
    struct {
        const char *expr;
        vx_int32 expected;
    } table[] = {
        {"5 / 0", MATH_DivFixed16(5 << 16, 16)},  /* divisors below 17 become 16 */
        {"5 / -2", MATH_DivFixed16(5 << 16, 16)},
        {"10 / 4", 0x28000},
        {"2.5 * -4", -10 << 16},
        {"7 - 9", -2 << 16},
        {"3 < 5", 1},                              /* comparisons push raw 0 and 1 */
        {"5 < 3", 0},
        {"-1 > 2", 0},                             /* signed */
        {"3 == 3", 1},
        {"3 != 3", 0},
        {"4 >= 4", 1},
        {"4 <= 3", 0},
        {"2 && 0", 0},
        {"2 && 3", 1},
        {"!0", 1},
        {"!5", 0},
        {"0x0f0 & 0x3c | 0x100", 0x130},
        {"sin(1024)", 65536},                      /* a quarter turn */
        {"cos(2048)", -65536},
        {"sin(0)", 0},
        {"sin(5120)", 65536},                      /* bits 16..27: angles wrap */
        {"sqrt(4)", 2 << 16},
        {"sqrt(-4)", 0},
        {"abs(-3)", 3 << 16},
        {"int(2.75)", 2 << 16},
        {"int(-2.5)", -3 << 16},                   /* the fraction cleared */
        {"-(4)", -4 << 16},
        {"0x100 >> 4", 0x10},
        {"0x100 << 36", 0x1000},                   /* only the count's low five bits */
        {"-0x100 >> 4", -0x10},                    /* arithmetic */
        {"zero42(7) + zero43(1) + zero44(2)", 0},
        {"first(7, 8)", 7 << 16},
        {"ret0", 0},
        {"bytes(0x04, 0x09, 0x00, 0x00, 0x00, 0x26, 0x12)", 0},   /* token 38 returns 0 at once */
        {"dist(0, 0, 0)", 0},
        {"object(7, \"X.MOD\")", 7},
        {"anim(12, \"X.ANI\")", 12},
        {"soundslot(3, \"S\")", 2 << 16},
        {"soundslot(0, \"S\")", 0},
        {"swimanim(9)", 9},
        {"swimsound(1)", 0},
    };
    for (auto &row : table)
        EXPECT_EQ(value(row.expr), row.expected) << row.expr;
}

TEST_F(StratVm, VariablesOfEveryKind)
{
    StratGlobalVars[255] = 77;
    PlayerControl[3] = 9;
    crystalCount = 12;
    Strat *s = nullptr;
    EXPECT_EQ(value("gvar[255]"), 77);
    EXPECT_EQ(value("pcontrol(0x3)"), 9);
    EXPECT_EQ(value("alien[41]"), 12 << 16);
    value("0", &s);
    s->params[7] = 55;
    s->vars[3] = 66;
    s->pose.pos[1] = -4096;
    s->pose.angle[1] = 0x1400; /* only 12 bits count */
    EXPECT_EQ(again(s, "param[7] + var[3]"), 55 + 66);
    EXPECT_EQ(again(s, "alien[3] + alien[6]"), -4096 + (0x400 << 16));

    /* The camera's pose and its three values. */
    CameraState.x = 4096;
    CameraState.z = -8192;
    CameraState.yaw = 0x1800;
    CameraState.adjust[1] = 77;
    EXPECT_EQ(again(s, "alien[42] + alien[44]"), 4096 - 8192);
    EXPECT_EQ(again(s, "alien[45]"), 0x800 << 16);
    EXPECT_EQ(again(s, "alien[38]"), 77);

    /* The parent's: none here, so logged and 0. */
    EXPECT_EQ(value("pvar[0] + pparam[1]"), 0);
    EXPECT_GE(logged("Strategy has no parent."), 2);
}

/* Readings relative to the player and the parent, with both present: the distance tests
 * give -1 (not 1) and differ in signedness, the offsets turn with the strat's yaw. */
TEST_F(StratVm, PlayerAndParentReadings)
{
    Strat *hero = nullptr, *s = nullptr;
    value("0", &hero);
    PlayerStrat = hero;
    hero->pose.pos[0] = 4096;
    hero->pose.pos[1] = 12288;
    hero->pose.pos[2] = 8192;
    value("0", &s);
    s->playerDistance = 4096; /* one world unit: 1.0 as a script distance */
    struct {
        const char *expr;
        vx_int32 expected;
    } table[] = {
        {"near(2)", -1},
        {"near(0.5)", 0},
        {"near(2) == 1", 0},       /* true is -1 */
        {"near(-1)", 0},           /* signed */
        {"nearxz(-1)", -1},        /* unsigned: a negative range is huge */
        {"nearxz(2)", 0},          /* the hero is sqrt(5) units away across the ground */
        {"nearxz(2.25)", -1},
        {"alien[15] + alien[17]", 4096 + 8192},
        {"alien[59]", 4096},       /* sideways and forward offsets at yaw 0 */
        {"alien[60]", 12288},
        {"alien[61]", 8192},
    };
    for (auto &row : table)
        EXPECT_EQ(again(s, row.expr), row.expected) << row.expr;
    s->pose.angle[1] = 1024; /* a quarter turn: forward becomes the old sideways */
    EXPECT_EQ(again(s, "alien[59]"), -8192);
    EXPECT_EQ(again(s, "alien[61]"), 4096);
    EXPECT_EQ(again(s, "alien[63]"), MATH_AngleTo(&hero->pose, &s->pose, nullptr) << 16);

    /* A parent's variables, parameters and position; the child's own stay apart. */
    s->parent = hero;
    hero->vars[1] = 5 << 16;
    hero->params[2] = 7 << 16;
    s->vars[1] = 100 << 16;
    EXPECT_EQ(again(s, "pvar[1] + pparam[2] + var[1]"), 112 << 16);
    EXPECT_EQ(again(s, "alien[52]"), 12288);
    EXPECT_FALSE(s->flags & STRAT_F_KILLED);
    EXPECT_EQ(logged("Strategy has no parent."), 0);
}

/* The link, trigger and collision-point slots that command operands name: one outside
 * the record kills the strat and hands back nothing. */
TEST_F(StratVm, SlotsOutsideTheRecordKill)
{
    struct {
        const char *name;
        bool (*bad)(Strat *);
        const char *log;
    } table[] = {
        {"link -1", [](Strat *s) { return stLinkSlot(s, -1) == nullptr; }, "link slot -1 does not exist"},
        {"link 4", [](Strat *s) { return stLinkSlot(s, STRAT_LINK_SLOTS) == nullptr; }, "link slot 4 does not exist"},
        {"trigger 16", [](Strat *s) { return stTriggerSlot(s, STRAT_TRIGGERS) == nullptr; }, "trigger 16 does not exist"},
        {"trigger -1", [](Strat *s) { return stTriggerSlot(s, -1) == nullptr; }, "trigger -1 does not exist"},
        {"point 7", [](Strat *s) { return stCollPointSlot(s, STRAT_COLL_POINTS) == nullptr; },
         "collision point 8 does not exist"},
    };
    for (auto &row : table) {
        Strat *s = nullptr;
        value("0", &s);
        EXPECT_TRUE(row.bad(s)) << row.name;
        EXPECT_EQ(s->flags & (STRAT_F_KILLED | STRAT_F_YIELD), STRAT_F_KILLED | STRAT_F_YIELD) << row.name;
        EXPECT_EQ(logged(row.log), 1) << row.name << "\n" << allLogs();
    }
    Strat *s = nullptr;
    value("0", &s);
    s->link[3] = s;
    EXPECT_EQ(stLinkSlot(s, 3), s);
    EXPECT_EQ(stLinkSlot(s, 0), nullptr); /* an empty slot is no error */
    EXPECT_EQ(stTriggerSlot(s, 15), &s->triggers[15]);
    EXPECT_EQ(stCollPointSlot(s, 6), &s->collPoints[6]);
    EXPECT_FALSE(s->flags & STRAT_F_KILLED);
}

TEST_F(StratVm, PadWordsReadZeroWhileTheHeroIsHeld)
{
    g_PadHeld = 0x10;
    g_PadPressed = 0x11;
    EXPECT_EQ(value("alien[12]"), 0x10);
    EXPECT_EQ(value("alien[13]"), 0x11);
    PlayerPauseCount = 1;
    EXPECT_EQ(value("alien[12]"), 0);
    EXPECT_EQ(value("alien[13]"), 0);
}

TEST_F(StratVm, RandomNumbersAreTheGamesOwn)
{
    stSrand(1);
    const int first[] = {41, 18467, 6334, 26500, 19169};
    for (int v : first)
        EXPECT_EQ(stRand(), v);
    /* rand(t) draws two numbers into the accumulator and keeps it below t, raw. */
    stSrand(1);
    STRATVM_Reset();
    StratSound.loadLevelSample = strattest::fakeLoadSample;
    StratSound.playSfxAt = strattest::fakePlaySfx;
    vx_uint32 acc = 41u + 18467u * 131072u;
    Strat *r = nullptr;
    EXPECT_EQ(value("rand(1000)", &r), (vx_int32)(acc % (1000u << 16)));
    for (int i = 0; i < 200; i++) {
        r->pc = STRAT_CODE_START + 2;
        vx_int32 v = stEvaluate(r);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 1000 << 16);
    }
    EXPECT_EQ(value("rand(0)"), 0); /* no range: 0, not a division by zero */
}

TEST_F(StratVm, AlienVariablesWithoutTheirSubjects)
{
    Strat *s = nullptr;
    /* A waypoint number without a waypoint kills its strat. */
    EXPECT_EQ(value("alien[30]", &s), 0);
    EXPECT_TRUE(s->flags & STRAT_F_KILLED);
    EXPECT_TRUE(s->flags & STRAT_F_YIELD);
    int warned = 0;
    for (auto &l : CapturedLog())
        warned += l.category == "WARN" && l.text == std::string(s->name) + ": No waypoint, cannot retrieve xpos.";
    EXPECT_EQ(warned, 1);

    MapWaypoint w[2] = {};
    w[0].next = &w[1];
    w[1].prev = &w[0];
    w[0].state.x = 8192;
    w[0].value = 3;
    value("0", &s);
    s->waypoint = &w[0];
    EXPECT_EQ(again(s, "alien[30] + alien[33] + alien[34]"), 8192 + 3 + (2 << 16)); /* the first: 2.0 */
    EXPECT_FALSE(s->flags & STRAT_F_KILLED);

    /* Unknown numbers log and read 0; the player's without a player read 0. */
    EXPECT_EQ(value("alien[85] + alien[91]"), 0);
    EXPECT_EQ(logged("Unknown alien variable used in evaluations [03]."), 2);
    EXPECT_EQ(value("alien[15] + alien[63]"), 0);
}

TEST_F(StratVm, UnknownTokensKillButTheExpressionEnds)
{
    Strat *s = nullptr;
    EXPECT_EQ(value("bytes(0x05, 0x04, 0x00, 0x00, 0x01, 0x00, 0x12)", &s), 1 << 16);
    EXPECT_TRUE(s->flags & STRAT_F_KILLED);
    EXPECT_EQ(logged(std::string(s->name) + ": Error in evaluate!", VX_LOG_ERROR), 1);
}

TEST_F(StratVm, SoundReferencesPlayThroughTheSoundInterface)
{
    Strat *s = nullptr;
    EXPECT_EQ(value("sfx(4, 3, 90, 7, 1)", &s), 4);
    ASSERT_EQ(strattest::Sounds().played.size(), 1u);
    EXPECT_EQ(strattest::Sounds().played[0].slot, 3);
    EXPECT_EQ(strattest::Sounds().played[0].volume, 90);
    EXPECT_EQ(strattest::Sounds().played[0].third, 7);
    EXPECT_EQ(strattest::Sounds().played[0].strat, s);
    EXPECT_EQ(value("sfx(0, 2)"), 3);
    EXPECT_EQ(strattest::Sounds().played[1].volume, 100);
    EXPECT_EQ(value("sample(9, \"X\")"), 8 << 16);
    /* In the secret round and the title scene nothing plays. */
    LevelKind = LEVEL_KIND_SPECIAL;
    EXPECT_EQ(value("sfx(0, 2)"), 0);
    EXPECT_EQ(strattest::Sounds().played.size(), 2u);
}

/* A loop body that prints once per pass, counted per tick. */
TEST_F(StratVm, LoopsRunOnePassPerTickAndTheirImmFormsDoNot)
{
    Strat *s = run("    stRepeat\n"
                   "    stPrint \"repeat\"\n"
                   "    stUntil gvar[1]\n"
                   "    stRepeat\n"
                   "    stPrint \"imm\"\n"
                   "    opcode 0xd7\n"
                   "    stUntilImm gvar[0] == 3\n"
                   "    stWhile gvar[0] < 6, done\n"
                   "    stPrint \"while\"\n"
                   "    opcode 0xd7\n"
                   "    stEndWhile\n"
                   "done:\n"
                   "    stWhile gvar[0] < 9, done2\n"
                   "    stPrint \"whileimm\"\n"
                   "    opcode 0xd7\n"
                   "    stEndWhileImm\n"
                   "done2:\n"
                   "    stPrint \"end\"\n"
                   "    stWait -1\n");
    ASSERT_NE(s, nullptr);
    /* A test command registered like a family's (after the table was built): adds 1.0
     * to global 0. */
    stRegisterCommand(0xd7, [](Strat *t) {
        StratGlobalVars[0] += 65536;
        t->pc++;
    });
    for (int tick = 1; tick <= 3; tick++) {
        stProcessStrategies();
        EXPECT_EQ(prints("repeat"), tick);
    }
    EXPECT_EQ(prints("imm"), 0);
    StratGlobalVars[1] = 1; /* the repeat loop ends at its next test, which still yields */
    stProcessStrategies();
    EXPECT_EQ(prints("repeat"), 4);
    EXPECT_EQ(prints("imm"), 0);
    stProcessStrategies();
    EXPECT_EQ(prints("imm"), 3); /* all three passes in one tick */
    EXPECT_EQ(prints("while"), 1);
    for (int tick = 0; tick < 2; tick++)
        stProcessStrategies();
    EXPECT_EQ(prints("while"), 3);
    EXPECT_EQ(prints("whileimm"), 0);
    stProcessStrategies(); /* the while loop's last test fails at once */
    EXPECT_EQ(prints("whileimm"), 3);
    EXPECT_EQ(prints("end"), 1);
    EXPECT_EQ(s->returnDepth, 0u);
}

TEST_F(StratVm, ForLoopsCountUnsigned)
{
    Strat *s = run("    stFor gvar[2], 0, 3\n"
                   "    stPrint \"body\"\n"
                   "    stNext\n"
                   "    stPrint \"after\"\n"
                   "    stFor gvar[3], -3, 0\n"
                   "    stPrint \"negative\"\n"
                   "    stNext\n"
                   "    stFor param[1], 0, 4\n"
                   "    stPrint \"imm\"\n"
                   "    stNextImm\n"
                   "    stPrint \"done\"\n"
                   "    stWait -1\n");
    ASSERT_NE(s, nullptr);
    for (int tick = 1; tick <= 3; tick++) {
        stProcessStrategies();
        EXPECT_EQ(prints("body"), tick);
    }
    EXPECT_EQ(StratGlobalVars[2], 3 << 16);
    EXPECT_EQ(prints("after"), 0); /* stNext yields when the loop ends too */
    stProcessStrategies();
    EXPECT_EQ(prints("after"), 1);
    EXPECT_EQ(prints("negative"), 1); /* -2.0 is not below 0 unsigned */
    stProcessStrategies();
    EXPECT_EQ(prints("negative"), 1);
    EXPECT_EQ(prints("imm"), 4);
    EXPECT_EQ(prints("done"), 1);
    EXPECT_EQ(s->params[1], 4 << 16);
    EXPECT_EQ(s->returnDepth, 0u);
}

/* A loop variable of a kind that names no variable reads 0 and takes no writes: counting
 * from 1.0 to 2.0 never gets there, one pass per tick, and the strat lives on. */
TEST_F(StratVm, AForLoopOverNoVariableReadsZero)
{
    Strat *s = run("    stFor varref(7, 2), 1, 2\n"
                   "    stPrint \"body\"\n"
                   "    stNext\n"
                   "    stPrint \"after\"\n"
                   "    stWait -1\n");
    ASSERT_NE(s, nullptr);
    for (int tick = 1; tick <= 3; tick++) {
        stProcessStrategies();
        EXPECT_EQ(prints("body"), tick);
    }
    EXPECT_EQ(prints("after"), 0);
    EXPECT_FALSE(s->flags & STRAT_F_KILLED);
    EXPECT_EQ(s->returnDepth, 4u);
}

TEST_F(StratVm, WaitsHoldForTheirCount)
{
    run("    stPrint \"a\"\n"
        "    stWait 0\n"
        "    stPrint \"b\"\n"
        "    stWait 1\n"
        "    stPrint \"c\"\n"
        "    stWait 2\n"
        "    stPrint \"d\"\n"
        "    stWait -1\n"
        "    stPrint \"never\"\n");
    /* A count of n holds for n ticks: stWait 2, reached in the second tick, goes on in
     * the fourth. */
    int expected[][4] = {{1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, 1, 1}};
    for (auto &e : expected) {
        stProcessStrategies();
        EXPECT_EQ(prints("a"), e[0]);
        EXPECT_EQ(prints("b"), e[1]);
        EXPECT_EQ(prints("c"), e[2]);
        EXPECT_EQ(prints("d"), e[3]);
    }
    for (int i = 0; i < 20; i++)
        stProcessStrategies();
    EXPECT_EQ(prints("never"), 0);
}

TEST_F(StratVm, GotoYieldsAndBranchesDoNot)
{
    run("top:\n"
        "    stPrint \"top\"\n"
        "    stGoto forward\n"
        "    stPrint \"skipped\"\n"
        "forward:\n"
        "    stIf gvar[5], else\n"
        "    stPrint \"then\"\n"
        "    stElse end\n"
        "else:\n"
        "    stPrint \"else\"\n"
        "end:\n"
        "    stProcCall sub\n"
        "    stPrint \"back\"\n"
        "    stGoto top\n"
        "sub:\n"
        "    stPrint \"sub\"\n"
        "    stEndProc\n");
    stProcessStrategies();
    EXPECT_EQ(prints("top"), 1);
    EXPECT_EQ(prints("else"), 0); /* stGoto ended the tick, also jumping forward */
    stProcessStrategies();
    EXPECT_EQ(prints("else"), 1);
    EXPECT_EQ(prints("sub"), 1);
    EXPECT_EQ(prints("back"), 1); /* if, else and procedures run on in the same tick */
    StratGlobalVars[5] = 1;
    stProcessStrategies();
    stProcessStrategies();
    EXPECT_EQ(prints("then"), 1);
    EXPECT_EQ(prints("else"), 1);
    EXPECT_EQ(prints("skipped"), 0);
}

TEST_F(StratVm, SwitchTakesTheFirstEqualCaseOrTheDefault)
{
    const std::string program = "    stSwitch param[0], other, one: 1, two: sfx(0, 2), three: 3\n"
                                "one:\n"
                                "    stPrint \"one\"\n"
                                "    stEndCase end\n"
                                "two:\n"
                                "    stPrint \"two\"\n"
                                "    stEndCase end\n"
                                "three:\n"
                                "    stPrint \"three\"\n"
                                "    stEndCase end\n"
                                "other:\n"
                                "    stPrint \"default\"\n"
                                "end:\n"
                                "    stWait -1\n";
    Strat *s = run(program);
    s->params[0] = 1 << 16;
    stProcessStrategies();
    EXPECT_EQ(prints("one"), 1);
    EXPECT_TRUE(strattest::Sounds().played.empty()); /* later cases were not evaluated */
    Strat *t = create("Prog");
    t->params[0] = 7 << 16;
    stProcessStrategies();
    EXPECT_EQ(prints("default"), 1);
    EXPECT_EQ(strattest::Sounds().played.size(), 1u); /* every case was tested */
    EXPECT_EQ(prints("three"), 0);
}

TEST_F(StratVm, FlagTestsAndWaitingForTheAnimation)
{
    Strat *s = run("    stIfAnimend notdone\n"
                   "    stPrint \"animend\"\n"
                   "notdone:\n"
                   "    stIfJumping notjumping\n"
                   "    stPrint \"jumping\"\n"
                   "notjumping:\n"
                   "    stIfFalling notfalling\n"
                   "    stPrint \"falling\"\n"
                   "notfalling:\n"
                   "    stWaitAnimend\n"
                   "    stPrint \"waited\"\n"
                   "    stWait -1\n");
    s->flags |= STRAT_F_ANIM_PLAYING | STRAT_F_FALLING;
    s->floorHeight = -1000000; /* far below: it falls all the while */
    stProcessStrategies();
    EXPECT_EQ(prints("animend"), 0);
    EXPECT_EQ(prints("jumping"), 0);
    EXPECT_EQ(prints("falling"), 1);
    EXPECT_EQ(prints("waited"), 0);
    stProcessStrategies();
    EXPECT_EQ(prints("waited"), 0);
    s->flags &= ~STRAT_F_ANIM_PLAYING;
    stProcessStrategies();
    EXPECT_EQ(prints("waited"), 1);
}

TEST_F(StratVm, UnknownOpcodesAndTheEndKillTheStrat)
{
    addProgram("PROG", "entry Bad S\n    stPrint \"bad\"\n    opcode 0x33\n    stPrint \"never\"\n"
                       "entry End S\n    stLoadObject\n    stObloTest\n    stFileEnd\n");
    start();
    Strat *bad = create("Bad");
    Strat *end = create("End");
    stProcessStrategies();
    EXPECT_EQ(logged("Bad: @ address 0x0009 unknown command (0x33)", VX_LOG_WARNING), 1) << allLogs();
    EXPECT_EQ(logged("End: Error, LoadObject called out of context!", VX_LOG_WARNING), 1);
    EXPECT_EQ(logged("End: Passed end of file!", VX_LOG_WARNING), 1);
    EXPECT_EQ(prints("never"), 0);
    EXPECT_EQ(bad->flags & (STRAT_F_KILLED | STRAT_F_YIELD), STRAT_F_KILLED | STRAT_F_YIELD);
    EXPECT_TRUE(end->flags & STRAT_F_KILLED);
    /* Freed at the start of their next turn. */
    stProcessStrategies();
    EXPECT_EQ(StratActiveList, nullptr);
}

/* Hostile programs: each kills only its strat, logged, and the next tick runs the others. */
TEST_F(StratVm, HostileProgramsKillOnlyTheirStrat)
{
    std::string repeats;
    for (int i = 0; i <= STRAT_RETURN_STACK; i++)
        repeats += "    stRepeat\n";
    std::string deep = "1";
    for (int i = 0; i < 300; i++)
        deep = "1 + (" + deep + ")";
    struct {
        const char *name;
        std::string commands;
        const char *log;
    } table[] = {
        {"ValueStack", "    stYarritTest 0, " + deep + "\n", "expression stack overflow"},
        {"Recursion", "self: stProcCall self\n", "return stack overflow"},
        {"Repeats", repeats, "return stack overflow"},
        {"EmptyReturn", "    stEndProc\n", "return stack underflow"},
        {"EmptyLoop", "    stNextImm\n", "return stack underflow"},
        {"OwnVariable", "    stFor var[4], 0, 1\n", "own variable 4 outside its 4 variables"},
        {"GlobalVariable", "    stYarritTest 0, gvar[256]\n", "global variable 256 does not exist"},
        {"NegativeGlobal", "    stYarritTest 0, gvar[-1]\n", "global variable -1 does not exist"},
        {"Parameter", "    stFor param[8], 0, 1\n", "parameter 8 does not exist"},
        {"Control", "    stYarritTest 0, pcontrol(0x1c)\n", "player control entry 28 does not exist"},
        {"FarJump", "    stGoto @0x7000\n", "jump to 0x7000 outside the program"},
        {"LowJump", "    stProcCall @0x0001\n", "jump to 0x0001 outside the program"},
        {"FarSkip", "    stIf 0, @0x9000\n", "outside the program"},
        {"Cut", "    .byte 0x10, 0x04\n", "the program ends inside an expression"},
        {"Endless", "    stRepeat\n    stUntilImm 0\n", "ran 100000 commands in one tick without yielding"},
        {"Nested", "    stYarritTest 0, sfx(0, sfx(0, sfx(0, sfx(0, sfx(0, sfx(0, sfx(0, sfx(0, sfx(0, 1)))))))))\n",
         "sound references nested too deeply"},
    };
    for (auto &row : table)
        addProgram(std::string("H") + std::to_string(&row - table), std::string("entry ") + row.name + " S\n" +
                                                                         row.commands);
    addProgram("GOOD", "entry Good none\nloop: stPrint \"alive\"\n    stGoto loop\n");
    start();
    Strat *good = create("Good");
    std::vector<Strat *> hostile;
    for (auto &row : table) {
        hostile.push_back(create(row.name));
        ASSERT_NE(hostile.back(), nullptr) << row.name;
    }
    stProcessStrategies();
    for (size_t i = 0; i < hostile.size(); i++) {
        EXPECT_TRUE(hostile[i]->flags & STRAT_F_KILLED) << table[i].name;
        EXPECT_GE(logged(table[i].log), 1) << table[i].name << "\n" << allLogs();
    }
    EXPECT_EQ(prints("alive"), 1);
    for (int tick = 0; tick < 3; tick++)
        stProcessStrategies();
    EXPECT_EQ(prints("alive"), 4);
    EXPECT_EQ(StratActiveList, good);
    EXPECT_EQ(good->next, nullptr);
    EXPECT_FALSE(good->flags & STRAT_F_KILLED);
}

TEST(StratCommandTable, NamesAgreeWithTheAssembler)
{
    for (int op = 0; op < 256; op++)
        EXPECT_STREQ(stCommandNames[op], stratasm::kCommands[op].name) << op;
    stBuildCommandTable();
    /* Opcodes without a command stay on stCommandError. */
    EXPECT_EQ(stCommandTable[0x00], stCommandError);
    EXPECT_EQ(stCommandTable[0x33], stCommandError);
    EXPECT_EQ(stCommandTable[0xd7], stCommandError);
    EXPECT_NE(stCommandTable[0x25], stCommandError); /* stMoveForward */
    EXPECT_EQ(stCommandTable[0x3b], stFileEnd);
    EXPECT_NE(stCommandTable[0x10], stCommandError); /* stWait */
}

} // namespace
