/* The hero's movement under each pad type: the speeds it settles at on normal and
 * low-grip floors, the stick boundary with its acceleration ticks, turning on the spot
 * first, the key-turn sequences with their overshoot and their asymmetric decay, the
 * entry door's jump and walk, slides and skids on steep floors, the swimming pitch, and
 * the scripted pushes. */
#include <string.h>

#include <string>
#include <vector>

#include "formats/modelset.h"
#include "source/csource/app/config.h"
#include "source/csource/app/gameinput.h"
#include "source/csource/strat/player.h"
#include "source/csource/strat/strattick.h"
#include "source/csource/world/camera.h"
#include "tests/source/csource/strat/strat_test_support.h"

namespace {

class PlayerMove : public strattest::StratTest {
protected:
    void SetUp() override
    {
        StratTest::SetUp();
        addProgram("HERO", "entry Tarq L\n"
                           "loop:\n"
                           "    stPlayerMove\n"
                           "    stPlayerTurn\n"
                           "    stGoto loop\n"
                           "entry Pusher S\n"
                           "push:\n"
                           "    stAccelerateAngle param[0]\n"
                           "    stDecelerateAngle param[1]\n"
                           "    stStopDead\n"
                           "    stAccelerate\n"
                           "    stDecelerate\n"
                           "    stReverse\n"
                           "    stGoto push\n");
        start();
        hero = create("Tarq", STRAT_MODE_HERO);
        ASSERT_NE(hero, nullptr);
        ASSERT_EQ(PlayerStrat, hero);
        hero->flags2 |= STRAT_F2_STOOD;
        hero->standingOn = STRAT_POOL_SIZE - 1; /* a free record: carries nothing */
        g_PadType = PAD_NORMAL;
        g_PadDigital = 1;
        g_PadHeld = 0;
    }
    void TearDown() override
    {
        CurrentLevelMap = nullptr;
        StratTest::TearDown();
    }
    /* One tick of the hero's own commands (no gravity, no collision). */
    void tick()
    {
        hero->flags &= ~STRAT_F_YIELD;
        stRunCommands(hero);
    }
    static vx_int32 pcv(int i) { return PlayerControl[i]; }
    /* A level with one piece whose floor polygon has a slope and a kind. */
    void slopedFloor(int kind, vx_int16 sx, vx_int16 sz)
    {
        poly_ = {};
        poly_.type = (vx_uint8)kind;
        poly_.slopeX = sx;
        poly_.slopeZ = sz;
        model_ = {};
        model_.floorCount = 1;
        model_.polys = &poly_;
        set_ = {};
        set_.modelCount = 1;
        set_.models = &model_;
        map_ = {};
        map_.pieceCount = 1;
        map_.pieces = &piece_;
        map_.pieceModels = &pieceModel_;
        CurrentLevelMap = &map_;
        LevelTrackSet = set_;
        hero->contact = 1;
        hero->probes[0].floorPiece = 0;
        hero->probes[0].floorPolygon = 0;
        hero->floorAttr = (vx_uint8)kind;
    }

    Strat *hero = nullptr;
    CollisionPoly poly_ = {};
    SetModel model_ = {};
    ModelSet set_ = {};
    MapPiece piece_ = {};
    vx_uint16 pieceModel_ = 0;
    LevelMap map_ = {};
};

/* Every pad type drives the hero forward to the same top speed; a low-grip floor (kind
 * 15, or kind 1 under the feet) settles lower and slower. */
TEST_F(PlayerMove, RunningSettlesAt140And128OnLowGrip)
{
    struct Case {
        int padType, digital;
        vx_int32 stick;
        int kind;
        vx_int32 speed;
        int ticksToSettle; /* first tick at that speed */
    } cases[] = {
        {PAD_NORMAL, 1, 0, 0, 140, 44},      {PAD_REMASTER, 1, 0, 0, 140, 44},
        {PAD_REMASTER, 0, 65536, 0, 140, 44}, {PAD_ANALOGUE, 0, 65536, 0, 140, 44},
        {PAD_COMBINED, 0, 65536, 0, 140, 44}, {PAD_NORMAL, 1, 0, 15, 128, 324},
        {PAD_NORMAL, 1, 0, 1, 128, 324},     {PAD_REMASTER, 0, 65536, 15, 128, 324},
    };
    g_GameConfig.deadZone = 0.2f;
    for (const Case &c : cases) {
        SCOPED_TRACE("pad " + std::to_string(c.padType) + " kind " + std::to_string(c.kind));
        memset(PlayerControl, 0, sizeof PlayerControl);
        hero->pose.pos[2] = 0;
        hero->floorAttr = (vx_uint8)c.kind;
        g_PadType = c.padType;
        g_PadDigital = c.digital;
        g_LeftStickMagnitude = c.stick;
        g_LeftStickAngle = 0;
        g_PadHeld = PLAYER_PAD_UP;
        int settled = 0;
        for (int t = 1; t <= 600; t++) {
            tick();
            if (!settled && pcv(PC_SPEED) == c.speed)
                settled = t;
        }
        EXPECT_EQ(pcv(PC_SPEED), c.speed);
        EXPECT_EQ(settled, c.ticksToSettle);
        EXPECT_EQ(pcv(PC_MOVE_STATE), MOVE_RUN);
        EXPECT_EQ(pcv(PC_VELOCITY_X), 0);
        EXPECT_EQ(hero->pose.angle[1], 0);
    }
}

/* The first ticks of a run from rest: five ticks of walking state while accelTicks
 * counts up, then the run; the speed of each tick follows v += d - v/4. */
TEST_F(PlayerMove, KeyRunFromRestGoldenSequence)
{
    g_PadHeld = PLAYER_PAD_UP;
    std::vector<vx_int32> speeds, states, accel, z;
    for (int t = 0; t < 8; t++) {
        tick();
        speeds.push_back(pcv(PC_SPEED));
        states.push_back(pcv(PC_MOVE_STATE));
        accel.push_back(pcv(PC_ACCEL_TICKS));
        z.push_back(hero->pose.pos[2]);
    }
    EXPECT_EQ(speeds, (std::vector<vx_int32>{35, 61, 80, 95, 106, 115, 121, 125}));
    EXPECT_EQ(states, (std::vector<vx_int32>{1, 1, 1, 1, 1, 2, 2, 2}));
    EXPECT_EQ(accel, (std::vector<vx_int32>{1, 2, 3, 4, 5, 5, 5, 5}));
    EXPECT_EQ(z, (std::vector<vx_int32>{35, 96, 176, 271, 377, 492, 613, 738}));

    /* Letting go stops the drive at once: the velocity dies away by quarters. */
    g_PadHeld = 0;
    tick();
    EXPECT_EQ(pcv(PC_MOVE_STATE), MOVE_STAND);
    EXPECT_EQ(pcv(PC_ACCEL_TICKS), 0);
    EXPECT_EQ(pcv(PC_SPEED), 94);
}

/* One unit below 0xb334 the stick walks (settling at 60, the animation at its own
 * rate); at 0xb334 it runs once accelTicks has reached 5. The same under the analogue
 * pad, where a partial stick also needs up or down held. */
TEST_F(PlayerMove, StickBoundaryAndAccelTicks)
{
    struct Case {
        int padType;
        vx_int32 stick;
        vx_uint32 held;
        int runTick; /* the tick the state becomes a run, 0 never */
        vx_int32 speed;
    } cases[] = {
        {PAD_REMASTER, 0xb333, 0, 0, 60},
        {PAD_REMASTER, 0xb334, 0, 6, 140},
        {PAD_ANALOGUE, 0xb333, PLAYER_PAD_UP, 0, 60},
        {PAD_ANALOGUE, 0xb333, 0, 0, 0},
        {PAD_ANALOGUE, 0xb334, 0, 6, 140},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("pad " + std::to_string(c.padType) + " stick " + std::to_string(c.stick));
        memset(PlayerControl, 0, sizeof PlayerControl);
        g_PadType = c.padType;
        g_PadDigital = 0;
        g_LeftStickMagnitude = c.stick;
        g_LeftStickAngle = 0;
        g_PadHeld = c.held;
        hero->flags |= STRAT_F_ANIM_SPEED;
        int runTick = 0;
        for (int t = 1; t <= 60; t++) {
            tick();
            if (!runTick && pcv(PC_MOVE_STATE) == MOVE_RUN)
                runTick = t;
        }
        EXPECT_EQ(runTick, c.runTick);
        EXPECT_EQ(pcv(PC_SPEED), c.speed);
        if (c.speed) {
            EXPECT_EQ((vx_int16)hero->animSpeed, 0); /* speed / reference speed = 1 */
        }
        EXPECT_EQ(pcv(PC_ACCEL_TICKS), c.speed ? 5 : 0);
    }
}

/* Under stick control a standing hero asked to go more than 511 angle units away from
 * its facing turns on the spot (by a quarter of the difference a tick) and moves only
 * once the difference is 511 or less. */
TEST_F(PlayerMove, StickTurnsFirstBeyond511)
{
    struct Case {
        vx_int32 stickAngle;
        int firstMovingTick;
        std::vector<int> yaws; /* after each of the first ticks */
    } cases[] = {
        {511, 1, {127}},
        {512, 2, {128}},
        {3584, 2, {3968}},
        {2048, 6, {3584, 3200, 2912, 2696, 2534}},
    };
    g_PadType = PAD_REMASTER;
    g_PadDigital = 0;
    g_LeftStickMagnitude = 65536;
    CameraState.yaw = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE("stick angle " + std::to_string(c.stickAngle));
        memset(PlayerControl, 0, sizeof PlayerControl);
        hero->pose.angle[1] = 0;
        hero->pose.pos[0] = hero->pose.pos[2] = 0;
        g_LeftStickAngle = c.stickAngle;
        int moving = 0;
        std::vector<int> yaws;
        for (int t = 1; t <= 8; t++) {
            tick();
            if (yaws.size() < c.yaws.size())
                yaws.push_back(hero->pose.angle[1]);
            if (!moving && (hero->pose.pos[0] || hero->pose.pos[2]))
                moving = t;
        }
        EXPECT_EQ(moving, c.firstMovingTick);
        EXPECT_EQ(yaws, c.yaws);
    }
    /* The camera's yaw counts: the stick's heading is camera-relative. */
    memset(PlayerControl, 0, sizeof PlayerControl);
    hero->pose.angle[1] = 1000;
    CameraState.yaw = 1000;
    g_LeftStickAngle = 0;
    tick();
    EXPECT_EQ(hero->pose.angle[1], 1000);
    EXPECT_EQ(pcv(PC_MOVE_STATE), MOVE_WALK);
}

/* A turn key held from rest, standing and moving, and the decay after its release:
 * the yaw steps by the whole part of the previous rate; the clamp tests the old rate,
 * so one step overshoots it; the decay divides on the left and shifts on the right. */
TEST_F(PlayerMove, KeyTurnSequences)
{
    struct Case {
        const char *name;
        vx_uint32 held;
        int heldTicks;
        std::vector<int> steps; /* yaw change per tick, held then released */
    } cases[] = {
        {"standing left", PLAYER_PAD_LEFT, 8, {0, 3, 7, 18, 46, 117, 63, 63, 63, 15, 3, 0, 0}},
        {"standing right", PLAYER_PAD_RIGHT, 8, {0, -3, -8, -19, -47, -118, -63, -63, -63, -16, -4, -1, 0}},
        {"moving left", PLAYER_PAD_UP | PLAYER_PAD_LEFT, 10, {0, 11, 13, 17, 21, 26, 33, 41, 52, 52}},
        {"moving right", PLAYER_PAD_UP | PLAYER_PAD_RIGHT, 10, {0, -11, -14, -18, -22, -27, -34, -42, -53, -52}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        memset(PlayerControl, 0, sizeof PlayerControl);
        hero->pose.angle[1] = 0;
        std::vector<int> steps;
        int yaw = 0;
        for (size_t t = 0; t < c.steps.size(); t++) {
            g_PadHeld = (int)t < c.heldTicks ? c.held : 0;
            tick();
            int now = hero->pose.angle[1];
            steps.push_back(((now - yaw + 2048) & 0xfff) - 2048);
            yaw = now;
        }
        EXPECT_EQ(steps, c.steps);
    }
}

/* A held hero (a pause count) takes no keys: neither drive nor turn. */
TEST_F(PlayerMove, PausedHeroIgnoresThePad)
{
    PlayerPauseCount = 1;
    g_PadHeld = PLAYER_PAD_UP | PLAYER_PAD_LEFT;
    for (int t = 0; t < 5; t++)
        tick();
    EXPECT_EQ(hero->pose.pos[2], 0);
    EXPECT_EQ(hero->pose.angle[1], 0);
    EXPECT_EQ(pcv(PC_MOVE_STATE), MOVE_STAND);
}

/* An entry door with both flags: the hero jumps out first (drive 35 only on jump ticks
 * 9 to 34, the walk waiting at 30), and once landed walks out for 30 ticks; the pause
 * count returns to 0 only when both have ended, and then the pad drives again. */
TEST_F(PlayerMove, EntryDoorWithBothFlagsJumpsThenWalks)
{
    DoorState.entryDoorFlags = DOOR_ENTRY_WALK | DOOR_ENTRY_JUMP;
    hero->floorHeight = 0;
    PLAYER_ResetControl();
    EXPECT_EQ(pcv(PC_RESET_PENDING), 1);
    g_PadHeld = PLAYER_PAD_DOWN; /* ignored while the door holds the hero */
    struct Tick {
        vx_int32 jump, walk, pause, z, y;
    };
    std::vector<Tick> ticks;
    for (int t = 0; t < 120; t++) {
        stProcessStrategies();
        ticks.push_back({pcv(PC_DOOR_JUMP), pcv(PC_DOOR_WALK), PlayerPauseCount, hero->pose.pos[2], hero->pose.pos[1]});
    }
    EXPECT_EQ(pcv(PC_RESET_PENDING), 0);
    /* The jump: launched on the first tick, no drive before jump tick 9. */
    EXPECT_EQ(ticks[0].jump, 2);
    EXPECT_EQ(ticks[0].pause, 2);
    EXPECT_EQ(ticks[0].walk, 30);
    EXPECT_GT(ticks[1].y, 0);
    for (int t = 0; t < 8; t++)
        EXPECT_EQ(ticks[t].z, 0) << t;
    EXPECT_GT(ticks[8].z, 0); /* jump tick 9 */
    size_t landed = 0;
    while (landed < ticks.size() && ticks[landed].jump != 0)
        landed++;
    ASSERT_LT(landed, ticks.size());
    EXPECT_EQ(ticks[landed].y, 0);
    EXPECT_EQ(ticks[landed].pause, 1);
    for (size_t t = 1; t < landed; t++) {
        EXPECT_EQ(ticks[t].walk, 30) << t;
        EXPECT_EQ(ticks[t].pause, 2) << t;
        if (ticks[t - 1].jump > 34) { /* past jump tick 34 the drive is gone: the velocity dies away */
            EXPECT_LE(ticks[t].z - ticks[t - 1].z, ticks[t - 1].z - (t >= 2 ? ticks[t - 2].z : 0)) << t;
        }
    }
    /* The walk: 30 ticks, then the pause ends. */
    for (int k = 1; k <= 30; k++) {
        EXPECT_EQ(ticks[landed + k].walk, 30 - k);
        EXPECT_EQ(ticks[landed + k].pause, k == 30 ? 0 : 1);
    }
    EXPECT_EQ(PlayerPauseCount, 0);
    /* Free again: the held down key backs the hero up. */
    EXPECT_EQ(pcv(PC_MOVE_STATE), MOVE_BACK);
    EXPECT_LT(ticks.back().z, ticks[landed + 40].z);
}

/* Slides: with no drive a steep floor starts one, while driving only a very steep floor
 * does; kind 8 skids for 20 ticks; kind 14 never slides. */
TEST_F(PlayerMove, SlideEntryByFloorKindAndSteepness)
{
    struct Case {
        int kind;
        vx_int16 sx;
        vx_uint32 held;
        int state;
        vx_int32 skid;
    } cases[] = {
        {0, 257, 0, MOVE_SLIDE, 0},              /* U = 66049: steep */
        {0, 256, 0, MOVE_STAND, 0},              /* U = 0x10000: not steep */
        {0, 257, PLAYER_PAD_UP, MOVE_WALK, 0},   /* steep, driving */
        {0, 363, PLAYER_PAD_UP, MOVE_SLIDE, 0},  /* U > 0x20000: very steep */
        {8, 129, 0, MOVE_SKID, 20},              /* U > 0x4000 */
        {8, 128, 0, MOVE_STAND, 0},
        {1, 65, 0, MOVE_SLIDE, 0},               /* U > 0x1000 */
        {1, 65, PLAYER_PAD_UP, MOVE_WALK, 0},
        {1, 129, PLAYER_PAD_UP, MOVE_SLIDE, 0},  /* U > 0x4000 */
        {15, 65, PLAYER_PAD_UP, MOVE_SLIDE, 0},
        {14, 400, 0, MOVE_STAND, 0},
        {14, 400, PLAYER_PAD_UP, MOVE_WALK, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " sx " + std::to_string(c.sx));
        memset(PlayerControl, 0, sizeof PlayerControl);
        slopedFloor(c.kind, c.sx, 0);
        g_PadHeld = c.held;
        tick();
        EXPECT_EQ(pcv(PC_MOVE_STATE), c.state);
        EXPECT_EQ(pcv(PC_SKID_TICKS), c.skid);
    }
}

/* A slide pushes the hero down the slope and turns it to face along its velocity; the
 * slide ends when the floor flattens, a skid only when its ticks have run out. */
TEST_F(PlayerMove, SlideFollowsTheSlopeAndEnds)
{
    slopedFloor(0, 400, 0);
    hero->pose.angle[1] = 0;
    std::vector<int> yaws;
    for (int t = 0; t < 60; t++) {
        tick();
        if (t < 6)
            yaws.push_back(hero->pose.angle[1]);
    }
    EXPECT_EQ(pcv(PC_MOVE_STATE), MOVE_SLIDE);
    /* The turn toward the velocity builds up a step at a time, capped at an eighth. */
    EXPECT_EQ(yaws, (std::vector<int>{0, 4079, 4045, 3994, 3927, 3845}));
    /* Wx = sx: pushed toward minus x, and turned to face that way (yaw 3072). */
    EXPECT_LT(hero->pose.pos[0], 0);
    EXPECT_EQ(hero->pose.angle[1], 3072);
    EXPECT_EQ(slideTurnStep, 0);
    poly_.slopeX = 0;
    tick();
    EXPECT_EQ(pcv(PC_MOVE_STATE), MOVE_STAND);

    memset(PlayerControl, 0, sizeof PlayerControl);
    slopedFloor(8, 200, 0);
    tick();
    ASSERT_EQ(pcv(PC_MOVE_STATE), MOVE_SKID);
    poly_.slopeX = 0;
    for (int t = 0; t < 20; t++) {
        tick();
        EXPECT_EQ(pcv(PC_MOVE_STATE), MOVE_SKID) << t;
    }
    tick();
    EXPECT_EQ(pcv(PC_MOVE_STATE), MOVE_STAND);
}

/* The slope of an ice floor acts in the air; that of any other floor does not. */
TEST_F(PlayerMove, IceKeepsItsSlopeInTheAir)
{
    struct Case {
        int kind;
        int sloped;
    } cases[] = {{15, 1}, {0, 0}, {14, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        memset(PlayerControl, 0, sizeof PlayerControl);
        slopedFloor(c.kind, 0, 200);
        hero->flags2 &= ~STRAT_F2_STOOD;
        g_PadHeld = PLAYER_PAD_UP;
        tick();
        /* Flat: dz = 4096 * run strength; uphill (sz > 0 against the yaw) it is less. */
        const vx_int32 flat = 4096 * (c.kind == 15 ? 4 : 35);
        if (c.sloped) {
            EXPECT_LT(pcv(PC_VELOCITY_Z), flat);
        } else {
            EXPECT_EQ(pcv(PC_VELOCITY_Z), flat);
        }
        hero->flags2 |= STRAT_F2_STOOD;
    }
}

/* Walls the collision reports block the drive toward them only. */
TEST_F(PlayerMove, WallsBlockTheDriveTowardThem)
{
    struct Case {
        vx_uint16 walls;
        vx_uint32 held;
        int moves;
    } cases[] = {
        {0x1, PLAYER_PAD_UP, 0},
        {0x2, PLAYER_PAD_UP, 1},
        {0x2, PLAYER_PAD_DOWN, 0},
        {0x1, PLAYER_PAD_DOWN, 1},
    };
    for (const Case &c : cases) {
        memset(PlayerControl, 0, sizeof PlayerControl);
        hero->pose.pos[2] = 0;
        hero->collFlags = c.walls;
        g_PadHeld = c.held;
        tick();
        EXPECT_EQ(hero->pose.pos[2] != 0, c.moves) << c.walls << " " << c.held;
    }
}

/* The swimming pitch eases toward the trigger's target by an eighth a tick (at least
 * one unit up), the stick halving the trigger; without the remaster pad, or before the
 * level's first tick, the steering only remembers the hero's pitch and yaw. */
TEST_F(PlayerMove, SwimPitchFollowsTheTrigger)
{
    struct Case {
        float trigger;
        vx_int32 stick;
        std::vector<int> pitches; /* the first ticks */
        int target;
    } cases[] = {
        {1.0f, 0, {4000, 3916, 3842}, 4096 - 768},
        {-1.0f, 0, {128, 240, 338}, 1024},
        {1.0f, 65536, {4048, 4006, 3969}, 4096 - 384},
        {0.0f, 0, {0, 0, 0}, 0},
    };
    g_PadType = PAD_REMASTER;
    g_PadDigital = 0;
    LevelTickCount = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.trigger);
        hero->pose.angle[0] = 0;
        swimPitch = 0;
        swimYaw = 0;
        g_PadTrigger = c.trigger;
        g_LeftStickMagnitude = c.stick;
        std::vector<int> pitches;
        for (int t = 0; t < 100; t++) {
            PLAYER_UpdateSwimSteering(hero);
            if (t < 3)
                pitches.push_back(hero->pose.angle[0]);
        }
        EXPECT_EQ(pitches, c.pitches);
        EXPECT_EQ(hero->pose.angle[0], c.target);
        EXPECT_EQ(swimPitch, c.target);
    }
    g_PadDigital = 1;
    hero->pose.angle[0] = 77;
    hero->pose.angle[1] = 99;
    PLAYER_UpdateSwimSteering(hero);
    EXPECT_EQ(swimPitch, 77);
    EXPECT_EQ(swimYaw, 99);
    EXPECT_EQ(hero->pose.angle[0], 77);
}

/* Another strat's scripted pushes move the hero (60 accelerating, 35 decelerating),
 * stStopDead stops it, and a hanging hero is not pushed. */
TEST_F(PlayerMove, ScriptedPushesMoveTheHero)
{
    vx_int32 params[STRAT_PARAMS] = {1024 << 16, 0};
    StratSolved solved = {0, 0, -1};
    vx_uint8 *body = stSolveStrat("Pusher", STRAT_SOLVE_LEVEL, &solved);
    ASSERT_NE(body, nullptr);
    StratEntry entry = {body, solved.start, solved.varClass};
    Strat *pusher = stAddStrategy("Pusher", &entry, nullptr, nullptr, params, nullptr, STRAT_MODE_PLAIN, nullptr);
    ASSERT_NE(pusher, nullptr);
    pusher->flags &= ~STRAT_F_YIELD;
    stRunCommands(pusher);
    /* Accelerate toward +x: 60 units; then decelerate toward +z: x keeps 3/4, z 35. */
    EXPECT_EQ(hero->pose.pos[0], 60 + 45);
    EXPECT_EQ(hero->pose.pos[2], 35);
    EXPECT_EQ(pcv(PC_SPEED), 0); /* stopped dead */
    EXPECT_EQ(pcv(PC_VELOCITY_X), 0);
    EXPECT_EQ(pusher->flags & STRAT_F_KILLED, 0u);

    hero->flags2 |= STRAT_F2_HANGING;
    pusher->flags &= ~STRAT_F_YIELD;
    stRunCommands(pusher);
    EXPECT_EQ(hero->pose.pos[0], 105);
}

/* The level-start reset: the pad word rebuilt, the previous word cleared so that held
 * keys count as new, no holds, the entry door pending. */
TEST_F(PlayerMove, ResetControlAtLevelStart)
{
    PlayerControl[PC_VELOCITY_X] = 5;
    PlayerControl[PC_SPARE_ANGLE] = 7;
    PlayerPauseCount = 3;
    g_PadPrevious = 0xffff;
    PLAYER_ResetControl();
    EXPECT_EQ(pcv(PC_VELOCITY_X), 0);
    EXPECT_EQ(pcv(PC_SPARE_ANGLE), 0);
    EXPECT_EQ(PlayerPauseCount, 0);
    EXPECT_EQ(g_PadPrevious, 0u);
    EXPECT_EQ(pcv(PC_RESET_PENDING), 1);
    DoorState.entryDoorFlags = 0;
    tick();
    EXPECT_EQ(pcv(PC_RESET_PENDING), 0);
    EXPECT_EQ(PlayerPauseCount, 0);
}

} // namespace
