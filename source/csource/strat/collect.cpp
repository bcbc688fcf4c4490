/*
 * collect.cpp -- keys, pickups, crystals, the scatter of lost crystals, jigsaw pieces,
 * the coloured-crystal display and the tally's start.
 */
#include "source/csource/strat/collect.h"

#include "formats/levelmap.h"
#include "source/csource/app/achievements.h"
#include "source/csource/app/save.h"
#include "source/csource/sound/gamesound.h"
#include "source/csource/strat/gameplay.h"
#include "source/csource/strat/stratglobals.h"
#include "source/csource/strat/strattick.h"
#include "source/csource/strat/stratvm.h"
#include "source/csource/world/levelstate.h"
#include "vorlex/core/fw/vxdiag.h"

static void set_achievement(const char *id, vx_int32 value)
{
    ACHIEVEMENTS_SetAchievement(id, value);
}

static const StratPanelCalls s_gameCalls = {PANEL_ShowCrystals,       PANEL_ShowPlimms, PANEL_ShowLives,
                                            PANEL_ShowKeys,           PANEL_ShowColourCrystals,
                                            PANEL_HideColourCrystals, PANEL_Exists,     TALLY_Start,
                                            set_achievement};
StratPanelCalls StratPanel = s_gameCalls;

#define SPARK_FIRST_DELAY 200
#define SPARK_DELAY 120
#define SPARK_RANDOM_MASK 0x1ff
#define BOB_HALF 10
#define BOB_PERIOD 20
#define SHRINK_STEP 512
#define SHRINK_START 3584 /* the first shrunk scale */
#define SCALE_ONE 4096

static const struct {
    vx_int32 levelIndex, subLevel;
} s_challenges[COLLECT_CHALLENGE_COUNT] = {{20, 5}, {21, 6}, {22, 6}, {25, 7}, {26, 8}, {27, 7}};

static void call(void (*fn)(void))
{
    if (fn)
        fn();
}

static void stCollectKey(Strat *s)
{
    s->pc++;
    hasKey = 1;
    call(StratPanel.showKeys);
}

static void stRemoveKey(Strat *s)
{
    s->pc++;
    hasKey = 0;
}

static void stShowBonus(Strat *s)
{
    s->pc++;
    call(StratPanel.showColourCrystals);
}

static void stShowBonusOn(Strat *s)
{
    s->pc++;
    if (StratPanel.panelExists && StratPanel.panelExists())
        call(StratPanel.showColourCrystals);
}

static void stShowBonusOff(Strat *s)
{
    s->pc++;
    call(StratPanel.hideColourCrystals);
}

static void challenge_creature(void)
{
    if (!g_progress.bytes[PROGRESSBLOCK_ACHIEVEMENTS])
        return;
    for (int k = 0; k < COLLECT_CHALLENGE_COUNT; k++) {
        if (s_challenges[k].levelIndex != CurrentLevelIndex || s_challenges[k].subLevel != CurrentSubLevel)
            continue;
        g_OptionBlock.desertChallenge[k] = 1;
        vx_int32 sum = 0;
        for (int i = 0; i < COLLECT_CHALLENGE_COUNT; i++)
            sum += g_OptionBlock.desertChallenge[i];
        if (StratPanel.setAchievement)
            StratPanel.setAchievement("desertChallenge", sum);
        return;
    }
}

static void stAddPickup(Strat *s)
{
    s->pc++;
    const vx_int32 kind = stEvaluate(s) >> 16;
    if (s->flags & STRAT_F_KILLED)
        return;
    switch (kind) {
    case PICKUP_CRYSTAL:
        if (crystalCount < COLLECT_CRYSTAL_PICKUP_MAX)
            crystalCount++;
        call(StratPanel.showCrystals);
        break;
    case PICKUP_PLIMM:
        if (plimmCount < COLLECT_PLIMM_MAX)
            plimmCount++;
        if (LevelAchievementFlags.creatures < COLLECT_PLIMM_MAX)
            LevelAchievementFlags.creatures++;
        call(StratPanel.showPlimms);
        challenge_creature();
        break;
    case PICKUP_LIFE:
        if (lives < COLLECT_LIVES_MAX)
            lives++;
        call(StratPanel.showLives);
        break;
    default: break;
    }
}

static void stLosePickups(Strat *s)
{
    s->pc++;
    if (crystalCount != 0) {
        const vx_int32 n = crystalCount < COLLECT_SCATTER_MAX ? crystalCount : COLLECT_SCATTER_MAX;
        const vx_int32 step = 4096 / n;
        const Strat *from = PlayerStrat ? PlayerStrat : s;
        const StratEntry *entry = StratPickUpScatterEntry.program ? &StratPickUpScatterEntry : NULL;
        for (vx_int32 i = 0; i < n; i++) {
            StratPlacement at = {};
            at.rotation[1] = (vx_uint16)(i * step);
            for (int k = 0; k < 3; k++)
                at.position[k] = from->pose.pos[k];
            stAddStrategy("PickUpScatter", entry, &at, NULL, NULL, NULL, STRAT_MODE_SPAWNED, NULL);
        }
        crystalCount = 0;
        call(StratPanel.showCrystals);
    }
    LevelAchievementFlags.hit = 1;
}

static vx_int32 spark_delay(vx_int32 base)
{
    return (stRand() & SPARK_RANDOM_MASK) + base;
}

static void stInitCrystal(Strat *s)
{
    s->pc++;
    s->modelSet = StratPreloadedCrystal;
    s->collRadius = CRYSTAL_RADIUS;
    s->flags |= STRAT_F_SHADOW | STRAT_F_SPRITE | STRAT_F_TOUCHABLE | STRAT_F_FLOOR_TRACKING;
    s->flags2 |= STRAT_F2_SPHERE;
    stUpdateCollision(s); /* finds its floor */
    s->flags &= ~STRAT_F_FLOOR_TRACKING;
    const vx_int32 height = s->params[CRYSTAL_PARAM_HEIGHT];
    s->pose.pos[1] = height ? height >> 4 : s->floorHeight + CRYSTAL_FLOAT_HEIGHT;
    s->params[CRYSTAL_PARAM_BOB] = 0;
    s->params[CRYSTAL_PARAM_SPARK] = spark_delay(SPARK_FIRST_DELAY);
}

static void stCrystal(Strat *s)
{
    vx_int32 *p = s->params;
    if (p[CRYSTAL_PARAM_SPARK]) {
        p[CRYSTAL_PARAM_SPARK]--;
    } else {
        StratPlacement at = {};
        for (int k = 0; k < 3; k++) {
            at.rotation[k] = s->pose.angle[k];
            at.position[k] = s->pose.pos[k];
        }
        const StratEntry *entry = StratCrystalSparkEntry.program ? &StratCrystalSparkEntry : NULL;
        stAddStrategy("CrystalSpark", entry, &at, s, NULL, NULL, STRAT_MODE_SPAWNED, NULL);
        p[CRYSTAL_PARAM_SPARK] = spark_delay(SPARK_DELAY);
    }
    s->pose.pos[1] += p[CRYSTAL_PARAM_BOB] < BOB_HALF ? CRYSTAL_BOB_STEP : -CRYSTAL_BOB_STEP;
    p[CRYSTAL_PARAM_BOB] = p[CRYSTAL_PARAM_BOB] + 1 >= BOB_PERIOD ? 0 : p[CRYSTAL_PARAM_BOB] + 1;
    if (s->flags & STRAT_F_HIT) {
        crystalCount++;
        if (s->mapObject)
            s->mapObject->flags |= MAPOBJ_COLLECTED;
        if (StratSound.playSfxAt)
            StratSound.playSfxAt(g_audioSlotSfxCrys, CRYSTAL_SOUND_VOLUME, 0, s);
        call(StratPanel.showCrystals);
        LevelAchievementFlags.collected = 1;
        p[CRYSTAL_PARAM_BOB] = 0;
        s->flags &= ~STRAT_F_FLOOR_TRACKING;
        s->pc++;
    }
    s->flags |= STRAT_F_YIELD;
}

static void stEndCrystal(Strat *s)
{
    const vx_int32 t = s->params[CRYSTAL_PARAM_BOB];
    s->params[CRYSTAL_PARAM_BOB] = t + SHRINK_STEP;
    s->flags |= STRAT_F_YIELD;
    for (int k = 0; k < 3; k++)
        s->scale[k] = (vx_int16)(SHRINK_START - t);
    if (t + SHRINK_STEP >= SCALE_ONE)
        s->pc++;
}

static void stRemoveCrystal(Strat *s)
{
    s->pc++;
    crystalCount--;
}

static void stCollectJigsaw(Strat *s)
{
    s->pc++;
    const vx_int32 piece = stEvaluate(s) >> 16;
    if (s->flags & STRAT_F_KILLED)
        return;
    /* A negative piece number would write outside the pieces: refused like one past 7. */
    if (piece < 0 || piece >= COLLECT_JIGSAW_PIECES) {
        VxLogWarning(STRAT_CATEGORY, "%s: Can not collect more than 8 jigsaw pieces!", s->name);
        return;
    }
    PlayerControl[PLAYER_CONTROL_JIGSAW + piece] = 1;
    vx_int32 held = 0;
    for (int i = 0; i < COLLECT_JIGSAW_PIECES; i++)
        held += PlayerControl[PLAYER_CONTROL_JIGSAW + i] == 1;
    if (StratPanel.setAchievement)
        StratPanel.setAchievement("allJiggies", held);
}

static void stLevelStats(Strat *s)
{
    s->pc++;
    call(StratPanel.tallyStart);
}

void stRegisterCollectCommands(void)
{
    static const struct {
        int opcode;
        StratCommand *handler;
    } commands[] = {
        {0x4e, stCollectKey},    {0x4f, stRemoveKey},     {0x7a, stAddPickup},     {0x7b, stLosePickups},
        {0x9d, stInitCrystal},   {0x9e, stCrystal},       {0xa7, stEndCrystal},    {0xb3, stRemoveCrystal},
        {0xb4, stCollectJigsaw}, {0xbd, stShowBonus},     {0xc6, stLevelStats},    {0xc8, stShowBonusOn},
        {0xc9, stShowBonusOff},
    };
    for (const auto &c : commands)
        stRegisterCommand(c.opcode, c.handler);
}

void COLLECT_Reset(void)
{
    StratPanel = s_gameCalls;
}
