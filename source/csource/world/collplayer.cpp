/*
 * collplayer.cpp -- once per tick: every object's distance to the player, and the
 * player's touches of the objects that have a collision class.
 *
 * The player is a set of spheres, one per model of its model set; an object is a
 * platform (touched when something ran into it), a sphere, an upright cylinder, a
 * capsule along its x axis, or spheres of its own. The stored distances gate the tests
 * so that far objects cost one comparison.
 */
#include "source/csource/world/collision.h"

#include "formats/animset.h"
#include "source/csource/world/collision_internal.h"
#include "source/csource/world/stratfields.h"

#define TOUCH_SPHERE_RANGE 4096
#define TOUCH_CYLINDER_RANGE 4096
#define TOUCH_CAPSULE_RANGE 8192
#define TOUCH_ANIMATED_RANGE 6144
#define TOUCH_MODEL_RANGE 6656
#define SPHERES_MAX 64 /* spheres built per object; models past this have none */

typedef struct Sphere {
    vx_int32 centre[3];
    vx_int32 radius;
} Sphere;

static vx_int32 length3(vx_int32 dx, vx_int32 dy, vx_int32 dz)
{
    return MATH_Length(dx, dy, dz);
}

static const vx_int32 *matrixPos(const Strat *s)
{
    return s->matrix.t;
}

/* The 24-byte record whose point places sphere i's centre: the current frame's record,
 * then its extra records. Null when the frame or record is past the set's counts. */
static const MATH_AnimFrame *frameRecord(const AnimSet *anim, vx_uint32 frame, int i)
{
    if (!anim->frames || frame >= anim->frameCount)
        return NULL;
    if (i == 0)
        return &anim->frames[frame];
    if (!anim->extra || (vx_uint32)(i - 1) >= anim->extraPerFrame || !anim->extra[frame])
        return NULL;
    return (const MATH_AnimFrame *)&anim->extra[frame][i - 1];
}

/* The collision spheres of an object; returns how many. */
static int buildSpheres(const Strat *s, Sphere *out)
{
    const ModelSet *set = s->modelSet;
    if (!set || !set->models)
        return 0;
    MATH_Matrix scale = {{{s->scale[0], 0, 0}, {0, s->scale[1], 0}, {0, 0, s->scale[2]}}};
    MATH_Matrix S;
    MATH_MulMatrixTo(&s->matrix.m, &scale, &S);
    const vx_int32 *t = matrixPos(s);
    const AnimSet *anim = s->anim;
    const vx_uint32 frame = s->animFrame;
    const int models = set->modelCount < SPHERES_MAX ? set->modelCount : SPHERES_MAX;
    int n = 0;
    for (int i = 0; i < models; i++) {
        vx_int32 c[3];
        if (!anim) {
            MATH_ApplyMatrixShort(&S, set->models[i].block.centre, c);
        } else if (anim->offsetsPerFrame == 0 || i > 0) {
            const MATH_AnimFrame *rec = frameRecord(anim, frame, anim->offsetsPerFrame == 0 ? i : i - 1);
            if (!rec)
                continue;
            const vx_int32 p[3] = {rec->point[0], rec->point[1], rec->point[2]};
            MATH_ApplyMatrix(&S, p, c);
        } else {
            c[0] = c[1] = c[2] = 0;
        }
        for (int k = 0; k < 3; k++)
            out[n].centre[k] = c[k] + t[k];
        out[n].radius = (vx_int32)set->models[i].radius;
        n++;
    }
    return n;
}

void COLL_UpdatePlayerDistances(void)
{
    const Strat *player = PlayerStrat;
    for (Strat *o = StratActiveList; o; o = o->next) {
        if (!player || (o->flags & STRAT_F_PLAYER)) {
            o->playerDistance = 0;
            continue;
        }
        const vx_int32 *a = matrixPos(o), *b = matrixPos(player);
        o->playerDistance = length3(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
    }
}

/* Does one of the player's spheres touch the object? */
static int touches(const Strat *player, const Sphere *mine, int mineCount, Strat *o)
{
    const vx_uint32 f2 = o->flags2;
    const vx_int32 dist = o->playerDistance;
    const vx_int32 *t = matrixPos(o);
    const int fullRadius = (player->flags & STRAT_F_ATTACKING) && (o->flags & STRAT_F_TOUCH_HARMFUL);

    if (f2 & STRAT_F2_POLY_COLLIDER) {
        o->flags2 &= ~STRAT_F2_WALL_RIDER;
        return (f2 & STRAT_F2_WALL_RIDER) != 0;
    }
    if (f2 & STRAT_F2_SPHERE) {
        if (dist > TOUCH_SPHERE_RANGE)
            return 0;
        for (int i = 0; i < mineCount; i++) {
            const vx_int32 r = fullRadius ? mine[i].radius : mine[i].radius >> 1;
            const vx_int32 *c = mine[i].centre;
            if (length3(c[0] - t[0], c[1] - t[1], c[2] - t[2]) < o->collRadius + r)
                return 1;
        }
        return 0;
    }
    if (f2 & STRAT_F2_CYLINDER) {
        if (dist > TOUCH_CYLINDER_RANGE)
            return 0;
        const vx_int32 top = (o->collHeight * o->scale[1]) >> 12;
        for (int i = 0; i < mineCount; i++) {
            const vx_int32 r = fullRadius ? mine[i].radius : mine[i].radius >> 1;
            const vx_int32 *c = mine[i].centre;
            if (c[1] > t[1] && c[1] - t[1] < top && length3(c[0] - t[0], 0, c[2] - t[2]) < o->collRadius + r)
                return 1;
        }
        return 0;
    }
    if (f2 & STRAT_F2_BOX) {
        if (dist > TOUCH_CAPSULE_RANGE)
            return 0;
        const vx_int32 scaleX = o->scale[0];
        const vx_int32 low = -((STRAT_ExtentMinusX(o) * scaleX) >> 12), high = (STRAT_ExtentPlusX(o) * scaleX) >> 12;
        for (int i = 0; i < mineCount; i++) {
            const vx_int32 r = fullRadius ? mine[i].radius : mine[i].radius >> 1;
            const vx_int32 *c = mine[i].centre;
            vx_int32 lx, lz;
            MATH_ToPieceLocal(c[0] - t[0], c[2] - t[2], o->pose.angle[1], &lx, &lz);
            if (lx > low && lx < high && length3(0, c[1] - t[1], lz) < o->collRadius + r)
                return 1;
        }
        return 0;
    }
    if (dist > (o->anim ? TOUCH_ANIMATED_RANGE : TOUCH_MODEL_RANGE))
        return 0;
    Sphere theirs[SPHERES_MAX];
    const int theirCount = buildSpheres(o, theirs);
    const vx_int32 scaleY = o->scale[1];
    for (int i = 0; i < mineCount; i++)
        for (int j = 0; j < theirCount; j++) {
            vx_int32 R = theirs[j].radius;
            if (scaleY != 4096)
                R = (R * scaleY) >> 12;
            vx_int32 sum = R + mine[i].radius;
            if (!fullRadius)
                sum >>= 1;
            const vx_int32 *a = mine[i].centre, *b = theirs[j].centre;
            if (length3(a[0] - b[0], a[1] - b[1], a[2] - b[2]) < sum)
                return 1;
        }
    return 0;
}

void COLL_PlayerVsObjects(void)
{
    Strat *player = PlayerStrat;
    if (!player || !player->modelSet)
        return;
    Sphere mine[SPHERES_MAX];
    const int mineCount = buildSpheres(player, mine);
    const vx_uint32 classes = STRAT_F_TOUCH_MUTUAL | STRAT_F_TOUCH_HARMFUL | STRAT_F_TOUCHABLE;

    for (Strat *o = StratActiveList; o; o = o->next) {
        const vx_uint32 f = o->flags;
        if (!(f & classes) || (f & STRAT_F_PLAYER) || !o->modelSet)
            continue;
        if (!touches(player, mine, mineCount, o))
            continue;
        const vx_uint32 pf = player->flags;
        if (f & STRAT_F_TOUCH_HARMFUL) {
            if (pf & STRAT_F_ATTACKING)
                o->flags |= STRAT_F_HIT;
            else if (!(pf & STRAT_F_NO_PLAYER_COLLISION))
                player->flags |= STRAT_F_HIT;
        }
        if (f & STRAT_F_TOUCHABLE)
            o->flags |= STRAT_F_HIT;
        if (f & STRAT_F_TOUCH_MUTUAL) {
            if (!(pf & STRAT_F_NO_PLAYER_COLLISION))
                player->flags |= STRAT_F_HIT;
            o->flags |= STRAT_F_HIT;
        }
    }
}
