/*
 * The legacy camera's level set-up: the behaviour file and camera collision set of the
 * map's style, the camera map built from them, the rig cleared; a short or missing
 * behaviour file and a missing camera set logged with a safe fallback.
 */
#include <string>

#include "formats/levelmap.h"
#include "source/csource/app/onefile.h"
#include "source/csource/world/camera.h"
#include "source/csource/world/followcamera.h"
#include "tests/source/csource/world/world_test_support.h"

namespace {

using namespace worldtest;

/* Where the one-file reader finds each name: the generated data, with the behaviour
 * file replaced by another file for a test. */
std::string &CamFile()
{
    static std::string path;
    return path;
}

const char *dataPath(const char *name)
{
    static std::string path;
    path = std::string(name) == "camera/tk03.cam" && !CamFile().empty() ? CamFile() : WorldDir() + "/" + name;
    return path.c_str();
}

class CameraLevel : public WorldTest {
protected:
    LevelMap *map = nullptr;

    void SetUp() override
    {
        WorldTest::SetUp();
        CamFile().clear();
        OneFileServices files = {};
        files.dataPath = dataPath;
        FILE_SetServices(&files);
        map = MAP_Read(Sample("maps/MP010_00.MAP").c_str(), 0);
        ASSERT_NE(map, nullptr) << WORLD_LastErrorText();
    }
    void TearDown() override
    {
        FILE_SetServices(nullptr);
        FILE_Shutdown();
        WorldTest::TearDown();
    }
};

TEST_F(CameraLevel, TheSampleLevelsCameraData)
{
    CameraRig.camDist = 9;
    CameraRig.swingVelX = 4;
    CameraRig.frozen = 1;
    CameraRig.probeCache[0].floorPiece = 3;
    CAMERA_LoadLevel(map);

    EXPECT_EQ(CameraBehaviour[0], 0);
    EXPECT_EQ(CameraBehaviour[1], 1);
    EXPECT_EQ(CameraBehaviour[2], 2);
    EXPECT_EQ(CameraBehaviour[3], 0);
    ASSERT_EQ(CameraModels.modelCount, 3);
    EXPECT_EQ(CameraModels.models[1].polys[0].edgeBits, 0x800) << "the walled floor's far edge";
    ASSERT_EQ(CameraRig.cameraMap.pieceCount, 7);
    const vx_uint16 expected[7] = {0, 0, 2, 0, 1, 1, 0}; /* by the pieces' track models */
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(CameraRig.cameraMap.pieceModels[i], expected[i]) << "piece " << i;
    EXPECT_EQ(CameraRig.cameraMap.pieces, map->pieces) << "the pieces themselves are the map's";
    EXPECT_EQ(map->pieceModels[2], 2) << "the map keeps its own model numbers";
    EXPECT_EQ(CameraRig.camDist, 0);
    EXPECT_EQ(CameraRig.swingVelX, 0);
    EXPECT_EQ(CameraRig.frozen, 0);
    EXPECT_EQ(CameraRig.lookLift, 1280);
    EXPECT_EQ(CameraRig.probeCache[0].floorPiece, -1);
    EXPECT_EQ(CameraRig.mode, CAMERA_MODE_LEVEL);
    EXPECT_EQ(g_followCamera.GetSweepEnabled(), 1);
    EXPECT_TRUE(ErrorsOf("CAMERA").empty());

    /* The camera over piece 4 (cell 8, 9) stands on its camera floor. */
    CameraState.x = 8 * 4096;
    CameraState.y = 1000;
    CameraState.z = 9 * 4096;
    vx_uint32 mask = 0;
    COLL_CameraVsWalls(&CameraModels, &CameraRig.cameraMap, &mask);
    EXPECT_EQ(CameraRig.probeCache[0].floorPiece, 4);
}

TEST_F(CameraLevel, AShortOrMissingBehaviourFileAndAMissingCameraSetAreLoggedAndLeaveNoWalls)
{
    /* The truncated twin holds 170 of the 256 bytes: the rest read as camera model 0. */
    CamFile() = WorldDir() + "/corrupt/tk03_truncate.cam";
    CAMERA_LoadLevel(map);
    EXPECT_EQ(CameraBehaviour[1], 1);
    EXPECT_EQ(CameraBehaviour[200], 0);
    auto errors = ErrorsOf("CAMERA");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("170 of 256"), std::string::npos) << errors[0];

    CamFile() = WorldDir() + "/camera/none.cam";
    Logs().clear();
    CAMERA_LoadLevel(map);
    errors = ErrorsOf("CAMERA");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("camera/tk03.cam"), std::string::npos) << errors[0];
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(CameraRig.cameraMap.pieceModels[i], 0);

    /* A style without a camera set: the camera collides with nothing. */
    map->style = 7;
    Logs().clear();
    CAMERA_LoadLevel(map);
    EXPECT_EQ(ErrorsOf("CAMERA").size(), 2u);
    EXPECT_EQ(CameraModels.modelCount, 0);
    CameraState.x = 8 * 4096;
    CameraState.z = 9 * 4096;
    vx_uint32 mask = 1;
    EXPECT_EQ(COLL_CameraVsWalls(&CameraModels, &CameraRig.cameraMap, &mask), 0);
    EXPECT_EQ(mask, 0u);
    EXPECT_EQ(CameraRig.probeCache[0].floorPiece, -1);
}

TEST_F(CameraLevel, ModelNumbersBeyondTheBehaviourTableNameNoCameraModel)
{
    map->pieceModels[0] = 300;
    CAMERA_LoadLevel(map);
    EXPECT_EQ(CameraRig.cameraMap.pieceModels[0], 0xFFFF);
    EXPECT_EQ(CameraRig.cameraMap.pieceModels[1], 0);
    /* Over piece 0 the camera finds no floor: its model is no model of the set. */
    CameraState.x = 8 * 4096;
    CameraState.z = 8 * 4096;
    vx_uint32 mask = 0;
    COLL_CameraVsWalls(&CameraModels, &CameraRig.cameraMap, &mask);
    EXPECT_EQ(CameraRig.probeCache[0].floorPiece, -1);
}

} // namespace
