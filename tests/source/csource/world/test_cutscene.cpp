/*
 * The in-engine cut-scene player over the sample game's intro and game-over scenes:
 * one frame per tick in the order of the frame script, the camera placed from the
 * frames, the end on the last frame, the skip and its delay, loads that fail (no Intro
 * row, no morph animation) and damaged or missing frame files ending the scene with a
 * logged error, sub-levels played in order from one stream, the bounds on the sub-level
 * count, the model numbers and the actors, the track-set records each kind needs, and
 * the game-over sub-level by world.
 */
#include <string.h>
#include <sys/stat.h>

#include <filesystem>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/gamemath.h"
#include "formats/levelmap.h"
#include "formats/modelset.h"
#include "render/hdassets.h"
#include "render/renderer.h"
#include "source/csource/app/gameproc.h"
#include "source/csource/app/onefile.h"
#include "source/csource/app/tarqdb.h"
#include "source/csource/world/camera.h"
#include "source/csource/world/cutframes.h"
#include "source/csource/world/cutscene.h"
#include "source/csource/world/fade.h"
#include "source/csource/world/followcamera.h"
#include "source/csource/world/level.h"
#include "source/csource/world/levelstate.h"
#include "source/csource/world/worldcalls.h"
#include "tests/source/csource/world/scene_test_support.h"
#include "tools/mkan2/an2write.h"

namespace {

using namespace worldtest;
using namespace scenetest;

/* Where the one-file reader finds "ani2/NAME.an2": the game folder's, or the test's
 * own copy when a test damages it. */
std::string &FramesOverride()
{
    static std::string path;
    return path;
}

class CutscenePlay : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenSampleDatabase());
        WorldMark = WORLD_GameMark();
        FramesOverride().clear();
        OneFileServices services = {};
        services.dataPath = [](const char *name) {
            static std::string full;
            const bool frames = strncmp(name, "ani2/", 5) == 0 && strstr(name, ".an2");
            full = frames && !FramesOverride().empty() ? FramesOverride() : GameDir() + "/gdata/" + name;
            return full.c_str();
        };
        FILE_SetServices(&services);
        SCENE_CreateRoot();
        CaptureLogs();
        /* An asset manager as the game always has, whose tables load nothing here. */
        assetsBefore_ = g_hdAssets;
        g_hdAssets = &assets_;
    }
    void TearDown() override
    {
        g_hdAssets = assetsBefore_;
        FILE_Reset();
        FramesOverride().clear();
        SceneTest::TearDown();
    }
    HDAssetManager assets_;
    HDAssetManager *assetsBefore_ = nullptr;

    /* The sample database with the intro's row changed (a copy in the test's folder). */
    void SetIntroRow(int number, int world, int submap)
    {
        const std::string sql = "UPDATE Intro SET number = " + std::to_string(number) + ", map = " +
                                std::to_string(world) + ", submap = " + std::to_string(submap) +
                                " WHERE `index` = 0";
        ASSERT_NO_FATAL_FAILURE(OpenSampleDatabaseCopy(dir_ + "/tarq.db", sql));
    }
    /* The intro's frames from a script instead of the sample's. */
    void UseFrames(const std::string &script)
    {
        std::vector<An2Frame> frames;
        std::string error;
        ASSERT_TRUE(AN2WRITE_Parse(script, &frames, &error)) << error;
        const std::vector<uint8_t> b = AN2WRITE_Bytes(frames);
        writeFile("intro.an2", std::string(b.begin(), b.end()));
        FramesOverride() = dir_ + "/intro.an2";
    }

    /* The frames of a scene's script in the source tree. */
    static std::vector<An2Frame> ScriptFrames(const char *scene)
    {
        std::ifstream in(TestSourceDir() + "/data/cutscene/" + scene + ".frames");
        std::stringstream text;
        text << in.rdbuf();
        std::vector<An2Frame> frames;
        std::string error;
        EXPECT_TRUE(AN2WRITE_Parse(text.str(), &frames, &error)) << error;
        return frames;
    }

    /* One logic tick of the state procedure and one rendered frame's fade step. */
    int Tick(int kind)
    {
        int result = CUTSCENE_Update(kind);
        FADE_Update();
        return result;
    }

    struct Shown {
        vx_int32 x, y, z;
        vx_uint32 tag;
    };
    /* Ticks until the player ends (at most limit), recording the frame shown by each
     * tick that did not end it. */
    int Play(int kind, std::vector<Shown> *shown, int limit = 400, int skipAt = -1)
    {
        for (int tick = 0; tick < limit; tick++) {
            if (tick == skipAt)
                CutsceneSkipRequested = 1;
            int result = Tick(kind);
            const CutsceneFrame &f = CUTSCENE_ShownFrame();
            if (shown)
                shown->push_back({f.camera.x, f.camera.y, f.camera.z, f.tag});
            if (result)
                return tick;
        }
        return -1;
    }

    int VisibleActors()
    {
        int n = 0;
        for (vx_actor *a : g_cutscenePlayer.actors)
            n += a && a->render_style != VX_RSTYLE_NONE;
        return n;
    }

    bool Logged(const std::string &text)
    {
        for (const CapturedLine &l : Logs())
            if (l.text.find(text) != std::string::npos)
                return true;
        return false;
    }

    int ErrorCount()
    {
        int n = 0;
        for (const CapturedLine &l : Logs())
            n += l.level == 1 || l.level == -SDL_LOG_PRIORITY_ERROR;
        return n;
    }

    /* Cleared pools and the camera out of pose mode: what every end leaves. */
    void ExpectTornDown()
    {
        EXPECT_EQ(g_cutscenePlayer.state, CUTSCENE_STATE_DONE);
        EXPECT_EQ(g_followCamera.GetPoseMode(), 0);
        for (vx_actor *a : g_cutscenePlayer.actors)
            ASSERT_EQ(a, nullptr);
        for (vx_model *m : g_cutscenePlayer.modelPool)
            ASSERT_EQ(m, nullptr);
        EXPECT_EQ(g_cutscenePlayer.morphAnimation, (vx_uint64)ASSET_HANDLE_NONE);
        EXPECT_EQ(CUTSCENE_Update(0), 1) << "every call after the end says it ended";
    }
};

TEST_F(CutscenePlay, TheIntroShowsEachFrameOncePerTickInOrderAndEndsOnTheLast)
{
    const std::vector<An2Frame> script = ScriptFrames("intro");
    ASSERT_GT(script.size(), 20u);
    g_subLevel = 3;
    CUTSCENE_Reset();
    std::vector<Shown> shown;
    const int end = Play(CUTSCENE_KIND_INTRO, &shown);
    ASSERT_GE(end, 0) << "the intro never ended";

    /* Tick k shows frame k: the last tick shows the last frame (tag 0) and ends. */
    ASSERT_EQ(shown.size(), script.size());
    for (size_t k = 0; k < script.size(); k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(shown[k].x, script[k].camera.x);
        EXPECT_EQ(shown[k].y, script[k].camera.y);
        EXPECT_EQ(shown[k].z, script[k].camera.z);
        EXPECT_EQ(shown[k].tag, script[k].tag);
    }
    EXPECT_EQ(shown.back().tag, 0u);
    EXPECT_EQ(g_cutscenePlayer.framesShown, script.size());
    EXPECT_TRUE(FADE_IsRunning() || FADE_IsDone()) << "the closing fade was started";
    EXPECT_EQ(g_subLevel, 3) << "the game's sub-level is given back";
    EXPECT_TRUE(Logged("Cut-scene 0 \"intro\" started"));
    EXPECT_TRUE(Logged("Cut-scene 0 \"intro\" ended"));
    EXPECT_EQ(ErrorCount(), 0);
    ExpectTornDown();
}

TEST_F(CutscenePlay, TheCameraAndTheObjectsFollowTheFrame)
{
    const std::vector<An2Frame> script = ScriptFrames("intro");
    CUTSCENE_Reset();
    ASSERT_EQ(Tick(CUTSCENE_KIND_INTRO), 0);
    EXPECT_EQ(g_followCamera.GetPoseMode(), FOLLOW_POSE_DIRECT);
    EXPECT_EQ(g_cutscenePlayer.state, CUTSCENE_STATE_PLAYING);
    ASSERT_NE(CurrentLevelMap, nullptr);
    ASSERT_GT(CurrentLevelMap->pieceCount, 0);

    /* The frame's camera is relative to the map's first piece, turned by its yaw. */
    const MapPiece &origin = CurrentLevelMap->pieces[0];
    const An2Camera &cam = script[0].camera;
    const vx_int32 c = MATH_Cos(origin.angle[1]), s = MATH_Sin(origin.angle[1]);
    EXPECT_EQ(CameraState.x, ((c * cam.x + s * cam.z) >> 12) + origin.x);
    EXPECT_EQ(CameraState.y, cam.y + origin.y);
    EXPECT_EQ(CameraState.z, ((c * cam.z - s * cam.x) >> 12) + origin.z);
    EXPECT_EQ(CameraState.yaw, (vx_uint16)(cam.yaw + origin.angle[1]));
    EXPECT_EQ(CameraState.lens, (vx_uint16)cam.lens);
    EXPECT_FLOAT_EQ(CameraState.fov, atan2f(1.0f, cam.lens / 256.0f));

    /* One shown actor per object, at the object's place around the camera. */
    ASSERT_EQ(script[0].objects.size(), 2u);
    EXPECT_EQ(VisibleActors(), 2);
    vx_actor *first = g_cutscenePlayer.actors[0];
    EXPECT_EQ(first->model, g_cutscenePlayer.modelPool[script[0].objects[0].model]);
    if (origin.angle[1] == 0) {
        EXPECT_FLOAT_EQ(first->t.t.mat.m[3][0], (script[0].objects[0].x + CameraState.x) / 4096.0f);
        EXPECT_FLOAT_EQ(first->t.t.mat.m[3][2], (script[0].objects[0].z + CameraState.z) / 4096.0f);
    }

    /* The next frame shows its own objects and blocks, no more. */
    ASSERT_EQ(Tick(CUTSCENE_KIND_INTRO), 0);
    EXPECT_EQ(VisibleActors(), (int)(script[1].objects.size() + script[1].blocks.size()));
    EXPECT_EQ(g_cutscenePlayer.morphFrame, 2);
}

/* Each tick rebuilds the renderer's list and appends one request per figure of the frame
 * shown (objects, then blocks): the part of the sub-level's model set its model number
 * names, at its actor's place; a frame with neither shows only the map. */
TEST_F(CutscenePlay, EachFrameAppendsItsFiguresToTheDrawList)
{
    ASSERT_NO_FATAL_FAILURE(UseFrames("camera 0 8192 -24576 256 0 0 256\n"
                                      "object 0 0 -8192 16384\nobject 1 4096 -8192 20480\nframe 20\n"
                                      "frame 20\n"
                                      "object 1 0 0 8192\nblock 2 4096 0 8192 4\nframe 20\n"
                                      "place 0 0 0 0\nframe 20\n"
                                      "end\n"));
    const struct {
        const char *what;
        std::vector<int> parts;
    } frames[] = {
        {"two objects", {0, 1}},
        {"nothing but the map", {}},
        {"an object and a block", {1, 2}},
        {"a placed object", {0}},
    };
    CUTSCENE_Reset();
    for (const auto &f : frames) {
        SCOPED_TRACE(f.what);
        ASSERT_EQ(Tick(CUTSCENE_KIND_INTRO), 0);
        ASSERT_NE(g_cutscenePlayer.modelSets, nullptr);
        ASSERT_EQ(RendererDrawItemCount(), (int)f.parts.size()) << "this frame's figures, each once";
        EXPECT_EQ(VisibleActors(), (int)f.parts.size()) << "the actors stay in step";
        for (int i = 0; i < (int)f.parts.size(); i++) {
            const void *set = nullptr;
            int part = -1;
            float world[16];
            ASSERT_TRUE(RendererGetDrawItem(i, &set, &part, world));
            EXPECT_EQ(set, &g_cutscenePlayer.modelSets[0]);
            EXPECT_EQ(part, f.parts[(size_t)i]);
            const vx_matrix34 &m = g_cutscenePlayer.actors[i]->t.t.mat;
            for (int c = 0; c < 4; c++)
                for (int r = 0; r < 3; r++)
                    EXPECT_FLOAT_EQ(world[c * 4 + r], m.m[c][r]) << "column " << c << " row " << r;
            EXPECT_EQ(world[3], 0.0f);
            EXPECT_EQ(world[15], 1.0f);
        }
    }
    /* The end empties the list. */
    int ticks = 0;
    while (Tick(CUTSCENE_KIND_INTRO) == 0 && ++ticks < 100) {
    }
    ASSERT_LT(ticks, 100) << "the scene never ended";
    EXPECT_EQ(RendererDrawItemCount(), 0);
}

/* The scene's sparse morph animation is the asset manager's: got or loaded by the Intro
 * row's name in the sparse-morph table with the level's generation, its handle kept by
 * the player until the end, which forgets it and empties the draw list. */
TEST_F(CutscenePlay, TheScenesSparseMorphComesFromTheAssetManagersTable)
{
    CUTSCENE_Reset();
    ASSERT_EQ(Tick(CUTSCENE_KIND_INTRO), 0);
    const auto &names = assets_.sparseMorphs.generations[1].names;
    ASSERT_EQ(names.count("intro"), 1u);
    EXPECT_EQ(g_cutscenePlayer.morphAnimation, names.at("intro"));
    EXPECT_EQ(assets_.sparseMorphs.Count(0) + assets_.sparseMorphs.Count(2), 0u);
    int ticks = 0;
    while (Tick(CUTSCENE_KIND_INTRO) == 0 && ++ticks < 100) {
    }
    ASSERT_LT(ticks, 100) << "the scene never ended";
    EXPECT_EQ(g_cutscenePlayer.morphAnimation, (vx_uint64)ASSET_HANDLE_NONE);
    EXPECT_EQ(RendererDrawItemCount(), 0);
    /* The next scene gets it again, once: the level's assets went with the first one. */
    CUTSCENE_Reset();
    ASSERT_EQ(Tick(CUTSCENE_KIND_INTRO), 0);
    EXPECT_EQ(assets_.sparseMorphs.Count(1), 1u);
    EXPECT_EQ(g_cutscenePlayer.morphAnimation, assets_.sparseMorphs.generations[1].names.at("intro"));
}

TEST_F(CutscenePlay, ASkipWaitsOutTheDelayThenFadesToBlackAndEnds)
{
    const size_t frames = ScriptFrames("intro").size();
    struct Case {
        const char *what;
        int skipAt;
        int earliestFade; /* the tick at which the fade out may start */
    } cases[] = {
        {"skip during the delay after loading", 2, CUTSCENE_SKIP_DELAY},
        {"skip while playing", 14, 14},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CUTSCENE_Reset();
        CutsceneSkipRequested = 0;
        int fadeStarted = -1, end = -1;
        for (int tick = 0; tick < 200 && end < 0; tick++) {
            if (tick == c.skipAt)
                CutsceneSkipRequested = 1;
            if (Tick(CUTSCENE_KIND_INTRO))
                end = tick;
            if (fadeStarted < 0 && g_cutscenePlayer.endFade)
                fadeStarted = tick;
        }
        ASSERT_GE(end, 0);
        EXPECT_GE(fadeStarted, c.earliestFade);
        EXPECT_LE(fadeStarted, c.earliestFade + 1);
        EXPECT_LT((size_t)end, frames - 1) << "ended by the skip, before the last frame";
        EXPECT_LE(end - fadeStarted, 12) << "ends once the fade to black is done";
        EXPECT_TRUE(FADE_IsDone());
        EXPECT_EQ(CutsceneSkipRequested, 0) << "the request is spent";
        ExpectTornDown();
    }
}

TEST_F(CutscenePlay, DamagedOrMissingFramesEndTheSceneWithALoggedError)
{
    const std::string good = ReadBytes(GameDir() + "/gdata/ani2/intro.an2");
    ASSERT_GT(good.size(), 200u);
    std::string badTag = good;
    /* The sixth frame's tag: the first frame has objects, the pans none. */
    std::vector<An2Frame> script = ScriptFrames("intro");
    script[5].tag = CUTSCENE_MAX_TAG + 1;
    const std::vector<uint8_t> b = AN2WRITE_Bytes(script);
    badTag.assign(b.begin(), b.end());
    struct Case {
        const char *what;
        std::string bytes; /* empty: no file */
        bool exists;
        int framesAtMost;
    } cases[] = {
        {"missing", "", false, 0},
        {"truncated inside the first frame", good.substr(0, 30), true, 0},
        {"cut after a few frames", good.substr(0, 500), true, 12},
        {"a bad tag in the middle", badTag, true, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Logs().clear();
        FramesOverride() = dir_ + "/intro.an2";
        remove(FramesOverride().c_str());
        if (c.exists)
            writeFile("intro.an2", c.bytes);
        CUTSCENE_Reset();
        const int end = Play(CUTSCENE_KIND_INTRO, nullptr, 100);
        EXPECT_GE(end, 0) << "the scene must not stall";
        EXPECT_LE((int)g_cutscenePlayer.framesShown, c.framesAtMost);
        EXPECT_GT(ErrorCount(), 0) << "the damage is logged";
        EXPECT_TRUE(Logged("Cut-scene 0 \"intro\" ended"));
        ExpectTornDown();
    }
}

TEST_F(CutscenePlay, LoadsThatCannotBeginFailAtOnce)
{
    struct Case {
        const char *what;
        int kind;
        const char *logged;
    } cases[] = {
        {"no Intro row", 5, "has no Intro row"},
        {"a kind outside the table", 99, "has no Intro row"},
        {"no morph animation for its file", 1, "morph animation"},
    };
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ModelSet previous = {};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Logs().clear();
        CUTSCENE_Reset();
        /* What the previous scene drew must not outlive the unload a load begins with. */
        RendererDrawModelPart(&previous, 0, identity, 0);
        ASSERT_EQ(RendererDrawItemCount(), 1);
        EXPECT_EQ(CUTSCENE_Update(c.kind), CUTSCENE_LOAD_FAILED);
        EXPECT_EQ(RendererDrawItemCount(), 0);
        EXPECT_EQ(g_cutscenePlayer.state, CUTSCENE_STATE_DONE);
        EXPECT_TRUE(Logged(c.logged));
        EXPECT_EQ(CUTSCENE_Update(c.kind), CUTSCENE_ENDED);
        EXPECT_EQ(g_followCamera.GetPoseMode(), 0);
        EXPECT_FALSE(FADE_IsRunning()) << "nothing was shown, nothing fades";
    }
    TARQDB_Close(g_TarqDatabase);
    g_TarqDatabase = nullptr;
    CUTSCENE_Reset();
    EXPECT_EQ(CUTSCENE_Update(0), CUTSCENE_LOAD_FAILED) << "no database";
}

/* A FIFO in the morph animation's place is refused before anything opens it (an open of
 * a FIFO waits for a writer for ever): the scene is not played, with the logged error. */
TEST_F(CutscenePlay, AMorphAnimationThatIsNoPlainFileIsRefused)
{
    const char *file = nullptr;
    vx_int32 number = 0, world = 0, submap = 0;
    ASSERT_EQ(TARQDB_GetIntro(g_TarqDatabase, 0, &file, &number, &world, &submap), 0);
    std::filesystem::create_directories(dir_ + "/remaster/anims");
    ASSERT_EQ(mkfifo((dir_ + "/remaster/anims/" + file + ".kmos").c_str(), 0600), 0);
    static std::string root;
    root = dir_;
    WorldServices services = *WORLD_GetServices();
    services.gamePath = [](const char *name) {
        static std::string full;
        full = root + "/" + name;
        return full.c_str();
    };
    WORLD_SetServices(&services);
    CUTSCENE_Reset();
    EXPECT_EQ(CUTSCENE_Update(0), CUTSCENE_LOAD_FAILED);
    EXPECT_TRUE(Logged("is not a readable file; it is not played."));
    EXPECT_EQ(CUTSCENE_Update(0), CUTSCENE_ENDED);
}

TEST_F(CutscenePlay, GameOverPlaysItsOwnMapAndEnds)
{
    const std::vector<An2Frame> script = ScriptFrames("gameover");
    CUTSCENE_Reset();
    std::vector<Shown> shown;
    ASSERT_GE(Play(CUTSCENE_KIND_GAME_OVER, &shown), 0);
    EXPECT_EQ(shown.size(), script.size());
    EXPECT_EQ(g_cutscenePlayer.firstSub, 1) << "its Intro row's sub-level";
    EXPECT_EQ(ErrorCount(), 0);
    ExpectTornDown();
}

TEST_F(CutscenePlay, TrackSetsHoldEveryRecordTheirKindCopies)
{
    struct Case {
        int kind, count, records;
    } cases[] = {
        {CUTSCENE_KIND_INTRO, 1, 14},       {CUTSCENE_KIND_INTRO, 16, 17},
        {CUTSCENE_KIND_OUTRO, 1, 7},        {CUTSCENE_KIND_JIGSAW, 2, 6},
        {CUTSCENE_KIND_FINAL_BOSS_INTRO, 1, 2}, {3, 4, 5},
        {CUTSCENE_KIND_GAME_OVER, 1, 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CUTSCENE_TrackSetRecords(c.kind, c.count), c.records) << c.kind << " " << c.count;

    /* The intro of one map fills records 1..13 from its first set. */
    CUTSCENE_Reset();
    ASSERT_EQ(Tick(CUTSCENE_KIND_INTRO), 0);
    ASSERT_EQ(g_cutscenePlayer.trackSetCount, 14);
    ASSERT_NE(g_cutscenePlayer.trackSets, nullptr);
    EXPECT_GT(g_cutscenePlayer.trackSets[0].modelCount, 0);
    for (int i = 1; i < 14; i++)
        EXPECT_EQ(memcmp(&g_cutscenePlayer.trackSets[i], &g_cutscenePlayer.trackSets[0], sizeof(ModelSet)), 0) << i;
}

TEST_F(CutscenePlay, GameOverOnItsOwnMapStartsAtTheWorldsSubLevel)
{
    const struct {
        int world, sub;
    } cases[] = {{25, 1}, {20, 1}, {35, 0}, {40, 3}, {49, 3}, {50, 0}, {51, 1},
                 {52, 0}, {53, 3}, {54, 3}, {55, 0}, {60, 0}, {10, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(CUTSCENE_GameOverSubLevel(c.world), c.sub) << c.world;
}

TEST_F(CutscenePlay, SubLevelsPlayInOrderFromOneStreamEachOnItsOwnMap)
{
    SetIntroRow(2, 10, 0);
    UseFrames("tag 20\n"
              "camera 100 0 0 0 0 0 256\nframe\n"
              "camera 200 0 0 0 0 0 256\nframe\n"
              "camera 250 0 0 0 0 0 256\nend\n"
              "camera 300 0 0 0 0 0 256\nframe\n"
              "camera 400 0 0 0 0 0 256\nframe\n"
              "tag 5\ncamera 500 0 0 0 0 0 256\nframe\n"
              "camera 600 0 0 0 0 0 256\nend\n");
    g_subLevel = 7;
    CUTSCENE_Reset();
    const vx_int32 expected[] = {100, 200, 250, 300, 400, 500, 600};
    const int subLevel[] = {0, 0, 0, 1, 1, 1, 1};
    for (int tick = 0; tick < 7; tick++) {
        SCOPED_TRACE(tick);
        const int result = Tick(CUTSCENE_KIND_INTRO);
        EXPECT_EQ(result, tick == 6 ? 1 : 0);
        EXPECT_EQ(CUTSCENE_ShownFrame().camera.x, expected[tick]);
        if (result)
            break;
        EXPECT_EQ(g_subLevel, subLevel[tick]);
        EXPECT_EQ(CurrentLevelMap, g_cutscenePlayer.maps[subLevel[tick]]);
        EXPECT_NE(CurrentLevelMap, nullptr);
        ASSERT_NE(MapHandle, nullptr);
        EXPECT_EQ(MapHandle->render_style, 6) << "each sub-level's map handle is made for the scene";
        EXPECT_EQ(FADE_IsRunning(), tick >= 5) << "only the last sub-level's closing frames fade";
    }
    EXPECT_EQ(g_subLevel, 7);
    EXPECT_EQ(ErrorCount(), 0);
    ExpectTornDown();
}

TEST_F(CutscenePlay, CountsAndModelNumbersBeyondTheTablesAreBounded)
{
    /* A row asking for more sub-levels than there are model bases plays the first 16;
     * the maps that do not exist are logged and their sub-levels end at once. */
    SetIntroRow(40, 10, 0);
    CUTSCENE_Reset();
    EXPECT_GE(Play(CUTSCENE_KIND_INTRO, nullptr, 400), 0);
    EXPECT_EQ(g_cutscenePlayer.count, CUTSCENE_MAX_SUBLEVELS);
    EXPECT_TRUE(Logged("only the first 16 are played"));
    ExpectTornDown();

    SetIntroRow(0, 10, 0);
    CUTSCENE_Reset();
    EXPECT_EQ(CUTSCENE_Update(CUTSCENE_KIND_INTRO), CUTSCENE_LOAD_FAILED) << "no sub-levels: nothing to play";

    /* Model numbers past the pool and more objects than actors show what fits. */
    SetIntroRow(1, 10, 0);
    std::string script = "tag 20\ncamera 0 0 0 0 0 0 256\nobject 4294967295 0 0 0\nobject 619 0 0 0\n";
    for (int i = 0; i < 300; i++)
        script += "object 1 0 0 " + std::to_string(i) + "\n";
    script += "block 4000000000 0 0 0 3\nframe\nend\n";
    UseFrames(script);
    CUTSCENE_Reset();
    ASSERT_EQ(Tick(CUTSCENE_KIND_INTRO), 0);
    EXPECT_EQ(VisibleActors(), CUTSCENE_ACTORS - 1) << "all but the one past the pool";
    EXPECT_EQ(g_cutscenePlayer.actors[1]->model, g_cutscenePlayer.modelPool[619]);
}

} // namespace
