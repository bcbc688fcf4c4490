/*
 * A scripted run of the direct camera on the sample level: the first map with its
 * track set for the hero's floor and its camera behaviour file and camera collision
 * set for the camera. The hero stands with the camera against the wall behind it,
 * walks away, turns a quarter and walks up the ramp; every tick's camera pose is
 * written as one line and compared with the reviewed trace in golden/camera_trace.txt.
 * TARQ_UPDATE_GOLDEN=1 rewrites that file from the run instead (review the difference
 * before keeping it).
 */
#include <stdio.h>
#include <stdlib.h>

#include <sstream>
#include <string>

#include "formats/levelmap.h"
#include "formats/modelset.h"
#include "source/csource/app/onefile.h"
#include "tests/source/csource/world/camera_test_support.h"
#include "tests/source/csource/world/world_test_support.h"

namespace {

using namespace camtest;
using namespace worldtest;

class CameraTrace : public WorldTest {
protected:
    collbuild::TestPool pool;
};

const char *traceDataPath(const char *name)
{
    static std::string path;
    path = WorldDir() + "/" + name;
    return path.c_str();
}

TEST_F(CameraTrace, AScriptedRunOnTheSampleLevelMatchesTheReviewedTrace)
{
    const std::string mapPath = Sample("maps/MP010_00.MAP");
    Sample("camera/tk03.cam");
    Sample("track/tk03_cam.mod");
    LevelMap *map = MAP_Read(mapPath.c_str(), 0);
    ASSERT_NE(map, nullptr) << WORLD_LastErrorText();
    ModelSet track = {};
    MODEL_ClearKept();
    ASSERT_EQ(MODEL_LoadTrackSet("track/tk03_trk.mod", &track, map), &track) << WORLD_LastErrorText();

    InstallLink();
    CurrentStyle = map->style;
    OneFileServices files = {};
    files.dataPath = traceDataPath;
    FILE_SetServices(&files);
    CAMERA_LoadLevel(map);
    FILE_SetServices(nullptr);
    ASSERT_EQ(CameraModels.modelCount, 3);
    ASSERT_EQ(CameraRig.cameraMap.pieceCount, map->pieceCount);
    for (int i = 0; i < map->pieceCount; i++)
        EXPECT_EQ(CameraRig.cameraMap.pieceModels[i], CameraBehaviour[map->pieceModels[i]]);
    EXPECT_EQ(CameraRig.mode, CAMERA_MODE_LEVEL);

    /* The hero near the far edge of cell (8, 8), facing -z: the camera behind it, on the
     * +z side, where cell (8, 9)'s camera floor ends in a wall edge. */
    g_PadType = PAD_NORMAL;
    Strat *hero = pool.Add(1, 32768, 0, 34000, 2048);
    pool.Player(hero);
    Answers().player = hero;
    collbuild::TestPool::Points(hero, {{0, 0, 0}});
    hero->flags |= STRAT_F_FLOOR_TRACKING;
    COLL_UpdateFloor(hero, &track, map);
    hero->pose.pos[1] = hero->floorHeight;
    CameraRig.subject = hero;
    CAMERA_ResetBehindTarget();
    CameraRig.camHeight = 1536;
    CameraRig.camDist = 6144;

    std::ostringstream trace;
    trace << "# tick: hero x y z yaw | camera x y z yaw pitch | look x y z | dist yawOffset floorOnly collided\n";
    for (int tick = 0; tick < 192; tick++) {
        vx_int32 *p = hero->pose.pos;
        vx_uint16 &yaw = hero->pose.angle[1];
        if (tick >= 40 && tick < 80) {
            p[2] -= 48;
        } else if (tick >= 80 && tick < 112) {
            yaw = (vx_uint16)((yaw - 32) & 0xFFF);
        } else if (tick >= 112) {
            p[0] += (MATH_Sin(yaw) * 96) >> 12;
            p[2] += (MATH_Cos(yaw) * 96) >> 12;
        }
        COLL_UpdateFloor(hero, &track, map);
        if (hero->floorHeight > -40960)
            p[1] = hero->floorHeight;
        CAMERA_Update();
        CAMERA_LookAt();
        char line[256];
        snprintf(line, sizeof line, "%3d: %d %d %d %d | %d %d %d %d %d | %d %d %d | %d %d %d %d\n", tick, p[0], p[1],
                 p[2], yaw, CameraState.x, CameraState.y, CameraState.z, CameraState.yaw, CameraState.pitch,
                 CameraRig.lookAt.x, CameraRig.lookAt.y, CameraRig.lookAt.z, CameraRig.dist, CameraRig.yawOffset,
                 CameraRig.floorOnlyTicks, CameraRig.collided);
        trace << line;
    }

    const std::string golden = TestSourceDir() + "/tests/source/csource/world/golden/camera_trace.txt";
    if (getenv("TARQ_UPDATE_GOLDEN")) {
        FILE *f = fopen(golden.c_str(), "wb");
        ASSERT_NE(f, nullptr) << golden;
        fputs(trace.str().c_str(), f);
        fclose(f);
        GTEST_SKIP() << "rewrote " << golden;
    }
    const std::string expected = ReadBytes(golden);
    ASSERT_FALSE(expected.empty()) << golden << " is missing";
    if (trace.str() != expected) {
        const std::string actual = BuildDir() + "/camera_trace.actual.txt";
        FILE *f = fopen(actual.c_str(), "wb");
        if (f) {
            fputs(trace.str().c_str(), f);
            fclose(f);
        }
        std::istringstream a(trace.str()), e(expected);
        std::string la, le;
        int line = 0;
        while (std::getline(e, le)) {
            line++;
            if (!std::getline(a, la) || la != le) {
                ADD_FAILURE() << "the trace differs from line " << line << ":\n  expected " << le << "\n  actual   " << la
                              << "\nthe whole run is in " << actual;
                break;
            }
        }
        EXPECT_EQ(trace.str().size(), expected.size());
    }
}

} // namespace
