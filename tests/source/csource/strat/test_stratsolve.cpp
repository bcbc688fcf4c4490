/* Strat programs and the resolver: programs load once per keep period, every reference
 * is patched at its offset, per-level and conditional resources follow the map, sounds
 * load once, and damaged programs and tables are refused or skipped with a log line. */
#include <sqlite3.h>

#include <string>

#include "formats/animset.h"
#include "formats/levelmap.h"
#include "source/csource/strat/filelist.h"
#include "tests/source/csource/strat/strat_test_support.h"

namespace {

using strattest::I32;
using strattest::U16;

class StratSolve : public strattest::StratTest {
protected:
    /* The loaded body of a program file, from the file list. */
    vx_uint8 *body(const std::string &file)
    {
        FileListEntry *e = FILELIST_Entry(FILELIST_Find((file + ".BIN").c_str()));
        return e ? (vx_uint8 *)e->data : nullptr;
    }
    vx_int32 number(const std::string &name) { return FILELIST_Find(name.c_str()); }
    /* The reference positions of a body's table, in order (type, position). */
    std::vector<std::pair<int, vx_uint32>> refs(const vx_uint8 *b)
    {
        std::vector<std::pair<int, vx_uint32>> out;
        const vx_uint8 *e;
        int count = stResourceTable(b, &e);
        for (int k = 0; k < count; k++) {
            int type = *e++;
            if (type == 0) {
                e += 1 + *e;
            } else if (type <= 9) {
                out.push_back({type, U16(e)});
                e += 2;
            }
        }
        return out;
    }
    int programLoads()
    {
        int n = 0;
        for (int c : worldtest::Wad().selections)
            n += c == STRAT_WAD_CONTEXT;
        return n;
    }
    LevelMap map_ = {};
};

TEST_F(StratSolve, MutualReferencesLoadOnceAndEveryOffsetIsPatched)
{
    addProgram("ALPHA", "link \"Beta\"\n"
                        "entry Alpha M\n"
                        "    stSpawn \"Beta\", 1, 2\n"
                        "    stSetModel object(\"gate.mod\")\n"
                        "    stPlayAnim anim(\"gate.ANI\")\n"
                        "    stLetGVar 0, sfx(0, sample(\"CRYS\"))\n"
                        "    stFileEnd\n");
    addProgram("BETA", "link \"Alpha\"\n"
                       "entry Beta S\n"
                       "    stSpawn \"Alpha\"\n"
                       "    stSpawn \"Beta\"\n"
                       "    stFileEnd\n"
                       "entry BetaToo L\n"
                       "    stFileEnd\n");
    addListed("gate.mod");
    addListed("gate.ANI");
    addListed("CRYS.CVG");
    start();
    StratSolved solved = {0, 0, -1};
    vx_uint8 *alpha = stSolveStrat("Alpha", STRAT_SOLVE_LEVEL, &solved);
    ASSERT_NE(alpha, nullptr) << strattest::StratTest::allLogs();
    EXPECT_EQ(solved.fileNumber, number("ALPHA.BIN"));
    EXPECT_EQ(solved.varClass, STRAT_VARS_M);
    EXPECT_EQ(solved.start, STRAT_CODE_START);
    vx_uint8 *beta = body("BETA");
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(programLoads(), 2); /* each program once, though they name each other */
    EXPECT_EQ(stSolveStrat("Beta", STRAT_SOLVE_LEVEL, nullptr), beta);
    EXPECT_EQ(programLoads(), 2);

    auto a = refs(alpha);
    ASSERT_EQ(a.size(), 4u);
    /* The spawn slot: file-list number, start address, variable class, 0. */
    EXPECT_EQ(a[0].first, STRAT_RES_STRAT);
    const vx_uint8 *slot = alpha + a[0].second - 9;
    EXPECT_EQ(I32(slot), number("BETA.BIN"));
    EXPECT_EQ(U16(slot + 4), STRAT_CODE_START);
    EXPECT_EQ(slot[6], STRAT_VARS_S);
    EXPECT_EQ(slot[7], 0);
    EXPECT_EQ(slot[8], 3); /* two parameters */
    /* Model and animation: file-list number + 1, the record loaded into the entry. */
    EXPECT_EQ(I32(alpha + a[1].second - 4), number("gate.mod") + 1);
    EXPECT_EQ(I32(alpha + a[2].second - 4), number("gate.ANI") + 1);
    EXPECT_NE(FILELIST_Entry(number("gate.mod"))->data, nullptr);
    EXPECT_NE(FILELIST_Entry(number("gate.ANI"))->data, nullptr);
    /* The sound: effects slot + 1, loaded by its name without the extension. */
    ASSERT_EQ(strattest::Sounds().loaded, std::vector<std::string>{"CRYS"});
    EXPECT_EQ(I32(alpha + a[3].second - 4), 5 + 1);
    EXPECT_EQ(StratLastSound, 5);

    auto b = refs(beta);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(I32(beta + b[0].second - 9), number("ALPHA.BIN"));
    EXPECT_EQ(beta[b[0].second - 3], STRAT_VARS_M);
    EXPECT_EQ(I32(beta + b[1].second - 9), number("BETA.BIN")); /* itself */
    /* Level files are kept for the level only. */
    EXPECT_EQ(FILELIST_Entry(number("ALPHA.BIN"))->state, (vx_uint32)FILELIST_STATE_LEVEL);
}

/* A strat's animation as the resolver loaded it: the level start unpacks it through the
 * record, and a child reads the points of its parent's current frame. */
TEST_F(StratSolve, AStratsAnimationUnpacksAndItsPointsRead)
{
    addProgram("GATE", "entry Gate S\n"
                       "    stYarritTest 0, anim(\"gate.ANI\")\n"
                       "    stFileEnd\n"
                       "entry Bolt S\n"
                       "    stYarritTest 0, pointx(0)\n"
                       "    stYarritTest 0, pointx(1)\n"
                       "    stFileEnd\n");
    addListed("gate.ANI");
    start();
    Strat *gate = create("Gate");
    Strat *bolt = create("Bolt", STRAT_MODE_CHILD, gate);
    ASSERT_NE(bolt, nullptr);
    gate->anim = (AnimSet *)FILELIST_Entry(number("gate.ANI"))->data;
    ASSERT_NE(gate->anim, nullptr);
    ASSERT_EQ(gate->anim->frameCount, 3u) << strattest::StratTest::allLogs();
    EXPECT_EQ(gate->anim->vectors[0], nullptr);
    EXPECT_EQ(STRAT_AnimSetOf(gate), gate->anim);
    EXPECT_EQ(ANIM_UnpackStratSet(gate), 1);
    EXPECT_EQ(ANIM_UnpackStratSet(nullptr), 1);
    EXPECT_NE(gate->anim->vectors[0], nullptr);

    /* Point 0 of frame 2 lies 7 units along x from the parent; the frame has no point 1. */
    gate->animFrame = 2;
    gate->pose.pos[0] = 4096;
    bolt->pc += 2;
    EXPECT_EQ(stEvaluate(bolt), 4096 + 7);
    EXPECT_FALSE(bolt->flags & STRAT_F_KILLED);
    bolt->pc += 2;
    EXPECT_EQ(stEvaluate(bolt), 0);
    EXPECT_TRUE(bolt->flags & STRAT_F_KILLED);
    EXPECT_EQ(logged("animation point 1 outside the 1 of the parent's frame"), 1);
}

TEST_F(StratSolve, KeepStatesFollowTheMode)
{
    addProgram("HERO", "entry Tarq L\n    stSetModel object(\"gate.mod\")\n    stFileEnd\n");
    addProgram("DEATH", "entry DeathFX none\n    stFileEnd\n");
    addListed("gate.mod");
    start();
    ASSERT_NE(stSolveStrat("Tarq", STRAT_SOLVE_HERO, nullptr), nullptr);
    ASSERT_NE(stSolveStrat("DeathFX", STRAT_SOLVE_PRELOAD, nullptr), nullptr);
    EXPECT_EQ(FILELIST_Entry(number("HERO.BIN"))->state, (vx_uint32)FILELIST_STATE_HERO);
    EXPECT_EQ(FILELIST_Entry(number("gate.mod"))->state, (vx_uint32)FILELIST_STATE_HERO);
    EXPECT_EQ(FILELIST_Entry(number("DEATH.BIN"))->state, (vx_uint32)FILELIST_STATE_KEPT);
    stInitStrategies(0); /* a new pool forgets all but the run's preload */
    EXPECT_EQ(body("HERO"), nullptr);
    EXPECT_NE(body("DEATH"), nullptr);
}

TEST_F(StratSolve, SwimmingVariantsFollowTheMapAndItsSecondPass)
{
    addProgram("HERO", "entry Tarq L\n"
                       "    stPlayAnim swimanim()\n"
                       "    stLetGVar 0, swimsound()\n"
                       "    stSetModel object(\"gate.mod\")\n"
                       "    stFileEnd\n");
    addListed("TARQWA3.ANI");
    addListed("TARQWA3.CVG");
    addListed("gate.mod");
    start();
    map_.value[LEVEL_VALUE_SWIM_VARIANT] = 0;
    CurrentLevelMap = &map_;
    vx_uint8 *hero = stSolveStrat("Tarq", STRAT_SOLVE_HERO, nullptr);
    ASSERT_NE(hero, nullptr);
    auto r = refs(hero);
    ASSERT_EQ(r.size(), 3u);
    /* The first pass leaves the per-level references alone... */
    EXPECT_EQ(I32(hero + r[0].second - 5), 0);
    EXPECT_EQ(I32(hero + r[2].second - 4), number("gate.mod") + 1);
    /* ...and the level's pass leaves the others: a map whose variant is 0 gives 0. */
    FILELIST_Entry(number("gate.mod"))->data = nullptr;
    stSolveTable(hero, STRAT_SOLVE_HERO_LEVEL);
    EXPECT_EQ(I32(hero + r[0].second - 5), 0);
    EXPECT_EQ(I32(hero + r[1].second - 5), 0);
    EXPECT_EQ(FILELIST_Entry(number("gate.mod"))->data, nullptr);
    EXPECT_TRUE(strattest::Sounds().loaded.empty());

    map_.value[LEVEL_VALUE_SWIM_VARIANT] = 3;
    stSolveTable(hero, STRAT_SOLVE_HERO_LEVEL);
    EXPECT_EQ(I32(hero + r[0].second - 5), number("TARQWA3.ANI") + 1);
    EXPECT_EQ(I32(hero + r[1].second - 5), 5 + 1);
    EXPECT_EQ(strattest::Sounds().loaded, std::vector<std::string>{"TARQWA3"});
    /* The swimming animation is the level's. */
    EXPECT_EQ(FILELIST_Entry(number("TARQWA3.ANI"))->state, (vx_uint32)FILELIST_STATE_LEVEL);
}

TEST_F(StratSolve, AMaskedConditionalSoundIsNotLoadedAndReportsNotSolved)
{
    addProgram("HERO", "entry Tarq L\n"
                       "    stYarritTest 0, sfx(0, sample(\"SNOW\", 0x4))\n"
                       "    stYarritTest 0, anim(\"SKID.ANI\", 0x2 | 0x8)\n"
                       "    stPrint \"went on\"\n"
                       "    stWait 1\n"
                       "    stFileEnd\n");
    addListed("SNOW.CVG");
    addListed("SKID.ANI");
    start();
    map_.value[LEVEL_VALUE_RESOURCE_MASK] = 0x3;
    CurrentLevelMap = &map_;
    vx_uint8 *hero = stSolveStrat("Tarq", STRAT_SOLVE_HERO, nullptr);
    ASSERT_NE(hero, nullptr);
    stSolveTable(hero, STRAT_SOLVE_HERO_LEVEL);
    auto r = refs(hero);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].first, STRAT_RES_CONDSOUND);
    EXPECT_EQ(I32(hero + r[0].second - 4), 0);
    EXPECT_TRUE(strattest::Sounds().loaded.empty());
    EXPECT_EQ(FILELIST_Entry(number("SNOW.CVG"))->data, nullptr);
    /* Conditions are raw bit sets: 0x2 | 0x8 meets the mask 3, that animation is loaded. */
    EXPECT_EQ(r[1].first, STRAT_RES_CONDANIM);
    EXPECT_EQ(I32(hero + r[1].second - 4), number("SKID.ANI") + 1);

    /* Running it: the sound reference reports itself and plays slot 0 of the missing
     * value; the strat goes on. */
    Strat *s = stAddStrategy("Tarq", nullptr, nullptr, nullptr, nullptr, nullptr, STRAT_MODE_HERO, nullptr);
    ASSERT_NE(s, nullptr);
    stProcessStrategies();
    EXPECT_EQ(logged("Tarq: Not solved (SAMPLE).", VX_LOG_WARNING), 1) << allLogs();
    EXPECT_EQ(logged("Print \"went on\""), 1);
    EXPECT_EQ(s->flags & STRAT_F_KILLED, 0u);
}

TEST_F(StratSolve, ARepeatedSoundGivesTheSameReferenceForEveryKind)
{
    addProgram("ONE", "entry One none\n    stLetGVar 0, sfx(0, sample(\"TARQWA2\"))\n    stFileEnd\n");
    addProgram("TWO", "entry Two none\n    stLetGVar 0, sfx(0, sample(\"TARQWA2\"))\n    stFileEnd\n");
    addProgram("HERO", "entry Tarq L\n"
                       "    stLetGVar 0, sfx(0, sample(\"TARQWA2\", 0x1))\n"
                       "    stLetGVar 0, swimsound()\n"
                       "    stFileEnd\n");
    addListed("TARQWA2.CVG");
    start();
    map_.value[LEVEL_VALUE_RESOURCE_MASK] = 1;
    map_.value[LEVEL_VALUE_SWIM_VARIANT] = 2;
    CurrentLevelMap = &map_;
    vx_uint8 *one = stSolveStrat("One", STRAT_SOLVE_LEVEL, nullptr);
    vx_uint8 *two = stSolveStrat("Two", STRAT_SOLVE_LEVEL, nullptr);
    vx_uint8 *hero = stSolveStrat("Tarq", STRAT_SOLVE_HERO, nullptr);
    stSolveTable(hero, STRAT_SOLVE_HERO_LEVEL);
    EXPECT_EQ(strattest::Sounds().loaded.size(), 1u);
    vx_int32 ref = I32(one + refs(one)[0].second - 4);
    EXPECT_EQ(ref, 6);
    EXPECT_EQ(I32(two + refs(two)[0].second - 4), ref);
    auto h = refs(hero);
    EXPECT_EQ(I32(hero + h[0].second - 4), ref); /* conditional */
    EXPECT_EQ(I32(hero + h[1].second - 5), ref); /* swimming variant */
}

TEST_F(StratSolve, MissingNamesLeaveTheirReferences)
{
    addProgram("ALPHA", "entry Alpha none\n"
                        "    stSpawn \"Nobody\"\n"
                        "    stSetModel object(\"NONE.MOD\")\n"
                        "    stLetGVar 0, sfx(0, sample(\"QUIET\"))\n"
                        "    stFileEnd\n");
    addProgram("GHOST", "entry Ghost none\n    stFileEnd\n");
    start();
    vx_uint8 *alpha = stSolveStrat("Alpha", STRAT_SOLVE_LEVEL, nullptr);
    ASSERT_NE(alpha, nullptr);
    auto r = refs(alpha);
    EXPECT_EQ(I32(alpha + r[0].second - 9), -1); /* the slot stays unresolved */
    EXPECT_EQ(logged("Nobody: (SOLVE.C) Couldn't find strat.", VX_LOG_DEBUG), 1);
    EXPECT_EQ(I32(alpha + r[1].second - 4), 0);
    EXPECT_EQ(logged("Model \"NONE.MOD\" not in filelist.", VX_LOG_WARNING), 1);
    EXPECT_EQ(I32(alpha + r[2].second - 4), 0);
    EXPECT_TRUE(strattest::Sounds().loaded.empty());

    EXPECT_EQ(stSolveStrat("Nobody", 0, nullptr), nullptr);
    /* Listed in the index, its file missing from the archive. */
    remove(path("GHOST.BIN").c_str());
    EXPECT_EQ(stSolveStrat("Ghost", 0, nullptr), nullptr);
    EXPECT_EQ(logged("GHOST.BIN: cannot read the strat program.", VX_LOG_ERROR), 1);
}

/* A model or animation name must resolve to a model set or an animation: an empty name
 * (the look-up would match the list's first entry, a program) and a name that matches a
 * program leave their references unresolved, logged, and the program's entry keeps its
 * program. */
TEST_F(StratSolve, NamesOfNoFileOrOfAnotherKindOfFileAreNotUsed)
{
    addProgram("ALPHA", "entry Alpha none\n"
                        "    stSetModel object(\"\")\n"
                        "    stSetAnim anim(\"\")\n"
                        "    stSetModel object(\"ALPHA\")\n"
                        "    stSetAnim anim(\"ALPHA\")\n"
                        "    stFileEnd\n");
    start();
    vx_uint8 *alpha = stSolveStrat("Alpha", STRAT_SOLVE_LEVEL, nullptr);
    ASSERT_NE(alpha, nullptr);
    auto r = refs(alpha);
    ASSERT_EQ(r.size(), 4u);
    for (const auto &ref : r)
        EXPECT_EQ(I32(alpha + ref.second - 4), 0) << "reference at " << ref.second;
    EXPECT_EQ(logged("Model \"\" not in filelist.", VX_LOG_WARNING), 1);
    EXPECT_EQ(logged("Animation \"\" not in filelist.", VX_LOG_WARNING), 1);
    EXPECT_EQ(logged("Model \"ALPHA\" names a file of another kind; not used.", VX_LOG_ERROR), 1);
    EXPECT_EQ(logged("Animation \"ALPHA\" names a file of another kind; not used.", VX_LOG_ERROR), 1);
    FileListEntry *e = FILELIST_Entry(number("ALPHA.BIN"));
    EXPECT_EQ(e->data, alpha);
    EXPECT_EQ(e->kind, (vx_uint32)FILELIST_KIND_PROGRAM);
    EXPECT_EQ(stSolveStrat("Alpha", STRAT_SOLVE_LEVEL, nullptr), alpha);
}

/* Programs are outside data: a file whose size or table does not fit is refused, and a
 * table entry that points outside the code is skipped. */
TEST_F(StratSolve, DamagedProgramsAreRefused)
{
    struct {
        const char *name;
        std::vector<uint8_t> bytes;
        const char *cause;
    } table[] = {
        {"SHORT", {1, 2}, "no size word"},
        {"SIZE", {20, 0, 0, 0, 0, 0, 6, 0, 0x3b, 0, 0}, "its size says 20 bytes, the file holds 7"},
        {"TINY", {3, 0, 0, 0, 0, 0, 6}, "too short"},
        {"TABLE", {7, 0, 0, 0, 0, 0, 9, 0, 0x3b, 0, 0}, "its resource table lies outside it"},
        {"COUNT", {7, 0, 0, 0, 0, 0, 5, 0, 0x3b, 3, 0}, "its resource table runs past its end"},
        {"LINK", {9, 0, 0, 0, 0, 0, 5, 0, 0x3b, 1, 0, 0, 9}, "a link name runs past its end"},
    };
    for (auto &row : table) {
        EXPECT_EQ(stLoadProgramBuffer(row.name, row.bytes.data(), row.bytes.size()), nullptr) << row.name;
        EXPECT_EQ(logged(std::string(row.name) + ": bad strat program: " + row.cause + ".", VX_LOG_ERROR), 1)
            << row.name << "\n" << allLogs();
    }
    std::vector<uint8_t> good = {7, 0, 0, 0, 0, 0, 5, 0, 0x3b, 0, 0};
    vx_uint8 *b = stLoadProgramBuffer("GOOD", good.data(), good.size());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(stProgramSize(b), 7u);
    EXPECT_EQ(b[4], 0x3b);
}

TEST_F(StratSolve, TableEntriesOutsideTheCodeAreSkipped)
{
    addProgram("BAD", "entry Bad none\n"
                      "    stFileEnd\n"
                      "resource 2, @0x0002\n"  /* its value would overwrite the header */
                      "resource 3, @0x0400\n"  /* past the code */
                      "resource 1, @0x0005\n"  /* the slot would start before the code */
                      "resource 12\n"          /* an unknown type moves on by one byte */
                      "resource 4, @0x0004\n");
    addListed("x.ANI");
    start();
    testing::internal::CaptureStdout();
    vx_uint8 *bad = stSolveStrat("Bad", STRAT_SOLVE_LEVEL, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "?\n");
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(logged("Resource 2 at 0x0002 lies outside the program's code.", VX_LOG_ERROR), 1);
    EXPECT_EQ(logged("Resource 3 at 0x0400 lies outside the program's code.", VX_LOG_ERROR), 1);
    EXPECT_EQ(logged("Resource 1 at 0x0005 lies outside the program's code.", VX_LOG_ERROR), 1);
    EXPECT_EQ(logged("Resource 4 at 0x0004 lies outside the program's code.", VX_LOG_ERROR), 1);
    EXPECT_EQ(bad[0], 0);
    EXPECT_EQ(bad[4], 0x3b); /* untouched */
}

/* The sample game: every entry point of its index runs from the programs the build made,
 * found through the game database and the file list as the game finds them. Each is
 * given a path of two waypoints, as a map gives its movers (the others ignore it). */
TEST_F(StratSolve, SampleProgramsRunFromTheGameData)
{
    ASSERT_NO_FATAL_FAILURE(worldtest::OpenSampleDatabase());
    worldtest::Wad().overrides[STRAT_WAD_CONTEXT] = worldtest::BuildDir() + "/strats";
    FILELIST_Load();
    FILELIST_BuildIndex();
    stInitStrategies(0);
    std::vector<std::string> names;
    sqlite3_stmt *q = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(g_TarqDatabase->db, "SELECT name FROM StratIndex", -1, &q, nullptr), SQLITE_OK);
    while (sqlite3_step(q) == SQLITE_ROW)
        names.push_back((const char *)sqlite3_column_text(q, 0));
    sqlite3_finalize(q);
    ASSERT_FALSE(names.empty());
    std::vector<MapWaypoint> paths(2 * names.size());
    for (size_t i = 0; i < paths.size(); i += 2) {
        paths[i] = MapWaypoint{};
        paths[i + 1] = MapWaypoint{};
        paths[i].next = &paths[i + 1];
        paths[i + 1].prev = &paths[i];
        paths[i + 1].state.x = paths[i + 1].initial.x = 4096;
    }
    for (size_t i = 0; i < names.size(); i++) {
        const std::string &name = names[i];
        StratSolved solved = {0, 0, -1};
        vx_uint8 *program = stSolveStrat(name.c_str(), STRAT_SOLVE_LEVEL, &solved);
        ASSERT_NE(program, nullptr) << name << "\n" << allLogs();
        EXPECT_LT(solved.start, U16(program + 2)) << name; /* starts inside its code */
        StratEntry entry = {program, solved.start, solved.varClass};
        ASSERT_NE(stAddStrategy(name.c_str(), &entry, nullptr, nullptr, nullptr, &paths[2 * i], 0, nullptr), nullptr);
    }
    for (int tick = 0; tick < 5; tick++)
        stProcessStrategies();
    int alive = 0;
    for (Strat *st = StratActiveList; st; st = st->next)
        alive += !(st->flags & STRAT_F_KILLED);
    EXPECT_EQ(alive, (int)names.size()) << allLogs();
}

} // namespace
