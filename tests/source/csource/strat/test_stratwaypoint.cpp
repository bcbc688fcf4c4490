/* Walking a strat's waypoint list, pushing and pulling waypoints, deleting them, easing
 * the speed along the yaw, remembering and restoring the placement, and stepping a
 * variable. */
#include <string>
#include <vector>

#include "formats/levelmap.h"
#include "tests/source/csource/strat/strat_test_support.h"

namespace {

class StratWaypoint : public strattest::StratTest {
protected:
    void program(const std::vector<std::string> &cases)
    {
        addCases("WAYS", cases);
        start();
    }
    /* A chain of n waypoints at x = 0, 4096, 8192 ... given to the strat. */
    void chain(Strat *s, int n)
    {
        points_.assign(n, MapWaypoint{});
        for (int i = 0; i < n; i++) {
            points_[i].state.x = i * 4096;
            points_[i].next = i + 1 < n ? &points_[i + 1] : nullptr;
            points_[i].prev = i > 0 ? &points_[i - 1] : nullptr;
        }
        s->waypoint = s->firstWaypoint = n ? &points_[0] : nullptr;
        s->lastWaypoint = n ? &points_[n - 1] : nullptr;
    }
    int current(const Strat *s) const
    {
        return s->waypoint ? (int)(s->waypoint - points_.data()) : -1;
    }
    /* The list as the strat sees it, forwards from its first. */
    std::vector<int> forwards(const Strat *s) const
    {
        std::vector<int> out;
        for (const MapWaypoint *w = s->firstWaypoint; w && out.size() < 16; w = w->next)
            out.push_back((int)(w - points_.data()));
        return out;
    }
    std::vector<int> backwards(const Strat *s) const
    {
        std::vector<int> out;
        for (const MapWaypoint *w = s->lastWaypoint; w && out.size() < 16; w = w->prev)
            out.push_back((int)(w - points_.data()));
        return out;
    }
    std::vector<MapWaypoint> points_;
};

TEST_F(StratWaypoint, NextAndPrevWrapAndFirstGoesBack)
{
    /* Each step yields so the test sees every waypoint the strat visits. */
    program({"loop0: stNextWaypoint\n    stGoto loop0", "loop1: stPrevWaypoint\n    stGoto loop1",
             "    stNextWaypoint\n    stNextWaypoint\n    stFirstWaypoint"});
    Strat *a = make(0);
    chain(a, 3);
    std::vector<int> seen;
    for (int i = 0; i < 4; i++) {
        step(a);
        seen.push_back(current(a));
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1}));

    Strat *b = make(1);
    chain(b, 3);
    seen.clear();
    for (int i = 0; i < 4; i++) {
        step(b);
        seen.push_back(current(b));
    }
    EXPECT_EQ(seen, (std::vector<int>{2, 1, 0, 2}));

    Strat *c = make(2);
    chain(c, 3);
    step(c);
    EXPECT_EQ(current(c), 0);
    EXPECT_EQ(logged("Print \"done2\""), 1);
}

TEST_F(StratWaypoint, WithoutWaypointsTheStratIsLoggedAndRemovedAtTheEndOfTheTick)
{
    struct Case {
        const char *command;
        const char *message;
    };
    const Case cases[] = {
        {"stFirstWaypoint", "Does not have any waypoints, killing..."},
        {"stNextWaypoint", "Does not have any waypoints, killing..."},
        {"stPrevWaypoint", "Does not have any waypoints, killing..."},
        {"stDeleteWaypoint", "Does not have any waypoints, killing..."},
    };
    std::vector<std::string> programs;
    for (const Case &c : cases)
        programs.push_back(std::string("    ") + c.command);
    program(programs);
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(cases[i].command);
        Strat *s = make((int)i);
        ASSERT_NE(s, nullptr);
        stProcessStrategies(); /* runs and is marked */
        EXPECT_TRUE(s->flags & STRAT_F_KILLED);
        EXPECT_EQ(logged("Case" + std::to_string(i) + ": " + cases[i].message, VX_LOG_ERROR), 1) << allLogs();
        EXPECT_EQ(logged("done" + std::to_string(i)), 0);
        stProcessStrategies(); /* freed */
        EXPECT_EQ(StratActiveList, nullptr);
    }
}

TEST_F(StratWaypoint, PullRestoresThePushedWaypointAndRefusesAPlaceOutsideTheList)
{
    program({"    stNextWaypoint\n    stPushWaypoint\n    stNextWaypoint\n    stNextWaypoint\n    stPullWaypoint",
             "    stPushWaypoint\n    stWait 1\n    stPullWaypoint",
             /* a place pushed on a longer list, pulled after the list was cut short */
             "    stNextWaypoint\n    stNextWaypoint\n    stPushWaypoint\n    stWait 1\n    stPullWaypoint",
             /* a return address is not a waypoint either */
             "    stRepeat\n    stPullWaypoint"});
    Strat *a = make(0);
    chain(a, 4);
    step(a);
    EXPECT_EQ(current(a), 1);
    EXPECT_EQ(a->returnDepth, 0u);

    /* Nothing current: nothing comes back. */
    Strat *b = make(1);
    chain(b, 3);
    b->waypoint = nullptr;
    step(b);
    b->waypoint = &points_[1];
    step(b);
    EXPECT_EQ(current(b), -1);
    EXPECT_EQ(logged("done1"), 1);

    Strat *c = make(2);
    chain(c, 3);
    step(c);
    points_[1].next = nullptr;
    c->lastWaypoint = &points_[1];
    step(c);
    EXPECT_TRUE(c->flags & STRAT_F_KILLED);
    EXPECT_EQ(logged("Case2: @ address", VX_LOG_WARNING), 1) << allLogs();
    EXPECT_EQ(logged("pulled waypoint 2 is not in the list"), 1);

    Strat *d = make(3);
    chain(d, 2);
    step(d);
    EXPECT_TRUE(d->flags & STRAT_F_KILLED);
    EXPECT_EQ(logged("done3"), 0);
}

TEST_F(StratWaypoint, DeleteUnlinksTheCurrentWaypointAndKeepsBothEndsRight)
{
    /* Which waypoint is current when deleted, and what the list looks like after. */
    struct Case {
        int count, at;
        std::vector<int> forwards, backwards;
        int current;
    };
    const Case cases[] = {
        {4, 0, {1, 2, 3}, {3, 2, 1}, 1}, /* the first: its next becomes the first */
        {4, 2, {0, 1, 3}, {3, 1, 0}, 3}, /* the middle */
        {4, 3, {0, 1, 2}, {2, 1, 0}, 0}, /* the last: current wraps to the first */
        {2, 1, {0}, {0}, 0},
    };
    program({"    stDeleteWaypoint", "    stDeleteWaypoint\nloop1: stPrevWaypoint\n    stGoto loop1"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.at);
        Strat *s = make(0);
        chain(s, c.count);
        s->waypoint = &points_[c.at];
        step(s);
        EXPECT_EQ(forwards(s), c.forwards);
        EXPECT_EQ(backwards(s), c.backwards);
        EXPECT_EQ(current(s), c.current);
        EXPECT_FALSE(s->flags & STRAT_F_KILLED);
    }

    /* The last one left: logged, the strat removed, the list untouched. */
    Strat *s = make(0);
    chain(s, 1);
    step(s);
    EXPECT_TRUE(s->flags & STRAT_F_KILLED);
    EXPECT_EQ(logged("Case0: Does not have any more waypoints, killing...", VX_LOG_ERROR), 1);
    EXPECT_EQ(current(s), 0);

    /* After deleting the last, stepping backwards never reaches it. */
    Strat *t = make(1);
    chain(t, 3);
    t->waypoint = &points_[2];
    std::vector<int> seen;
    for (int i = 0; i < 3; i++) {
        step(t);
        seen.push_back(current(t));
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 0, 1}));
}

TEST_F(StratWaypoint, NearestNextMovesOnWhenTheNextIsNoNearerThanTheCurrent)
{
    program({"    stNearestWaypointNext", "    stNearestWaypointPrev"});
    struct Case {
        vx_int32 x;
        int from, to;
    };
    /* Waypoints at x = 0, 4096, 8192. */
    const Case cases[] = {
        {0, 0, 1},    /* nearer the current: moves on */
        {2048, 0, 1}, /* as far from both */
        {4096, 0, 0}, /* on the next already: stays */
        {8192, 2, 0}, /* the last's next is the first */
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        Strat *s = make(0);
        chain(s, 3);
        s->waypoint = &points_[c.from];
        s->pose.pos[0] = c.x;
        step(s);
        EXPECT_EQ(current(s), c.to);
    }
    Strat *s = make(0);
    chain(s, 0);
    step(s);
    EXPECT_FALSE(s->flags & STRAT_F_KILLED);

    Strat *p = make(1);
    chain(p, 3);
    p->waypoint = &points_[1];
    step(p);
    EXPECT_EQ(current(p), 1);
    EXPECT_EQ(logged("done1"), 1);
}

TEST_F(StratWaypoint, SpeedUpEasesTowardTheTargetAndMovesAlongTheYaw)
{
    program({"loop0: stSpeedUp 1\n    stGoto loop0", "loop1: stSmoothSpeed 0x80\n    stGoto loop1",
             "    stSpeedUp 0.5\n    stSlowDown gvar[3] + 1\n    stSpeedUp -1"});
    Strat *a = make(0);
    std::vector<vx_int32> speeds;
    for (int i = 0; i < 4; i++) {
        step(a);
        speeds.push_back(a->verticalSpeed);
    }
    EXPECT_EQ(speeds, (std::vector<vx_int32>{256, 257, 258, 259}));
    /* Yaw 0 moves along +z by speed / 16 (sin 0, cos 4096). */
    EXPECT_EQ(a->pose.pos[2], 16 + 16 + 16 + 16);
    EXPECT_EQ(a->pose.pos[0], 0);
    /* The growth reaches the target and stays there. */
    a->verticalSpeed = 65500;
    step(a);
    EXPECT_EQ(a->verticalSpeed, 65536);
    step(a);
    EXPECT_EQ(a->verticalSpeed, 65536);

    /* A target below the first step is not overshot. */
    Strat *b = make(1);
    step(b);
    EXPECT_EQ(b->verticalSpeed, 0x80);
    step(b);
    EXPECT_EQ(b->verticalSpeed, 0x80);

    /* Toward a lower target the speed takes it at once; -1 compares above everything, so
     * the speed grows toward it. */
    Strat *c = make(2);
    c->verticalSpeed = 0x20000;
    c->pose.angle[1] = 1024; /* a quarter turn: along +x */
    step(c);
    EXPECT_EQ(c->verticalSpeed, 0x8080);
    EXPECT_EQ(c->pose.pos[0], (0x8000 >> 4) + (0x8080 >> 4));
    EXPECT_EQ(c->pose.pos[2], 0);
    EXPECT_EQ(logged("done2"), 1);
}

TEST_F(StratWaypoint, PositionsAreRememberedAndRestoredAndVariablesStepped)
{
    program({"    stSetPosition\n    stWait 1\n    stResetPosition",
             "    stInc var[0]\n    stInc gvar[9]\n    stDec param[1]\n    stDec var[1]",
             "    stMovePosition var[0], var[1], gvar[2], first(0, gvar[2]), rand(3)",
             "    stInc var[200]"});
    Strat *a = make(0);
    a->pose.pos[0] = 100;
    a->pose.angle[1] = 300;
    step(a);
    EXPECT_EQ(a->startPose.pos[0], 100);
    EXPECT_EQ(a->startPose.angle[1], 300);
    a->pose.pos[0] = 900;
    a->pose.angle[1] = 7;
    step(a);
    EXPECT_EQ(a->pose.pos[0], 100);
    EXPECT_EQ(a->pose.angle[1], 300);

    Strat *b = make(1);
    b->vars[0] = 0x8000;
    StratGlobalVars[9] = -0x10000;
    step(b);
    EXPECT_EQ(b->vars[0], 0x18000);
    EXPECT_EQ(StratGlobalVars[9], 0);
    EXPECT_EQ(b->params[1], -0x10000);
    EXPECT_EQ(b->vars[1], -0x10000);

    Strat *c = make(2);
    c->vars[0] = 5;
    c->vars[1] = 6;
    StratGlobalVars[2] = 7;
    step(c);
    EXPECT_EQ(c->vars[0], 5);
    EXPECT_EQ(c->vars[1], 6);
    EXPECT_EQ(StratGlobalVars[2], 7);
    EXPECT_EQ(logged("done2"), 1);

    /* A variable outside the strat's block kills it, never writes past it. */
    Strat *d = make(3);
    step(d);
    EXPECT_TRUE(d->flags & STRAT_F_KILLED);
    EXPECT_EQ(logged("done3"), 0);
}

} // namespace
