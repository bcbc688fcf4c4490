/* The camera commands (subjects, height, distance, hold, shake by distance), the
 * operand-only commands, and the strat's own light (switch, radius, fade, colour). */
#include <string>
#include <vector>

#include "source/csource/world/camera.h"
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

} // namespace
