/* The per-tick processing and the level's strats: falling and rising with their events,
 * triggers (timers, the last fired running first, a killed one ending the list),
 * animation root motion and events, attached children, the collider-first order, and
 * a level's set-up and restart in place from a map. */
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/animset.h"
#include "formats/modelset.h"
#include "source/csource/app/gameinput.h"
#include "source/csource/strat/strattick.h"
#include "tests/source/csource/strat/strat_test_support.h"

namespace {

class StratTick : public strattest::StratTest {
protected:
    void SetUp() override
    {
        StratTest::SetUp();
        g_PadHeld = g_PadPressed = g_PadReleased = 0;
        CurrentStyle = 0;
    }
    Strat *run(const std::string &commands, const std::string &name = "Prog")
    {
        addProgram("PROG", "entry " + name + " S\n" + commands);
        start();
        return create(name);
    }
    /* The texts printed so far, in order. */
    static std::vector<std::string> prints()
    {
        std::vector<std::string> out;
        for (auto &l : CapturedLog()) {
            size_t at = l.text.find("Print \"");
            if (at != std::string::npos)
                out.push_back(l.text.substr(at + 7, l.text.find('"', at + 7) - at - 7));
        }
        return out;
    }
    static std::vector<std::string> activeNames()
    {
        std::vector<std::string> out;
        for (Strat *s = StratActiveList; s; s = s->next)
            out.push_back(s->name);
        return out;
    }
};

TEST_F(StratTick, FallingFromRestAcceleratesToTheCapAndLands)
{
    Strat *s = run("    stFall\nidle: stGoto idle\n");
    ASSERT_NE(s, nullptr);
    s->floorHeight = -100000000;
    stProcessStrategies(); /* stFall runs */
    std::vector<vx_int32> speeds;
    vx_int32 y = 0;
    for (int i = 0; i < 40; i++) {
        stProcessStrategies();
        EXPECT_EQ(s->pose.pos[1], y) << i;
        y -= s->verticalSpeed;
        speeds.push_back(s->verticalSpeed);
    }
    const vx_int32 first[] = {8, 18, 30, 45, 64, 88, 118, 155, 201, 259, 331, 421, 534, 576, 576};
    for (size_t i = 0; i < sizeof first / sizeof first[0]; i++)
        EXPECT_EQ(speeds[i], first[i]) << i;
    EXPECT_EQ(speeds.back(), STRAT_FALL_MAX);

    /* A floor just below: it lands on it with the event of that tick only. */
    s->floorHeight = s->pose.pos[1] - 100;
    stProcessStrategies();
    EXPECT_EQ(s->pose.pos[1], s->floorHeight);
    EXPECT_TRUE(s->flags & STRAT_F_LANDED);
    EXPECT_TRUE(s->flags2 & STRAT_F2_STOOD);
    EXPECT_FALSE(s->flags & STRAT_F_FALLING);
    EXPECT_EQ(s->verticalSpeed, 0);
    stProcessStrategies();
    EXPECT_FALSE(s->flags & STRAT_F_LANDED);
}

TEST_F(StratTick, UnderWaterAFallMovesBySixteenths)
{
    CurrentStyle = STRAT_STYLE_WATER;
    Strat *s = run("    stFall\nidle: stGoto idle\n");
    ASSERT_NE(s, nullptr);
    s->floorHeight = -100000000;
    stProcessStrategies();
    vx_int32 y = 0;
    for (int i = 0; i < 20; i++) {
        vx_int32 speed = s->verticalSpeed;
        stProcessStrategies();
        y -= speed >> 4;
        EXPECT_EQ(s->pose.pos[1], y) << i;
    }
    EXPECT_EQ(s->verticalSpeed, STRAT_FALL_MAX);
}

TEST_F(StratTick, ReleasingJumpHalvesTheRiseAndTheTopAndLandingFireTheirTriggers)
{
    const char *program = "    stCreateTrigger 8, top\n"
                          "    stCreateTrigger 9, landed\n"
                          "    stJumpCtrlOn\n"
                          "    stJump 3000\n"
                          "idle: stGoto idle\n"
                          "top: stPrint \"top\"\n"
                          "    stEndTrigger\n"
                          "landed: stPrint \"landed\"\n"
                          "    stEndTrigger\n";
    Strat *s = run(program);
    ASSERT_NE(s, nullptr);
    s->floorHeight = 0;
    stProcessStrategies(); /* the jump is set up */
    std::vector<vx_int32> speeds;
    int topTick = -1, landTick = -1;
    for (int t = 0; t < 60; t++) {
        stProcessStrategies();
        speeds.push_back(s->verticalSpeed);
        if (topTick < 0 && (s->flags & STRAT_F_TOP_REACHED))
            topTick = t;
        if (landTick < 0 && (s->flags & STRAT_F_LANDED))
            landTick = t;
    }
    /* 261 while more than 1,399 is left, then halved every tick until 3 ends it. */
    const vx_int32 expected[] = {261, 261, 261, 261, 261, 261, 131, 66, 33, 17, 9, 5, 0};
    for (size_t i = 0; i < sizeof expected / sizeof expected[0]; i++)
        EXPECT_EQ(speeds[i], expected[i]) << i;
    EXPECT_EQ(topTick, 12);
    ASSERT_GT(landTick, topTick);
    EXPECT_EQ(s->pose.pos[1], 0);
    EXPECT_EQ(prints(), (std::vector<std::string>{"top", "landed"}));

    /* Held, the rise goes on at full speed into the slowing band. */
    g_PadHeld = STRAT_PAD_JUMP;
    Strat *h = create("Prog");
    h->floorHeight = 0;
    stProcessStrategies();
    vx_int32 top = 0;
    for (int t = 0; t < 30; t++) {
        stProcessStrategies();
        top = std::max(top, h->pose.pos[1]);
    }
    EXPECT_GT(top, 2500);
}

TEST_F(StratTick, ATimerFiresEveryThirtyTicks)
{
    Strat *s = run("    stCreateTrigger 2, 30, tick\n"
                   "idle: stGoto idle\n"
                   "tick: stPrint \"tick\"\n"
                   "    stEndTrigger\n");
    ASSERT_NE(s, nullptr);
    std::vector<int> fired;
    for (int t = 1; t <= 95; t++) {
        size_t before = prints().size();
        stProcessStrategies();
        if (prints().size() != before)
            fired.push_back(t);
    }
    EXPECT_EQ(fired, (std::vector<int>{31, 61, 91}));
    EXPECT_EQ(s->returnDepth, 0u);
    EXPECT_FALSE(s->flags & STRAT_F_IN_TRIGGER);
}

TEST_F(StratTick, TheLastTriggerFiredRunsFirstAndAKilledOneEndsTheList)
{
    Strat *s = run("    stCreateTrigger 2, 1, a\n"
                   "    stCreateTrigger 2, 1, b\n"
                   "idle: stGoto idle\n"
                   "a: stKillTrigger 0xffff\n"
                   "    stPrint \"A\"\n"
                   "    stEndTrigger\n"
                   "b: stPrint \"B\"\n"
                   "    stEndTrigger\n");
    ASSERT_NE(s, nullptr);
    for (int t = 0; t < 5; t++)
        stProcessStrategies();
    EXPECT_EQ(prints(), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(s->triggers[0].type, STRAT_TRIGGER_END);
    EXPECT_EQ(s->returnDepth, 0u);
}

TEST_F(StratTick, PausedTriggersWaitAndKillTriggerOutsideCallingIsLogged)
{
    Strat *s = run("    stCreateTrigger 2, 1, a\n"
                   "    stPauseTriggers\n"
                   "    stKillTrigger 3\n"
                   "idle: stGoto idle\n"
                   "a: stPrint \"A\"\n"
                   "    stEndTrigger\n");
    ASSERT_NE(s, nullptr);
    for (int t = 0; t < 3; t++)
        stProcessStrategies();
    EXPECT_TRUE(prints().empty());
    EXPECT_EQ(logged("Only KillTrigger Calling supported [0x0003]", 2), 1) << allLogs();
    s->flags &= ~STRAT_F_TRIGGERS_PAUSED;
    stProcessStrategies();
    EXPECT_EQ(prints().size(), 1u);
}

TEST_F(StratTick, RootMotionMovesTheStratAndAnimationEventsFireTheirTriggers)
{
    Strat *s = run("    stCreateTrigger 7, 2, ev\n"
                   "idle: stGoto idle\n"
                   "ev: stPrint \"event\"\n"
                   "    stEndTrigger\n");
    ASSERT_NE(s, nullptr);
    /* Three frames, one per tick: each moves 100 forward (z) and turns by 16; frame 1
     * carries event bit 2. */
    std::vector<MATH_AnimFrame> frames(3);
    for (auto &f : frames) {
        vx_uint8 *b = (vx_uint8 *)&f;
        memset(b, 0, sizeof f);
        vx_int16 delta[3] = {0, 16, 0};
        vx_int32 move[3] = {0, 0, 100};
        memcpy(b, delta, sizeof delta);
        memcpy(b + 8, move, sizeof move);
    }
    vx_uint16 events[2] = {1, 0x2};
    AnimSet anim = {};
    anim.kind = 256;
    anim.tableCount = 2;
    anim.table = events;
    anim.frameCount = 3;
    anim.frames = frames.data();
    ModelSet set = {};
    s->modelSet = &set;
    s->anim = &anim;
    s->flags |= STRAT_F_ANIM_PLAYING;

    stProcessStrategies(); /* frame 0: straight ahead */
    EXPECT_EQ(s->pose.pos[2], 100);
    EXPECT_EQ(s->pose.angle[1], 16);
    EXPECT_TRUE(prints().empty());
    stProcessStrategies(); /* frame 1: the event */
    EXPECT_EQ(prints(), (std::vector<std::string>{"event"}));
    EXPECT_GT(s->pose.pos[0], 0); /* turned a little before moving */
    stProcessStrategies(); /* the last frame: playing ends there */
    EXPECT_FALSE(s->flags & STRAT_F_ANIM_PLAYING);
    EXPECT_EQ(s->animFrame, 2u);
    EXPECT_EQ(prints().size(), 1u);
    s->modelSet = nullptr;
    s->anim = nullptr;
}

TEST_F(StratTick, AttachedChildrenFollowTheirParents)
{
    Strat *parent = run("idle: stGoto idle\n");
    ASSERT_NE(parent, nullptr);
    Strat *child = create("Prog");
    child->parent = parent;
    child->flags |= STRAT_F_ATTACHED;
    child->pose.pos[0] = 4096; /* one unit along the parent's x */
    parent->pose.pos[0] = 10000;
    parent->pose.angle[1] = 1024; /* a quarter turn */
    stProcessStrategies();
    MATH_Matrix m;
    MATH_RotMatrixYXZ(parent->pose.angle, &m);
    vx_int32 v[3] = {4096, 0, 0}, out[3];
    MATH_ApplyMatrix(&m, v, out);
    EXPECT_EQ(child->matrix.t[0], 10000 + out[0]);
    EXPECT_EQ(child->matrix.t[2], out[2]);
    EXPECT_NE(out[2], 0);
    parent->pose.pos[1] = 500;
    stProcessStrategies();
    EXPECT_EQ(child->matrix.t[1], 500 + out[1]);
}

/* Every matrix of a tick is built before any node takes a parent's pose: a strat
 * attached to an attached, drawn parent is placed through the parent's own pose, not
 * the grandparent's pose the parent's node step copies over it afterwards. */
TEST_F(StratTick, AChainOfAttachedStratsIsPlacedBeforeAnyNodeMovesAParent)
{
    addProgram("PROG", "entry Prog S\nidle: stGoto idle\n");
    start();
    Strat *child = create("Prog");
    Strat *parent = create("Prog");
    Strat *grand = create("Prog"); /* list: grand, parent, child */
    ASSERT_EQ(StratActiveList, grand);
    SetModel model = {};
    model.radius = 4096;
    ModelSet set = {};
    set.modelCount = 1;
    set.models = &model;
    parent->modelSet = &set; /* drawn: its node step copies the grandparent's pose */
    parent->parent = grand;
    parent->flags |= STRAT_F_ATTACHED;
    child->parent = parent;
    child->flags |= STRAT_F_ATTACHED;
    grand->pose.pos[0] = 10000;
    grand->pose.angle[1] = 1024;
    parent->pose.pos[0] = 4096;
    parent->pose.angle[1] = 512;
    child->pose.pos[2] = 4096;
    const MATH_PosBlock parentPose = parent->pose, grandPose = grand->pose;
    stProcessStrategies();
    vx_int32 t[3] = {0, 0, 4096}, out[3];
    for (const MATH_PosBlock *up : {&parentPose, &grandPose}) {
        MATH_Matrix m;
        MATH_RotMatrixYXZ(up->angle, &m);
        MATH_ApplyMatrix(&m, t, out);
        for (int i = 0; i < 3; i++)
            t[i] = up->pos[i] + out[i];
    }
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(child->matrix.t[i], t[i]) << i;
    EXPECT_EQ(parent->pose.pos[0], 10000) << "the node step did copy the grandparent's pose";
    parent->modelSet = nullptr;
}

TEST_F(StratTick, CollidersGoFirstOnceTheCountdownRunsOutAndKilledStratsAreFreed)
{
    addProgram("PROG", "entry A S\nentry B S\nentry C S\nidle: stGoto idle\n");
    start();
    Strat *a = create("A");
    create("B");
    Strat *c = create("C"); /* list: C B A */
    a->flags2 |= STRAT_F2_COLLIDER_FIRST | STRAT_F2_POLY_COLLIDER;
    StratReorderCountdown = 2;
    stProcessStrategies();
    stProcessStrategies();
    EXPECT_EQ(activeNames(), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(StratReorderCountdown, 0);
    stProcessStrategies();
    EXPECT_EQ(activeNames(), (std::vector<std::string>{"A", "C", "B"}));
    ASSERT_EQ(StratPolygonColliders.size(), 1u);
    EXPECT_EQ(StratPolygonColliders[0], a);
    c->flags |= STRAT_F_KILLED;
    stProcessStrategies();
    EXPECT_EQ(activeNames(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(StratTick, StratsNamedAsDoorsAreListedAsDoorCollidersEveryTick)
{
    addProgram("PROG", "entry LockedDoor S\nentry OneWayDoorCol S\nentry BonusDoor S\nentry BalloonDoor S\n"
                       "entry LodeDoor S\nentry Gate S\nentry lockeddoor S\nidle: stGoto idle\n");
    start();
    STRAT_InstallWorldCalls();
    std::vector<Strat *> doors;
    for (const char *name : {"LockedDoor", "OneWayDoorCol", "BonusDoor", "BalloonDoor", "LodeDoor"})
        doors.push_back(create(name));
    Strat *gate = create("Gate");
    create("lockeddoor"); /* names match exactly */
    for (int tick = 0; tick < 2; tick++) {
        stProcessStrategies();
        ASSERT_EQ(StratDoorColliders.size(), doors.size()) << "tick " << tick;
        for (Strat *d : doors)
            EXPECT_NE(std::find(StratDoorColliders.begin(), StratDoorColliders.end(), d), StratDoorColliders.end())
                << d->name;
    }
    /* A door that goes leaves the list at the next tick; the list is rebuilt, not added to. */
    doors[0]->flags |= STRAT_F_KILLED;
    stProcessStrategies();
    stProcessStrategies();
    EXPECT_EQ(StratDoorColliders.size(), doors.size() - 1);
    EXPECT_EQ(std::find(StratDoorColliders.begin(), StratDoorColliders.end(), gate), StratDoorColliders.end());
}

/* The answer for a name is kept with the strat: a record that a door leaves and another
 * strat takes must be asked again, and so must every strat when the test is installed
 * after they were made or is replaced. */
TEST_F(StratTick, ADoorRecordTakenByAnotherStratAndALateDoorTestAreAskedAgain)
{
    addProgram("PROG", "entry LockedDoor S\nentry Gate S\nidle: stGoto idle\n");
    start();
    Strat *door = create("LockedDoor");
    stProcessStrategies(); /* no test installed: nothing is a door */
    EXPECT_TRUE(StratDoorColliders.empty());
    STRAT_InstallWorldCalls();
    stProcessStrategies();
    ASSERT_EQ(StratDoorColliders.size(), 1u);
    EXPECT_EQ(StratDoorColliders[0], door);

    door->flags |= STRAT_F_KILLED;
    stProcessStrategies(); /* freed */
    Strat *gate = create("Gate");
    ASSERT_EQ(gate, door) << "the freed record is the next one handed out";
    stProcessStrategies();
    EXPECT_TRUE(StratDoorColliders.empty());
    gate->flags |= STRAT_F_KILLED;
    stProcessStrategies();
    ASSERT_EQ(create("LockedDoor"), door);
    stProcessStrategies();
    EXPECT_EQ(StratDoorColliders.size(), 1u);

    StratWorld.isDoorStrat = [](const char *name) { return (int)(strcmp(name, "Gate") == 0); };
    Strat *other = create("Gate");
    stProcessStrategies();
    ASSERT_EQ(StratDoorColliders.size(), 1u);
    EXPECT_EQ(StratDoorColliders[0], other);
}

/* A small level: the hero and four placed objects, one removed and one collected. */
class StratLevel : public StratTick {
protected:
    void SetUp() override
    {
        StratTick::SetUp();
        addProgram("HERO", "entry Tarq S\nentry SwimmingTarq S\nidle: stGoto idle\n");
        addProgram("THINGS", "entry Crystal S\nentry Door S\nentry Block S\nidle: stGoto idle\n");
        start();
        struct {
            const char *name;
            vx_int32 y;
            vx_uint32 flags;
        } placed[] = {
            {"Crystal", 3000, 0}, {"Door", -500, 0}, {"Block", 1000, MAPOBJ_REMOVED}, {"Crystal", 200, MAPOBJ_COLLECTED},
            {"Block", 100, 0},
        };
        for (auto &p : placed) {
            MapObject o = {};
            o.params = params_;
            o.y = p.y;
            o.flags = p.flags;
            snprintf(o.name, sizeof o.name, "%s", p.name);
            objects_.push_back(o);
        }
        waypoints_[0].initial.x = 7;
        waypoints_[0].state.x = 99;
        objects_[1].firstWaypoint = &waypoints_[0];
        map_.objects = objects_.data();
        map_.objectCount = (vx_uint32)objects_.size();
        map_.waypoints = waypoints_;
        map_.waypointCount = 1;
        CurrentLevelMap = &map_;
    }
    void TearDown() override
    {
        CurrentLevelMap = nullptr;
        StratTick::TearDown();
    }
    std::vector<vx_int32> heights()
    {
        std::vector<vx_int32> out;
        for (Strat *s = StratActiveList; s; s = s->next)
            out.push_back(s->pose.pos[1]);
        return out;
    }
    vx_uint32 params_[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<MapObject> objects_;
    MapWaypoint waypoints_[1] = {};
    LevelMap map_ = {};
};

TEST_F(StratLevel, TheHeroComesFirstThenTheObjectsByHeightWithoutTheRemovedOrCollected)
{
    stSetupLevel(&map_, 1, 1);
    EXPECT_EQ(activeNames(), (std::vector<std::string>{"Tarq", "Door", "Block", "Crystal"}));
    EXPECT_EQ(heights(), (std::vector<vx_int32>{0, -500, 100, 3000}));
    ASSERT_NE(PlayerStrat, nullptr);
    EXPECT_STREQ(PlayerStrat->name, "Tarq");
    EXPECT_EQ(waypoints_[0].state.x, 7);
    EXPECT_EQ(StratReorderCountdown, STRAT_REORDER_HOLD);
    EXPECT_EQ(StratActiveList->next->params[0], 1);

    /* Collected during play, a waypoint moved: a restart in place leaves the crystal out
     * and puts the waypoint back. */
    Strat *crystal = StratActiveList->next->next->next;
    crystal->mapObject->flags |= MAPOBJ_COLLECTED;
    waypoints_[0].state.x = 1234;
    for (int t = 0; t < 3; t++)
        stProcessStrategies();
    stRestartStrategies(&map_);
    EXPECT_EQ(activeNames(), (std::vector<std::string>{"Tarq", "Door", "Block"}));
    EXPECT_EQ(waypoints_[0].state.x, 7);
    stProcessStrategies();
    EXPECT_EQ(activeNames(), (std::vector<std::string>{"Tarq", "Door", "Block"}));
}

TEST_F(StratLevel, WaterLevelsHaveTheSwimmingHeroAndAHeroLessLevelHasNone)
{
    map_.style = STRAT_STYLE_WATER2;
    stSetupLevel(&map_, 1, 0);
    ASSERT_NE(PlayerStrat, nullptr);
    EXPECT_STREQ(PlayerStrat->name, "SwimmingTarq");
    stInitStrategies(0);
    stSetupLevel(&map_, 0, 0);
    EXPECT_EQ(PlayerStrat, nullptr);
    EXPECT_EQ(activeNames(), (std::vector<std::string>{"Door", "Block", "Crystal"}));
}

} // namespace
