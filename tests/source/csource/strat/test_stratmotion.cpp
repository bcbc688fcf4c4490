/* The motion commands: straight moves along the strat's own axes, turns and tilts
 * wrapping at a full turn, scales, turning towards links, waypoints, the player and
 * points by bounded steps, stomping and floating, and moving the player. */
#include <string>
#include <vector>

#include "formats/levelmap.h"
#include "source/csource/strat/strattick.h"
#include "tests/source/csource/strat/strat_test_support.h"

namespace {

class StratMotion : public strattest::StratTest {
protected:
    /* One program with an entry per case; each case runs its commands once then idles. */
    void program(const std::vector<std::string> &cases)
    {
        std::string text;
        for (size_t i = 0; i < cases.size(); i++)
            text += "entry Case" + std::to_string(i) + " S\n" + cases[i] + "\n    stPrint \"done\"\nidle" +
                    std::to_string(i) + ": stGoto idle" + std::to_string(i) + "\n";
        addProgram("MOTION", text);
        start();
    }
};

TEST_F(StratMotion, StraightMovesFollowTheStratsAxes)
{
    /* 2.0 script units are 8192 position units. */
    struct Case {
        const char *commands;
        vx_uint16 angle[3];
        vx_int32 pos[3];
    } cases[] = {
        {"    stMoveForward 2", {0, 0, 0}, {0, 0, 8192}},
        {"    stMoveBackward 2", {0, 0, 0}, {0, 0, -8192}},
        {"    stMoveForward 2", {0, 1024, 0}, {8192, 0, 0}},
        {"    stMoveLeft 2", {0, 0, 0}, {8192, 0, 0}},
        {"    stMoveRight 2", {0, 0, 0}, {-8192, 0, 0}},
        {"    stMoveUp 2", {0, 0, 0}, {0, 8192, 0}},
        {"    stMoveDown 0.5", {0, 0, 0}, {0, -2048, 0}},
        {"    stMoveForwardAngle 2, 1024", {0, 2048, 0}, {8192, 0, 0}}, /* the strat's yaw is not used */
        {"    stMoveForward 1\n    stMoveForward 1", {0, 2048, 0}, {0, 0, -8192}},
    };
    std::vector<std::string> texts;
    for (auto &c : cases)
        texts.push_back(c.commands);
    program(texts);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        Strat *s = make((int)i);
        ASSERT_NE(s, nullptr);
        memcpy(s->pose.angle, cases[i].angle, sizeof s->pose.angle);
        step(s);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(s->pose.pos[k], cases[i].pos[k], 1) << cases[i].commands << " axis " << k;
        EXPECT_FALSE(s->flags & STRAT_F_KILLED) << cases[i].commands;
    }
}

TEST_F(StratMotion, PitchedAQuarterTurnMovingForwardGoesVertically)
{
    program({"    stMoveForward 2"});
    Strat *s = make(0);
    s->pose.angle[0] = 1024;
    step(s);
    EXPECT_EQ(std::abs(s->pose.pos[1]), 8192);
    EXPECT_NEAR(s->pose.pos[2], 0, 1);
    EXPECT_EQ(s->pose.pos[0], 0);
}

TEST_F(StratMotion, TurnsTiltsAndScales)
{
    program({"    stTurnLeft 10\n    stTiltForward 4000\n    stTiltLeft 1", "    stTurnRight 10\n    stTiltBackward 5\n    stTiltRight 3",
             "    stScale 0.5\n    stScaleY 2", "    stScaleX 1.5\n    stScaleZ 0.25"});
    Strat *a = make(0), *b = make(1), *c = make(2), *d = make(3);
    a->pose.angle[0] = 200;
    step(a);
    EXPECT_EQ(a->pose.angle[1], 10);
    EXPECT_EQ(a->pose.angle[0], (200 + 4000) & 0xfff);
    EXPECT_EQ(a->pose.angle[2], 4095);
    step(b);
    EXPECT_EQ(b->pose.angle[1], 4086);
    EXPECT_EQ(b->pose.angle[0], 4091);
    EXPECT_EQ(b->pose.angle[2], 3);
    step(c);
    EXPECT_EQ(c->scale[0], 2048);
    EXPECT_EQ(c->scale[1], 8192);
    EXPECT_EQ(c->scale[2], 2048);
    step(d);
    EXPECT_EQ(d->scale[0], 6144);
    EXPECT_EQ(d->scale[1], 4096);
    EXPECT_EQ(d->scale[2], 1024);
}

TEST_F(StratMotion, TurningTowardsALinkStepsWithoutOvershootingAndHalfATurnGoesUp)
{
    program({"    stTurnTowardY 0, 10"});
    Strat *target = make(0);
    Strat *s = make(0);
    target->pose.pos[0] = 40000;
    target->pose.pos[2] = 30000;
    s->link[0] = target;
    MATH_PosBlock to = target->pose, from = s->pose;
    vx_int32 desired = MATH_AngleTo(&to, &from, nullptr);

    s->pose.angle[1] = (vx_uint16)((desired - 30) & 0xfff);
    /* Four runs of the command: 10, 10, 10, then it stays on the target. */
    const vx_uint16 entry = s->pc;
    std::vector<int> yaws;
    for (int i = 0; i < 4; i++) {
        step(s);
        yaws.push_back(s->pose.angle[1]);
        s->pc = entry;
    }
    EXPECT_EQ(yaws, (std::vector<int>{(desired - 20) & 0xfff, (desired - 10) & 0xfff, desired, desired}));

    Strat *h = make(0);
    h->link[0] = target;
    h->pose.angle[1] = (vx_uint16)((desired - 2048) & 0xfff);
    step(h);
    EXPECT_EQ(h->pose.angle[1], (desired - 2038) & 0xfff);
}

TEST_F(StratMotion, TurningTowardsAPointPitchesAgainstTheElevationAndTurnsBothAxes)
{
    /* A point up and ahead at 45 degrees: the pitch goes to minus an eighth of a turn. */
    program({"    stTurnTowardPosX 0, 0x4000, 0x4000, 1000", "    stTurnTowardPosXY 0x4000, 0, 0, 100, 100",
             "    stTurnTowardPosY 0x4000, 0, 0, 5000"});
    Strat *a = make(0);
    step(a);
    const vx_int32 elevation = MATH_Atan2(0x4000, 0x4000) & 0xfff; /* about 512 */
    EXPECT_NEAR(elevation, 512, 1);
    EXPECT_EQ(a->pose.angle[0], (-elevation) & 0xfff);
    EXPECT_EQ(a->pose.angle[1], 0);

    Strat *b = make(1);
    b->pose.angle[0] = 50;
    step(b);
    EXPECT_EQ(b->pose.angle[1], 100); /* towards a quarter turn, by 100 */
    EXPECT_EQ(b->pose.angle[0], 0);   /* level: back down by 50 */

    Strat *c = make(2);
    step(c);
    EXPECT_EQ(c->pose.angle[1], MATH_Atan2(0x4000, 0) & 0xfff); /* about a quarter turn */
}

TEST_F(StratMotion, TurningTowardsWaypointsAndThePlayer)
{
    program({"    stTurnTowardWaypointY 4096", "    stTurnTowardPlayerXY 4096, 4096", "    stTurnTowardPlayerX 4096"});
    MapWaypoint w = {};
    w.state.x = -8192;
    Strat *a = make(0);
    a->waypoint = &w;
    step(a);
    EXPECT_EQ(a->pose.angle[1], 3072);

    Strat *hero = make(2, STRAT_MODE_HERO);
    hero->pose.pos[1] = -4096;
    hero->pose.pos[2] = 4096;
    Strat *b = make(1);
    step(b);
    EXPECT_EQ(b->pose.angle[1], 0);
    EXPECT_EQ(b->pose.angle[0], 512); /* the player is below: pitch down */
}

TEST_F(StratMotion, EmptyLinksMissingWaypointsAndAnAbsentPlayerAreLoggedNoOps)
{
    program({"    stTurnTowardXY 1, 10, 10", "    stTurnTowardWaypointXY 10, 10", "    stTurnTowardPlayerY 10",
             "    stMovePlayerForward 1\n    stMovePlayerBackward 1", "    stSetPlayerPosRel 1, 2, 3",
             "    stTurnTowardX 7, 10"});
    for (int i = 0; i < 5; i++) {
        Strat *s = make(i);
        s->pose.angle[1] = 77;
        step(s);
        EXPECT_EQ(s->pose.angle[1], 77) << i;
        EXPECT_EQ(s->pose.angle[0], 0) << i;
        EXPECT_FALSE(s->flags & STRAT_F_KILLED) << i;
    }
    /* Each case went on to its next command. */
    EXPECT_EQ(logged("Print \"done\""), 5) << allLogs();
    EXPECT_EQ(logged("stTurnTowardXY through an empty link slot 1.", 2), 1) << allLogs();
    EXPECT_EQ(logged("without a current waypoint", 2), 1);
    EXPECT_EQ(logged("without a player strat", 2), 1);
    EXPECT_EQ(logged("No player strat initialised for stMovePlayerForward.", 2), 1);
    EXPECT_EQ(logged("No player strat for stSetPlayerPosRel.", 2), 1);

    /* A slot number that is not one kills the strat. */
    Strat *bad = make(5);
    step(bad);
    EXPECT_TRUE(bad->flags & STRAT_F_KILLED);
}

TEST_F(StratMotion, StompFloatAndJumpHeightFromTheIntegerPart)
{
    program({"    stFall\n    stStomp", "    stJump 3600.9\n    stFloat", "    stJump 3600.9"});
    Strat *a = make(0);
    a->verticalSpeed = 100;
    a->flags |= STRAT_F_RISING;
    a->flags2 |= STRAT_F2_STOOD;
    step(a);
    EXPECT_EQ(a->verticalSpeed, 384);
    EXPECT_EQ(a->flags & (STRAT_F_RISING | STRAT_F_FALLING), STRAT_F_FALLING);
    EXPECT_FALSE(a->flags2 & STRAT_F2_STOOD);

    Strat *b = make(1);
    step(b);
    EXPECT_FALSE(b->flags & (STRAT_F_RISING | STRAT_F_FALLING));
    Strat *c = make(2);
    step(c);
    EXPECT_EQ(c->jumpHeightLeft, 3600);
}

TEST_F(StratMotion, ThePlayerMovesAlongItsOwnHeadingAndIsPlacedInTheStratsFrame)
{
    program({"    stMovePlayerForward 1\n    stMovePlayerBackward 0.25", "    stSetPlayerPosRel 0x100, 0x5, 0x1000",
             "idle: stGoto idle"});
    Strat *hero = make(2, STRAT_MODE_HERO);
    hero->pose.angle[1] = 1024;
    Strat *a = make(0);
    step(a);
    EXPECT_EQ(hero->pose.pos[0], 3072);
    EXPECT_NEAR(hero->pose.pos[2], 0, 1);

    Strat *b = make(1);
    b->pose.angle[1] = 1024; /* facing +x: its z is the world's x, its x the world's -z */
    b->pose.pos[0] = 100;
    b->pose.pos[1] = 50;
    step(b);
    EXPECT_EQ(hero->pose.pos[0], 100 + 0x1000);
    EXPECT_EQ(hero->pose.pos[1], 55);
    EXPECT_EQ(hero->pose.pos[2], -0x100);
}

} // namespace
