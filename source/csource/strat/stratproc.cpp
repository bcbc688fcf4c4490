/*
 * stratproc.cpp -- the strat system's per-tick processing, in its fixed order: collider
 * lists, animation, the collider-first reordering, freeing the killed, falling and
 * rising, triggers, each strat's commands until it yields, collision, matrices and the
 * render interpolation nodes.
 */
#include <math.h>

#include "formats/animset.h"
#include "formats/levelmap.h"
#include "formats/modelset.h"
#include "source/csource/app/gameinput.h"
#include "source/csource/strat/progress.h"
#include "source/csource/strat/stratglobals.h"
#include "source/csource/strat/strattick.h"
#include "source/csource/strat/stratvm.h"
#include "source/csource/world/collision.h"
#include "source/csource/world/levelstate.h"

vx_uint64 GameTickCount;
vx_uint32 FrameTickCount;

StratWorldCalls StratWorld;
std::vector<Strat *> StratDoorColliders;
std::vector<Strat *> StratPolygonColliders;
vx_int32 StratReorderCountdown;
/* The door test the records' door states were answered by. */
static int (*s_doorTestAsked)(const char *name);

#define STRAT_ANIM_FRAME_UNIT 256 /* accumulator steps per frame */
#define STRAT_EYE_BLINK_FRAMES 4
#define STRAT_ANGLE_MASK 0xfffu
#define STRAT_NODE_SHADOW_LIFT 0.011f /* world units above the floor */
#define STRAT_NODE_LIFT 0.01f
#define STRAT_SHADOW_SLOPE_SPAN 1024 /* half the run the floor's slope is measured over (1/4 unit) */

void STRAT_ResetTickCounts(void)
{
    GameTickCount = 0;
    FrameTickCount = 0;
}

void STRATTICK_Reset(void)
{
    StratWorld = StratWorldCalls();
    s_doorTestAsked = NULL;
    StratDoorColliders.clear();
    StratPolygonColliders.clear();
    StratReorderCountdown = 0;
}

/* The frame record's root-motion view: rotation deltas as three i16 first, then three
 * i32 at bytes 8..19. The record is read by bytes: its declared type is the matrix and
 * point the collision code reads. */
static void frame_motion(const MATH_AnimFrame *frame, vx_int16 delta[3], vx_int32 move[3])
{
    const vx_uint8 *b = (const vx_uint8 *)frame;
    memcpy(delta, b, 3 * sizeof(vx_int16));
    memcpy(move, b + 8, 3 * sizeof(vx_int32));
}

/* The animation's event table: pairs of u16 (frame number, event bits). */
static vx_uint8 frame_events(const AnimSet *a, vx_uint32 frame)
{
    vx_uint8 bits = 0;
    if (!a->table)
        return 0;
    for (int i = 0; i + 1 < a->tableCount; i += 2)
        if (a->table[i] == frame)
            bits |= (vx_uint8)a->table[i + 1];
    return bits;
}

void stAdvanceAnim(Strat *s)
{
    AnimSet *a = s->anim;
    if (!a)
        return;
    s->animAccum = (vx_uint16)(s->animAccum + a->kind + s->animSpeed);
    while (s->animAccum >= STRAT_ANIM_FRAME_UNIT) {
        s->animAccum -= STRAT_ANIM_FRAME_UNIT;
        if (a->frameCount == 0 || !a->frames) {
            s->flags &= ~STRAT_F_ANIM_PLAYING;
            return;
        }
        if (s->animFrame >= a->frameCount)
            s->animFrame = a->frameCount - 1;
        vx_int16 delta[3];
        vx_int32 move[3];
        frame_motion(&a->frames[s->animFrame], delta, move);
        MATH_Matrix m;
        MATH_RotMatrixYXZ(s->pose.angle, &m);
        if (s->scale[0] != 4096 || s->scale[1] != 4096 || s->scale[2] != 4096) {
            MATH_Matrix sm = {{{s->scale[0], 0, 0}, {0, s->scale[1], 0}, {0, 0, s->scale[2]}}};
            MATH_MulMatrix(&m, &sm);
        }
        vx_int32 v[3] = {move[0] * 4, move[1] * 4, move[2] * 4}, out[3];
        MATH_ApplyMatrix(&m, v, out);
        for (int i = 0; i < 3; i++) {
            s->pose.pos[i] += (out[i] + 2) >> 2;
            s->pose.angle[i] = (vx_uint16)((s->pose.angle[i] + delta[i]) & STRAT_ANGLE_MASK);
        }
        s->animEvents |= frame_events(a, s->animFrame);
        if (s->flags & STRAT_F_BLINKING) {
            if (++s->eyeState >= STRAT_EYE_BLINK_FRAMES) {
                s->eyeState = 0;
                s->flags &= ~STRAT_F_BLINKING;
            }
        }
        if (s->animFrame + 1 >= a->frameCount) {
            s->flags &= ~STRAT_F_ANIM_PLAYING;
            break;
        }
        s->animFrame++;
    }
}

void stApplyGravity(Strat *s)
{
    if (s->flags & STRAT_F_FALLING) {
        s->pose.pos[1] -= CurrentStyle == STRAT_STYLE_WATER ? s->verticalSpeed >> 4 : s->verticalSpeed;
        s->flags2 &= ~STRAT_F2_STOOD;
        s->verticalSpeed = s->verticalSpeed + (s->verticalSpeed >> 2) + STRAT_FALL_ACCEL;
        if (s->verticalSpeed > STRAT_FALL_MAX)
            s->verticalSpeed = STRAT_FALL_MAX;
        if (s->pose.pos[1] <= s->floorHeight) {
            s->pose.pos[1] = s->floorHeight;
            s->flags &= ~(STRAT_F_FALLING | STRAT_F_TOP_REACHED | STRAT_F_YIELD);
            s->flags |= STRAT_F_LANDED;
            s->flags2 |= STRAT_F2_STOOD;
            s->verticalSpeed = 0;
        }
    } else if (s->flags & STRAT_F_RISING) {
        s->pose.pos[1] += s->verticalSpeed;
        s->jumpHeightLeft -= s->verticalSpeed;
        int ended = 0;
        if (s->jumpHeightLeft <= STRAT_RISE_SLOW_BAND)
            s->verticalSpeed = s->verticalSpeed - (s->verticalSpeed >> 2) - STRAT_FALL_ACCEL;
        if (s->jumpHeightLeft <= STRAT_RISE_CONTROL_BAND) {
            if ((s->flags & STRAT_F_JUMP_CONTROL) && !(g_PadHeld & STRAT_PAD_JUMP))
                s->verticalSpeed -= s->verticalSpeed >> 1;
            if (s->jumpHeightLeft < 4)
                ended = 1;
        }
        if (ended || s->verticalSpeed <= 3) {
            s->jumpHeightLeft = 0;
            s->verticalSpeed = 0;
            s->flags &= ~(STRAT_F_RISING | STRAT_F_LANDED | STRAT_F_YIELD);
            s->flags |= STRAT_F_TOP_REACHED | STRAT_F_FALLING;
        }
    }
}

static int trigger_holds(Strat *s, StratTrigger *t)
{
    switch (t->type) {
    case STRAT_TRIGGER_FAR:
        return PlayerStrat && ((vx_uint32)s->playerDistance << 4) >= (vx_uint32)t->param;
    case STRAT_TRIGGER_NEAR:
        return PlayerStrat && ((vx_uint32)s->playerDistance << 4) < (vx_uint32)t->param;
    case STRAT_TRIGGER_HIT:
        if (!(s->flags & STRAT_F_HIT))
            return 0;
        s->flags &= ~STRAT_F_HIT;
        if (StratWorld.onStratHit)
            StratWorld.onStratHit(s);
        return 1;
    case STRAT_TRIGGER_TIMER:
        if (++t->counter < t->param)
            return 0;
        t->counter = 0;
        return 1;
    case STRAT_TRIGGER_ANIM_EVENT:
        return t->param >= 1 && t->param <= 8 && (s->animEvents & (1u << (t->param - 1)));
    case STRAT_TRIGGER_TOP:
        return (s->flags & STRAT_F_TOP_REACHED) != 0;
    case STRAT_TRIGGER_LANDED:
        return (s->flags & STRAT_F_LANDED) != 0;
    case STRAT_TRIGGER_USER:
        if (t->param < 1 || t->param > 8 || !(s->userTriggers & (1u << (t->param - 1))))
            return 0;
        s->userTriggers &= (vx_uint8) ~(1u << (t->param - 1));
        return 1;
    case STRAT_TRIGGER_WALL:
        if (!(s->contact & STRAT_CONTACT_WALLS))
            return 0;
        s->flags &= ~STRAT_F_HIT;
        return 1;
    default:
        return 0;
    }
}

void stRunTriggers(Strat *s)
{
    if ((s->flags & STRAT_F_TRIGGERS_PAUSED) || !(s->flags2 & STRAT_F2_HAS_TRIGGERS))
        return;
    for (int i = 0; i < STRAT_TRIGGERS; i++) {
        StratTrigger *t = &s->triggers[i];
        if (t->type == STRAT_TRIGGER_END)
            break;
        if (!trigger_holds(s, t))
            continue;
        /* Each firing pushes its frame over the last: the one fired last runs first. */
        if (!stPush(s, s->pc) || !stPush(s, (vx_uint32)i) || !stJump(s, t->target))
            return;
        s->flags |= STRAT_F_IN_TRIGGER;
    }
}

static Strat *pool_strat(int index)
{
    return StratPool && index >= 0 && index < STRAT_POOL_SIZE ? &StratPool[index] : NULL;
}

void stUpdateCollision(Strat *s)
{
    const vx_uint32 floorOrWall = STRAT_F_FLOOR_TRACKING | STRAT_F_WALL_COLLISION;
    if ((s->flags & floorOrWall) && (s->contact & STRAT_CONTACT_FLOOR_MASK) == STRAT_CONTACT_ON_STRAT) {
        if (Strat *p = pool_strat(s->standingOn)) {
            p->flags &= ~STRAT_F_STOOD_ON;
            if (s == PlayerStrat)
                p->flags2 &= ~STRAT_F2_PLAYER_ON;
        }
    }
    /* The floor pass changes nothing of the strat's flags, so both are known up front. */
    const int floor = (s->flags & STRAT_F_FLOOR_TRACKING) && StratWorld.updateFloor;
    const int walls = (s->flags & STRAT_F_WALL_COLLISION) && StratWorld.moveObject;
    if (floor && walls && StratWorld.updateFloorAndMove) {
        StratWorld.updateFloorAndMove(s);
    } else {
        if (floor)
            StratWorld.updateFloor(s);
        if (walls)
            StratWorld.moveObject(s);
    }
    if (!(s->flags & floorOrWall) || (s->contact & STRAT_CONTACT_FLOOR_MASK) != STRAT_CONTACT_ON_STRAT)
        return;
    Strat *p = pool_strat(s->standingOn);
    if (!p || p == s)
        return;
    if ((s->flags2 & STRAT_F2_STOOD) || ((s->collFlags & STRAT_COLLFLAG_CEILING) && s->floorAttr2 == STRAT_FLOOR2_HANDLE)) {
        p->flags |= STRAT_F_STOOD_ON;
        if (s == PlayerStrat)
            p->flags2 |= STRAT_F2_PLAYER_ON;
        if (s->flags & STRAT_F_WALL_COLLISION)
            p->flags2 |= STRAT_F2_WALL_RIDER;
    }
    /* A carrier that jumped (a teleport) leaves its riders where they are. */
    if (!MATH_InRange(&p->pose, &p->prevPose, STRAT_PLATFORM_REACH))
        return;
    s->pose.pos[0] += p->pose.pos[0] - p->prevPose.pos[0];
    s->pose.pos[2] += p->pose.pos[2] - p->prevPose.pos[2];
    if (s->flags2 & STRAT_F2_STOOD)
        s->pose.pos[1] += p->pose.pos[1] - p->prevPose.pos[1];
    vx_int32 oldYaw = p->prevPose.angle[1], newYaw = p->pose.angle[1];
    if (oldYaw != newYaw) {
        vx_int32 dx = s->pose.pos[0] - p->pose.pos[0], dz = s->pose.pos[2] - p->pose.pos[2];
        vx_int32 c = MATH_Cos(-oldYaw), sn = MATH_Sin(-oldYaw);
        vx_int32 lx = (dx * c + dz * sn) >> 12, lz = (dz * c - dx * sn) >> 12;
        c = MATH_Cos(newYaw);
        sn = MATH_Sin(newYaw);
        dx = (lx * c + lz * sn) >> 12;
        dz = (lz * c - lx * sn) >> 12;
        s->pose.pos[0] = p->pose.pos[0] + dx;
        s->pose.pos[2] = p->pose.pos[2] + dz;
        s->pose.angle[1] = (vx_uint16)((s->pose.angle[1] + newYaw - oldYaw) & STRAT_ANGLE_MASK);
    }
}

/* A stable insertion sort: each strat moves back past the strats it comes before and
 * stops behind the first it does not, so strats that tie keep their order, the order
 * the swaps of neighbours this replaced gave. A list already in order costs one
 * comparison per strat. */
void stSortActiveList(int (*before)(const Strat *a, const Strat *b))
{
    Strat *tail = StratActiveList; /* the last strat of the sorted front of the list */
    if (!tail)
        return;
    for (Strat *s = tail->next; s; s = tail->next) {
        if (!before(s, tail)) {
            tail = s;
            continue;
        }
        Strat *at = tail; /* s goes in front of this one */
        while (at->prev && before(s, at->prev))
            at = at->prev;
        tail->next = s->next;
        if (s->next)
            s->next->prev = tail;
        s->prev = at->prev;
        s->next = at;
        if (at->prev)
            at->prev->next = s;
        else
            StratActiveList = s;
        at->prev = s;
    }
}

static int collider_first(const Strat *b, const Strat *a)
{
    return !(a->flags2 & STRAT_F2_COLLIDER_FIRST) && (b->flags2 & STRAT_F2_COLLIDER_FIRST);
}

static float world_units(vx_int32 v)
{
    return (float)v / 4096.0f;
}

static float radians(vx_uint16 a)
{
    return (float)(vx_int16)a / 4096.0f * 2.0f * (float)M_PI;
}

/* The tilt that lays a blob shadow on the sloped map floor under a strat's centre: the
 * shadow quad, flat in x-z, turned about x (pitch) then about z (roll) lies in the floor's
 * plane. A flat quad at the centre's height sinks into a ramp on its uphill side and
 * floats above it on the downhill side, so the player sees half a blob off the feet.
 * Flat (0, 0) on level floors, on a strat's polygon, and whenever the centre's polygon
 * is not what gave the floor height (a pushable block's points, a stale hint). */
static void shadow_tilt(const Strat *s, float *pitch, float *roll)
{
    *pitch = 0.0f;
    *roll = 0.0f;
    const LevelMap *map = CurrentLevelMap;
    if ((s->contact & STRAT_CONTACT_FLOOR_MASK) != STRAT_CONTACT_ON_MAP || !map)
        return;
    const int piece = s->probes[0].floorPiece;
    const CollisionPoly *poly = COLL_FloorPoly(&LevelTrackSet, map, piece, s->probes[0].floorPolygon);
    if (!poly || !(poly->flags & COLL_POLY_SLOPED))
        return;
    const MapPiece *p = &map->pieces[piece];
    /* The polygon's plane, carried past its edges: the slope is the floor's own. */
    auto heightAt = [&](vx_int32 dx, vx_int32 dz) {
        vx_int32 lx, lz;
        MATH_ToPieceLocal(s->pose.pos[0] + dx - p->x, s->pose.pos[2] + dz - p->z, p->angle[1], &lx, &lz);
        return COLL_PolyHeight(poly, p->y, lx, lz);
    };
    if (heightAt(0, 0) != s->floorHeight)
        return;
    const float span = 2.0f * STRAT_SHADOW_SLOPE_SPAN;
    const float gx = (float)(heightAt(STRAT_SHADOW_SLOPE_SPAN, 0) - heightAt(-STRAT_SHADOW_SLOPE_SPAN, 0)) / span;
    const float gz = (float)(heightAt(0, STRAT_SHADOW_SLOPE_SPAN) - heightAt(0, -STRAT_SHADOW_SLOPE_SPAN)) / span;
    /* Rz(roll) Rx(pitch) takes x to (cos r, sin r, 0), a rise of gx along x, and z to a
     * direction that rises gz along z when pitch = -atan(gz cos r). */
    *roll = atanf(gx);
    *pitch = -atanf(gz * cosf(*roll));
}

/* Inline in both of the passes that take it, as each runs for every strat each tick. */
__attribute__((always_inline)) static inline void update_nodes(Strat *s)
{
    ModelSet *set = s->modelSet;
    if ((s->flags & STRAT_F_HIDDEN) || !set) {
        s->visible = 0;
        INTERP_ResetNode(&s->bodyNode);
        return;
    }
    s->visible = (vx_uint8)(s->flags & STRAT_F_DRAWABLE);
    if (!s->visible) {
        INTERP_ResetNode(&s->bodyNode);
        return;
    }
    if ((s->flags & STRAT_F_ATTACHED) && s->parent) {
        s->pose = s->parent->pose;
    }
    int onStrat = (s->contact & STRAT_CONTACT_FLOOR_MASK) == STRAT_CONTACT_ON_STRAT;
    /* Over a pit (either no-floor marker) there is nothing to cast on: the shadow shrinks
     * to nothing at the strat's feet at once, rather than hanging at the marker's height
     * or staying behind on the ledge. */
    const int onFloor = s->floorHeight != COLL_NO_FLOOR_HEIGHT && s->floorHeight != COLL_NO_GROUND_HEIGHT;
    if ((s->flags & STRAT_F_SHADOW) && !onFloor) {
        InterpVec3 pos = {world_units(s->pose.pos[0]), world_units(s->pose.pos[1]), world_units(s->pose.pos[2])};
        InterpVec3 rot = {0, radians(s->pose.angle[1]), 0};
        InterpVec3 none = {0, 0, 0};
        INTERP_ResetNode(&s->shadowNode);
        INTERP_SetNode(&s->shadowNode, &pos, &rot, &none, INTERP_TICK);
    }
    if ((s->flags & STRAT_F_SHADOW) && onFloor && set->modelCount > 0 && set->models) {
        vx_int32 r = (vx_int32)set->models[0].radius;
        vx_int64 size = (vx_int64)((r >> 2) + (r >> 3)) * s->shadowScale >> 16;
        vx_int32 h = s->pose.pos[1] - s->floorHeight;
        if (h > 0) {
            vx_int32 k = 4096 - h < 2048 ? 2048 : 4096 - h;
            size = size * k / 4096;
        }
        float lift = STRAT_NODE_SHADOW_LIFT + (onStrat ? 0.0f : STRAT_NODE_LIFT);
        InterpVec3 pos = {world_units(s->pose.pos[0]), world_units(s->floorHeight) + lift, world_units(s->pose.pos[2])};
        InterpVec3 rot = {0, radians(s->pose.angle[1]), 0};
        shadow_tilt(s, &rot.x, &rot.z);
        float sc = world_units((vx_int32)size) * 0.8f;
        InterpVec3 scale = {sc, sc, sc};
        INTERP_SetNode(&s->shadowNode, &pos, &rot, &scale, INTERP_TICK);
    }
    if (set->modelCount == 0)
        return;
    InterpVec3 pos = {world_units(s->pose.pos[0]), world_units(s->pose.pos[1]), world_units(s->pose.pos[2])};
    if (s->flags & STRAT_F_SHADOW)
        pos.y += onStrat ? STRAT_NODE_LIFT : 2 * STRAT_NODE_LIFT;
    InterpVec3 rot = {radians(s->pose.angle[0]), radians(s->pose.angle[1]), radians(s->pose.angle[2])};
    InterpVec3 scale = {world_units(s->scale[0]), world_units(s->scale[1]), world_units(s->scale[2])};
    INTERP_SetNode(&s->bodyNode, &pos, &rot, &scale, INTERP_TICK);
}

__attribute__((always_inline)) static inline void update_matrix(Strat *s)
{
    int attached = (s->flags & STRAT_F_ATTACHED) != 0;
    if (attached || memcmp(s->pose.angle, s->prevPose.angle, sizeof s->pose.angle) != 0)
        MATH_RotMatrixYXZ(s->pose.angle, &s->matrix.m);
    for (int i = 0; i < 3; i++)
        s->matrix.t[i] = s->pose.pos[i];
    /* Attached strats sit in their parents' frames, up the chain. */
    int depth = 0;
    for (Strat *c = s; (c->flags & STRAT_F_ATTACHED) && c->parent && depth < STRAT_POOL_SIZE; c = c->parent, depth++) {
        Strat *p = c->parent;
        MATH_Matrix pm;
        MATH_RotMatrixYXZ(p->pose.angle, &pm);
        vx_int32 out[3];
        MATH_ApplyMatrix(&pm, s->matrix.t, out);
        for (int i = 0; i < 3; i++)
            s->matrix.t[i] = p->pose.pos[i] + out[i];
        MATH_MulMatrixRight(&pm, &s->matrix.m);
    }
}

/* 1 when the strat's name is a door strat's: asked of the installed test once per strat
 * (its creation clears the answer), and of every strat again when another test is
 * installed. */
static int is_door_collider(Strat *s)
{
    if (!StratWorld.isDoorStrat)
        return 0;
    if (s->doorState == STRAT_DOOR_UNASKED)
        s->doorState = StratWorld.isDoorStrat(s->name) ? STRAT_DOOR_YES : STRAT_DOOR_NO;
    return s->doorState == STRAT_DOOR_YES;
}

void stProcessStrategies(void)
{
    if (StratWorld.isDoorStrat != s_doorTestAsked) {
        for (Strat *s = StratActiveList; s; s = s->next)
            s->doorState = STRAT_DOOR_UNASKED;
        s_doorTestAsked = StratWorld.isDoorStrat;
    }
    StratDoorColliders.clear();
    StratPolygonColliders.clear();
    GameTickCount++;
    FrameTickCount++;
    if (PlayerStrat && STRAT_SecretModeOn(SECRET_MODE_NO_COLLISION))
        PlayerStrat->flags |= STRAT_F_NO_PLAYER_COLLISION;
    if (DarknessCounter)
        DarknessCounter--;
    if (StratWorld.updatePlayerDistances)
        StratWorld.updatePlayerDistances();
    if (PlayerStrat && StratActiveList && StratWorld.playerVsObjects)
        StratWorld.playerVsObjects();

    int anyColliderFirst = 0;
    for (Strat *s = StratActiveList; s; s = s->next) {
        s->prevPose = s->pose;
        s->prevAnim = s->anim;
        s->prevAnimFrame = s->animFrame;
        anyColliderFirst |= (s->flags2 & STRAT_F2_COLLIDER_FIRST) != 0;
        if (is_door_collider(s))
            StratDoorColliders.push_back(s);
        if (s->flags2 & STRAT_F2_POLY_COLLIDER)
            StratPolygonColliders.push_back(s);
        if (s->modelSet) {
            s->animEvents = 0;
            if (!s->anim)
                s->flags &= ~STRAT_F_ANIM_PLAYING;
            else if (s->flags & STRAT_F_ANIM_PLAYING)
                stAdvanceAnim(s);
        }
    }

    /* With no strat to put first the reordering would move nothing. */
    if (StratReorderCountdown)
        StratReorderCountdown--;
    else if (anyColliderFirst)
        stSortActiveList(collider_first);

    /* The next strat is taken after a strat's own steps: strats created during the pass
     * go in at the head of the list and wait for the next tick. */
    for (Strat *s = StratActiveList; s;) {
        if (s->flags & STRAT_F_KILLED) {
            s = stFreeStrat(s);
            continue;
        }
        s->flags &= ~(STRAT_F_YIELD | STRAT_F_LANDED | STRAT_F_TOP_REACHED);
        /* Most strats neither fall nor rise nor have triggers: no call for them. */
        if (s->flags & (STRAT_F_FALLING | STRAT_F_RISING))
            stApplyGravity(s);
        if ((s->flags2 & STRAT_F2_HAS_TRIGGERS) && !(s->flags & STRAT_F_TRIGGERS_PAUSED))
            stRunTriggers(s);
        stRunCommands(s);
        int inPlay = s == PlayerStrat && LevelTransition == LEVEL_TRANSITION_NONE;
        if (inPlay && (CurrentStyle == STRAT_STYLE_WATER || CurrentStyle == STRAT_STYLE_WATER2) &&
            StratWorld.swimSteering)
            StratWorld.swimSteering(s);
        if (s->flags & STRAT_F_COLLISION_ANY)
            stUpdateCollision(s);
        if (inPlay) {
            if (s->floorAttr & STRAT_FLOOR_DOOR) {
                if (StratWorld.doorCheck)
                    StratWorld.doorCheck(s);
            } else if (StratWorld.clearCurrentDoor) {
                StratWorld.clearCurrentDoor();
            }
        }
        s = s->next;
    }

    /* Every matrix is built before any node is fed, as the node step of an attached strat
     * takes its parent's pose, which an attached strat's matrix reads up its chain. Up to
     * the first attached strat neither step touches what the other reads, so those strats
     * take both steps in one pass over the list; the rest take them in two. */
    Strat *s = StratActiveList;
    for (; s && !(s->flags & STRAT_F_ATTACHED); s = s->next) {
        update_matrix(s);
        update_nodes(s);
    }
    for (Strat *rest = s; rest; rest = rest->next)
        update_matrix(rest);
    for (Strat *rest = s; rest; rest = rest->next)
        update_nodes(rest);
}
