/*
 * strat_pool.h -- strat records for the collision and camera tests, placed by hand
 * without programs: a small pool of the test's own stands in for the strat system's
 * pool (StratPool, StratActiveList, PlayerStrat) from its first record on, and gives
 * them up when it goes (fixtures reset the game after each test as well). A record is
 * placed as a fresh object has it for collision: scale 1, matrix from its yaw, every
 * probe without a polygon.
 */
#pragma once

#include <string.h>

#include <array>
#include <initializer_list>
#include <vector>

#include "source/csource/world/stratfields.h"

namespace collbuild {

/* The probe states as the tests read and set them: the body's, and point i's. */
inline StratProbe &CentreProbe(Strat *s)
{
    return s->probes[0];
}

inline StratProbe &PointProbe(Strat *s, int i)
{
    return s->probes[1 + i];
}

/* A capsule's extents toward minus x and plus x (the halves of the shape size). */
inline void SetExtents(Strat *s, vx_int16 minusX, vx_int16 plusX)
{
    const vx_int16 e[2] = {minusX, plusX};
    memcpy(&s->collHeight, e, sizeof e);
}

struct TestPool {
    std::vector<Strat> records;
    std::vector<bool> linked;

    explicit TestPool(int count = 8) : records(count), linked(count, false)
    {
        memset((void *)records.data(), 0, records.size() * sizeof(Strat));
    }
    ~TestPool()
    {
        if (StratPool == records.data()) {
            StratPool = nullptr;
            StratActiveList = nullptr;
            PlayerStrat = nullptr;
        }
    }
    TestPool(const TestPool &) = delete;
    TestPool &operator=(const TestPool &) = delete;

    /* Record i placed afresh at (x, y, z), scale 1, no hints; put at the head of the
     * active list the first time. */
    Strat *Add(int i, vx_int32 x, vx_int32 y, vx_int32 z, vx_uint16 yaw = 0)
    {
        if (StratPool != records.data()) {
            StratPool = records.data();
            StratActiveList = nullptr;
            PlayerStrat = nullptr;
            linked.assign(records.size(), false);
        }
        Strat *s = &records[i];
        Strat *next = s->next, *prev = s->prev;
        memset((void *)s, 0, sizeof *s);
        s->next = next;
        s->prev = prev;
        s->pose.pos[0] = x;
        s->pose.pos[1] = y;
        s->pose.pos[2] = z;
        s->pose.angle[1] = yaw;
        for (int k = 0; k < 3; k++)
            s->scale[k] = 4096;
        const vx_uint16 angles[3] = {0, yaw, 0};
        MATH_RotMatrixYXZ(angles, &s->matrix.m);
        for (int k = 0; k < 3; k++)
            s->matrix.t[k] = s->pose.pos[k];
        for (auto &p : s->probes)
            p = StratProbe{-1, 0, -1, 0};
        if (!linked[i]) {
            s->next = StratActiveList;
            if (StratActiveList)
                StratActiveList->prev = s;
            StratActiveList = s;
            linked[i] = true;
        }
        return s;
    }
    /* Collision points in the object's frame. */
    static void Points(Strat *s, std::initializer_list<std::array<vx_int16, 3>> points)
    {
        int n = 0;
        for (auto &p : points) {
            s->collPoints[n].x = p[0];
            s->collPoints[n].y = p[1];
            s->collPoints[n].z = p[2];
            n++;
        }
        s->collPointCount = (vx_uint8)n;
    }
    void Player(Strat *s)
    {
        PlayerStrat = s;
        s->flags |= STRAT_F_PLAYER;
    }
};

} // namespace collbuild
