/* The strat pool: records handed out and freed, the variable pools, named links, the
 * strat index, and the record's layout. */
#include <stddef.h>

#include <algorithm>
#include <string>
#include <vector>

#include "source/csource/strat/strat.h"
#include "source/csource/strat/strattick.h"
#include "tests/source/csource/strat/strat_test_support.h"

namespace {

using strattest::StratTest;

/* An idle program: waits a tick at a time. */
const char *kIdle = "idle: stWait 1\n    stGoto idle\n";

class StratPoolTest : public StratTest {};

TEST_F(StratPoolTest, TheLastRecordIsHandedOutFirst)
{
    addProgram("IDLE", std::string("entry Idle none\n") + kIdle);
    start();
    ASSERT_NE(StratPool, nullptr);
    EXPECT_GE((unsigned char *)StratPool, worldtest::GameArena().block.data()); /* from the game arena */
    Strat *a = create("Idle");
    Strat *b = create("Idle");
    EXPECT_EQ(a, &StratPool[STRAT_POOL_SIZE - 1]);
    EXPECT_EQ(b, &StratPool[STRAT_POOL_SIZE - 2]);
    /* New strats head the active list. */
    EXPECT_EQ(StratActiveList, b);
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(a->prev, b);
    EXPECT_EQ(a->flags, STRAT_F_DRAWABLE);
    EXPECT_EQ(a->pc, STRAT_CODE_START);
    EXPECT_STREQ(a->name, "Idle");

    /* A restart in place keeps the pool; a new level takes a new one. */
    Strat *pool = StratPool;
    stInitStrategies(1);
    EXPECT_EQ(StratPool, pool);
    EXPECT_EQ(StratActiveList, nullptr);
    stInitStrategies(0);
    EXPECT_NE(StratPool, pool);
}

TEST_F(StratPoolTest, The181stStratIsRefusedNamingItsParent)
{
    addProgram("IDLE", std::string("entry Idle none\nentry Boss none\n") + kIdle);
    start();
    Strat *boss = create("Boss");
    ASSERT_NE(boss, nullptr);
    for (int i = 1; i < STRAT_POOL_SIZE; i++)
        ASSERT_NE(create("Idle"), nullptr) << i;
    testing::internal::CaptureStdout();
    EXPECT_EQ(create("Idle", STRAT_MODE_SPAWNED, boss), nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(logged("Boss: stAddStrategy(Idle): Out of strats.", VX_LOG_ERROR), 1) << allLogs();
    EXPECT_EQ(out, "Idle: out of slots.\n");

    /* Freed records go back on the free list and are handed out again. */
    Strat *last = StratActiveList;
    last->flags |= STRAT_F_KILLED;
    stProcessStrategies();
    EXPECT_EQ(StratFreeList, last);
    EXPECT_EQ(create("Idle"), last);
}

TEST_F(StratPoolTest, A61stSmallStratWarnsAndStillRuns)
{
    /* Each strat prints once; the variable block does not matter to that. */
    addProgram("SMALL", "entry Small S\n    stPrint \"running\"\nloop: stWait 1\n    stGoto loop\n");
    start();
    std::vector<Strat *> strats;
    for (int i = 0; i < 61; i++)
        strats.push_back(create("Small"));
    for (int i = 0; i < 60; i++) {
        ASSERT_NE(strats[i]->vars, nullptr);
        EXPECT_EQ(stVarCount(strats[i]), 4);
    }
    /* The lowest free block goes first, and blocks are 4 variables apart. */
    EXPECT_EQ(strats[1]->vars - strats[0]->vars, 4);
    EXPECT_EQ(strats[60]->vars, nullptr);
    EXPECT_EQ(stVarCount(strats[60]), 0);
    EXPECT_EQ(logged("Small: Out of S variables", VX_LOG_WARNING), 1);
    stProcessStrategies();
    EXPECT_EQ(logged("Print \"running\""), 61);
    EXPECT_EQ(strats[60]->flags & STRAT_F_KILLED, 0u);

    /* A freed strat gives its block back; the next one takes it as the last owner left it. */
    strats[0]->vars[2] = 1234;
    strats[0]->flags |= STRAT_F_KILLED;
    stProcessStrategies();
    Strat *again = create("Small");
    ASSERT_NE(again->vars, nullptr);
    EXPECT_EQ(again->vars[2], 1234);
}

TEST_F(StratPoolTest, VariableClassesHaveTheirBlockSizes)
{
    std::string text;
    const char *classes[] = {"none", "S", "M", "L", "XL", "XXL", "SXXL"};
    for (const char *c : classes)
        text += std::string("entry V") + c + " " + c + "\n";
    addProgram("VARS", text + kIdle);
    start();
    int expected[] = {0, 4, 8, 16, 32, 64, 192};
    for (int i = 0; i < 7; i++) {
        Strat *s = create(std::string("V") + classes[i]);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(stVarCount(s), expected[i]) << classes[i];
    }
    /* The two largest pools have one block each. */
    EXPECT_EQ(create("VXXL")->vars, nullptr);
    EXPECT_EQ(logged("VXXL: Out of XXL variables"), 1);
    EXPECT_EQ(create("VSXXL")->vars, nullptr);
    EXPECT_EQ(logged("VSXXL: Out of SXXL variables"), 1);
}

TEST_F(StratPoolTest, LinksTakeTheStratNearestTheTail)
{
    addProgram("GATE", "link \"Lever\"\nlink \"Nobody\"\nlink \"Lamp\"\nentry Gate none\n" + std::string(kIdle));
    addProgram("LEVER", std::string("entry Lever none\nentry Lamp none\n") + kIdle);
    start();
    Strat *tail = create("Lever");
    Strat *lamp = create("Lamp");
    Strat *head = create("Lever");
    Strat *gate = create("Gate");
    EXPECT_EQ(gate->link[0], nullptr); /* pending until resolved */
    stResolveLinks();
    /* The active list runs gate, head, lamp, tail: the last match in list order wins. */
    EXPECT_EQ(gate->link[0], tail);
    EXPECT_EQ(gate->link[1], nullptr);
    EXPECT_EQ(gate->link[2], lamp);
    EXPECT_NE(head, tail);

    /* A child shares its parent's slots without links of its own; a strat spawned during
     * play has its links resolved at once. */
    Strat *child = create("Gate", STRAT_MODE_CHILD, gate);
    EXPECT_EQ(child->link[0], tail);
    EXPECT_EQ(child->link[2], lamp);
    EXPECT_EQ(gate->child, child);
    EXPECT_TRUE(child->flags & STRAT_F_ATTACHED);
    EXPECT_EQ(child->parent, gate);
    Strat *spawned = create("Gate", STRAT_MODE_SPAWNED, gate);
    EXPECT_EQ(spawned->link[0], tail);
    EXPECT_EQ(spawned->link[2], lamp);
    EXPECT_FALSE(spawned->flags & STRAT_F_ATTACHED);
    for (auto &l : StratLinks)
        EXPECT_EQ(l.pending, 0);
}

TEST_F(StratPoolTest, EachOwnerCountsItsSlotsAndExtraLinksAreDropped)
{
    std::string many;
    for (int i = 0; i < 5; i++)
        many += "link \"T" + std::to_string(i) + "\"\n";
    addProgram("MANY", many + "entry Many none\n" + kIdle);
    addProgram("TARGETS", "entry T0 none\nentry T1 none\nentry T2 none\nentry T3 none\nentry T4 none\n" +
                              std::string(kIdle));
    start();
    Strat *t[5];
    for (int i = 0; i < 5; i++)
        t[i] = create("T" + std::to_string(i));
    Strat *a = create("Many");
    Strat *b = create("Many");
    stResolveLinks();
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(a->link[i], t[i]) << i;
        EXPECT_EQ(b->link[i], t[i]) << i;
    }
    /* The link table holds 32: the seventh strat's last three links are not recorded. */
    for (int i = 0; i < 7; i++)
        create("Many");
    int pending = 0;
    for (auto &l : StratLinks)
        pending += l.pending;
    EXPECT_EQ(pending, STRAT_LINK_COUNT);
}

TEST_F(StratPoolTest, ReusedRecordsStartClean)
{
    addProgram("IDLE", "link \"Idle\"\nentry Idle S\n" + std::string(kIdle));
    start();
    Strat *a = create("Idle");
    stResolveLinks();
    EXPECT_EQ(a->link[0], a);
    a->flags |= STRAT_F_KILLED | STRAT_F_RISING;
    a->flags2 = STRAT_F2_HANGING;
    a->triggers[3].type = 2;
    a->returnDepth = 5;
    a->scale[1] = 99;
    a->eyeFrameCount = 2;
    stProcessStrategies();
    Strat *b = create("Idle");
    ASSERT_EQ(b, a);
    EXPECT_EQ(b->flags, STRAT_F_DRAWABLE);
    EXPECT_EQ(b->flags2, 0u);
    EXPECT_EQ(b->triggers[3].type, STRAT_TRIGGER_END);
    EXPECT_EQ(b->triggers[3].index, 3);
    EXPECT_EQ(b->triggerCursor, &b->triggers[0]);
    EXPECT_EQ(b->returnDepth, 0u);
    EXPECT_EQ(b->scale[1], 4096);
    EXPECT_EQ(b->shadowScale, 65536);
    EXPECT_EQ(b->probes[0].floorPiece, -2);
    EXPECT_EQ(b->probes[7].ceilingPolygon, 0xFFFF);
    /* The last owner's link is not inherited before the new strat's links resolve. */
    EXPECT_EQ(b->link[0], nullptr);
}

TEST_F(StratPoolTest, TheStratIndexFindsNames)
{
    addProgram("HERO", "entry Tarq L\nentry SwimmingTarq L\n" + std::string(kIdle));
    addProgram("ANAMEOF8", "entry ExactlyTwentyThreeChars XL\n" + std::string(kIdle));
    start();
    struct {
        const char *name;
        bool found;
        const char *file;
        int cls;
    } table[] = {
        {"Tarq", true, "HERO", 3},
        {"SwimmingTarq", true, "HERO", 3},
        {"ExactlyTwentyThreeChars", true, "ANAMEOF8", 4}, /* a file name of 8 has no terminator */
        {"tarq", false, "", 0},
        {"Nobody", false, "", 0},
        {"", false, "", 0},
    };
    for (auto &row : table) {
        StratIndexEntry e;
        StratIndexEntry *found = stFindStratInfo(row.name, &e);
        EXPECT_EQ(found != nullptr, row.found) << row.name;
        if (!found)
            continue;
        EXPECT_EQ(std::string(e.file_name, strnlen(e.file_name, sizeof e.file_name)), row.file) << row.name;
        EXPECT_EQ(e.var_size, row.cls) << row.name;
        EXPECT_EQ(e.pc, STRAT_CODE_START) << row.name;
    }
    /* Created by name alone: the index and the file list give the program. */
    EXPECT_EQ(stAddStrategy("Tarq", nullptr, nullptr, nullptr, nullptr, nullptr, STRAT_MODE_HERO, nullptr),
              nullptr); /* not loaded yet */
    EXPECT_EQ(logged("Strategy not in filelist (STRATS\\HERO.BIN)", VX_LOG_ERROR), 1);
    ASSERT_NE(stSolveStrat("Tarq", STRAT_SOLVE_HERO, nullptr), nullptr);
    Strat *hero = stAddStrategy("Tarq", nullptr, nullptr, nullptr, nullptr, nullptr, STRAT_MODE_HERO, nullptr);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(PlayerStrat, hero);
    EXPECT_EQ(hero->flags, STRAT_F_DRAWABLE | STRAT_F_PLAYER | STRAT_F_JUMP_CONTROL);
    EXPECT_EQ(stAddStrategy("Nobody", nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(logged("Nobody: Couldn't find strat.", VX_LOG_ERROR), 1);
}

TEST_F(StratPoolTest, IndexEntriesAreReadOncePerLevelAndNeverFromAnotherDatabase)
{
    addProgram("HERO", "entry Tarq L\n" + std::string(kIdle));
    start();
    VxLogLevelSet(VX_LOG_VERBOSE); /* each query of the database logs its text */
    const std::string query = "FROM StratIndex WHERE name = 'Tarq'";
    StratIndexEntry e;
    for (int i = 0; i < 3; i++)
        ASSERT_NE(stFindStratInfo("Tarq", &e), nullptr) << i;
    EXPECT_EQ(logged(query, VX_LOG_VERBOSE), 1) << allLogs();
    /* A name the database does not know is asked, and reported, every time. */
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(stFindStratInfo("Nobody", &e), nullptr);
    EXPECT_EQ(logged("Unknown strat 'Nobody'.", VX_LOG_WARNING), 2);
    /* A level start reads the index again. */
    stForgetStratInfo();
    ASSERT_NE(stFindStratInfo("Tarq", &e), nullptr);
    EXPECT_EQ(logged(query, VX_LOG_VERBOSE), 2);

    /* Another database (opened where the first one was, as likely as not) gives its own
     * entry for the same name. */
    index_.clear();
    directory_.clear();
    addProgram("HERO2", "entry Tarq S\n" + std::string(kIdle));
    start();
    ASSERT_NE(stFindStratInfo("Tarq", &e), nullptr);
    EXPECT_EQ(std::string(e.file_name, strnlen(e.file_name, sizeof e.file_name)), "HERO2");
    EXPECT_EQ(e.var_size, 1);
}

TEST_F(StratPoolTest, SortingTheActiveListKeepsTheOrderOfStratsThatTie)
{
    addProgram("IDLE", "entry Idle none\n" + std::string(kIdle));
    start();
    /* Heights in creation order (the list holds them newest first); the player flag on
     * one of them where its index is given. Lower strats come first, the player before
     * all, ties in the order the list had them. */
    const struct {
        std::vector<int> heights;
        int player;
    } table[] = {
        {{}, -1},
        {{5}, 0},
        {{1, 2, 3, 4, 5, 6}, -1},
        {{6, 5, 4, 3, 2, 1}, -1},
        {{3, 3, 3, 3}, 2},
        {{4, 1, 4, 2, 1, 4, 3, 2, 1, 0}, 5},
        {{9, 2, 7, 2, 9, 0, 7, 7, 2, 9, 0, 1}, 11},
    };
    auto before = [](const Strat *b, const Strat *a) {
        if (b->flags & STRAT_F_PLAYER)
            return 1;
        return (int)(!(a->flags & STRAT_F_PLAYER) && a->pose.pos[1] > b->pose.pos[1]);
    };
    for (auto &row : table) {
        stInitStrategies(1);
        for (size_t i = 0; i < row.heights.size(); i++) {
            Strat *s = create("Idle");
            ASSERT_NE(s, nullptr);
            s->pose.pos[1] = row.heights[i];
            if ((int)i == row.player)
                s->flags |= STRAT_F_PLAYER;
        }
        std::vector<Strat *> want;
        for (Strat *s = StratActiveList; s; s = s->next)
            want.push_back(s);
        std::stable_sort(want.begin(), want.end(), [&](Strat *x, Strat *y) { return before(x, y) != 0; });
        stSortActiveList(before);
        std::vector<Strat *> got;
        const Strat *prev = nullptr;
        for (Strat *s = StratActiveList; s; s = s->next) {
            EXPECT_EQ(s->prev, prev) << "the back links follow";
            prev = s;
            got.push_back(s);
        }
        EXPECT_EQ(got, want) << "strats: " << row.heights.size();
    }
}

TEST_F(StratPoolTest, PlacementWaypointsAndParameters)
{
    addProgram("IDLE", "entry Idle none\n" + std::string(kIdle));
    start();
    MapWaypoint w[3] = {};
    w[0].next = &w[1];
    w[1].prev = &w[0];
    w[1].next = &w[2];
    w[2].prev = &w[1];
    StratPlacement place = {{0, 1024, 0}, 0, {4096, -8192, 12288}};
    vx_int32 params[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    StratSolved solved;
    vx_uint8 *body = stSolveStrat("Idle", 0, &solved);
    StratEntry entry = {body, solved.start, solved.varClass};
    MapObject object = {};
    Strat *s = stAddStrategy("Idle", &entry, &place, nullptr, params, &w[0], STRAT_MODE_PLAIN, &object);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->pose.pos[1], -8192);
    EXPECT_EQ(s->startPose.pos[2], 12288);
    EXPECT_EQ(s->pose.angle[1], 1024);
    EXPECT_EQ(s->matrix.t[0], 4096);
    EXPECT_EQ(s->matrix.m.m[0][2], 4096); /* a quarter turn of yaw */
    EXPECT_EQ(s->waypoint, &w[0]);
    EXPECT_EQ(s->firstWaypoint, &w[0]);
    EXPECT_EQ(s->lastWaypoint, &w[2]);
    EXPECT_EQ(s->params[7], 8);
    EXPECT_EQ(s->mapObject, &object);
}

/* The fields the collision, cameras, renderer and screens read keep their places. */
TEST(StratRecord, LayoutKeepsItsSize)
{
    EXPECT_EQ(sizeof(Strat), 2344u);
    EXPECT_EQ(sizeof(StratTrigger), 24u);
    EXPECT_EQ(sizeof(StratProbe), 8u);
    EXPECT_EQ(offsetof(Strat, reserved) + STRAT_RESERVED_BYTES, 2344u);
}

} // namespace
