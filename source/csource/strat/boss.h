/*
 * boss.h -- the boss trackers: watchers that feed the in-game boss bar from outside the
 * boss strats' programs. Each of the eleven trackers knows one boss (its world and
 * sub-level, its strat name, which of its variables holds the hit points or the
 * countdown), finds the boss strat when its level starts, and reports the start, each
 * change of the value and the defeat to the hub, XBossTracker, which logs every event
 * under "TARQ", marks a blow or the defeat in the level's achievement record as a kill,
 * and passes the event on to the registered listeners in registration order.
 *
 * A tracker is inactive until a level start finds its boss; it stays active until it
 * reports the defeat, its boss strat is freed (silently) or the next level start. The
 * hub and its trackers live for the whole program; the game drives them through the
 * BOSS_ functions (gameplay.h has the frame driver's two).
 *
 * The boss's variables are read as the integer part (the high 16 bits) of its 16.16
 * variable; one outside the strat's block reads 0.
 *
 * Platform services: the strat pool's active list and the hero's flags (strat.h), the
 * level's achievement record (app/achievements.h), the log. Main thread only: every
 * hook runs in the logic tick or a level start, and listeners are called synchronously.
 */
#pragma once

#include <stddef.h>

#include <vector>

#include "source/csource/strat/strat.h"
#include "vorlex/core/fw/vxtypes.h"

#define BOSS_TRACKER_COUNT 11
#define BOSS_CATEGORY "TARQ"

class BossTracker;

/* What hears boss events (the in-game screen, the hub). */
class BossListener {
public:
    virtual void OnBossStart(BossTracker *tracker, int world, int subLevel) = 0;
    virtual void OnBossHealthChanged(BossTracker *tracker, vx_uint32 from, vx_uint32 to) = 0;
    virtual void OnBossDefeated(BossTracker *tracker) = 0;
    virtual void OnBossChanged(BossTracker *tracker) = 0; /* a tracker, or null */

protected:
    ~BossListener() = default;
};

class BossTracker {
public:
    virtual int GetBossId() const = 0;                     /* 0..10 */
    virtual const char *GetName(size_t *length) const = 0; /* the boss strat's name */
    virtual vx_int32 GetValue() const = 0;                 /* hit points or countdown shown */
    virtual vx_int32 GetMaxValue() const = 0;
    virtual bool IsActive() const = 0;
    virtual void OnLevelStart(int world, int subLevel) = 0;
    virtual void Reset() = 0;
    virtual void Update() {}
    virtual void OnStratHit(Strat *) {}
    virtual void OnStratRemoved(Strat *) {}
    virtual void OnLevelEnd(Strat *) {}

protected:
    ~BossTracker() = default;
};

/* The hub: owns the trackers (in id order, which is also the order it calls them in)
 * and the listeners. */
class XBossTracker : public BossListener {
public:
    XBossTracker();
    ~XBossTracker();

    void OnBossStart(BossTracker *tracker, int world, int subLevel) override;
    void OnBossHealthChanged(BossTracker *tracker, vx_uint32 from, vx_uint32 to) override;
    void OnBossDefeated(BossTracker *tracker) override;
    void OnBossChanged(BossTracker *tracker) override;

    void Update();
    void Reset();
    void OnStratHit(Strat *strat);
    void OnLevelStart(int world, int subLevel);
    void OnStratRemoved(Strat *strat);
    void OnLevelEnd(Strat *strat);
    /* The first active tracker in id order, or null. */
    BossTracker *GetActiveTracker() const;
    BossTracker *GetTracker(int id) const;

    void AddListener(BossListener *listener);
    void RemoveListener(BossListener *listener);
    void RemoveAllListeners();

private:
    struct Trackers;
    Trackers *trackers_;
    BossTracker *byId_[BOSS_TRACKER_COUNT];
    std::vector<BossListener *> listeners_;
};

/* The program's hub. */
XBossTracker &BOSS_Hub(void);

/* Each calls the tracker operation on all eleven trackers in id order. */
void BOSS_OnLevelStart(int world, int subLevel);
void BOSS_OnStratHit(Strat *strat);
void BOSS_OnLevelEnd(Strat *strat);
/* (BOSS_Update and BOSS_OnStratRemoved: gameplay.h.) */
void BOSS_AddListener(BossListener *listener);
/* Removes the first entry equal to the listener, if any. */
void BOSS_RemoveListener(BossListener *listener);

/* Every tracker reset and no listeners, as at program start. */
void BOSS_Reset(void);
