/*
 * panel.cpp -- the legacy heads-up panel.
 */
#include "source/csource/strat/panel.h"

#include <stdio.h>
#include <string.h>

#include "source/csource/app/gamestate.h"
#include "source/csource/app/menulink.h"
#include "source/csource/app/tarqmain.h"
#include "source/csource/strat/stratglobals.h"
#include "source/csource/world/levelstate.h"
#include "source/csource/world/sprite.h"

/* Overlay places (units of the overlay, z = 0). */
static const float kDigitStep = 0.004845f;
static const float kHiddenShare = 0.85f;   /* of the hidden-side x */
static const float kStartExtent = 0.15f;   /* hidden-side x before the first resize */

typedef struct CounterLayout {
    float shownX, y;
    const char *icon;
    int iconW, iconH;
    float digitX, digitY;
} CounterLayout;

static const CounterLayout kLayout[PANEL_COUNTERS] = {
    {0.0765f, 0.0304f, "gdata/panel/plmscore.pix", 34, 22, -0.00595f, -0.004f},
    {-0.0765f, 0.0544f, "gdata/panel/crystal.pix", 30, 30, 0.00595f, -0.004f},
    {0.0765f, 0.0512f, "gdata/panel/tarqlife.pix", 42, 35, -0.00595f, -0.005f},
};

#define PANEL_DIGIT_FORMAT "gdata/panel/score_%d.pix"
#define PANEL_DIGIT_W 10
#define PANEL_DIGIT_H 12
#define PANEL_TEMPLATE_Y 0.0512f

static const char *const kColourPrefix[PANEL_COLOUR_CRYSTALS] = {"red", "gre", "blu", "yel", "pur"};
static const float kColourX[PANEL_COLOUR_CRYSTALS] = {-0.0306f, -0.0153f, 0.0f, 0.0153f, 0.0306f};
static const float kColourY = 0.0578f;
#define PANEL_COLOUR_SIZE 28

static const struct {
    const char *name;
    int size;
    float x, y;
} kKeys[2] = {
    {"gdata/panel/key.pix", 20, -0.05565375f, 0.0544f},
    {"gdata/panel/key2.pix", 14, -0.0459f, 0.0544f},
};

static PanelState s_panel;

void PANEL_Reset(void)
{
    memset(&s_panel, 0, sizeof s_panel);
    s_panel.plimmPanelX = s_panel.livesPanelX = kStartExtent;
    s_panel.crystalPanelX = -kStartExtent;
}

/* The start values hold before any reset runs. */
static const struct PanelStart {
    PanelStart() { PANEL_Reset(); }
} s_panelStart;

const PanelState *PANEL_GetState(void)
{
    return &s_panel;
}

int PANEL_Exists(void)
{
    return s_panel.ready == 1;
}

int PANEL_LevelHasCreatures(int levelIndex)
{
    /* Secret and closing levels carry no creatures. */
    int r = levelIndex % 10;
    return !(levelIndex >= 40 || r == 3 || r == 4 || r == 8 || r == 9);
}

int PANEL_Digits(vx_int32 value, int out[PANEL_DIGITS])
{
    if (value < 0)
        value = 0;
    int count = value < 10 ? 1 : value < 100 ? 2 : 3;
    int hundreds = value / 100 > 9 ? 9 : value / 100;
    int rest = value - hundreds * 100;
    int tens = rest / 10 > 9 ? 9 : rest / 10;
    rest -= tens * 10;
    int units = rest > 9 ? 9 : rest;
    int all[PANEL_DIGITS] = {hundreds, tens, units};
    for (int i = 0; i < count; i++)
        out[i] = all[PANEL_DIGITS - count + i];
    return count;
}

static float hidden_x(int counter)
{
    float side = counter == PANEL_CREATURES  ? s_panel.plimmPanelX
                 : counter == PANEL_CRYSTALS ? s_panel.crystalPanelX
                                             : s_panel.livesPanelX;
    return kHiddenShare * side;
}

static void target_shown(int counter)
{
    SPRITE_SetTargetPosition(s_panel.counters[counter].anchor, kLayout[counter].shownX, kLayout[counter].y, 0.0f);
}

static void target_hidden(int counter)
{
    SPRITE_SetTargetPosition(s_panel.counters[counter].anchor, hidden_x(counter), kLayout[counter].y, 0.0f);
}

/* At once: the target first, so that the move's easing step has nowhere to go. */
static void place_shown(int counter)
{
    target_shown(counter);
    SPRITE_SetPosition(s_panel.counters[counter].anchor, kLayout[counter].shownX, kLayout[counter].y, 0.0f);
}

static void place_hidden(int counter)
{
    target_hidden(counter);
    SPRITE_SetPosition(s_panel.counters[counter].anchor, hidden_x(counter), kLayout[counter].y, 0.0f);
}

static void free_digits(PanelCounter *c)
{
    for (int i = 0; i < PANEL_DIGITS; i++) {
        SPRITE_Destroy(c->digits[i]);
        c->digits[i] = NULL;
    }
    c->digitCount = 0;
}

static Sprite *digit_instance(int counter, int digit, int position)
{
    if (digit < 0)
        digit = 0;
    if (digit > 9)
        digit = 9;
    PanelCounter *c = &s_panel.counters[counter];
    Sprite *s = SPRITE_CreateInstance(s_panel.templates[digit], kLayout[counter].digitX + position * kDigitStep,
                                      kLayout[counter].digitY, 0.0f);
    SPRITE_AttachTo(s, c->anchor);
    return s;
}

/* The counter's digits rebuilt for value (the old instances freed first). */
static void set_digits(int counter, vx_int32 value)
{
    PanelCounter *c = &s_panel.counters[counter];
    free_digits(c);
    int digits[PANEL_DIGITS];
    int count = PANEL_Digits(value, digits);
    for (int i = 0; i < count; i++)
        c->digits[i] = digit_instance(counter, digits[i], i);
    c->digitCount = count;
}

static void make_templates(void)
{
    /* Templates left by an earlier start that never became ready are used again. */
    for (int d = 0; d < 10; d++) {
        if (s_panel.templates[d])
            continue;
        char name[64];
        snprintf(name, sizeof name, PANEL_DIGIT_FORMAT, d);
        Sprite *s = SPRITE_Create(name, PANEL_DIGIT_W, PANEL_DIGIT_H, kHiddenShare * s_panel.livesPanelX,
                                  PANEL_TEMPLATE_Y, 0.0f, 1.0f);
        SPRITE_Hide(s);
        SPRITE_SetForceFront(s);
        s_panel.templates[d] = s;
    }
}

static void free_templates(void)
{
    for (int d = 0; d < 10; d++) {
        SPRITE_Destroy(s_panel.templates[d]);
        s_panel.templates[d] = NULL;
    }
}

static void make_counter(int counter)
{
    PanelCounter *c = &s_panel.counters[counter];
    const CounterLayout &l = kLayout[counter];
    c->anchor = SPRITE_Create(NULL, 0, 0, hidden_x(counter), l.y, 0.0f, 1.0f);
    c->icon = SPRITE_Create(l.icon, l.iconW, l.iconH, 0.0f, 0.0f, 0.0f, 1.0f);
    SPRITE_SetForceFront(c->icon);
    SPRITE_AttachTo(c->icon, c->anchor);
    c->timer = PANEL_TIMER_IDLE;
}

static void show_keys(void)
{
    const vx_int32 held[2] = {hasKey, hasKey2};
    for (int k = 0; k < 2; k++) {
        if (held[k])
            SPRITE_Show(s_panel.keys[k]);
        else
            SPRITE_Hide(s_panel.keys[k]);
    }
}

void PANEL_Init(void)
{
    if (s_panel.ready)
        return;
    make_templates();
    if (LevelKind == LEVEL_KIND_SPECIAL || IsDemoState())
        return; /* the templates wait for PANEL_Free */

    for (int c = 0; c < PANEL_COUNTERS; c++)
        make_counter(c);
    for (int i = 0; i < PANEL_COLOUR_CRYSTALS; i++) {
        char name[64];
        snprintf(name, sizeof name, "gdata/panel/%scrys.pix", kColourPrefix[i]);
        Sprite *s = SPRITE_Create(name, PANEL_COLOUR_SIZE, PANEL_COLOUR_SIZE, kColourX[i], kColourY, 0.0f, 1.0f);
        SPRITE_SetForceFront(s);
        SPRITE_Hide(s);
        s_panel.colourCrystals[i] = s;
    }
    for (int k = 0; k < 2; k++) {
        Sprite *s = SPRITE_Create(kKeys[k].name, kKeys[k].size, kKeys[k].size, kKeys[k].x, kKeys[k].y, 0.0f, 1.0f);
        SPRITE_SetForceFront(s);
        SPRITE_Hide(s);
        s_panel.keys[k] = s;
    }
    s_panel.ready = 1;

    PANEL_ShowPlimms();
    set_digits(PANEL_CRYSTALS, crystalCount);
    target_shown(PANEL_CRYSTALS);
    s_panel.counters[PANEL_CRYSTALS].timer = PANEL_TIMER_SLIDING;
    if (lives != 0) {
        set_digits(PANEL_LIVES, lives - 1);
        target_shown(PANEL_LIVES);
        s_panel.counters[PANEL_LIVES].timer = PANEL_TIMER_SLIDING;
    }
    show_keys();
    PANEL_ShowColourCrystals();
    MENULINK_PanelInit();
}

void PANEL_Free(void)
{
    /* Instances share their template's picture: every digit goes before the templates. */
    for (int c = 0; c < PANEL_COUNTERS; c++)
        free_digits(&s_panel.counters[c]);
    /* The templates exist on every path that made them, also when the panel never
     * became ready (demo, secret round, title scene): they go here too. */
    free_templates();
    if (s_panel.ready) {
        for (int c = 0; c < PANEL_COUNTERS; c++) {
            PanelCounter *k = &s_panel.counters[c];
            SPRITE_Destroy(k->icon);
            SPRITE_Destroy(k->anchor);
            k->icon = k->anchor = NULL;
            k->timer = PANEL_TIMER_IDLE;
        }
    }
    /* The coloured crystals and keys go with the world's general sprite clean-up. */
    memset(s_panel.colourCrystals, 0, sizeof s_panel.colourCrystals);
    memset(s_panel.keys, 0, sizeof s_panel.keys);
    s_panel.colourTimer = 0;
    s_panel.ready = 0;
}

void PANEL_Update(void)
{
    if (s_panel.ready != 1 || IsDemoState())
        return;
    vx_int32 frame = (vx_int32)g_frameCounter;
    for (int c = 0; c < PANEL_COUNTERS; c++) {
        PanelCounter *k = &s_panel.counters[c];
        if (k->timer == PANEL_TIMER_SLIDING) {
            if (SPRITE_IsSettled(k->anchor))
                k->timer = frame + PANEL_SHOW_FRAMES;
        } else if (k->timer >= PANEL_TIMER_HIDE && frame > k->timer) {
            k->timer = PANEL_TIMER_IDLE;
            /* A crystal count of 0 keeps its counter on screen. */
            if (c != PANEL_CRYSTALS || crystalCount != 0)
                target_hidden(c);
        }
    }
    if (s_panel.colourTimer != 0 && frame > s_panel.colourTimer) {
        PANEL_HideColourCrystals();
        s_panel.colourTimer = 0;
    }
    show_keys();
}

void PANEL_SetExtents(float x)
{
    s_panel.plimmPanelX = s_panel.livesPanelX = 2.0f * x;
    s_panel.crystalPanelX = -2.0f * x;
    for (int c = 0; c < PANEL_COUNTERS; c++)
        if (s_panel.counters[c].timer == PANEL_TIMER_IDLE)
            s_panel.counters[c].timer = PANEL_TIMER_HIDE;
}

void PANEL_ShowAll(void)
{
    if (s_panel.ready != 1)
        return;
    set_digits(PANEL_CRYSTALS, crystalCount);
    place_shown(PANEL_CRYSTALS);
    s_panel.counters[PANEL_CRYSTALS].timer = PANEL_TIMER_SLIDING;
    if (PANEL_LevelHasCreatures(CurrentLevelIndex)) {
        place_shown(PANEL_CREATURES);
        s_panel.counters[PANEL_CREATURES].timer = PANEL_TIMER_SLIDING;
    }
    PANEL_ShowColourCrystals();
    show_keys();
    if (lives != 0) {
        set_digits(PANEL_LIVES, lives - 1);
        s_panel.counters[PANEL_LIVES].timer = PANEL_TIMER_SLIDING;
    }
    place_shown(PANEL_LIVES);
    MENULINK_PanelShow();
}

void PANEL_HideAll(void)
{
    for (int c = 0; c < PANEL_COUNTERS; c++)
        s_panel.counters[c].timer = PANEL_TIMER_HIDE;
    s_panel.colourTimer = PANEL_TIMER_HIDE;
    PANEL_Update();
    MENULINK_PanelHide();
}

void PANEL_ShowPlimms(void)
{
    if (s_panel.ready != 1 || !PANEL_LevelHasCreatures(CurrentLevelIndex))
        return;
    PanelCounter *c = &s_panel.counters[PANEL_CREATURES];
    target_shown(PANEL_CREATURES);
    free_digits(c);
    c->digits[0] = digit_instance(PANEL_CREATURES, plimmCount, 0);
    c->digitCount = 1;
    c->timer = PANEL_TIMER_SLIDING;
}

void PANEL_ShowCrystals(void)
{
    if (s_panel.ready != 1)
        return;
    set_digits(PANEL_CRYSTALS, crystalCount);
    /* The counter comes in afresh from its hidden side. */
    Sprite *anchor = s_panel.counters[PANEL_CRYSTALS].anchor;
    SPRITE_SetTargetPosition(anchor, hidden_x(PANEL_CRYSTALS), kLayout[PANEL_CRYSTALS].y, 0.0f);
    SPRITE_SetPosition(anchor, hidden_x(PANEL_CRYSTALS), kLayout[PANEL_CRYSTALS].y, 0.0f);
    target_shown(PANEL_CRYSTALS);
    s_panel.counters[PANEL_CRYSTALS].timer = PANEL_TIMER_SLIDING;
}

void PANEL_ShowLives(void)
{
    if (s_panel.ready != 1 || lives == 0)
        return;
    set_digits(PANEL_LIVES, lives - 1);
    target_shown(PANEL_LIVES);
    s_panel.counters[PANEL_LIVES].timer = PANEL_TIMER_SLIDING;
}

void PANEL_ShowKeys(void)
{
    if (s_panel.ready == 1)
        show_keys();
}

void PANEL_ShowColourCrystals(void)
{
    if (s_panel.ready != 1)
        return;
    for (int i = 0; i < PANEL_COLOUR_CRYSTALS; i++) {
        if (colourCrystals & (1 << i))
            SPRITE_Show(s_panel.colourCrystals[i]);
        else
            SPRITE_Hide(s_panel.colourCrystals[i]);
    }
    s_panel.colourTimer = (vx_int32)g_frameCounter + PANEL_SHOW_FRAMES;
}

void PANEL_HideColourCrystals(void)
{
    if (s_panel.ready != 1)
        return;
    for (int i = 0; i < PANEL_COLOUR_CRYSTALS; i++)
        SPRITE_Hide(s_panel.colourCrystals[i]);
}

void PANEL_PlimmsOn(void)
{
    if (s_panel.ready != 1)
        return;
    place_shown(PANEL_CREATURES);
    s_panel.counters[PANEL_CREATURES].timer = PANEL_TIMER_SLIDING;
}

void PANEL_PlimmsOff(void)
{
    if (s_panel.ready != 1)
        return;
    place_hidden(PANEL_CREATURES);
    s_panel.counters[PANEL_CREATURES].timer = PANEL_TIMER_IDLE;
}
