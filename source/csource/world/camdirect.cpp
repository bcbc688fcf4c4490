/*
 * camdirect.cpp -- the direct camera step: CameraState moved tick by tick in integer
 * units, its yaw and distance eased by one of three parameter sets, kept out of walls
 * by the level's camera collision model, with the look-at swing, heights and wobble.
 */
#include <math.h>

#include "source/csource/app/config.h"
#include "source/csource/app/gameinput.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/world/camera.h"
#include "source/csource/world/camera_internal.h"
#include "source/csource/world/stratfields.h"

/* Easing of distance and yaw. */
typedef struct CameraEasing {
    int distStart;  /* sA */
    int distLimit;  /* sB */
    int yawLimit;   /* L */
    int yawProp;    /* pY */
    int yawAccel;   /* aY */
    int orbit;      /* the remaster orbit */
} CameraEasing;

static const CameraEasing kTight = {4, 3, 16, 6, 7, 0};
static const CameraEasing kLoose = {5, 4, 128, 4, 6, 0};
static const CameraEasing kOrbit = {4, 3, 512, 2, 4, 1};

#define CAMERA_CONTROL_BIT 0x40000000u
#define PAD_BIT_UP (1u << 16)
#define PAD_BIT_LEFT (1u << 17)
#define PAD_BIT_DOWN (1u << 18)
#define PAD_BIT_RIGHT (1u << 19)
#define CAMERA_FLOOR_LIFT 1365     /* the camera stays this far above its floor */
#define CAMERA_CONTROL_HEIGHT 1365 /* the height the camera-control bit starts at */

static const CameraEasing *chooseEasing(void)
{
    const CameraRigRecord *r = &CameraRig;
    const CameraEasing *byCollision = r->collided ? &kTight : &kLoose;
    if (g_PadType == PAD_REMASTER && !g_PadDigital)
        return CAMERA_IsWaterStyle() ? byCollision : &kOrbit;
    if (g_PadType == PAD_ANALOGUE && CAMERA_GameState() == GS_GAME && r->rememberedYaw == 0 && r->yawOffset == 0 &&
        !r->secondSubject)
        return &kTight;
    return byCollision;
}

/* The camera against the camera map: walls, or the floor alone while the countdown
 * runs. Returns the floor height under it (0 when none). */
static vx_int32 cameraTest(vx_uint32 *flags)
{
    if (CameraRig.floorOnlyTicks > 0)
        return COLL_CameraFloor(&CameraModels, &CameraRig.cameraMap, flags);
    return COLL_CameraVsWalls(&CameraModels, &CameraRig.cameraMap, flags);
}

static vx_int32 absi(vx_int32 v)
{
    return v < 0 ? -v : v;
}

static vx_int32 mini(vx_int32 a, vx_int32 b)
{
    return a < b ? a : b;
}

static vx_int32 maxi(vx_int32 a, vx_int32 b)
{
    return a > b ? a : b;
}

/* Heading from the camera to a point. */
static vx_int32 headingTo(const vx_int32 p[3])
{
    return MATH_Atan2(p[0] - CameraState.x, p[2] - CameraState.z) & 0xFFF;
}

static void place(const vx_int32 p[3], vx_int32 w, vx_int32 r)
{
    CameraState.x = p[0] - ((MATH_Sin(w) * r) >> 12);
    CameraState.z = p[2] - ((MATH_Cos(w) * r) >> 12);
}

/* One swing value eased toward its target with its own velocity. */
static void easeSwing(vx_int32 *swing, vx_int32 *vel, vx_int32 target)
{
    if (*vel == 0) {
        if (absi(*swing - target) < 17)
            *swing = target;
        else
            *vel = (target - *swing) >> 8;
        return;
    }
    *swing += *vel;
    if (absi(*swing - target) < 17) {
        *vel = 0;
        *swing = target;
        return;
    }
    vx_int32 g = target - *swing;
    if (g > 0)
        *vel = mini(mini(*vel + 8, g >> 3), 32);
    else if (g < 0)
        *vel = maxi(maxi(*vel - 8, g >> 3), -32);
}

/* yawOffset by 64, a half turn over wrapping round. */
static void swingYawOffset(int up)
{
    vx_int32 v = CameraRig.yawOffset;
    if (up)
        v = v + 64 > 2048 ? v - 4032 : v + 64;
    else
        v = v - 64 < -2048 ? v + 4032 : v - 64;
    CameraRig.yawOffset = (vx_int16)v;
}

void CAMERA_UpdateOriginal(void)
{
    CameraRigRecord *r = &CameraRig;

    if (r->holdTicks > 0) {
        r->holdTicks -= 1;
        return;
    }
    if (CAMERA_PlayerPaused())
        g_PadHeld &= ~CAMERA_CONTROL_BIT;
    const int remaster = g_PadType == PAD_REMASTER;
    Strat *s = r->subject;
    if (r->resetRequested) {
        if (remaster && !g_PadDigital && s) {
            r->height = r->camHeight;
            r->yaw = s->pose.angle[1];
        }
        r->resetRequested = 0;
    }
    const CameraEasing *ease = chooseEasing();
    if (!s)
        return;

    const vx_int32 *p = s->pose.pos;
    const vx_uint16 *rot = s->pose.angle;
    const vx_int32 subjectYaw = rot[1];
    const int held = (g_PadHeld & CAMERA_CONTROL_BIT) != 0;
    const int pressed = (g_PadPressed & CAMERA_CONTROL_BIT) != 0;
    const float deadZone = g_GameConfig.deadZone;

    /* Height. */
    if (r->secondSubject) {
        r->height = r->camHeight;
    } else if (pressed && g_PadType != PAD_ANALOGUE) {
        r->height = CAMERA_CONTROL_HEIGHT;
    } else if (held) {
        if ((g_PadHeld & PAD_BIT_UP) && r->height < 3172)
            r->height += 128;
        if ((g_PadHeld & PAD_BIT_DOWN) && r->height > 1365)
            r->height -= 128;
    } else if (ease->orbit) {
        const float ry = g_LogicalAxes[LAXIS_RY];
        if (fabsf(ry) > deadZone) {
            vx_int32 h = r->height + (vx_int32)(ry * 256.0f);
            r->height = h < 128 ? 128 : h > 4096 ? 4096 : h;
        }
    } else {
        r->height = r->camHeight;
    }

    vx_uint32 flags = 0;
    vx_int32 floor, w;
    int moving = 0;
    if (r->camDist == 0) {
        CameraState.x = p[0];
        CameraState.z = p[2];
        w = rot[2];
        floor = cameraTest(&flags) + CAMERA_FLOOR_LIFT;
    } else {
        MATH_PosBlock at = {{rot[0], rot[1], rot[2]}, {p[0], p[1], p[2]}};
        vx_int32 dist, heading;
        MATH_CameraDistanceXZ(&at, &dist, &heading);
        w = heading;

        vx_int32 Y, D;
        if (ease->orbit) {
            Y = r->yaw;
            const float rx = g_LogicalAxes[LAXIS_RX];
            if (fabsf(rx) > deadZone)
                Y = (Y - (vx_int32)(rx * 64.0f)) & 0xFFF;
            D = (vx_int32)(((float)(r->height - 128) / 3968.0f) * 0.35f * (float)r->camDist + (float)r->camDist);
        } else if (r->secondSubject) {
            const vx_int32 *q = r->secondSubject->pose.pos;
            if (MATH_VecDistanceXZ(q, p, NULL) > 2048)
                Y = MATH_Atan2(p[0] - q[0], p[2] - q[2]) & 0xFFF;
            else
                Y = subjectYaw;
            D = r->camDist;
        } else if (held) {
            if (pressed)
                r->rememberedYaw = (vx_uint16)w;
            Y = r->rememberedYaw;
            if (g_PadHeld & PAD_BIT_LEFT)
                Y += 64;
            if (g_PadHeld & PAD_BIT_RIGHT)
                Y -= 64;
            Y &= 0xFFF;
            if (g_PadHeld & (PAD_BIT_LEFT | PAD_BIT_RIGHT))
                r->rememberedYaw = (vx_uint16)Y;
            D = (r->camDist >> 2) + (r->camDist >> 1);
        } else {
            Y = (subjectYaw + r->yawOffset) & 0xFFF;
            D = r->camDist;
            moving = r->camDist * 2 < dist;
        }
        r->yaw = (vx_uint16)Y;
        r->dist = D;

        /* Yaw easing. */
        vx_int32 d = (vx_int32)((vx_uint32)(Y - w) << 20) >> 20;
        if (absi(d) < 3) {
            w = Y;
            r->yawVel = 0;
        } else {
            vx_int32 step;
            if (d > 0)
                step = mini(mini(d, ease->yawLimit), mini(d >> ease->yawProp, (d >> ease->yawAccel) + r->yawVel + 1));
            else
                step = maxi(maxi(d, -ease->yawLimit), maxi(d >> ease->yawProp, (d >> ease->yawAccel) + r->yawVel - 1));
            r->yawVel = (vx_int16)step;
            w = (w + step) & 0xFFF;
        }

        /* Place, collide, then ease the distance and place again. */
        place(p, w, dist);
        if (!remaster)
            cameraTest(&flags);
        w = headingTo(p);
        r->collided = flags != 0;

        const vx_int32 e = D - dist;
        if (r->distVel == 0) {
            if (absi(e) >= 65)
                r->distVel = e >> ease->distStart;
            else if (remaster)
                dist = D;
        } else {
            vx_int32 n = r->distVel + (e >> ease->distStart);
            r->distVel = n > 0 ? mini(n, e >> ease->distLimit) : maxi(n, e >> ease->distLimit);
            dist += r->distVel;
            if (absi(e) <= 31)
                r->distVel = 0;
        }
        place(p, w, dist);
        if (remaster) {
            flags = 0;
            floor = CAMERA_FLOOR_LIFT;
        } else {
            floor = cameraTest(&flags) + CAMERA_FLOOR_LIFT;
        }
    }

    if (r->floorOnlyTicks > 0)
        r->floorOnlyTicks -= 1;

    if (!(s->flags & STRAT_F_PLAYER)) {
        CameraState.y = p[1] + r->height;
        r->lookAt.angle[0] = rot[0];
        r->lookAt.angle[1] = rot[1];
        r->lookAt.angle[2] = rot[2];
        r->lookAt.x = p[0];
        r->lookAt.y = p[1];
        r->lookAt.z = p[2];
        return;
    }

    /* Swing of the look-at point. */
    vx_int32 amount = 0;
    if (ease->orbit) {
        flags = 0;
        floor = 0;
    } else {
        amount = absi(MATH_Sin(w - subjectYaw)) >> 2;
    }
    r->swingTargetX = (MATH_Sin(subjectYaw - w) * amount) >> 12;
    r->swingTargetZ = (MATH_Cos(subjectYaw - w) * amount) >> 12;
    easeSwing(&r->swingX, &r->swingVelX, r->swingTargetX);
    easeSwing(&r->swingZ, &r->swingVelZ, r->swingTargetZ);
    r->lookAt.x = p[0] + ((r->swingX * MATH_Cos(w) + r->swingZ * MATH_Sin(w)) >> 12);
    r->lookAt.z = p[2] + ((r->swingZ * MATH_Cos(w) - r->swingX * MATH_Sin(w)) >> 12);

    /* Look-at height. */
    const int water = CAMERA_IsWaterStyle();
    const int riding = (s->flags2 & STRAT_F2_STOOD) != 0;
    r->groundTrack = s->floorHeight;
    vx_int32 lift = r->lookLift;
    if (!water && !riding)
        lift -= mini(p[1] - r->groundTrack, 1408);
    const vx_int32 want = p[1] + lift;
    if (r->lookAtVelY == 0) {
        if (absi(r->lookAt.y - want) > 64)
            r->lookAtVelY = (want - r->lookAt.y) >> 4;
        else
            r->lookAt.y = want;
    } else {
        r->lookAt.y += r->lookAtVelY;
        if (absi(r->lookAt.y - want) <= 16) {
            r->lookAtVelY = 0;
            r->lookAt.y = want;
        } else {
            vx_int32 g = want - r->lookAt.y;
            r->lookAtVelY = g > 0 ? mini(r->lookAtVelY + 32, g >> 2) : maxi(r->lookAtVelY - 32, g >> 2);
        }
    }

    /* Height of the camera above the subject. The ceiling limit is worked in 64 bits:
     * with no ceiling it is the top of the world. */
    vx_int32 off;
    const vx_int64 underCeiling = (vx_int64)STRAT_CEILING_HEIGHT(s) - p[1] - 2048;
    if (water && !r->secondSubject) {
        off = r->height;
        if (STRAT_CENTRE_HINT(s).ceilingPiece != -1 && underCeiling < off)
            off = (vx_int32)underCeiling;
    } else if (water) {
        vx_int32 v = p[1] < r->secondSubject->pose.pos[1] ? -r->height : absi(r->height);
        off = underCeiling < v ? (vx_int32)underCeiling : v;
    } else if (!riding) {
        off = maxi(0, r->height + r->groundTrack - p[1]);
    } else {
        off = r->height;
    }

    /* Swing the yaw away from walls, and back. */
    if (p[1] + off + 3072 < CameraState.y) {
        swingYawOffset(1);
    } else if (moving && (flags & 1)) {
        swingYawOffset(1);
        if (r->yawOffset == 0)
            r->floorOnlyTicks = 15;
    } else if (moving && (flags & 2)) {
        swingYawOffset(0);
        if (r->yawOffset == 0)
            r->floorOnlyTicks = 15;
    } else if (r->yawOffset > 0) {
        r->yawOffset = (vx_int16)(r->yawOffset - 64);
    } else if (r->yawOffset < 0) {
        r->yawOffset = (vx_int16)(r->yawOffset + 64);
    }

    /* Camera height. */
    const vx_int32 m = maxi(p[1] + off, floor);
    if (CameraState.y < floor) {
        CameraState.y = floor;
        r->camVelY = 0;
    } else if (r->camVelY == 0) {
        if (absi(m - CameraState.y) > 16)
            r->camVelY = (m - CameraState.y) >> 4;
    } else {
        CameraState.y += r->camVelY;
        vx_int32 g = m - CameraState.y;
        if (absi(g) < 17) {
            r->camVelY = 0;
            CameraState.y = m;
        } else {
            vx_int32 a = g >> 4, b = g >> 3, n = r->camVelY + a, old = r->camVelY;
            r->camVelY = ((n > 0 && old > b) || (n <= 0 && old < b)) ? a + b : n;
        }
    }

    /* Wobble. */
    if (r->wobbleIndex != 0) {
        if (r->wobbleIndex >= CAMERA_WOBBLE_ENTRIES - 1) {
            r->wobbleIndex = 0;
            return;
        }
        vx_int32 o =
            (vx_int32)(((vx_int64)(vx_int32)r->wobbleAmplitude * CameraWobbleTable[r->wobbleIndex]) >> 16);
        r->wobbleIndex += 1;
        r->lookAt.y += o;
        CameraState.y += o;
        if (CameraWobbleTable[r->wobbleIndex] == CAMERA_WOBBLE_END)
            r->wobbleIndex = 0;
    }
}
