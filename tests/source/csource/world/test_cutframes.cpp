/*
 * Cut-scene frames read from ".an2" files written by the frame writer, and the ring:
 * filling and advancing, the smoothed camera with its pan weights and reversal rule,
 * offsets out of range, and truncated, lying and corrupt files refused without
 * allocating beyond the file.
 */
#include <math.h>

#include <stdexcept>

#include "formats/levelmap.h"
#include "source/csource/app/onefile.h"
#include "source/csource/strat/strat.h"
#include "source/csource/world/cutframes.h"
#include "source/csource/world/followcamera.h"
#include "source/csource/world/levelstate.h"
#include "tests/source/csource/game_test_support.h"
#include "tests/support/corrupt_cases.h"
#include "tools/mkan2/an2write.h"

namespace {

const float kAngle = 6.2831855f / 4096.0f;

class CutFrames : public GameFileTest {
protected:
    void SetUp() override
    {
        GameFileTest::SetUp();
        CaptureLogs();
        OneFileServices services = {};
        services.dataPath = [](const char *name) {
            static std::string full;
            full = "gdata/" + std::string(name);
            return full.c_str();
        };
        FILE_SetServices(&services);
    }
    /* The script's frames as "ani2/NAME.an2", opened. */
    std::string Open(const std::string &script, const char *name = "scene")
    {
        std::vector<An2Frame> frames;
        std::string error;
        EXPECT_TRUE(AN2WRITE_Parse(script, &frames, &error)) << error;
        const std::string bytes = Bytes(frames);
        OpenBytes(bytes, name);
        return bytes;
    }
    static std::string Bytes(const std::vector<An2Frame> &frames)
    {
        const std::vector<uint8_t> b = AN2WRITE_Bytes(frames);
        return std::string(b.begin(), b.end());
    }
    void OpenBytes(const std::string &bytes, const char *name = "scene")
    {
        FILE_Close();
        writeFile(std::string("gdata/ani2/") + name + ".an2", bytes);
        ASSERT_EQ(CUTSCENE_OpenFile((std::string("ani2/") + name + ".an2").c_str()), 1);
    }
    static void Put32(std::string *bytes, size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            (*bytes)[at + i] = (char)(v >> (8 * i));
    }
};

TEST_F(CutFrames, AThreeFrameFileFillsTheRingAndShowsEachFrameOnce)
{
    Open("camera 100 200 300 1 2 3 512\n"
         "object 7 10 20 30\n"
         "block 9 -1 -2 -3 3\n"
         "frame 5\n"
         "camera 4096 0 0 0 0 0 256\n"
         "frame\n"
         "camera 8192 0 0 0 0 0 256\n"
         "end\n");
    CutsceneRing ring(12);
    EXPECT_TRUE(ring.Fill());
    EXPECT_EQ(ring.endReached, 1) << "the third frame has tag 0";
    EXPECT_EQ(ring.ahead, 3);
    EXPECT_EQ(ring.current, -1);

    const CutsceneFrame &first = ring.frames[0];
    EXPECT_EQ(first.tag, 5u);
    EXPECT_EQ(first.camera.x, 100);
    EXPECT_EQ(first.camera.roll, 3);
    EXPECT_EQ(first.camera.lens, 512);
    ASSERT_EQ(first.objectCount, 1u);
    EXPECT_EQ(first.objects[0].model, 7u);
    EXPECT_EQ(first.objects[0].rotation[4], 4096);
    EXPECT_EQ(first.objects[0].z, 30);
    ASSERT_EQ(first.blockCount, 1u);
    EXPECT_EQ(first.blocks[0].object.model, 9u);
    EXPECT_EQ(first.blocks[0].object.x, -1);
    ASSERT_EQ(first.blocks[0].vertexCount, 3u);
    EXPECT_EQ(first.blocks[0].vertices[2].x, 32);
    EXPECT_EQ(first.blocks[0].vertices[2].z, -2);
    EXPECT_EQ(ring.frames[1].objectCount, 0u);

    const vx_int32 shown[3] = {100, 4096, 8192};
    const bool more[3] = {true, true, false};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ring.Advance(), more[i]) << i;
        EXPECT_EQ(ring.current, i);
        EXPECT_EQ(ring.At(0).camera.x, shown[i]);
    }
    EXPECT_EQ(ring.At(-1).camera.x, 4096);
    EXPECT_EQ(ring.At(5).camera.x, 8192) << "offsets past the end give the last frame";
    EXPECT_FALSE(ring.Advance()) << "nothing left";
    EXPECT_EQ(ring.current, 2);
}

/* The frame writer's placed objects and blocks stand still in the world: each frame
 * stores them less its own camera position, a pan included, until they are unplaced. */
TEST(An2Script, PlacedObjectsKeepTheirWorldSpotAsTheCameraMoves)
{
    std::vector<An2Frame> frames;
    std::string error;
    ASSERT_TRUE(AN2WRITE_Parse("camera 100 200 300 0 0 0 256\nplace 3 1000 0 5000\nobject 1 7 8 9\n"
                               "placeblock 2 -500 100 700 4\npan 2 0 0 0 10 20 30\nunplace\nframe\n",
                               &frames, &error))
        << error;
    ASSERT_EQ(frames.size(), 3u);
    const struct {
        size_t objects;
        int32_t x, y, z; /* the placed object's, stored relative to the camera */
        int32_t bx, by, bz; /* the placed block's */
    } want[] = {{2, 1000 - 110, -220, 5000 - 330, -500 - 110, 100 - 220, 700 - 330},
                {1, 1000 - 120, -240, 5000 - 360, -500 - 120, 100 - 240, 700 - 360},
                {0, 0, 0, 0, 0, 0, 0}};
    for (size_t k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        ASSERT_EQ(frames[k].objects.size(), want[k].objects);
        ASSERT_EQ(frames[k].blocks.size(), want[k].objects ? 1u : 0u);
        if (want[k].objects == 0)
            continue;
        const An2Object &o = frames[k].objects.back();
        EXPECT_EQ(o.model, 3u);
        EXPECT_EQ(o.x, want[k].x);
        EXPECT_EQ(o.y, want[k].y);
        EXPECT_EQ(o.z, want[k].z);
        const An2Block &b = frames[k].blocks[0];
        EXPECT_EQ(b.object.model, 2u);
        EXPECT_EQ(b.vertices.size(), 4u * 3u);
        EXPECT_EQ(b.object.x, want[k].bx);
        EXPECT_EQ(b.object.y, want[k].by);
        EXPECT_EQ(b.object.z, want[k].bz);
    }
    EXPECT_EQ(frames[0].objects[0].model, 1u) << "a one-frame object comes first, then the placed";
    EXPECT_FALSE(AN2WRITE_Parse("place 1 2 3\n", &frames, &error));
}

TEST_F(CutFrames, TagsAndCountsOverTheirLimitsEndTheStream)
{
    std::vector<An2Frame> frames(2);
    frames[1].tag = 0;
    const std::string good = Bytes(frames);
    const size_t frameBytes = good.size() / 2, objects = 28, blocks = 32;
    struct Case {
        const char *what;
        size_t at;
        uint32_t value;
        const char *log;
    } cases[] = {{"tag 4097", 0, 4097, "tag 4097 is over 4096"},
                 {"1025 objects", objects, 1025, "1025 objects are over 1024"},
                 {"1025 blocks", blocks, 1025, "1025 blocks are over 1024"},
                 {"objects past the file", objects, 3, "3 objects do not fit in the 40 bytes left"},
                 {"blocks past the file", blocks, 2, "2 blocks do not fit in the 36 bytes left"}};
    for (const Case &c : cases) {
        std::string bytes = good;
        Put32(&bytes, c.at, c.value);
        OpenBytes(bytes);
        CutsceneFrame f;
        EXPECT_EQ(CUTSCENE_ReadFrame(&f), CUTSCENE_FRAME_BAD) << c.what;
        EXPECT_EQ(CountLog(std::string("Bad cut-scene frame in \"gdata/ani2/scene.an2\": ") + c.log, VX_LOG_ERROR,
                           "CUTSCENE"),
                  1)
            << c.what;
        EXPECT_EQ(f.objects.capacity() + f.blocks.capacity(), 0u) << c.what << ": nothing sized";
    }
    /* The good pair: a frame, then the last. */
    OpenBytes(good);
    CutsceneFrame f;
    EXPECT_EQ(CUTSCENE_ReadFrame(&f), CUTSCENE_FRAME_OK);
    EXPECT_EQ(CUTSCENE_ReadFrame(&f), CUTSCENE_FRAME_LAST);
    EXPECT_EQ(frameBytes, 36u);
}

TEST_F(CutFrames, ALyingVertexCountIsRefusedBeforeAnythingIsSized)
{
    const std::string good = Open("block 1 0 0 0 2\nend\n");
    std::string lying = good;
    Put32(&lying, 36 + 36, 0x20000000u); /* the block's vertex count: 4 GiB of vertices */
    OpenBytes(lying);
    CutsceneFrame f;
    EXPECT_EQ(CUTSCENE_ReadFrame(&f), CUTSCENE_FRAME_BAD);
    ASSERT_EQ(f.blocks.size(), 1u);
    EXPECT_EQ(f.blocks[0].vertices.capacity(), 0u);
    EXPECT_EQ(CountLog("536870912 vertices do not fit in the 16 bytes left", 0, "CUTSCENE"), 1);

    /* Every cut of the good file short of its end is refused as truncated, with a line. */
    for (size_t cut = 4; cut < good.size(); ++cut) {
        OpenBytes(good.substr(0, cut));
        CutsceneFrame g;
        EXPECT_EQ(CUTSCENE_ReadFrame(&g), CUTSCENE_FRAME_BAD) << cut;
    }
    EXPECT_GE(CountLog("the file ends inside", VX_LOG_ERROR, "CUTSCENE"), 1);
}

TEST_F(CutFrames, ABadFrameInTheMiddleEndsTheStreamAndIsNotShown)
{
    Open("camera 1 0 0 0 0 0 256\nframe\ncamera 2 0 0 0 0 0 256\nframe\nbadtag\nframe\nend\n");
    CutsceneRing ring(12);
    ring.Fill();
    EXPECT_EQ(ring.endReached, 1);
    EXPECT_EQ(ring.ahead, 2);
    EXPECT_TRUE(ring.Advance());
    EXPECT_FALSE(ring.Advance());
    EXPECT_EQ(ring.At(0).camera.x, 2);
    EXPECT_EQ(ring.At(3).camera.x, 2);

    /* Read ahead during the advances: a ring of two reads the bad frame later. */
    Open("frame\nframe\nframe\nbadtag\nend\n");
    CutsceneRing small(2);
    small.Fill();
    int shown = 0;
    while (small.Advance())
        ++shown;
    EXPECT_EQ(shown + 1, 3) << "the three good frames only";
}

TEST_F(CutFrames, CorruptFilesNeverCrashTheRing)
{
    const std::string good = Open("camera 0 0 0 0 0 0 256\nobject 1 2 3 4\nblock 2 0 0 0 4\nframe\n"
                                  "pan 4 0 8 0 100 0 0\nblock 3 0 0 0 2\nend\n");
    CorruptPlan plan;
    plan.truncate_up_to = good.size();
    plan.fields = 0;
    plan.le_fields_from = 0;
    plan.le_fields_to = 120;
    for (const CorruptCase &c : CorruptCasesOf(good, 18, plan)) {
        if (c.bytes.size() <= 3)
            continue; /* the one-file reader opens no such file */
        OpenBytes(c.bytes);
        CutsceneRing ring(3);
        ring.Fill();
        int steps = 0;
        while (ring.Advance() && steps < 100)
            ++steps;
        EXPECT_LT(steps, 100) << c.what;
    }
}

class CutRing : public CutFrames {
protected:
    /* Shows frame `shown` of the script and returns the follow camera's eye; the tick
     * counter counts from 0 for that frame's advance only. */
    glm::vec3 EyeAt(const std::string &script, CutsceneRing *ring, int shown = 0)
    {
        Open(script);
        ring->Fill();
        for (int i = 0; i < shown; ++i)
            ring->Advance();
        FrameTickCount = 0;
        ring->Advance();
        return g_followCamera.GetEyePosition();
    }
    /* A pan of step 12-bit units a frame from frame 0, the camera moving 1 unit a frame. */
    static std::string Pan(int step, int frames = 40)
    {
        return "camera 0 0 0 0 0 0 256\nframe\npan " + std::to_string(frames) + " 0 " + std::to_string(step) +
               " 0 4096 0 0\nend\n";
    }
};

TEST_F(CutRing, PanWeightsAverageSlowPansAndFollowFastOnesExactly)
{
    struct Case {
        int yawStep; /* 12-bit units a frame */
        int shown;
        float x;     /* the eye's x; frame i lies at x = i */
    } cases[] = {
        {1, 0, 78.0f / 25.0f}, /* 0.09 degrees: all 25 samples weigh fully (13 of the shown one) */
        {0, 0, 78.0f / 25.0f}, /* no turn at all */
        {23, 12, 12.0f},       /* 2 degrees: the neighbours weigh nothing */
    };
    for (const Case &c : cases) {
        CutsceneRing ring(12);
        const glm::vec3 eye = EyeAt(Pan(c.yawStep), &ring, c.shown);
        EXPECT_NEAR(eye.x, c.x, 1e-4f) << c.yawStep;
        EXPECT_NEAR(g_followCamera.GetLookAtPosition().y, c.yawStep * kAngle * c.x, 1e-5f) << c.yawStep;
        EXPECT_EQ(FrameTickCount, 0u) << c.yawStep;
    }

    /* One degree a frame: each step outward weighs w times the one before. Shown at
     * frame 2, the side behind has two frames and then repeats frame 0. */
    CutsceneRing ring(12);
    const glm::vec3 eye = EyeAt(Pan(11), &ring, 2);
    const float w = 1.0f - (11 * kAngle - 0.004363323f) / 0.021816617f;
    ASSERT_GT(w, 0.1f);
    ASSERT_LT(w, 0.9f);
    float sum = 2.0f, weight = 1.0f, wp = 1.0f;
    for (int i = 1; i <= 12; ++i) {
        wp *= w;
        sum += wp * (float)(2 + i);
        weight += wp;
    }
    wp = 1.0f;
    for (int i = 1; i <= 12; ++i) {
        if (i <= 2)
            wp *= w;
        sum += wp * (float)(i <= 2 ? 2 - i : 0);
        weight += wp;
    }
    EXPECT_NEAR(eye.x, sum / weight, 1e-4f);
    EXPECT_EQ(FrameTickCount, 0u);
}

TEST_F(CutRing, AReversingPanStopsItsSideAtTheTurnAndNearTurnsAddTicks)
{
    /* The yaw rises one unit a frame for k frames, then falls: the ahead side closes at
     * step k + 1, adding 6 - (k + 1) ticks when that is within five steps. (A pan that
     * starts backwards from rest is no reversal.) */
    struct Case {
        int forward;
        vx_uint32 ticks;
    } cases[] = {{1, 4}, {2, 3}, {3, 2}, {4, 1}, {5, 0}, {8, 0}};
    for (const Case &c : cases) {
        std::string script = "camera 0 0 0 0 0 0 256\nframe\n";
        if (c.forward)
            script += "pan " + std::to_string(c.forward) + " 0 1 0 4096 0 0\n";
        script += "pan 12 0 -1 0 4096 0 0\nend\n";
        CutsceneRing ring(12);
        const glm::vec3 eye = EyeAt(script, &ring);
        EXPECT_EQ(FrameTickCount, c.ticks) << c.forward;
        /* Samples stop at the turn: the turning frame's position repeats. */
        float sum = 0.0f;
        for (int i = 1; i <= 12; ++i)
            sum += (float)(i < c.forward ? i : c.forward);
        EXPECT_NEAR(eye.x, sum / 25.0f, 1e-4f) << c.forward;
    }
    /* A side that ends for want of frames adds nothing. */
    CutsceneRing ring(12);
    EyeAt("frame\nframe\nend\n", &ring);
    EXPECT_EQ(FrameTickCount, 0u);
}

TEST_F(CutRing, TheCameraIsPlacedByTheMapsOriginPiece)
{
    MapPiece piece = {{0, 1024, 0}, 10 * 4096, 2 * 4096, 0};
    LevelMap map = {};
    map.pieces = &piece;
    map.pieceCount = 1;
    CurrentLevelMap = &map;
    CutsceneRing ring(12);
    const glm::vec3 eye = EyeAt("camera 4096 4096 0 0 512 0 256\nend\n", &ring);
    EXPECT_NEAR(eye.x, 10.0f, 1e-5f) << "a quarter turn: x becomes -z";
    EXPECT_NEAR(eye.y, 3.0f, 1e-5f);
    EXPECT_NEAR(eye.z, -1.0f, 1e-5f);
    EXPECT_NEAR(g_followCamera.GetLookAtPosition().y, (512 + 1024) * kAngle, 1e-5f);
}

TEST_F(CutRing, OffsetsBeyondTheHalfWindowAreOutOfRange)
{
    CutsceneRing ring(12);
    EXPECT_NO_THROW(ring.At(12));
    EXPECT_NO_THROW(ring.At(-12));
    for (int k : {13, -13, 1000}) {
        try {
            ring.At(k);
            ADD_FAILURE() << k;
        } catch (const std::out_of_range &e) {
            EXPECT_STREQ(e.what(), "Offset out of range");
        }
    }
    CutsceneRing none(0);
    EXPECT_THROW(none.ApplyCamera(), std::out_of_range);
    CutsceneRing negative(-2);
    EXPECT_THROW(negative.At(0), std::out_of_range);
    EXPECT_FALSE(negative.Advance());
}

} // namespace
