/* Holds and events, variables and alien variables, collision switches and points, the
 * player commands with the door start, map-placement flags, the forced door, and the
 * flag and shadow commands. */
#include <string.h>

#include <string>
#include <vector>

#include "formats/levelmap.h"
#include "source/csource/strat/strattick.h"
#include "source/csource/world/camera.h"
#include "source/csource/world/door.h"
#include "source/csource/world/levelstate.h"
#include "tests/source/csource/strat/strat_test_support.h"

namespace {

int g_floorCalls;

void fakeFloor(Strat *s)
{
    g_floorCalls++;
    s->floorHeight = 300;
}

class StratVars : public strattest::StratTest {
protected:
    void SetUp() override
    {
        StratTest::SetUp();
        g_floorCalls = 0;
        CurrentStyle = 0;
    }
    void TearDown() override
    {
        CurrentDoor = nullptr;
        StratTest::TearDown();
    }
    void program(const std::vector<std::string> &cases)
    {
        addCases("VARS", cases);
        start();
    }
};

TEST_F(StratVars, LetCommandsWriteOwnParentGlobalAndParameterVariables)
{
    program({"    stLetGVar 1, 2.5\n    stLetXGVar 7, -3\n    stLetParam 2, 0x1234",
             "    stLetPGVar 3, 9\n    stLetXParam 5, 0.5\n    stLetGVar 0, var[0] + 1"});
    Strat *parent = make(0);
    step(parent);
    EXPECT_EQ(parent->vars[1], 0x28000);
    EXPECT_EQ(StratGlobalVars[7], -0x30000);
    EXPECT_EQ(parent->params[2], 0x1234);

    Strat *child = make(1, STRAT_MODE_PLAIN, parent);
    child->vars[0] = 0x10000;
    step(child);
    EXPECT_EQ(parent->vars[3], 0x90000);
    EXPECT_EQ(parent->params[5], 0x8000);
    EXPECT_EQ(child->vars[0], 0x20000);

    /* Without a parent: logged, nothing written, the strat goes on. */
    Strat *orphan = make(1);
    step(orphan);
    EXPECT_EQ(logged("Case1: Strategy has no parent.", 2), 2);
    EXPECT_EQ(logged("Print \"done1\""), 2);
}

TEST_F(StratVars, AlienVariablesWriteThePoseShapesPlayerWaypointCameraAndCounters)
{
    program({"    stLetAVar 2, 0x100\n    stLetAVar 3, -0x200\n    stLetAVar 4, 0x300\n"
             "    stLetAVar 5, 1024\n    stLetAVar 6, 4097\n    stLetAVar 7, 3\n"
             "    stLetAVar 8, 2",
             "    stLetAVar 9, 3\n    stLetAVar 10, 1", "    stLetAVar 74, 1\n    stLetAVar 75, 2\n    stLetAVar 76, -1",
             "    stLetAVar 15, 0x11\n    stLetAVar 16, 0x22\n    stLetAVar 17, 0x33\n    stLetAVar 19, 2048",
             "    stLetAVar 30, 0x44\n    stLetAVar 31, 0x55\n    stLetAVar 32, 0x66\n    stLetAVar 33, 0x77",
             "    stLetAVar 37, 0x10\n    stLetAVar 39, 0x30\n    stLetAVar 66, 12.5\n    stLetAVar 68, 1",
             "    stLetAVar 50, 1"});
    Strat *a = make(0);
    step(a);
    EXPECT_EQ(a->pose.pos[0], 0x100);
    EXPECT_EQ(a->pose.pos[1], -0x200);
    EXPECT_EQ(a->pose.pos[2], 0x300);
    EXPECT_EQ(a->pose.angle[0], 1024); /* a quarter turn of pitch */
    EXPECT_EQ(a->pose.angle[1], 1);    /* 4097 wraps */
    EXPECT_EQ(a->pose.angle[2], 3);
    EXPECT_EQ(a->collRadius, 0x2000);
    EXPECT_TRUE(a->flags2 & STRAT_F2_SPHERE);

    Strat *b = make(1);
    step(b);
    EXPECT_EQ(b->collHeight, 0x3000);
    EXPECT_EQ(b->collRadius, 0x1000);
    EXPECT_TRUE(b->flags2 & STRAT_F2_CYLINDER);

    Strat *c = make(2);
    step(c);
    EXPECT_EQ(c->collRadius, 0x1000);
    EXPECT_EQ((vx_uint32)c->collHeight, 0xf0002000u); /* y extent low, z extent high */
    EXPECT_TRUE(c->flags2 & STRAT_F2_BOX);

    /* The player's: without one each is logged and nothing written. */
    Strat *d = make(3);
    step(d);
    EXPECT_EQ(logged("Case3: No player strat for AV_PLAYER_XPOS.", 2), 1) << allLogs();
    EXPECT_EQ(logged("No player strat for AV_PLAYER_YROT.", 2), 1);
    Strat *hero = make(6, STRAT_MODE_HERO);
    Strat *d2 = make(3);
    step(d2);
    EXPECT_EQ(hero->pose.pos[0], 0x11);
    EXPECT_EQ(hero->pose.pos[1], 0x22);
    EXPECT_EQ(hero->pose.pos[2], 0x33);
    EXPECT_EQ(hero->pose.angle[1], 2048);

    /* The waypoint's: nothing without one. */
    Strat *e = make(4);
    step(e);
    EXPECT_FALSE(e->flags & STRAT_F_KILLED);
    MapWaypoint w = {};
    Strat *e2 = make(4);
    e2->waypoint = &w;
    step(e2);
    EXPECT_EQ(w.state.x, 0x44);
    EXPECT_EQ(w.state.y, 0x55);
    EXPECT_EQ(w.state.z, 0x66);
    EXPECT_EQ(w.value, 0x77u);

    Strat *f = make(5);
    step(f);
    EXPECT_EQ(CameraState.adjust[0], 0x10);
    EXPECT_EQ(CameraState.adjust[2], 0x30);
    EXPECT_EQ(DarknessCounter, 12u);
    EXPECT_EQ(hasKey2, 1);

    /* A number that cannot be written kills the strat. */
    Strat *g = make(6);
    step(g);
    EXPECT_TRUE(g->flags & STRAT_F_KILLED);
    EXPECT_EQ(logged("Case6: Unknow alien variable used in assignment (50).", 2), 1);
}

TEST_F(StratVars, HoldWaitsUntilAnotherStratReleasesIt)
{
    program({"    stHold\n    stPrint \"released\"", "    stWait 4\n    stRelease 0"});
    Strat *holder = make(0), *releaser = make(1);
    releaser->link[0] = holder;
    std::vector<int> ticks;
    for (int t = 1; t <= 10; t++) {
        stProcessStrategies();
        if (logged("Print \"released\"") && ticks.empty())
            ticks.push_back(t);
    }
    /* The releaser runs first (head of the list); the holder goes on in the same tick. */
    EXPECT_EQ(ticks, (std::vector<int>{5}));
    EXPECT_EQ(logged("Print \"released\""), 1);
    EXPECT_FALSE(holder->flags & STRAT_F_RELEASED);

    /* An empty slot: logged, nothing released. */
    Strat *lone = make(1);
    for (int t = 0; t < 6; t++)
        stProcessStrategies();
    EXPECT_EQ(logged("stRelease through an empty link slot 0.", 2), 1);
    EXPECT_FALSE(lone->flags & STRAT_F_KILLED);
}

TEST_F(StratVars, WaitEventHoldsUntilItsEventAndAnUnknownOneGoesOn)
{
    program({"    stWaitEvent 0", "    stWaitEvent 1", "    stWaitEvent 2", "    stWaitEvent 3", "    stWaitEvent 9"});
    struct Case {
        int index;
        vx_uint32 flags, flags2; /* what releases it */
        int waitsFirst;
    } cases[] = {
        {0, 0, 0, 1}, {1, STRAT_F_STOOD_ON, 0, 1}, {2, STRAT_F_IN_TRIGGER, 0, 1}, {3, 0, STRAT_F2_PLAYER_ON, 1},
        {4, 0, 0, 0},
    };
    for (auto &c : cases) {
        Strat *s = make(c.index);
        if (c.index == 0)
            s->flags |= STRAT_F_ANIM_PLAYING;
        vx_uint16 at = s->pc;
        step(s);
        EXPECT_EQ(s->pc == at, c.waitsFirst == 1) << c.index;
        if (c.index == 0)
            s->flags &= ~STRAT_F_ANIM_PLAYING;
        s->flags |= c.flags;
        s->flags2 |= c.flags2;
        step(s);
        EXPECT_EQ(logged("Print \"done" + std::to_string(c.index) + "\""), 1) << c.index;
    }
    EXPECT_EQ(logged("WaitEvent with an unknown event 9.", 2), 1);
}

TEST_F(StratVars, CollisionSwitchesRunTheFloorAtOnceUnlessWallsAreOnAndPointsAreChecked)
{
    StratWorld.updateFloor = fakeFloor;
    program({"    stCollisionOn 0x8000", "    stCollisionOn 0x48000", "    stCollisionOff 0x8000\n    stPlayerCollisionOff",
             "    stSetCollPoints 3\n    stSetCollPoint 2, 10, -20, 30", "    stSetCollPoint 8, 1, 1, 1", "    stSetCollPoints 8"});
    Strat *a = make(0);
    a->flags2 |= STRAT_F2_WALL_RIDER;
    step(a);
    EXPECT_TRUE(a->flags & STRAT_F_FLOOR_TRACKING);
    EXPECT_FALSE(a->flags2 & STRAT_F2_WALL_RIDER);
    EXPECT_EQ(g_floorCalls, 1);
    EXPECT_EQ(a->floorHeight, 300);

    Strat *b = make(1);
    step(b);
    EXPECT_EQ(b->flags & 0x48000u, 0x48000u);
    EXPECT_EQ(g_floorCalls, 1); /* walls on: the tick's collision does it */

    Strat *c = make(2);
    c->flags |= STRAT_F_FLOOR_TRACKING | STRAT_F_WALL_COLLISION;
    step(c);
    EXPECT_EQ(c->flags & (STRAT_F_FLOOR_TRACKING | STRAT_F_WALL_COLLISION), STRAT_F_WALL_COLLISION);
    EXPECT_TRUE(c->flags & STRAT_F_NO_PLAYER_COLLISION);

    Strat *d = make(3);
    step(d);
    EXPECT_EQ(d->collPointCount, 3);
    EXPECT_EQ(d->collPoints[1].x, 10);
    EXPECT_EQ(d->collPoints[1].y, -20);
    EXPECT_EQ(d->collPoints[1].z, 30);

    Strat *e = make(4), *f = make(5);
    step(e);
    step(f);
    EXPECT_TRUE(e->flags & STRAT_F_KILLED);
    EXPECT_TRUE(f->flags & STRAT_F_KILLED);
    EXPECT_EQ(f->collPointCount, 0);
}

TEST_F(StratVars, IsPlayerStartsAtTheDoorOnItsFloorAndQuickPlayerStaysPut)
{
    StratWorld.updateFloor = fakeFloor;
    program({"    stCollisionOn 0x8000\n    stIsPlayer", "    stQuickPlayer"});
    MapDoor door = {};
    CurrentDoor = &door;
    StartPosition[0] = 5000;
    StartPosition[1] = 9000;
    StartPosition[2] = -7000;
    StartAngles[1] = 1500;

    Strat *a = make(0);
    step(a);
    EXPECT_EQ(PlayerStrat, a);
    EXPECT_EQ(a->flags & (STRAT_F_PLAYER | STRAT_F_JUMP_CONTROL), STRAT_F_PLAYER | STRAT_F_JUMP_CONTROL);
    EXPECT_EQ(a->pose.pos[0], 5000);
    EXPECT_EQ(a->pose.pos[1], 300); /* dropped onto the floor under the start */
    EXPECT_EQ(a->pose.pos[2], -7000);
    EXPECT_EQ(a->pose.angle[1], 1500);
    EXPECT_TRUE(a->flags2 & STRAT_F2_STOOD);

    /* A raised door: the hero stays at the start's height, not standing. */
    door.flags = DOOR_F_RAISED;
    Strat *b = make(0);
    step(b);
    EXPECT_EQ(PlayerStrat, b);
    EXPECT_EQ(b->pose.pos[1], 9000);
    EXPECT_FALSE(b->flags2 & STRAT_F2_STOOD);

    /* Under water the hero starts 2,600 above wherever collision left it. */
    CurrentStyle = STRAT_STYLE_WATER;
    door.flags = 0;
    Strat *c = make(0);
    step(c);
    EXPECT_EQ(c->pose.pos[1], 9000 + 2600);
    EXPECT_FALSE(c->flags2 & STRAT_F2_STOOD);

    CurrentDoor = nullptr;
    CurrentStyle = 0;
    Strat *q = make(1);
    q->pose.pos[0] = 42;
    q->flags2 |= STRAT_F2_STOOD;
    step(q);
    EXPECT_EQ(PlayerStrat, q);
    EXPECT_EQ(q->pose.pos[0], 42);
    EXPECT_EQ(q->floorHeight, 0);
    EXPECT_FALSE(q->flags2 & STRAT_F2_STOOD);
    EXPECT_FALSE(q->flags & STRAT_F_JUMP_CONTROL);
}

TEST_F(StratVars, PlayerHoldsStoodAndHanging)
{
    program({"    stPausePlayer\n    stPausePlayer\n    stUnpausePlayer\n    stPlayerNoStood\n    stNoHang"});
    PlayerPauseCount = 0;
    Strat *a = make(0);
    step(a);
    EXPECT_EQ(PlayerPauseCount, 1);
    EXPECT_EQ(logged("Case0: No player strategy at the moment.", 2), 1);
    EXPECT_TRUE(a->flags2 & STRAT_F2_NO_HANG);
    Strat *hero = make(0, STRAT_MODE_HERO);
    hero->flags2 |= STRAT_F2_STOOD;
    Strat *b = make(0);
    step(b);
    EXPECT_FALSE(hero->flags2 & STRAT_F2_STOOD);
    EXPECT_EQ(PlayerPauseCount, 2);
}

TEST_F(StratVars, MapPlacementFlagsBonusAndTheForcedDoor)
{
    program({"    stRemoveFromMap\n    stActivated\n    stCollected", "    stActivated\n    stUnActivated",
             "    stBonus 3, 9, 9, 9\n    stBonus 40, 0, 0, 0", "    stForceDoor 2"});
    MapObject o = {};
    Strat *a = make(0);
    a->mapObject = &o;
    step(a);
    EXPECT_EQ(o.flags, (vx_uint32)(MAPOBJ_REMOVED | MAPOBJ_ACTIVATED | MAPOBJ_COLLECTED));
    Strat *b = make(1);
    b->mapObject = &o;
    step(b);
    EXPECT_EQ(o.flags, (vx_uint32)(MAPOBJ_REMOVED | MAPOBJ_COLLECTED));
    Strat *none = make(0); /* no map object: nothing to mark */
    step(none);
    EXPECT_EQ(logged("Print \"done0\""), 2);

    colourCrystals = 1;
    Strat *c = make(2);
    step(c);
    EXPECT_EQ(colourCrystals, 9);
    EXPECT_EQ(logged("Print \"done2\""), 1);
    EXPECT_EQ(logged("Bonus bit 40 is not a colour crystal.", 2), 1);

    CurrentWorld = 3;
    CurrentSubLevel = 1;
    LevelTransition = LEVEL_TRANSITION_NONE;
    Strat *d = make(3);
    step(d);
    EXPECT_EQ(CurrentSubLevel, 2);
    EXPECT_EQ(LevelTransition, LEVEL_TRANSITION_SUBLEVEL);
    EXPECT_EQ(PreviousDoorLink.link, 0);
    EXPECT_EQ(PreviousDoorLink.world, 3);
    EXPECT_EQ(PreviousDoorLink.subLevel, 1);
    LevelTransition = LEVEL_TRANSITION_NONE;
}

TEST_F(StratVars, FlagCommandsSetAndClearTheirBitsAndTheShadowTakesItsSizeAndKind)
{
    struct Case {
        const char *on, *off;
        int second;
        vx_uint32 bit;
    } cases[] = {
        {"stPlayerAttackOn", "stPlayerAttackOff", 0, STRAT_F_ATTACKING},
        {"stAnimCtrlSpdOn", "stAnimCtrlSpdOff", 0, STRAT_F_ANIM_SPEED},
        {"stShadowOn", "stShadowOff", 0, STRAT_F_SHADOW},
        {"stPushableOn", "stPushableOff", 0, STRAT_F_PUSHABLE},
        {"stPushingOn", "stPushingOff", 0, STRAT_F_PUSHING},
        {"stSlideOn", "stSlideOff", 1, STRAT_F2_SLIDING},
        {"stHangOn", "stHangOff", 1, STRAT_F2_HANGING},
        {"stJumpCtrlOn", "stJumpCtrlOff", 0, STRAT_F_JUMP_CONTROL},
    };
    std::vector<std::string> texts;
    for (auto &c : cases) {
        texts.push_back(std::string("    ") + c.on);
        texts.push_back(std::string("    ") + c.on + "\n    " + c.on + "\n    " + c.off);
    }
    texts.push_back("    stShadowType 3\n    stShadowSize 2.5");
    program(texts);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        Strat *on = make((int)(2 * i)), *off = make((int)(2 * i + 1));
        step(on);
        step(off);
        vx_uint32 onWord = cases[i].second ? on->flags2 : on->flags;
        vx_uint32 offWord = cases[i].second ? off->flags2 : off->flags;
        EXPECT_TRUE(onWord & cases[i].bit) << cases[i].on;
        EXPECT_FALSE(offWord & cases[i].bit) << cases[i].off;
    }
    Strat *s = make((int)texts.size() - 1);
    step(s);
    EXPECT_EQ(s->rendererVariant, 3);
    EXPECT_EQ(s->shadowScale, 0x28000);
    EXPECT_EQ(logged("Print \"done" + std::to_string(texts.size() - 1) + "\""), 1);
}

} // namespace
