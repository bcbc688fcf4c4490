/* The boss trackers: a hit tracker counting the hero's attacks down to the defeat, a
 * counter stepping down or jumping straight to 0, the crystal boss counting up, the ice
 * boss's pieces, silent removal, only the matching tracker activating on a level start,
 * the hub logging every event with or without listeners, and the blows and the defeat
 * marking the level as one with a kill. */
#include <string>
#include <vector>

#include "source/csource/app/achievements.h"
#include "source/csource/strat/boss.h"
#include "source/csource/strat/gameplay.h"
#include "tests/source/csource/strat/strat_test_support.h"

namespace {

/* Records what it hears as text. */
class Recorder : public BossListener {
public:
    void OnBossStart(BossTracker *t, int world, int subLevel) override
    {
        events.push_back("start " + std::to_string(t->GetBossId()) + " " + std::to_string(world) + "/" +
                         std::to_string(subLevel));
    }
    void OnBossHealthChanged(BossTracker *t, vx_uint32 from, vx_uint32 to) override
    {
        events.push_back("hp " + std::to_string(t->GetBossId()) + " " + std::to_string(from) + "->" + std::to_string(to));
    }
    void OnBossDefeated(BossTracker *t) override { events.push_back("defeat " + std::to_string(t->GetBossId())); }
    void OnBossChanged(BossTracker *) override { events.push_back("changed"); }
    std::vector<std::string> events;
};

class Boss : public strattest::StratTest {
protected:
    void SetUp() override
    {
        StratTest::SetUp();
        addProgram("BOSSES", "entry Zudivu L\nentry BossVededo L\nentry BalloonBoss L\nentry CrystalBoss L\n"
                             "entry IceBoss L\nentry LevelEnder none\nentry BossZudoz L\nentry BossZudozPart2 L\n"
                             "entry BossZudozPart3 L\nentry Tarq none\n"
                             "w: stGoto w\n");
        start();
        hero = create("Tarq", STRAT_MODE_HERO);
        BOSS_AddListener(&rec);
    }
    void TearDown() override
    {
        BOSS_RemoveListener(&rec);
        StratTest::TearDown();
    }
    static void setVar(Strat *s, int n, int value) { s->vars[n] = value << 16; }
    std::vector<std::string> take()
    {
        std::vector<std::string> e = rec.events;
        rec.events.clear();
        return e;
    }
    Recorder rec;
    Strat *hero = nullptr;
};

/* Zudivu found with 3 hit points shows 3; hits count only with the gate at 1 and the
 * hero attacking; each counted hit reports stored - 1 -> h - 1 (a skipped step shows as
 * one change), and the hit that finds 1 reports the defeat and frees the tracker. */
TEST_F(Boss, HitTrackerCountsAttacksDownToTheDefeat)
{
    Strat *boss = create("Zudivu");
    setVar(boss, 8, 3);
    setVar(boss, 5, 1);
    BOSS_OnLevelStart(13, 2);
    BossTracker *t = BOSS_Hub().GetActiveTracker();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetBossId(), 0);
    EXPECT_EQ(t->GetValue(), 3);
    EXPECT_EQ(t->GetMaxValue(), 3);
    EXPECT_EQ(take(), (std::vector<std::string>{"start 0 13/2"}));

    struct Hit {
        int hp, gate;
        bool attacking;
        std::vector<std::string> events;
        int value;
    } hits[] = {
        {3, 1, false, {}, 3},                     /* not attacking */
        {3, 0, true, {}, 3},                      /* gate closed */
        {3, 1, true, {"hp 0 3->2"}, 2},           /* the hit found the points still at 3 */
        {3, 1, true, {}, 2},                      /* unchanged */
        {1, 1, true, {"hp 0 2->0", "defeat 0"}, -1},
    };
    for (const Hit &h : hits) {
        SCOPED_TRACE(h.hp);
        setVar(boss, 8, h.hp);
        setVar(boss, 5, h.gate);
        if (h.attacking)
            hero->flags |= STRAT_F_ATTACKING;
        else
            hero->flags &= ~STRAT_F_ATTACKING;
        BOSS_OnStratHit(boss);
        EXPECT_EQ(take(), h.events);
        EXPECT_EQ(t->GetValue(), h.value);
    }
    EXPECT_FALSE(t->IsActive());
    EXPECT_EQ(BOSS_Hub().GetActiveTracker(), nullptr);
    BOSS_OnStratHit(boss);
    EXPECT_TRUE(take().empty());

    /* A hit that finds 2 with 4 stored reports 3 -> 1. */
    setVar(boss, 8, 3);
    BOSS_OnLevelStart(13, 2);
    take();
    setVar(boss, 8, 2);
    BOSS_OnStratHit(boss);
    EXPECT_EQ(take(), (std::vector<std::string>{"hp 0 3->1"}));
}

/* A counter steps down tick by tick to its defeat; one that jumps from 3 to 0 reports
 * 3 -> 0 and the defeat in the same update. */
TEST_F(Boss, CounterTrackerStepsOrJumpsToTheDefeat)
{
    struct Case {
        std::vector<int> counters; /* the boss's counter at each tick */
        std::vector<std::string> events;
    } cases[] = {
        {{3, 2, 2, 1, 0}, {"hp 1 3->2", "hp 1 2->1", "hp 1 1->0", "defeat 1"}},
        {{3, 0}, {"hp 1 3->0", "defeat 1"}},
    };
    for (const Case &c : cases) {
        Strat *boss = create("BossVededo");
        setVar(boss, 2, 3);
        BOSS_OnLevelStart(17, 2);
        EXPECT_EQ(take(), (std::vector<std::string>{"start 1 17/2"}));
        for (int k : c.counters) {
            setVar(boss, 2, k);
            BOSS_Update(1.0f / 30.0f);
            if (BossTracker *t = BOSS_Hub().GetActiveTracker()) {
                EXPECT_EQ(t->GetValue(), k);
            }
        }
        EXPECT_EQ(take(), c.events);
        EXPECT_EQ(BOSS_Hub().GetActiveTracker(), nullptr);
        boss->flags |= STRAT_F_KILLED;
        stFreeStrat(boss);
    }
}

/* The crystal boss counts up to 4 and shows what is left. */
TEST_F(Boss, CrystalBossCountsUp)
{
    Strat *boss = create("CrystalBoss");
    setVar(boss, 11, 1);
    BOSS_OnLevelStart(54, 0);
    BossTracker *t = BOSS_Hub().GetActiveTracker();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetBossId(), 10);
    EXPECT_EQ(t->GetValue(), 3);
    EXPECT_EQ(t->GetMaxValue(), 4);
    setVar(boss, 11, 2);
    BOSS_Update(0);
    setVar(boss, 11, 4);
    BOSS_Update(0);
    EXPECT_EQ(take(), (std::vector<std::string>{"start 10 54/0", "hp 10 3->2", "hp 10 2->0", "defeat 10"}));
}

/* Freeing the boss strat ends a hit tracker silently: no defeat reaches the bar. */
TEST_F(Boss, RemovingTheBossEndsItsTrackerSilently)
{
    Strat *boss = create("BossZudoz");
    setVar(boss, 12, 3);
    BOSS_OnLevelStart(47, 2);
    ASSERT_NE(BOSS_Hub().GetActiveTracker(), nullptr);
    take();
    boss->flags |= STRAT_F_KILLED;
    stProcessStrategies(); /* frees it */
    EXPECT_EQ(BOSS_Hub().GetActiveTracker(), nullptr);
    EXPECT_TRUE(take().empty());
}

/* Three bosses share world 47: a level start activates only the tracker of its
 * sub-level, and a tracker whose boss strat is absent stays inactive. */
TEST_F(Boss, OnlyTheMatchingTrackerActivates)
{
    create("BossZudoz");
    create("BossZudozPart2");
    create("BossZudozPart3");
    struct Case {
        int world, subLevel, active;
    } cases[] = {{47, 2, 7}, {47, 3, 8}, {47, 4, 9}, {47, 5, -1}, {13, 2, -1}, {48, 3, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.world) + "/" + std::to_string(c.subLevel));
        BOSS_OnLevelStart(c.world, c.subLevel);
        int activeCount = 0;
        for (int id = 0; id < BOSS_TRACKER_COUNT; id++)
            activeCount += BOSS_Hub().GetTracker(id)->IsActive();
        BossTracker *t = BOSS_Hub().GetActiveTracker();
        EXPECT_EQ(t ? t->GetBossId() : -1, c.active);
        EXPECT_EQ(activeCount, c.active >= 0 ? 1 : 0);
    }
}

/* The ice boss: each "IceBoss" piece freed counts one of seven; the level ender whose
 * parent is the last piece reports 1 -> 0 and the defeat. */
TEST_F(Boss, IceBossPiecesAndTheLevelEnder)
{
    Strat *first = create("IceBoss");
    BOSS_OnLevelStart(27, 2);
    EXPECT_EQ(take(), (std::vector<std::string>{"start 3 27/2"}));
    Strat *a = create("IceBoss");
    Strat *b = create("IceBoss");
    first->flags |= STRAT_F_KILLED;
    stFreeStrat(first);
    a->flags |= STRAT_F_KILLED;
    stFreeStrat(a);
    EXPECT_EQ(BOSS_Hub().GetActiveTracker()->GetValue(), 5);
    /* An ender whose parent is not the last piece ends nothing. */
    Strat *stray = create("LevelEnder", STRAT_MODE_PLAIN, hero);
    BOSS_OnLevelEnd(stray);
    Strat *ender = create("LevelEnder", STRAT_MODE_PLAIN, b);
    BOSS_OnLevelEnd(ender);
    EXPECT_EQ(take(), (std::vector<std::string>{"hp 3 7->6", "hp 3 6->5", "hp 3 1->0", "defeat 3"}));
    EXPECT_EQ(BOSS_Hub().GetActiveTracker(), nullptr);
}

/* The boss's blows and its defeat mark the level as one with a kill in the game itself,
 * with no screen listening; a start, or health regained or unchanged, does not. */
TEST_F(Boss, ABlowOrTheDefeatMarksTheLevelWithAKillWithoutAScreen)
{
    BOSS_RemoveListener(&rec);
    Strat *boss = create("Zudivu");
    setVar(boss, 8, 3);
    setVar(boss, 5, 1);
    LevelAchievementFlags = LevelAchievementFlagsRecord{};
    BOSS_OnLevelStart(13, 2);
    BossTracker *t = BOSS_Hub().GetActiveTracker();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(LevelAchievementFlags.killed, 0) << "a start is no kill";

    const struct {
        const char *what;
        void (*event)(BossTracker *);
        int killed;
    } cases[] = {
        {"health regained", [](BossTracker *b) { BOSS_Hub().OnBossHealthChanged(b, 1, 3); }, 0},
        {"health unchanged", [](BossTracker *b) { BOSS_Hub().OnBossHealthChanged(b, 2, 2); }, 0},
        {"a blow", [](BossTracker *b) { BOSS_Hub().OnBossHealthChanged(b, 3, 2); }, 1},
        {"the defeat alone", [](BossTracker *b) { BOSS_Hub().OnBossDefeated(b); }, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LevelAchievementFlags = LevelAchievementFlagsRecord{};
        c.event(t);
        EXPECT_EQ(LevelAchievementFlags.killed, c.killed);
        EXPECT_EQ(LevelAchievementFlags.hit | LevelAchievementFlags.collected | LevelAchievementFlags.creatures, 0);
    }

    /* The fight as the tick plays it: the hero's stomps count Zudivu down to its defeat. */
    LevelAchievementFlags = LevelAchievementFlagsRecord{};
    hero->flags |= STRAT_F_ATTACKING;
    setVar(boss, 8, 1);
    BOSS_OnStratHit(boss);
    EXPECT_FALSE(t->IsActive()) << "defeated";
    EXPECT_EQ(LevelAchievementFlags.killed, 1);
    BOSS_AddListener(&rec);
}

/* The hub logs each event under "TARQ" also when no listener hears it; a listener
 * removed hears nothing more. */
TEST_F(Boss, TheHubLogsWithoutListeners)
{
    BOSS_RemoveListener(&rec);
    BOSS_RemoveListener(&rec); /* not there: nothing happens */
    Strat *boss = create("BalloonBoss");
    setVar(boss, 9, 2);
    BOSS_OnLevelStart(43, 2);
    setVar(boss, 9, 0);
    BOSS_Update(0);
    EXPECT_TRUE(rec.events.empty());
    EXPECT_EQ(logged("BOSS START BalloonBoss...", VX_LOG_INFO), 1) << allLogs();
    EXPECT_EQ(logged("BOSS HP CHANGE BalloonBoss... 2 -> 0", VX_LOG_INFO), 1);
    EXPECT_EQ(logged("BOSS DEFEAT BalloonBoss!!!", VX_LOG_INFO), 1);
    BOSS_AddListener(&rec);
}

} // namespace
