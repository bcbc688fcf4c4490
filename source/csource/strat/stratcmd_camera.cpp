/*
 * stratcmd_camera.cpp -- the camera, light and vibration commands: which strat the
 * legacy camera follows and which second strat it keeps in view, its height, distance,
 * hold and shake, and the running strat's own light (switch, colour, radius) that the
 * renderer turns into a point light while it is on.
 *
 * These only set the camera rig's inputs (camera.h) and the strat's light fields; the
 * camera's tick and the renderer act on them. The push, pull and set-camera commands and
 * the vibration command only consume their operands: the game never rumbles a pad.
 */
#include "formats/gamemath.h"
#include "source/csource/strat/stratvm.h"
#include "source/csource/world/camera.h"

#define CAMERA_WOBBLE_NEAREST 0x10000 /* a shake is never stronger than from one unit away */
#define LIGHT_FADE_MAX 100            /* percent */
#define LIGHT_CHANNEL_MAX 255

static void stLookAtMe(Strat *s)
{
    s->pc++;
    CameraRig.subject = s;
    CAMERA_ResetBehindTarget();
}

static void stLookAtMeMap(Strat *s)
{
    s->pc++;
    CameraRig.subject = s;
}

static void stLookAtMe2(Strat *s)
{
    s->pc++;
    CameraRig.secondSubject = s;
}

static void stTurnOffLookAtMe2(Strat *s)
{
    s->pc++;
    CameraRig.secondSubject = NULL;
}

static void stSetCamHeight(Strat *s)
{
    s->pc++;
    vx_int32 v = stEvaluate(s);
    if (!(s->flags & STRAT_F_KILLED))
        CameraRig.camHeight = v >> 4;
}

static void stSetCamDist(Strat *s)
{
    s->pc++;
    vx_int32 v = stEvaluate(s);
    if (s->flags & STRAT_F_KILLED)
        return;
    CameraRig.camDist = v >> 4;
    CameraRig.dist = v >> 4;
}

static void stCamHold(Strat *s)
{
    s->pc++;
    vx_int32 v = stEvaluate(s);
    if (!(s->flags & STRAT_F_KILLED))
        CameraRig.holdTicks = v >> 16;
}

/* The shake is the strength divided by the camera's distance from the strat, so a
 * shake far away is weaker. */
static void stCamWobble(Strat *s)
{
    s->pc++;
    const vx_int32 camera[3] = {CameraState.x, CameraState.y, CameraState.z};
    vx_int32 d;
    MATH_VecDistance(camera, s->pose.pos, &d);
    if (d < CAMERA_WOBBLE_NEAREST)
        d = CAMERA_WOBBLE_NEAREST;
    vx_int32 strength = stEvaluate(s);
    if (s->flags & STRAT_F_KILLED)
        return;
    CameraRig.wobbleAmplitude = (vx_uint32)MATH_DivFixed16(strength, d);
    CameraRig.wobbleIndex = 1;
}

static void operandless(Strat *s)
{
    s->pc++;
}

static void one_expression(Strat *s)
{
    s->pc++;
    stEvaluate(s);
}

static void stLightOn(Strat *s)
{
    s->pc++;
    s->light.on = 1;
}

/* stLightOff and stIsLight both switch the light off. */
static void stLightOff(Strat *s)
{
    s->pc++;
    s->light.on = 0;
}

static void stLightAtten(Strat *s)
{
    s->pc++;
    vx_int32 v = stEvaluate(s);
    if (!(s->flags & STRAT_F_KILLED))
        s->light.radius = (float)(vx_uint32)v / 65536.0f;
}

/* The integer part of a value, compared unsigned against a cap (so negative values
 * take the cap). */
static vx_uint32 capped_integer(vx_int32 v, vx_uint32 cap)
{
    vx_uint32 n = (vx_uint32)(v >> 16);
    return n < cap ? n : cap;
}

static void stLightFade(Strat *s)
{
    s->pc++;
    vx_int32 v = stEvaluate(s);
    if (s->flags & STRAT_F_KILLED)
        return;
    float f = (float)capped_integer(v, LIGHT_FADE_MAX) / (float)LIGHT_FADE_MAX;
    for (float &c : s->light.colour)
        c *= f;
}

static void stLightCol(Strat *s)
{
    s->pc++;
    vx_int32 v[3];
    for (vx_int32 &c : v)
        c = stEvaluate(s);
    if (s->flags & STRAT_F_KILLED)
        return;
    for (int i = 0; i < 3; i++)
        s->light.colour[i] = (float)capped_integer(v[i], LIGHT_CHANNEL_MAX) / (float)LIGHT_CHANNEL_MAX;
}

void stRegisterCameraCommands(void)
{
    static const struct {
        int opcode;
        StratCommand *handler;
    } commands[] = {
        {0x47, stCamWobble},    {0x48, stLookAtMe},    {0x5f, stSetCamHeight},     {0x66, stSetCamDist},
        {0x74, operandless},    {0x75, operandless},   {0x78, one_expression},     {0x95, stCamHold},
        {0xb7, stLookAtMe2},    {0xb9, one_expression}, {0xbe, stLookAtMeMap},     {0xd0, stTurnOffLookAtMe2},
        {0xd1, stLightOff},     {0xd2, stLightOn},     {0xd3, stLightOff},         {0xd4, stLightAtten},
        {0xd5, stLightFade},    {0xd6, stLightCol},
    };
    for (const auto &c : commands)
        stRegisterCommand(c.opcode, c.handler);
}
