/*
 * stratfields.h -- what collision and the legacy camera read of the strat record
 * (strat.h) beyond its plain fields: a probe state seen as the CollHint it is laid out
 * as (the body's first, then one per collision point), the ceiling height a wall pass
 * leaves in the collision radius, and a capsule's two extents in the shape size.
 * Included by the library's world sources (built without strict aliasing).
 */
#pragma once

#include <stddef.h>
#include <string.h>

#include "source/csource/strat/strat.h"
#include "source/csource/world/collision.h"

static_assert(sizeof(StratProbe) == sizeof(CollHint) && offsetof(StratProbe, floorPolygon) == offsetof(CollHint, floorPoly) &&
                  offsetof(StratProbe, ceilingPiece) == offsetof(CollHint, ceilingPiece) &&
                  offsetof(StratProbe, ceilingPolygon) == offsetof(CollHint, ceilingPoly),
              "a probe state is laid out as a CollHint");

#define STRAT_CENTRE_HINT(s) (*(CollHint *)&(s)->probes[0])
#define STRAT_POINT_HINT(s, i) (*(CollHint *)&(s)->probes[1 + (i)])
/* A wall pass stores the centre's ceiling height where a shape object keeps its
 * radius; the cameras read it there. */
#define STRAT_CEILING_HEIGHT(s) ((s)->collRadius)

/* A capsule's extents toward minus x and plus x: the two halves of the shape size, in
 * the record's order. */
static inline vx_int16 STRAT_ExtentMinusX(const Strat *s)
{
    vx_int16 e[2];
    memcpy(e, &s->collHeight, sizeof e);
    return e[0];
}

static inline vx_int16 STRAT_ExtentPlusX(const Strat *s)
{
    vx_int16 e[2];
    memcpy(e, &s->collHeight, sizeof e);
    return e[1];
}
