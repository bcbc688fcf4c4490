/* The camera commands (subjects, height, distance, hold, shake by distance), the
 * operand-only commands, and the strat's own light (switch, radius, fade, colour) as far
 * as the frame's lights block. */
#include <string>
#include <vector>

#include "formats/levelmap.h"
#include "render/renderer.h"
#include "render/scene.h"
#include "source/csource/app/appwiring.h"
#include "source/csource/world/camera.h"
#include "source/csource/world/levelstate.h"
#include "tests/source/csource/strat/strat_test_support.h"

namespace {

class StratCamera : public strattest::StratTest {
protected:
    void SetUp() override
    {
        StratTest::SetUp();
        CAMERA_Reset();
    }
    void TearDown() override
    {
        CAMERA_Reset();
        StratTest::TearDown();
    }
    void program(const std::vector<std::string> &cases)
    {
        addCases("CAMS", cases);
        start();
    }
};

TEST_F(StratCamera, SubjectsHeightDistanceAndHold)
{
    program({"    stLookAtMe", "    stLookAtMeMap\n    stLookAtMe2", "    stTurnOffLookAtMe2",
             "    stSetCamHeight 2.5\n    stSetCamDist 7\n    stCamHold 3.75"});
    Strat *a = make(0);
    a->pose.pos[0] = 40960;
    a->pose.pos[1] = 8192;
    CameraRig.camHeight = 999;
    step(a);
    EXPECT_EQ(CameraRig.subject, a);
    /* Reset behind it: the rig's steering cleared, the camera lifted above it. */
    EXPECT_EQ(CameraRig.camHeight, 0);
    EXPECT_EQ(CameraRig.resetRequested, 1);
    EXPECT_EQ(CameraState.y, 8192 + 1536);
    EXPECT_EQ(CameraRig.lookAt.x, 40960);

    Strat *b = make(1);
    CameraRig.camHeight = 999;
    CameraRig.resetRequested = 0;
    step(b);
    EXPECT_EQ(CameraRig.subject, b);
    EXPECT_EQ(CameraRig.secondSubject, b);
    EXPECT_EQ(CameraRig.camHeight, 999); /* no reset */
    EXPECT_EQ(CameraRig.resetRequested, 0);

    Strat *c = make(2);
    step(c);
    EXPECT_EQ(CameraRig.secondSubject, nullptr);

    Strat *d = make(3);
    step(d);
    EXPECT_EQ(CameraRig.camHeight, 0x28000 >> 4);
    EXPECT_EQ(CameraRig.camDist, 0x70000 >> 4);
    EXPECT_EQ(CameraRig.dist, 0x70000 >> 4);
    EXPECT_EQ(CameraRig.holdTicks, 3);
    EXPECT_EQ(logged("done3"), 1);
}

TEST_F(StratCamera, WobbleIsWeakerFartherFromTheCameraAndNeverStrongerThanAtOneUnit)
{
    struct Case {
        vx_int32 distance; /* along x from the camera, 20.12 */
        vx_uint32 amplitude;
    };
    /* Strength 2.0 (0x20000) divided by the distance in 16.16 terms of position units. */
    const Case cases[] = {
        {2048, 0x20000},         /* half a unit away: as if one unit */
        {4096, 0x20000},
        {0, 0x20000},
        {0x20000, 0x10000},      /* 32 units: the 20.12 distance is 0x20000, so 2.0 / 2.0 */
        {0x40000, 0x8000},
    };
    program({"    stCamWobble 2"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.distance);
        CameraState.x = 1000;
        CameraState.y = CameraState.z = 0;
        Strat *s = make(0);
        s->pose.pos[0] = 1000 + c.distance;
        CameraRig.wobbleIndex = 0;
        step(s);
        EXPECT_EQ(CameraRig.wobbleAmplitude, c.amplitude);
        EXPECT_EQ(CameraRig.wobbleIndex, 1u);
    }
}

TEST_F(StratCamera, OperandOnlyCommandsConsumeTheirOperandsAndChangeNothing)
{
    program({"    stPushCamera\n    stPullCamera\n    stSetCamera gvar[1] + 1\n    stVibrate 5\n    stLetXGVar 2, 9"});
    CameraRigRecord before = CameraRig;
    Strat *s = make(0);
    step(s);
    EXPECT_EQ(StratGlobalVars[2], 0x90000); /* the command after them ran */
    EXPECT_EQ(logged("done0"), 1);
    EXPECT_EQ(CameraRig.subject, before.subject);
    EXPECT_EQ(CameraRig.wobbleIndex, before.wobbleIndex);
    EXPECT_EQ(CameraRig.holdTicks, before.holdTicks);
}

TEST_F(StratCamera, LightSwitchRadiusFadeAndColour)
{
    program({"    stLightOn", "    stLightOn\n    stLightOff", "    stLightOn\n    stIsLight",
             "    stLightAtten 2.5\n    stLightAtten -1",
             "    stLightCol 300, 128, -1",
             "    stLightFade 150", "    stLightFade 50", "    stLightFade -20", "    stLightFade 0"});
    Strat *on = make(0);
    step(on);
    EXPECT_EQ(on->light.on, 1u);
    for (int i : {1, 2}) {
        Strat *off = make(i);
        step(off);
        EXPECT_EQ(off->light.on, 0u) << i;
    }
    /* A new strat's light starts switched off. */
    EXPECT_EQ(make(0)->light.on, 0u);

    Strat *r = make(3);
    r->flags &= ~STRAT_F_YIELD;
    /* One command at a time: the radius is read unsigned. */
    stCommandTable[r->program[r->pc]](r);
    EXPECT_FLOAT_EQ(r->light.radius, 2.5f);
    stCommandTable[r->program[r->pc]](r);
    EXPECT_FLOAT_EQ(r->light.radius, 65535.0f);

    Strat *col = make(4);
    step(col);
    EXPECT_FLOAT_EQ(col->light.colour[0], 1.0f);
    EXPECT_NEAR(col->light.colour[1], 0.502f, 0.0005f);
    EXPECT_FLOAT_EQ(col->light.colour[2], 1.0f);

    /* Fades scale the colour; above 100 and negative (unsigned) both mean 100. */
    struct Fade {
        int entry;
        float factor;
    };
    const Fade fades[] = {{5, 1.0f}, {6, 0.5f}, {7, 1.0f}, {8, 0.0f}};
    for (const Fade &f : fades) {
        SCOPED_TRACE(f.entry);
        Strat *s = make(f.entry);
        s->light.colour[0] = 0.8f;
        s->light.colour[1] = 0.4f;
        s->light.colour[2] = 1.0f;
        step(s);
        EXPECT_FLOAT_EQ(s->light.colour[0], 0.8f * f.factor);
        EXPECT_FLOAT_EQ(s->light.colour[1], 0.4f * f.factor);
        EXPECT_FLOAT_EQ(s->light.colour[2], 1.0f * f.factor);
    }
}

/* A strat's light set by its program reaches the frame's lights block through the game's
 * frame view: a point light at the strat's position with its colour (alpha 0) and its
 * radius widened into an inner and outer one; a light switched off, or on a strat named
 * "ElecLight", gives none. */
TEST_F(StratCamera, TheStratsOwnLightReachesTheFramesLights)
{
    struct Case {
        const char *what;
        const char *commands;
        float x;   /* the strat's position on x; y 1, z 8 */
        bool lit;
        float colour[3];
        float inner, outer;
    };
    const Case cases[] = {
        {"the level end's warm light", "    stLightCol 255, 220, 140\n    stLightAtten 3\n    stLightOn", 9.5f, true,
         {1.0f, 220.0f / 255.0f, 140.0f / 255.0f}, 3.0f * 0.66f - 0.25f, 3.25f},
        {"faded to half", "    stLightCol 255, 0, 100\n    stLightAtten 1.5\n    stLightOn\n    stLightFade 50", -4.0f,
         true, {0.5f, 0.0f, 100.0f / 255.0f * 0.5f}, 1.5f * 0.66f - 0.25f, 1.75f},
        {"a small light: no inner radius", "    stLightCol 0, 255, 0\n    stLightAtten 0.25\n    stLightOn", 2.0f,
         true, {0.0f, 1.0f, 0.0f}, 0.0f, 0.5f},
        {"switched on, then off", "    stLightCol 255, 255, 255\n    stLightAtten 2\n    stLightOn\n    stLightOff",
         6.0f, false, {}, 0.0f, 0.0f},
    };
    std::vector<std::string> programs;
    for (const Case &c : cases)
        programs.push_back(c.commands);
    addProgram("ELEC", "entry ElecLight M\n    stLightCol 255, 255, 255\n    stLightAtten 2\n    stLightOn\n"
                       "idle: stGoto idle\n");
    program(programs);
    for (size_t i = 0; i < std::size(cases); i++) {
        Strat *s = make((int)i);
        ASSERT_NE(s, nullptr);
        s->pose.pos[0] = (vx_int32)(cases[i].x * 4096.0f);
        s->pose.pos[1] = 4096;
        s->pose.pos[2] = 8 * 4096;
        step(s);
    }
    Strat *elec = create("ElecLight");
    ASSERT_NE(elec, nullptr);
    step(elec);
    EXPECT_EQ(elec->light.on, 1u);

    LevelMap map = {};
    LevelMap *before = CurrentLevelMap;
    CurrentLevelMap = &map;
    AppGameLinks links;
    APP_BuildGameLinks(&links);
    RendererSetGameLink(&links.render);
    RendererPrepareFrame(640, 480, 0.0f);
    LightsConstants lights = RendererGetFrameState().lights;
    bool written = RendererGetFrameState().lightsWritten;
    RendererSetGameLink(nullptr);
    RendererSceneReset();
    CurrentLevelMap = before;

    ASSERT_TRUE(written);
    EXPECT_EQ(lights.pointCount, 3u) << "the lit strats' alone";
    EXPECT_EQ(lights.directionalCount, 0u);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PointLightConstants *found = nullptr;
        for (uint32_t j = 0; j < lights.pointCount; j++)
            if (lights.points[j].position[0] == c.x)
                found = &lights.points[j];
        ASSERT_EQ(found != nullptr, c.lit);
        if (!found)
            continue;
        EXPECT_EQ(found->position[1], 1.0f);
        EXPECT_EQ(found->position[2], 8.0f);
        EXPECT_EQ(found->position[3], 1.0f);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(found->colour[k], c.colour[k], 1e-6f) << k;
        EXPECT_EQ(found->colour[3], 0.0f);
        EXPECT_NEAR(found->innerRadius, c.inner, 1e-6f);
        EXPECT_NEAR(found->outerRadius, c.outer, 1e-6f);
    }
}

} // namespace
