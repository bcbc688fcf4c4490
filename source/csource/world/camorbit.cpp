/*
 * camorbit.cpp -- the legacy camera with a subject: the resets behind it, the follow
 * steering that feeds the follow camera, and the island and title orbits.
 */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "source/csource/app/config.h"
#include "source/csource/app/gameinput.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/app/save.h"
#include "source/csource/world/camera.h"
#include "source/csource/world/camera_internal.h"
#include "source/csource/world/door.h"
#include "source/csource/world/stratfields.h"
#include "source/csource/world/followcamera.h"

void CAMERA_ResetBehindTarget(void)
{
    CameraRigRecord *r = &CameraRig;
    const Strat *s = r->subject;
    if (!s)
        return;
    r->holdTicks = 0;
    r->camHeight = 0;
    r->dist = 0;
    r->camDist = 0;
    CAMERA_ClearEasing();
    r->yawOffset = 0;
    r->yawVel = 0;
    r->distVel = 0;
    r->floorOnlyTicks = 0;
    r->lookLift = CAMERA_LOOK_LIFT;
    CAMERA_ClearProbes();

    const vx_int32 *p = s->pose.pos;
    const vx_int32 yaw = s->pose.angle[1];
    CameraState.y = p[1] + 1536;
    if (CAMERA_LevelStyle() == 1) {
        CameraState.x = p[0] + ((MATH_Sin(yaw) * 6144) >> 12);
        CameraState.z = p[2] + ((MATH_Cos(yaw) * 6144) >> 12);
        CameraState.yaw = (vx_uint16)((yaw + 2048) & 0xFFF);
    } else {
        CameraState.x = p[0] - (MATH_Sin(yaw) >> 4);
        CameraState.z = p[2] - (MATH_Cos(yaw) >> 4);
        CameraState.yaw = (vx_uint16)yaw;
    }
    r->lookAt.x = p[0];
    r->lookAt.y = p[1];
    r->lookAt.z = p[2];
    r->resetRequested = 1;
}

void CAMERA_RecentreBehindTarget(void)
{
    CameraRigRecord *r = &CameraRig;
    const Strat *s = r->subject;
    if (!s)
        return;
    const vx_int32 subjectYaw = s->pose.angle[1];
    if (r->useFollowCamera) {
        r->yaw = (vx_uint16)((subjectYaw + 2) & 0xFFF);
        float turn = CAMERA_AngleDelta(g_followCamera.GetDampedYaw(), CAMERA_AngleToRadians(r->yaw));
        if (turn > 0.0f && turn < 0.7853982f)
            g_followCamera.SetDampedYaw(CAMERA_AngleToRadians(r->yaw));
    }
    r->height = CAMERA_DefaultHeight();
    r->yaw = (vx_uint16)((subjectYaw + 2048) & 0xFFF);
}

/* ---- play ---- */

void CAMERA_Update(void)
{
    if (CameraRig.useFollowCamera && CameraRig.subject && g_PadType == PAD_REMASTER)
        CAMERA_UpdateFollow();
    else
        CAMERA_UpdateOriginal();
}

static float units(vx_int32 v)
{
    return (float)v / 4096.0f;
}

static vx_int32 clampHeight(vx_int32 h, vx_int32 low)
{
    return h < low ? low : h > 4096 ? 4096 : h;
}

void CAMERA_UpdateFollow(void)
{
    CameraRigRecord *r = &CameraRig;
    const Strat *s = r->subject;
    if (r->frozen || !s)
        return;
    const int style = CAMERA_LevelStyle();
    const int water = style == 1 || style == 11;
    const vx_int32 low = water ? -1024 : 128;
    const int digital = g_PadDigital != 0;
    const int paused = CAMERA_PlayerPaused();
    const vx_int32 *p = s->pose.pos;
    const vx_int32 subjectYaw = s->pose.angle[1];

    if (r->resetRequested) {
        r->yaw = (vx_uint16)subjectYaw;
        r->height = style == 11 ? r->camHeight : style == 1 ? 720 : clampHeight(r->camHeight, 1400);
        r->groundTrack = r->trackedY = p[1];
        r->trackedYVel = 0;
        g_followCamera.Reset(glm::vec3(units(r->lookAt.x), units(r->lookAt.y), units(r->lookAt.z)), units(r->camDist),
                             CAMERA_AngleToRadians(r->yaw), units(r->height));
        r->zoomStep = 1;
        r->resetRequested = 0;
    } else if (digital && !paused) {
        int apply = 0;
        if (r->prevDigital == 0) {
            r->zoomStep = 1;
            apply = 1;
        }
        if (ButtonJustPressed(&g_CameraDownButton)) {
            r->zoomStep += 1;
            apply = 1;
        }
        if (ButtonJustPressed(&g_CameraUpButton)) {
            r->zoomStep -= 1;
            apply = 1;
        }
        if (apply || (g_PadHeld & CAMERA_PAD_DIRECTIONS)) {
            vx_uint32 step = (r->zoomStep + 3) % 3;
            r->height = (vx_int32)(step + 1) * ((4096 - low) / 3) + low;
            r->zoomStep = step;
        }
        if (!CAMERA_RecentreAnim())
            r->yaw = (vx_uint16)subjectYaw;
    }
    r->prevDigital = digital;

    if (!digital && !paused) {
        if (ButtonJustPressed(&g_CameraResetButton)) {
            r->yaw = (vx_uint16)(subjectYaw & 0xFFF);
            r->height = water ? 720 : clampHeight(r->camHeight, 1400);
        } else {
            const float dz = g_GameConfig.deadZone;
            const float rx = g_LogicalAxes[LAXIS_RX], ry = g_LogicalAxes[LAXIS_RY];
            const float sx = g_OptionBlock.invertX ? -1.0f : 1.0f, sy = g_OptionBlock.invertY ? -1.0f : 1.0f;
            if (fabsf(rx) > dz)
                r->yaw = (vx_uint16)((r->yaw - (vx_int32)(rx * 64.0f * sx)) & 0xFFF);
            if (fabsf(ry) > dz) {
                vx_int32 h = (vx_int32)(ry * 196.0f * sy + (float)r->height);
                r->height = h < low ? low : h > 4096 ? 4096 : h;
            }
        }
    }

    /* Vertical tracking of the subject. */
    vx_int32 y;
    if (water) {
        y = p[1];
    } else {
        vx_int32 floorY;
        if (!(s->flags2 & STRAT_F2_STOOD)) {
            const vx_int32 ground = s->floorHeight;
            if (!(ground <= r->groundTrack && r->groundTrack <= p[1]))
                r->groundTrack = ground;
            floorY = p[1] - 1408 > r->groundTrack ? p[1] - 1408 : r->groundTrack;
        } else {
            if (r->lastRide == s) {
                vx_int32 d = p[1] - r->groundTrack;
                r->trackedY += d + (d < -192 ? -192 : d > 192 ? 192 : d);
            }
            r->lastRide = s;
            r->groundTrack = p[1];
            floorY = p[1];
        }
        const vx_int32 gap = floorY - r->trackedY;
        if (gap < 3 && gap > -3) {
            r->trackedY = floorY;
            r->trackedYVel = 0;
        } else {
            const vx_int32 sign = gap > 0 ? 1 : -1;
            const vx_int64 mag = gap > 0 ? (vx_int64)gap : -(vx_int64)gap;
            r->trackedYVel += 64 * sign;
            vx_int64 step = r->trackedYVel < 0 ? -(vx_int64)r->trackedYVel : r->trackedYVel;
            if (mag < step)
                step = mag;
            const vx_int64 root = (vx_int64)sqrt((double)(32 * mag));
            if (root < step)
                step = root;
            if (step > 8192)
                step = 8192;
            step *= sign;
            vx_int64 next = r->trackedY + step;
            if (next > (vx_int64)p[1] + 2048)
                next = (vx_int64)p[1] + 2048;
            r->trackedY = (vx_int32)next;
            r->trackedYVel = (vx_int32)step;
        }
        y = r->trackedY;
    }

    if (r->wobbleIndex == 1)
        g_followCamera.StartWobble();

    g_followCamera.SetTarget(glm::vec3(units(p[0]), units(y + r->lookLift), units(p[2])));
    g_followCamera.SetDistance(units(r->camDist));
    g_followCamera.SetYaw(CAMERA_AngleToRadians(r->yaw));
    g_followCamera.SetHeight(units(r->height - r->lookLift));
}

/* A scene without a hero (a title scene or an island map whose strats place none) is
 * looked at from its arrival door: the centre of the door's cell. Without it the orbit
 * would keep aiming wherever the previous screen left the camera, off the map. */
static void aim_at_arrival_door(CameraRigRecord *r)
{
    r->lookAt.x = DoorPosition[0] + CAMERA_DOOR_CELL_HALF;
    r->lookAt.y = DoorPosition[1];
    r->lookAt.z = DoorPosition[2] + CAMERA_DOOR_CELL_HALF;
}

/* ---- the island map ---- */

void CAMERA_ResetToPlayer(void)
{
    CameraRigRecord *r = &CameraRig;
    r->subject = NULL;
    r->secondSubject = NULL;
    r->camDist = 5120;
    r->rememberedYaw = CAMERA_UNSET_YAW;
    r->holdTicks = 0;
    r->orbitSettled = 1;
    r->resetRequested = 1;
    const Strat *player = CAMERA_Player();
    if (player) {
        const vx_int32 *p = player->pose.pos;
        r->lookAt.x = p[0];
        r->lookAt.y = p[1];
        r->lookAt.z = p[2];
    }
    g_followCamera.SetSweepEnabled(0);
    r->mode = CAMERA_MODE_ISLAND;
    if (player)
        return;
    /* No hero to orbit: the orbit has no centre and never moves the camera, so it is
     * placed once here, looking down on the arrival door from above the island. */
    aim_at_arrival_door(r);
    r->camDist = CAMERA_ISLAND_VIEW_DISTANCE;
    const glm::vec3 look(units(r->lookAt.x), units(r->lookAt.y), units(r->lookAt.z));
    if (r->useFollowCamera) {
        g_followCamera.Reset(look, units(CAMERA_ISLAND_VIEW_DISTANCE), CAMERA_AngleToRadians(CAMERA_ISLAND_VIEW_YAW),
                             units(CAMERA_ISLAND_VIEW_HEIGHT));
        r->resetRequested = 0;
        return;
    }
    CameraState.x = r->lookAt.x + ((MATH_Sin(CAMERA_ISLAND_VIEW_YAW) * CAMERA_ISLAND_VIEW_DISTANCE) >> 12);
    CameraState.y = r->lookAt.y + CAMERA_ISLAND_VIEW_HEIGHT;
    CameraState.z = r->lookAt.z + ((MATH_Cos(CAMERA_ISLAND_VIEW_YAW) * CAMERA_ISLAND_VIEW_DISTANCE) >> 12);
}

void CAMERA_UpdateOrbit(void)
{
    CameraRigRecord *r = &CameraRig;
    if (const Strat *player = CAMERA_Player()) {
        const vx_int32 *p = player->pose.pos;
        r->lookAt.x = p[0];
        r->lookAt.y = p[1];
        r->lookAt.z = p[2];
    }
    /* The island's strats name the orbit's centre; without one the first subject serves,
     * and without either the camera stays where it is. */
    const Strat *centre = r->secondSubject ? r->secondSubject : r->subject;
    if (!centre)
        return;
    const vx_int32 *c = centre->pose.pos;
    const vx_int32 look[3] = {r->lookAt.x, r->lookAt.y, r->lookAt.z};

    vx_int32 want = MATH_VecDistance(c, look, NULL) + (r->holdTicks != 0 ? 6000 : 1400);
    if (want > r->camDist) {
        vx_int32 grow = (want - r->camDist) >> (r->holdTicks != 0 ? 4 : 1);
        r->camDist += grow < 1 ? 1 : grow > 2048 ? 2048 : grow;
    } else if (want < r->camDist) {
        vx_int32 g = r->camDist - want;
        r->camDist -= g <= 15 ? 1 : (g >> 4 < 2048 ? g >> 4 : 2048);
    }

    const int k = CAMERA_IslandLevel() == 44 ? 1 : 12;
    const vx_int32 a = MATH_Atan2(look[0] - c[0], look[2] - c[2]) & 0xFFF;
    if (r->rememberedYaw == CAMERA_UNSET_YAW) {
        CameraState.y = r->lookAt.y + (r->lookAt.y >> k);
        r->rememberedYaw = (vx_uint16)a;
        r->orbitVelY = 1;
        r->orbitYawSpeed = 256;
    } else if (a == r->rememberedYaw) {
        r->orbitYawSpeed = 256;
    } else {
        vx_int32 d = (a - r->rememberedYaw) & 0xFFF;
        if (d > 2048)
            d -= 4096;
        const vx_int32 mag = d < 0 ? -d : d;
        vx_int32 step;
        if (mag > (vx_int32)(r->orbitYawSpeed >> 6)) {
            step = (vx_int32)(r->orbitYawSpeed >> 8);
            if (r->orbitYawSpeed < 0x3000) {
                r->orbitYawSpeed += r->orbitYawSpeed >> 2;
                r->holdTicks += 1;
            }
        } else {
            r->holdTicks = 0;
            step = mag >> 2;
            if (mag < 4) {
                step = 1;
                r->orbitSettled = 1;
            }
        }
        r->rememberedYaw = (vx_uint16)((d <= 0 ? r->rememberedYaw - step : r->rememberedYaw + step) & 0xFFF);
    }

    const vx_int32 lift = r->lookAt.y >> k;
    if (r->useFollowCamera) {
        g_followCamera.SetTarget(glm::vec3(units(r->lookAt.x), units(r->lookAt.y), units(r->lookAt.z)));
        g_followCamera.SetDistance(units(r->camDist));
        g_followCamera.SetYaw((float)((vx_int16)r->rememberedYaw * 16 + 0x8000) / 65536.0f * 6.2831855f);
        g_followCamera.SetHeight(units(lift));
        if (r->resetRequested) {
            g_followCamera.Snap();
            r->resetRequested = 0;
        }
        return;
    }

    CameraState.x = ((MATH_Sin(r->rememberedYaw) * r->camDist) >> 12) + 2048;
    CameraState.z = ((MATH_Cos(r->rememberedYaw) * r->camDist) >> 12) + 2048;
    const vx_int32 target = r->lookAt.y + lift;
    const vx_int32 gap = target - CameraState.y;
    if (gap == 0) {
        r->orbitVelY = 1;
    } else {
        const vx_int32 mag = gap < 0 ? -gap : gap;
        const vx_int32 step = mag >> 3 > 1 ? mag >> 3 : 1;
        const vx_int32 sign = gap < 0 ? -1 : 1;
        if ((vx_int32)r->orbitVelY < step) {
            CameraState.y += sign * (vx_int32)r->orbitVelY;
            if (r->orbitVelY < 128)
                r->orbitVelY *= 2;
        } else {
            CameraState.y += sign * step;
            r->orbitVelY = (vx_uint32)step;
        }
    }
}

/* ---- the title scene and the credits ---- */

void CAMERA_ClearTargets(void)
{
    CameraRig.subject = NULL;
    CameraRig.secondSubject = NULL;
    CameraRig.resetRequested = 1;
    /* Until a hero of the scene is seen, the title orbit circles the scene's first door. */
    aim_at_arrival_door(&CameraRig);
    g_followCamera.SetSweepEnabled(0);
    CameraRig.mode = CAMERA_MODE_NONE;
}

void CAMERA_UpdateTitleOrbit(void)
{
    CameraRigRecord *r = &CameraRig;
    if (Strat *player = CAMERA_Player()) {
        r->subject = player;
        const vx_int32 *p = player->pose.pos;
        r->lookAt.x = p[0];
        r->lookAt.y = p[1];
        r->lookAt.z = p[2];
    }
    const int credits = CAMERA_GameState() == GS_CREDITS;
    const vx_int32 distance = credits ? 6300 : 4506, lift = credits ? 3080 : 2580;
    r->camDist = distance;

    if (r->useFollowCamera) {
        const glm::vec3 look(units(r->lookAt.x), units(r->lookAt.y), units(r->lookAt.z));
        if (r->resetRequested) {
            g_followCamera.Reset(look, units(distance), CAMERA_AngleToRadians(r->yaw), units(lift));
            r->resetRequested = 0;
        } else {
            g_followCamera.SetTarget(look);
            g_followCamera.SetDistance(units(distance));
            g_followCamera.SetYaw(g_followCamera.GetYaw() + 0.012217305f);
            g_followCamera.SetHeight(units(lift));
        }
        return;
    }
    r->yaw = (vx_uint16)((r->yaw + 8) & 0xFFF);
    CameraState.x = r->lookAt.x + ((MATH_Sin(r->yaw) * distance) >> 12);
    CameraState.y = r->lookAt.y + lift;
    CameraState.z = r->lookAt.z + ((MATH_Cos(r->yaw) * distance) >> 12);
}
