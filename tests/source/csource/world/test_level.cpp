/*
 * Level start and stop over the sample game's maps (the four modes, the sub-level change
 * that keeps the world, the bounds on the sub-level and a missing running map), the
 * door searches and the door check on hand-made maps, and the code-flag operations.
 */
#include <string.h>

#include <string>
#include <vector>

#include "formats/levelmap.h"
#include "source/csource/app/gameproc.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/app/tarqdb.h"
#include "source/csource/strat/strat.h"
#include "source/csource/strat/stratglobals.h"
#include "source/csource/world/door.h"
#include "source/csource/world/fade.h"
#include "source/csource/world/level.h"
#include "source/csource/world/levelstate.h"
#include "source/csource/world/worldcalls.h"
#include "tests/source/csource/world/scene_test_support.h"

namespace {

using namespace worldtest;
using namespace scenetest;

class LevelStart : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenSampleDatabase());
        WorldMark = WORLD_GameMark();
    }
    void TearDown() override
    {
        LEVEL_Stop();
        SceneTest::TearDown();
    }
    int filled_slots()
    {
        int n = 0;
        for (LevelMap *m : LevelMaps)
            n += m != nullptr;
        return n;
    }
    std::vector<std::string> linked_maps()
    {
        std::vector<std::string> names;
        for (const Linked &l : Links())
            if (l.name.rfind("MP", 0) == 0)
                names.push_back(l.name);
        return names;
    }
};

TEST_F(LevelStart, TheFourModes)
{
    struct Case {
        const char *what;
        int world, sub;
        const char *named;
        int kind;
        int worldAfter, subAfter, slots;
        std::vector<std::string> maps;
    } cases[] = {
        {"named map", 1024, 0, "MP010_01", LEVEL_KIND_NORMAL, 1024, 0, 1, {"MP010_01.MAP"}},
        {"island", 10, LEVEL_SUB_ISLAND, "", LEVEL_KIND_SPECIAL, 10, 0, 1, {"MP100_01.MAP"}},
        {"front end", 2, LEVEL_SUB_FRONTEND, "", LEVEL_KIND_SPECIAL, 10, 0, 1, {"MP092_00.MAP"}},
        {"credits scene", 4, LEVEL_SUB_FRONTEND, "", LEVEL_KIND_SPECIAL, 10, 0, 1, {"MP094_00.MAP"}},
        {"level", 10, 1, "", LEVEL_KIND_NORMAL, 10, 1, 2, {"MP010_00.MAP", "MP010_01.MAP"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Links().clear();
        CurrentWorld = 10;
        CurrentSubLevel = 0;
        strcpy(g_namedMap, c.named);
        WorldReload = 1;
        LEVEL_Start(c.world, c.sub);
        EXPECT_EQ(LevelKind, c.kind);
        EXPECT_EQ(CurrentWorld, c.worldAfter);
        EXPECT_EQ(CurrentSubLevel, c.subAfter);
        EXPECT_EQ(filled_slots(), c.slots);
        ASSERT_NE(CurrentLevelMap, nullptr);
        EXPECT_EQ(CurrentStyle, 3);
        EXPECT_EQ(linked_maps(), c.maps);
        /* One-shot state is spent; nothing is loading any more. */
        EXPECT_EQ(WorldReload, 0);
        EXPECT_EQ(LevelTransition, LEVEL_TRANSITION_NONE);
        EXPECT_EQ(LevelTickCount, 0u);
        EXPECT_EQ(g_gameFlags & (LOADING_LEVEL | LOADING_SCENE_RESET), 0u);
        EXPECT_TRUE(HandlesCreated);
        EXPECT_EQ(GetRequestedGameState(), GS_MAX);
    }
    /* The front-end scene counts the title down; the island forgets the arrival door. */
    LEVEL_Start(0, LEVEL_SUB_FRONTEND);
    EXPECT_EQ(TitleCountdown, 50.0f);
    LEVEL_Start(10, LEVEL_SUB_ISLAND);
    EXPECT_EQ(CurrentDoor, nullptr);
    EXPECT_EQ(DoorState.firstDoorArrival, 1);
}

TEST_F(LevelStart, ASubLevelChangeKeepsTheWorldsMaps)
{
    WorldReload = 1;
    LEVEL_Start(10, 0);
    LevelMap *first = LevelMaps[0], *second = LevelMaps[1];
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(CurrentLevelMap, first);
    void *maps = MapsMark;
    /* The door to sub-level 1 as the game procedure carries it out. */
    PreviousDoorLink = DoorLink{1, 10, 0};
    LevelTransition = LEVEL_TRANSITION_SUBLEVEL;
    Links().clear();
    LEVEL_Start(10, 1);
    EXPECT_TRUE(linked_maps().empty()) << "no map is read again";
    EXPECT_EQ(LevelMaps[0], first);
    EXPECT_EQ(CurrentLevelMap, second);
    EXPECT_EQ(MapsMark, maps);
    /* Placed at the door of sub-level 1 that links back to sub-level 0. */
    ASSERT_NE(CurrentDoor, nullptr);
    EXPECT_EQ(CurrentDoor->link, 1);
    EXPECT_EQ(CurrentDoor->targetSubLevel, 0);
    EXPECT_EQ(DoorState.firstDoorArrival, 0);

    /* A style change inside the world keeps the maps too, rolled back to MapsMark. */
    PreviousDoorLink = DoorLink{1, 10, 1};
    LevelTransition = LEVEL_TRANSITION_STYLE;
    WorldReload = 1;
    Links().clear();
    LEVEL_Start(10, 0);
    EXPECT_TRUE(linked_maps().empty());
    EXPECT_EQ(LevelMaps[0], first);
    EXPECT_EQ(CurrentLevelMap, first);
}

TEST_F(LevelStart, ANewGameStateAlwaysReloadsTheWorld)
{
    WorldReload = 1;
    LEVEL_Start(10, 0);
    ASSERT_EQ(LastStartState, GS_MIN);
    FADE_Start(FADE_CANCEL); /* the level's fade in would hold the switch */
    SetStartupPreloadDone();
    SetGameStateDirect(GS_BONUS_CONTENT);
    UpdateGameState();
    Links().clear();
    LEVEL_Start(10, 0); /* WorldReload is 0, but the state is new */
    EXPECT_EQ(LastStartState, GS_BONUS_CONTENT);
    EXPECT_EQ(linked_maps(), (std::vector<std::string>{"MP010_00.MAP", "MP010_01.MAP"}));
}

TEST_F(LevelStart, SubLevelsOutsideTheWorldAndMissingMaps)
{
    /* A sub-level the world does not have starts sub-level 0 on a world load. */
    WorldReload = 1;
    LEVEL_Start(10, 7);
    EXPECT_EQ(CurrentSubLevel, 0);
    EXPECT_EQ(CurrentLevelMap, LevelMaps[0]);
    EXPECT_EQ(GetRequestedGameState(), GS_MAX);

    /* Every world the sample lists has its maps: a copy of its database lists one
     * sub-level of world 14, which has none. */
    ASSERT_NO_FATAL_FAILURE(
        OpenSampleDatabaseCopy(dir_ + "/tarq.db", "UPDATE MapInfo SET `count` = 1 WHERE entry_id = 14"));

    struct Case {
        const char *what;
        int world;
        const char *named;
    } cases[] = {
        {"world 14 lists a sub-level whose map is missing", 14, ""},
        {"a named map that does not exist", 1024, "NOSUCHMAP"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GameStateReset();
        SetStartupPreloadDone();
        strcpy(g_namedMap, c.named);
        WorldReload = 1;
        LEVEL_Start(c.world, 0);
        EXPECT_EQ(CurrentLevelMap, nullptr);
        EXPECT_EQ(LevelTransition, LEVEL_TRANSITION_NONE);
        EXPECT_EQ(GetFinalRequestedState(), GS_MAIN_MENU);
        EXPECT_EQ(g_gameFlags & LOADING_LEVEL, 0u);
        EXPECT_FALSE(HandlesCreated) << "the level stays stopped";
    }
}

TEST_F(LevelStart, TheDemoStartsAtTheFirstDoorWithoutWarmUpTicks)
{
    WorldReload = 1;
    FrameTickCount = 0;
    LEVEL_Start(10, 0);
    EXPECT_EQ(FrameTickCount, 10u) << "ten strat ticks settle the world";

    FADE_Start(FADE_CANCEL);
    SetStartupPreloadDone();
    SetGameStateDirect(GS_DEMO);
    UpdateGameState(); /* the demo procedure starts its own level */
    ASSERT_EQ(GetGameState(), GS_DEMO);
    PreviousDoorLink = DoorLink{1, 10, 0};
    LevelTransition = LEVEL_TRANSITION_SUBLEVEL;
    FrameTickCount = 0;
    LEVEL_Start(10, 1);
    EXPECT_EQ(FrameTickCount, 0u);
    ASSERT_NE(CurrentDoor, nullptr);
    EXPECT_EQ(CurrentDoor->flags, DOOR_F_FIRST) << "the first door, not the linked one";
}

/* The old front end's title hero models: two empty updateable models on actors under the
 * camera, scaled and moved a little in front of it; the level's stop frees both and leaves
 * the camera as it was. */
TEST_F(LevelStart, TheStopFreesTheTitleHeroModels)
{
    SCENE_CreateRoot();
    vx_actor *before = CameraActor->children;
    SCENE_CreateTitleModels();
    const char *names[] = {"tarqcmod", "tarqrocmod"};
    for (int i = 0; i < SCENE_TITLE_MODELS; i++) {
        SCOPED_TRACE(names[i]);
        ASSERT_NE(TitleModels[i], nullptr);
        EXPECT_STREQ(TitleModels[i]->identifier, names[i]);
        EXPECT_EQ(TitleModels[i]->flags, VX_MODF_UPDATEABLE);
        EXPECT_EQ(TitleModels[i]->nvertices, 0);
        ASSERT_NE(TitleActors[i], nullptr);
        EXPECT_EQ(TitleActors[i]->parent, CameraActor);
        EXPECT_EQ(TitleActors[i]->model, TitleModels[i]);
        const vx_matrix34 &m = TitleActors[i]->t.t.mat;
        EXPECT_FLOAT_EQ(m.m[0][0], 0.35f);
        EXPECT_FLOAT_EQ(m.m[1][1], 0.32f);
        EXPECT_FLOAT_EQ(m.m[2][2], 0.32f);
        EXPECT_FLOAT_EQ(m.m[3][0], 0.0f);
        EXPECT_FLOAT_EQ(m.m[3][1], 0.02f);
        EXPECT_FLOAT_EQ(m.m[3][2], -0.02f);
    }
    LEVEL_Stop();
    EXPECT_EQ(TitleModels[0], nullptr);
    EXPECT_EQ(TitleActors[1], nullptr);
    EXPECT_EQ(CameraActor->children, before);
    LEVEL_Stop(); /* a second stop finds nothing to free */
}

/* ---- doors on hand-made maps ---- */

class Doors : public GameTest {
protected:
    std::vector<MapDoor> doors;
    std::vector<MapPiece> pieces;
    LevelMap map{}, target{};
    std::vector<MapDoor> targetDoors;
    Strat player{};

    void SetUp() override
    {
        GameTest::SetUp();
        map.style = 3;
        map.startAngle = 1024;
        target.style = 3;
        LevelMaps[0] = &map;
        LevelMaps[1] = &target;
        CurrentLevelMap = &map;
        CurrentWorld = 10;
        CurrentSubLevel = 0;
        player.flags = STRAT_F_PLAYER;
    }
    void use()
    {
        map.doors = doors.data();
        map.doorCount = (vx_uint32)doors.size();
        map.pieces = pieces.data();
        map.pieceCount = (vx_uint16)pieces.size();
        target.doors = targetDoors.data();
        target.doorCount = (vx_uint32)targetDoors.size();
    }
    /* The player over the middle of a door cell, at its height. */
    void stand_on(const MapDoor &d)
    {
        vx_int32 hs = MAP_HeightScale(map.style);
        player.pose.pos[0] = d.x << 12;
        player.pose.pos[1] = d.y * 8 * hs;
        player.pose.pos[2] = d.z << 12;
    }
};

TEST_F(Doors, WhichDoorsTrigger)
{
    struct Case {
        const char *what;
        MapDoor door;
        int targetStyle;
        int arrived;
        int transition, world, sub;
    } cases[] = {
        {"a start position only", {3, 0, 3, 10, 1, DOOR_F_FIRST, 1}, 3, 0, 0, 10, 0},
        {"start and door to another world", {3, 0, 3, 20, 1, DOOR_F_FIRST | DOOR_F_OTHER_WORLD, 1}, 3, 0, 3, 20, 1},
        {"to another world, also from the arrival door", {3, 0, 3, 20, 1, DOOR_F_OTHER_WORLD, 1}, 3, 1, 3, 20, 1},
        {"plain door, same world", {3, 0, 3, 10, 1, 0, 1}, 3, 0, 2, 10, 1},
        {"the arrival door does not bounce back", {3, 0, 3, 10, 1, 0, 1}, 3, 1, 0, 10, 0},
        {"plain door into another world", {3, 0, 3, 20, 1, 0, 1}, 3, 0, 3, 20, 1},
        {"into an empty slot", {3, 0, 3, 10, 5, 0, 1}, 3, 0, 0, 10, 0},
        {"desert to water changes the style", {3, 0, 3, 10, 1, 0, 1}, 1, 0, 5, 10, 1},
        {"desert to the water boss changes the style", {3, 0, 3, 10, 1, 0, 1}, 11, 0, 5, 10, 1},
    };
    static MapDoor arrival = {};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        doors = {c.door};
        use();
        target.style = (vx_uint16)c.targetStyle;
        CurrentWorld = 10;
        CurrentSubLevel = 0;
        LevelTransition = 0;
        CurrentDoor = c.arrived ? &arrival : nullptr;
        stand_on(doors[0]);
        DOOR_CheckPlayerOnDoor(&player);
        EXPECT_EQ(LevelTransition, c.transition);
        EXPECT_EQ(CurrentWorld, c.world);
        EXPECT_EQ(CurrentSubLevel, c.sub);
    }
    /* Water to the water boss is a plain change; water to ice changes the style. */
    map.style = 1;
    for (auto [style, transition] : {std::pair{11, 2}, std::pair{0, 5}}) {
        doors = {{3, 0, 3, 10, 1, 0, 1}};
        use();
        target.style = (vx_uint16)style;
        CurrentSubLevel = 0;
        LevelTransition = 0;
        CurrentDoor = nullptr;
        stand_on(doors[0]);
        DOOR_CheckPlayerOnDoor(&player);
        EXPECT_EQ(LevelTransition, transition) << "target style " << style;
    }
    /* A pending transition is left alone. */
    LevelTransition = LEVEL_TRANSITION_DIED;
    CurrentSubLevel = 0;
    DOOR_CheckPlayerOnDoor(&player);
    EXPECT_EQ(LevelTransition, LEVEL_TRANSITION_DIED);
    EXPECT_EQ(CurrentSubLevel, 0);
}

TEST_F(Doors, AConditionalDoorIntoWaterWaitsTenTicks)
{
    doors = {{3, 0, 3, 10, 1, DOOR_F_CONDITIONAL, 1}};
    use();
    target.style = 1;
    stand_on(doors[0]);
    /* Without the riding bit nothing happens. */
    DOOR_CheckPlayerOnDoor(&player);
    EXPECT_EQ(DoorWaitTicks, 0);
    player.flags2 |= STRAT_F2_STOOD;
    for (int tick = 1; tick <= 10; tick++) {
        DOOR_CheckPlayerOnDoor(&player);
        ASSERT_EQ(LevelTransition, 0) << "tick " << tick;
        EXPECT_EQ(DoorWaitTicks, tick);
    }
    DOOR_CheckPlayerOnDoor(&player);
    EXPECT_EQ(LevelTransition, LEVEL_TRANSITION_STYLE); /* desert into water */
    EXPECT_EQ(DoorWaitTicks, 10);
    EXPECT_EQ(CurrentSubLevel, 1);
}

TEST_F(Doors, ThePlayerCellRoundsXAndZButTruncatesY)
{
    vx_int32 hs = MAP_HeightScale(3);
    doors = {{3, 2, 3, 10, 1, 0, 1}};
    use();
    struct Case {
        vx_int32 x, y, z;
        int enters;
    } cases[] = {
        {3 * 4096, 2 * 8 * hs, 3 * 4096, 1},
        {3 * 4096 - 2048, 2 * 8 * hs, 3 * 4096 + 2047, 1},  /* nearest cell */
        {3 * 4096 - 2049, 2 * 8 * hs, 3 * 4096, 0},
        {3 * 4096, 3 * 8 * hs - hs - 1, 3 * 4096, 1},       /* still step 2 */
        {3 * 4096, 3 * 8 * hs - hs, 3 * 4096, 0},           /* step 3 */
        {3 * 4096, 2 * 8 * hs - hs - 1, 3 * 4096, 0},
    };
    for (const Case &c : cases) {
        LevelTransition = 0;
        CurrentSubLevel = 0;
        player.pose.pos[0] = c.x;
        player.pose.pos[1] = c.y;
        player.pose.pos[2] = c.z;
        DOOR_CheckPlayerOnDoor(&player);
        EXPECT_EQ(LevelTransition != 0, c.enters != 0) << c.x << " " << c.y << " " << c.z;
    }
}

TEST_F(Doors, PlacingAtTheFirstAndTheLinkedDoor)
{
    vx_int32 hs = MAP_HeightScale(3);
    /* One piece, under the first door; the raised door stands on none. */
    pieces = {{{0, 512, 0}, 5 << 12, 0, 6 << 12}};
    doors = {{1, 0, 1, 10, 0, 0, 7}, {5, 0, 6, 10, 0, DOOR_F_FIRST, 0}, {2, 0, 4, 10, 2, DOOR_F_RAISED, 9}};
    use();

    DOOR_FindFirst(&map);
    ASSERT_EQ(CurrentDoor, &doors[1]);
    EXPECT_EQ(StartDoor, CurrentDoor);
    EXPECT_EQ(DoorsFound, 1);
    EXPECT_EQ(DoorState.firstDoorArrival, 1);
    EXPECT_EQ(StartAngles[1], 1024) << "the map's start angle";
    /* 1.5 units ahead along the start angle (a quarter turn: +x). */
    EXPECT_EQ(StartPosition[0], (5 << 12) + 6144);
    EXPECT_EQ(StartPosition[2], 6 << 12);
    EXPECT_EQ(DoorPosition[1], 0);

    /* The linked door is raised: seven steps higher, the map's start angle. */
    PreviousDoorLink = DoorLink{9, 10, 2};
    StartAngles[1] = 3000;
    DOOR_FindLinked(&map);
    ASSERT_EQ(CurrentDoor, &doors[2]);
    EXPECT_EQ(DoorState.firstDoorArrival, 0);
    EXPECT_EQ(StartAngles[1], 1024);
    EXPECT_EQ(DoorPosition[1], 7 * hs);

    /* A missing linked door leaves the start and CurrentDoor as they were. */
    PreviousDoorLink = DoorLink{42, 10, 2};
    vx_int32 before[3] = {StartPosition[0], StartPosition[1], StartPosition[2]};
    DOOR_FindLinked(&map);
    EXPECT_EQ(CurrentDoor, &doors[2]);
    EXPECT_EQ(DoorsFound, 0);
    EXPECT_EQ(memcmp(before, StartPosition, sizeof before), 0);

    /* A plain linked door takes the yaw of the piece it stands on. */
    PreviousDoorLink = DoorLink{0, 10, 0};
    pieces[0] = {{0, 2048, 0}, 5 << 12, 0, 6 << 12};
    doors[1].flags = 0;
    DOOR_FindLinked(&map);
    ASSERT_EQ(CurrentDoor, &doors[1]);
    EXPECT_EQ(StartAngles[1], 2048);
    EXPECT_EQ(StartPosition[2], (6 << 12) - 6144) << "ahead along a half turn";
}

TEST_F(Doors, TheLinkedDoorHighAnswer)
{
    targetDoors = {{4, 0, 4, 10, 0, DOOR_F_RAISED, 3}};
    doors = {{3, 0, 3, 10, 1, 0, 3}};
    use();
    stand_on(doors[0]);
    DOOR_CheckPlayerOnDoor(&player);
    ASSERT_EQ(LevelTransition, LEVEL_TRANSITION_SUBLEVEL);
    EXPECT_EQ(ArrivalDoorRaised, 1);
    EXPECT_EQ(DOOR_IsLinkedDoorHigh(), 1);
    LevelTransition = LEVEL_TRANSITION_WORLD;
    EXPECT_EQ(DOOR_IsLinkedDoorHigh(), 0);
}

/* ---- new game, restart and the code flags ---- */

TEST_F(Doors, NewGameRestartAndCodeFlags)
{
    lives = 0;
    hasKey = colourCrystals = crystalCount = 5;
    PlayerControl[3] = PlayerControl[12] = 1;
    ProgressSetLevelWord(&g_progress, 7, 0x8003);
    LEVEL_NewGame();
    EXPECT_EQ(CurrentWorld, 10);
    EXPECT_EQ(CurrentSubLevel, 0);
    EXPECT_EQ(lives, 3);
    EXPECT_EQ(PlayerControl[3] | PlayerControl[12] | hasKey | colourCrystals | crystalCount, 0);
    EXPECT_EQ(ProgressGetLevelWord(&g_progress, 7), 0);

    /* Without the all-levels code nothing changes. */
    EnteredCodeFlags[CODE_FLAG_INFINITE_LIVES] = 1;
    PROGRESS_ApplyCodeFlags();
    EXPECT_EQ(ProgressGetLevelWord(&g_progress, 0), 0);
    EXPECT_EQ(PlayerControl[0], 0);

    EnteredCodeFlags[CODE_FLAG_ALL_LEVELS] = 1;
    SecretLevelStates[0] = 0;
    SecretLevelStates[1] = 2;
    PROGRESS_ApplyCodeFlags();
    struct {
        int index;
        vx_uint16 word;
    } words[] = {{0, 0x8006}, {3, 0x8000}, {4, 0x8000}, {5, 0x8006}, {8, 0x8000}, {9, 0x8000},
                 {39, 0x8000}, {40, 0xC006}, {43, 0xC000}, {59, 0xC000}, {60, 0}};
    for (auto w : words)
        EXPECT_EQ(ProgressGetLevelWord(&g_progress, w.index), w.word) << w.index;
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(PlayerControl[i], 1) << i;
    EXPECT_EQ(SecretLevelStates[0], 1);
    EXPECT_EQ(SecretLevelStates[1], 2);

    PROGRESS_ClearCodeFlags();
    for (int i = 0; i < CODE_FLAG_COUNT; i++)
        EXPECT_EQ(EnteredCodeFlags[i], 0);

    lives = 1;
    CurrentSubLevel = 3;
    hasKey = hasKey2 = colourCrystals = 1;
    LEVEL_RestartWorld();
    EXPECT_EQ(lives, 3);
    EXPECT_EQ(hasKey | hasKey2 | colourCrystals, 0);
    EXPECT_EQ(CurrentSubLevel, 0);
    EXPECT_EQ(LevelTransition, LEVEL_TRANSITION_SUBLEVEL);
}

} // namespace
