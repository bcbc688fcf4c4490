/*
 * stratdebug.cpp -- the active list as text, for following a level tick by tick: the
 * tick count, then each strat in list order with its position in world units and the
 * state letters of its flags; and a digest of the whole strat state, for telling that
 * two builds run the same ticks to the same world.
 */
#include <stdio.h>
#include <string.h>

#include <string>

#include "formats/levelmap.h"
#include "source/csource/strat/stratglobals.h"
#include "source/csource/strat/strattick.h"
#include "source/csource/strat/stratvm.h"
#include "source/csource/world/levelstate.h"

std::string stActiveListText(void)
{
    char line[160];
    snprintf(line, sizeof line, "tick %llu:", (unsigned long long)GameTickCount);
    std::string out = line;
    for (const Strat *s = StratActiveList; s; s = s->next) {
        snprintf(line, sizeof line, " %s(%.2f,%.2f,%.2f%s%s%s%s)", s->name, s->pose.pos[0] / 4096.0,
                 s->pose.pos[1] / 4096.0, s->pose.pos[2] / 4096.0, s == PlayerStrat ? " player" : "",
                 (s->flags & STRAT_F_KILLED) ? " killed" : "", (s->flags & STRAT_F_HIDDEN) ? " hidden" : "",
                 (s->flags & STRAT_F_FALLING) ? " falling" : (s->flags & STRAT_F_RISING) ? " rising" : "");
        out += line;
    }
    return out;
}

void stPrintActiveList(FILE *out)
{
    fprintf(out, "%s\n", stActiveListText().c_str());
}

/* FNV-1a, 64 bits, fed field by field: the records' padding and pointers never count. */
namespace {
struct Digest {
    vx_uint64 h = 14695981039346656037ull;
    void bytes(const void *p, size_t n)
    {
        const vx_uint8 *b = (const vx_uint8 *)p;
        for (size_t i = 0; i < n; i++)
            h = (h ^ b[i]) * 1099511628211ull;
    }
    template <typename T> void value(const T &v) { bytes(&v, sizeof v); }
    void node(const InterpNode &n)
    {
        for (const InterpVec3 *v : {&n.prevPosition, &n.position, &n.positionVelocity, &n.prevRotation, &n.rotation,
                                    &n.rotationVelocity, &n.prevScale, &n.scale, &n.scaleVelocity}) {
            value(v->x);
            value(v->y);
            value(v->z);
        }
        value(n.snap);
        value(n.teleported);
    }
    void pose(const MATH_PosBlock &p)
    {
        bytes(p.angle, sizeof p.angle);
        bytes(p.pos, sizeof p.pos);
    }
    void strat(const Strat *s) { value((vx_int32)(s ? stPoolIndex(s) : -2)); }
};
} // namespace

vx_uint64 stWorldChecksum(void)
{
    Digest d;
    for (const Strat *s = StratActiveList; s; s = s->next) {
        d.strat(s);
        d.bytes(s->name, strnlen(s->name, STRAT_NAME_LEN));
        d.value(s->pc);
        d.value(s->flags);
        d.value(s->flags2);
        d.pose(s->pose);
        d.pose(s->prevPose);
        d.pose(s->startPose);
        d.bytes(s->matrix.m.m, sizeof s->matrix.m.m);
        d.bytes(s->matrix.t, sizeof s->matrix.t);
        d.bytes(s->scale, sizeof s->scale);
        d.value(s->verticalSpeed);
        d.value(s->jumpHeightLeft);
        d.value(s->waitCounter);
        d.value(s->floorHeight);
        d.value(s->floorAttr);
        d.value(s->floorAttr2);
        d.value(s->contact);
        d.value(s->ledgeHeight);
        d.value(s->wallAngle);
        d.value(s->collFlags);
        d.value(s->standingOn);
        d.value(s->standingOnPolygon);
        for (const StratProbe &p : s->probes) {
            d.value(p.floorPiece);
            d.value(p.floorPolygon);
            d.value(p.ceilingPiece);
            d.value(p.ceilingPolygon);
        }
        d.value(s->collRadius);
        d.value(s->collHeight);
        d.value(s->playerDistance);
        d.value(s->shadowScale);
        d.value((vx_uint8)(s->modelSet != NULL));
        d.value((vx_uint8)(s->anim != NULL));
        d.value(s->animFrame);
        d.value(s->animAccum);
        d.value(s->animSpeed);
        d.value(s->animEvents);
        d.value(s->animNumber);
        d.value(s->eyeState);
        d.value(s->userTriggers);
        d.value(s->visible);
        d.value(s->returnDepth);
        for (vx_uint32 i = 0; i < s->returnDepth && i < STRAT_RETURN_STACK; i++)
            d.value(s->returnStack[i]);
        for (const StratTrigger &t : s->triggers) {
            d.value(t.type);
            d.value(t.param);
            d.value(t.counter);
            d.value(t.target);
            if (t.type == STRAT_TRIGGER_END)
                break;
        }
        d.bytes(s->params, sizeof s->params);
        const int vars = stVarCount(s);
        if (vars > 0)
            d.bytes(s->vars, (size_t)vars * sizeof *s->vars);
        d.strat(s->parent);
        for (const Strat *l : s->link)
            d.strat(l);
        d.node(s->bodyNode);
        d.node(s->shadowNode);
    }
    d.bytes(StratGlobalVars, sizeof StratGlobalVars);
    d.value(stRandState());
    d.value(lives);
    d.value(crystalCount);
    d.value(plimmCount);
    d.value(hasKey);
    d.value(hasKey2);
    d.value(colourCrystals);
    d.value(LevelTransition);
    if (const LevelMap *map = CurrentLevelMap)
        for (vx_uint32 i = 0; map->waypoints && i < map->waypointCount; i++) {
            const MapPosState &w = map->waypoints[i].state;
            d.value(w.x);
            d.value(w.y);
            d.value(w.z);
        }
    return d.h;
}
