/*
 * boss.cpp -- the eleven boss trackers and their hub.
 */
#include "source/csource/strat/boss.h"

#include <string.h>

#include <algorithm>

#include "source/csource/app/achievements.h"
#include "source/csource/strat/gameplay.h"
#include "vorlex/core/fw/vxdiag.h"

namespace {

#define BOSS_HIT_MAX 3
#define BOSS_ZUDOZC_COUNT 4   /* the crystal boss counts up to this */
#define BOSS_SKITTA_PIECES 4  /* pieces gathered at most */
#define BOSS_SKITTA_MAX 7

/* The integer part of variable n of a block of count variables; 0 outside it. */
vx_int32 var(const vx_int32 *vars, int count, int n)
{
    return vars && n >= 0 && n < count ? (vx_int16)(vars[n] >> 16) : 0;
}

bool named(const Strat *s, const char *name)
{
    return strncmp(s->name, name, STRAT_NAME_LEN) == 0;
}

Strat *find_strat(const char *name)
{
    for (Strat *s = StratActiveList; s; s = s->next)
        if (named(s, name))
            return s;
    return NULL;
}

/* The variable layouts of the bosses: id, strat name, world, sub-level and the
 * variables watched. */
struct TZudivuVars {
    static constexpr int id = 0, hitPoints = 8, gate = 5;
    static constexpr const char *name = "Zudivu";
};
struct TVededoVars {
    static constexpr int id = 1, counter = 2;
    static constexpr const char *name = "BossVededo";
};
struct TRidozovVars {
    static constexpr int id = 2, hitPoints = 11, gate = 10;
    static constexpr const char *name = "Ridozov";
};
struct TRaruzevVars {
    static constexpr int id = 4, hitPoints = 8, gate = 14;
    static constexpr const char *name = "BossRaruzev";
};
struct TCactusVars {
    static constexpr int id = 5, counter = 0;
    static constexpr const char *name = "BossCactus";
};
struct TVedudiVars {
    static constexpr int id = 6, counter = 9;
    static constexpr const char *name = "BalloonBoss";
};
struct TZudoz1Vars {
    static constexpr int id = 7, hitPoints = 12, gate = 8;
    static constexpr const char *name = "BossZudoz";
};
struct TZudoz2Vars {
    static constexpr int id = 8, hitPoints = 23, gate = 27;
    static constexpr const char *name = "BossZudozPart2";
};
struct TZudoz3Vars {
    static constexpr int id = 9, hitPoints = 1, gate = 3;
    static constexpr const char *name = "BossZudozPart3";
};

/* What the trackers of one boss strat share: the listener, the boss and its value. */
template <class Vars, int World, int SubLevel>
class SingleBossTracker : public BossTracker {
public:
    explicit SingleBossTracker(BossListener *listener) : listener_(listener) {}
    int GetBossId() const override { return Vars::id; }
    const char *GetName(size_t *length) const override
    {
        *length = strlen(Vars::name);
        return Vars::name;
    }
    bool IsActive() const override { return active_; }
    void Reset() override
    {
        active_ = false;
        strat_ = NULL;
        vars_ = NULL;
        varCount_ = 0;
        stored_ = 0;
    }
    void OnStratRemoved(Strat *s) override
    {
        if (active_ && s == strat_)
            Reset();
    }

protected:
    ~SingleBossTracker() = default;
    /* Reset, then on its own level take the first active strat of the boss's name. */
    bool find(int world, int subLevel)
    {
        Reset();
        if (world != World || subLevel != SubLevel)
            return false;
        strat_ = find_strat(Vars::name);
        if (!strat_)
            return false;
        vars_ = strat_->vars;
        varCount_ = stVarCount(strat_);
        return true;
    }
    vx_int32 variable(int n) const { return var(vars_, varCount_, n); }

    BossListener *listener_;
    bool active_ = false;
    Strat *strat_ = NULL;
    const vx_int32 *vars_ = NULL;
    int varCount_ = 0;
    vx_int32 stored_ = 0;
};

/* Hit points lowered by the boss's own hit handler: each counted hit reports the change
 * (shown as the value less one) and the hit that finds 1 the defeat. */
template <class Vars, int World, int SubLevel>
class BossHitTracker final : public SingleBossTracker<Vars, World, SubLevel> {
    using Base = SingleBossTracker<Vars, World, SubLevel>;

public:
    using Base::Base;
    vx_int32 GetValue() const override { return this->stored_ - 1; }
    vx_int32 GetMaxValue() const override { return BOSS_HIT_MAX; }
    void OnLevelStart(int world, int subLevel) override
    {
        if (!this->find(world, subLevel))
            return;
        this->stored_ = this->variable(Vars::hitPoints) + 1;
        this->active_ = true;
        this->listener_->OnBossStart(this, world, subLevel);
    }
    void OnStratHit(Strat *s) override
    {
        if (!this->active_ || s != this->strat_ || this->variable(Vars::gate) != 1)
            return;
        if (!PlayerStrat || !(PlayerStrat->flags & STRAT_F_ATTACKING))
            return;
        const vx_int32 h = this->variable(Vars::hitPoints);
        if (h != this->stored_) {
            this->listener_->OnBossHealthChanged(this, (vx_uint32)(this->stored_ - 1), (vx_uint32)(h - 1));
            this->stored_ = h;
        }
        if (h == 1) {
            this->listener_->OnBossDefeated(this);
            this->Reset();
        }
    }
};

/* A countdown the boss keeps: each tick reports a change, and 0 the defeat. */
template <class Vars, int World, int SubLevel>
class BossCounterTracker final : public SingleBossTracker<Vars, World, SubLevel> {
    using Base = SingleBossTracker<Vars, World, SubLevel>;

public:
    using Base::Base;
    vx_int32 GetValue() const override { return this->variable(Vars::counter); }
    vx_int32 GetMaxValue() const override { return BOSS_HIT_MAX; }
    void OnLevelStart(int world, int subLevel) override
    {
        if (!this->find(world, subLevel))
            return;
        this->stored_ = this->variable(Vars::counter);
        this->active_ = true;
        this->listener_->OnBossStart(this, world, subLevel);
    }
    void Update() override
    {
        if (!this->active_)
            return;
        const vx_int32 k = this->variable(Vars::counter);
        if (k != this->stored_) {
            this->listener_->OnBossHealthChanged(this, (vx_uint32)this->stored_, (vx_uint32)k);
            this->stored_ = k;
        }
        if (k == 0) {
            this->listener_->OnBossDefeated(this);
            this->Reset();
        }
    }
};

/* The crystal boss counts up to 4; the bar shows what is left. */
struct TZudozCVars {
    static constexpr int id = 10, counter = 11;
    static constexpr const char *name = "CrystalBoss";
};
class ZudozCTracker final : public SingleBossTracker<TZudozCVars, 54, 0> {
public:
    using SingleBossTracker::SingleBossTracker;
    vx_int32 GetValue() const override { return BOSS_ZUDOZC_COUNT - variable(TZudozCVars::counter); }
    vx_int32 GetMaxValue() const override { return BOSS_ZUDOZC_COUNT; }
    void OnLevelStart(int world, int subLevel) override
    {
        if (!find(world, subLevel))
            return;
        stored_ = variable(TZudozCVars::counter);
        active_ = true;
        listener_->OnBossStart(this, world, subLevel);
    }
    void Update() override
    {
        if (!active_)
            return;
        const vx_int32 k = variable(TZudozCVars::counter);
        if (k != stored_) {
            listener_->OnBossHealthChanged(this, (vx_uint32)(BOSS_ZUDOZC_COUNT - stored_),
                                           (vx_uint32)(BOSS_ZUDOZC_COUNT - k));
            stored_ = k;
        }
        if (k == BOSS_ZUDOZC_COUNT) {
            listener_->OnBossDefeated(this);
            Reset();
        }
    }
};

/* The ice boss splits into pieces, all named "IceBoss": each piece freed counts one,
 * and the level ender whose parent is the last piece ends it. */
class SkittaTracker final : public BossTracker {
public:
    explicit SkittaTracker(BossListener *listener) : listener_(listener) {}
    int GetBossId() const override { return 3; }
    const char *GetName(size_t *length) const override
    {
        *length = strlen(kName);
        return kName;
    }
    vx_int32 GetValue() const override { return BOSS_SKITTA_MAX - (vx_int32)removed_; }
    vx_int32 GetMaxValue() const override { return BOSS_SKITTA_MAX; }
    bool IsActive() const override { return active_; }
    void Reset() override
    {
        active_ = false;
        found_ = 0;
        memset(pieces_, 0, sizeof pieces_);
        vars_ = NULL;
        removed_ = 0;
    }
    void OnLevelStart(int world, int subLevel) override
    {
        Reset();
        if (world != 27 || subLevel != 2)
            return;
        Strat *first = find_strat(kName);
        if (!first)
            return;
        pieces_[0] = first;
        vars_ = first->vars;
        found_ = 1;
        removed_ = 0;
        active_ = true;
        listener_->OnBossStart(this, world, subLevel);
    }
    void OnStratRemoved(Strat *s) override
    {
        if (!active_ || !named(s, kName))
            return;
        gather(s);
        listener_->OnBossHealthChanged(this, BOSS_SKITTA_MAX - removed_, BOSS_SKITTA_MAX - 1 - removed_);
        removed_++;
    }
    void OnLevelEnd(Strat *s) override
    {
        if (!active_ || !named(s, "LevelEnder") || !s->parent)
            return;
        gather(s);
        if (found_ == 1 && pieces_[0] == s->parent) {
            listener_->OnBossHealthChanged(this, 1, 0);
            listener_->OnBossDefeated(this);
            Reset();
        }
    }

private:
    static constexpr const char *kName = "IceBoss";
    /* The "IceBoss" strats other than s, in list order, at most four. */
    void gather(const Strat *s)
    {
        found_ = 0;
        memset(pieces_, 0, sizeof pieces_);
        for (Strat *t = StratActiveList; t && found_ < BOSS_SKITTA_PIECES; t = t->next)
            if (t != s && named(t, kName))
                pieces_[found_++] = t;
    }

    BossListener *listener_;
    bool active_ = false;
    int found_ = 0;
    Strat *pieces_[BOSS_SKITTA_PIECES] = {};
    const vx_int32 *vars_ = NULL;
    vx_uint32 removed_ = 0;
};

} // namespace

struct XBossTracker::Trackers {
    explicit Trackers(BossListener *hub)
        : zudivu(hub), vededo(hub), ridozov(hub), skitta(hub), raruzev(hub), cactus(hub), vedudi(hub), zudoz1(hub),
          zudoz2(hub), zudoz3(hub), zudozC(hub)
    {
    }
    BossHitTracker<TZudivuVars, 13, 2> zudivu;
    BossCounterTracker<TVededoVars, 17, 2> vededo;
    BossHitTracker<TRidozovVars, 23, 2> ridozov;
    SkittaTracker skitta;
    BossHitTracker<TRaruzevVars, 33, 2> raruzev;
    BossCounterTracker<TCactusVars, 37, 2> cactus;
    BossCounterTracker<TVedudiVars, 43, 2> vedudi;
    BossHitTracker<TZudoz1Vars, 47, 2> zudoz1;
    BossHitTracker<TZudoz2Vars, 47, 3> zudoz2;
    BossHitTracker<TZudoz3Vars, 47, 4> zudoz3;
    ZudozCTracker zudozC;
};

XBossTracker::XBossTracker() : trackers_(new Trackers(this))
{
    BossTracker *all[BOSS_TRACKER_COUNT] = {&trackers_->zudivu, &trackers_->vededo, &trackers_->ridozov,
                                            &trackers_->skitta, &trackers_->raruzev, &trackers_->cactus,
                                            &trackers_->vedudi, &trackers_->zudoz1, &trackers_->zudoz2,
                                            &trackers_->zudoz3, &trackers_->zudozC};
    for (int i = 0; i < BOSS_TRACKER_COUNT; i++)
        byId_[i] = all[i];
}

XBossTracker::~XBossTracker()
{
    delete trackers_;
}

static const char *name_of(BossTracker *t, int *length)
{
    size_t n = 0;
    const char *name = t ? t->GetName(&n) : "";
    *length = (int)n;
    return name;
}

void XBossTracker::OnBossStart(BossTracker *tracker, int world, int subLevel)
{
    int n;
    const char *name = name_of(tracker, &n);
    VxLogInfo(BOSS_CATEGORY, "BOSS START %.*s...", n, name);
    for (BossListener *l : listeners_)
        l->OnBossStart(tracker, world, subLevel);
}

void XBossTracker::OnBossHealthChanged(BossTracker *tracker, vx_uint32 from, vx_uint32 to)
{
    int n;
    const char *name = name_of(tracker, &n);
    VxLogInfo(BOSS_CATEGORY, "BOSS HP CHANGE %.*s... %u -> %u", n, name, from, to);
    /* A blow to the boss makes the level one with a kill, whether or not a screen hears. */
    if (from > to)
        LevelAchievementFlags.killed = 1;
    for (BossListener *l : listeners_)
        l->OnBossHealthChanged(tracker, from, to);
}

void XBossTracker::OnBossDefeated(BossTracker *tracker)
{
    int n;
    const char *name = name_of(tracker, &n);
    VxLogInfo(BOSS_CATEGORY, "BOSS DEFEAT %.*s!!!", n, name);
    LevelAchievementFlags.killed = 1;
    for (BossListener *l : listeners_)
        l->OnBossDefeated(tracker);
}

void XBossTracker::OnBossChanged(BossTracker *tracker)
{
    for (BossListener *l : listeners_)
        l->OnBossChanged(tracker);
}

void XBossTracker::Update()
{
    for (BossTracker *t : byId_)
        t->Update();
}

void XBossTracker::Reset()
{
    for (BossTracker *t : byId_)
        t->Reset();
}

void XBossTracker::OnStratHit(Strat *strat)
{
    for (BossTracker *t : byId_)
        t->OnStratHit(strat);
}

void XBossTracker::OnLevelStart(int world, int subLevel)
{
    for (BossTracker *t : byId_)
        t->OnLevelStart(world, subLevel);
}

void XBossTracker::OnStratRemoved(Strat *strat)
{
    for (BossTracker *t : byId_)
        t->OnStratRemoved(strat);
}

void XBossTracker::OnLevelEnd(Strat *strat)
{
    for (BossTracker *t : byId_)
        t->OnLevelEnd(strat);
}

BossTracker *XBossTracker::GetActiveTracker() const
{
    for (BossTracker *t : byId_)
        if (t->IsActive())
            return t;
    return NULL;
}

BossTracker *XBossTracker::GetTracker(int id) const
{
    return id >= 0 && id < BOSS_TRACKER_COUNT ? byId_[id] : NULL;
}

void XBossTracker::AddListener(BossListener *listener)
{
    listeners_.push_back(listener);
}

void XBossTracker::RemoveListener(BossListener *listener)
{
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it != listeners_.end())
        listeners_.erase(it);
}

void XBossTracker::RemoveAllListeners()
{
    listeners_.clear();
}

XBossTracker &BOSS_Hub(void)
{
    static XBossTracker hub;
    return hub;
}

void BOSS_OnLevelStart(int world, int subLevel)
{
    BOSS_Hub().OnLevelStart(world, subLevel);
}

void BOSS_Update(float)
{
    BOSS_Hub().Update();
}

void BOSS_OnStratHit(Strat *strat)
{
    BOSS_Hub().OnStratHit(strat);
}

void BOSS_OnStratRemoved(Strat *strat)
{
    BOSS_Hub().OnStratRemoved(strat);
}

void BOSS_OnLevelEnd(Strat *strat)
{
    BOSS_Hub().OnLevelEnd(strat);
}

void BOSS_AddListener(BossListener *listener)
{
    BOSS_Hub().AddListener(listener);
}

void BOSS_RemoveListener(BossListener *listener)
{
    BOSS_Hub().RemoveListener(listener);
}

void BOSS_Reset(void)
{
    BOSS_Hub().Reset();
    BOSS_Hub().RemoveAllListeners();
}
