/*
 * menu.h -- the legacy vertical text menus: a column of up to 64 bitmap-font lines, one
 * of them selected and drawn larger, driven by the menu navigation of the input context.
 *
 * Each item carries a game-state number (0..11) or a callback. Moving the selection,
 * pressing left or right and accepting call the selected item's callback with a reason
 * (MENU_REASON_*); accepting an item with a state number 1..11 asks for that state
 * (0 is refused with a sound). Held inputs repeat every 20 ticks (up and down) or 10
 * (left and right); an accept holds every input until all five are released. The
 * repeat timer counts 30 Hz ticks by the frame time; a game-state switch sets it to 20,
 * so a held key does not act at once in the new state.
 *
 * Nothing in the game builds a menu; the update and the clean-up run every frame.
 *
 * Main thread only.
 *
 * Platform services: the input context's menu predicates (g_input), the interface
 * sounds, the state switch, the fades (FADE_IsDone), the texts (text.h).
 */
#pragma once

#include <stdint.h>

#include "source/csource/world/text.h"

#define MENU_MAX_ITEMS 64
#define MENU_REPEAT_TICKS 20.0f      /* up and down */
#define MENU_SIDE_REPEAT_TICKS 10.0f /* left and right */

/* Reasons a callback is called with. */
#define MENU_REASON_SELECTED 1
#define MENU_REASON_DESELECTED 2
#define MENU_REASON_ACCEPTED 3
#define MENU_REASON_LEFT 4
#define MENU_REASON_RIGHT 5

/* An item's value: a game-state number 0..11, or (above 12) a callback. */
typedef int MenuCallback(int reason);
#define MENU_CALLBACK(fn) ((uintptr_t)(MenuCallback *)(fn))
#define MENU_LAST_STATE 12 /* values above this are callbacks */

typedef struct MenuItemDef {
    const char *text; /* null ends the array */
    uintptr_t value;
} MenuItemDef;

typedef struct TextMenuItem {
    TextObject *text;
    uintptr_t value;
} TextMenuItem;

typedef struct TextMenu {
    struct TextMenu *next;
    TextMenuItem items[MENU_MAX_ITEMS];
    int32_t locked;
    int32_t selected; /* -1 for none */
    int32_t count;
    int32_t style;
    int32_t x;
    int32_t first_y;
    float normal_scale;
    float selected_scale;
} TextMenu;

/* The menus, newest first; the menu the update drives; the repeat timer (ticks). */
extern TextMenu *MenuList;
extern TextMenu *ActiveMenu;
extern float MenuRepeatTimer;

/* A centred menu of items (up to 64; lines first_y, first_y - 1, ...). */
TextMenu *MENU_Create(const MenuItemDef *items, int letter_set, int first_y, float normal_scale,
                      float selected_scale);
TextMenu *MENU_CreateAligned(const MenuItemDef *items, int letter_set, int first_y, float normal_scale,
                             float selected_scale, int style, int x);
/* Replaces an item's line. */
TextObject *MENU_SetItemText(TextMenu *menu, int index, const char *text, int letter_set);
/* Makes menu active with index selected; the item's value, or its callback's answer. */
intptr_t MENU_Select(TextMenu *menu, int index);
void MENU_Lock(TextMenu *menu);
void MENU_Unlock(TextMenu *menu);
void MENU_Destroy(TextMenu *menu);
void MENU_DestroyAll(void);
/* The repeat timer back to 20 (every game-state switch). */
void MENU_ResetRepeat(void);
/* The active menu's selected item, -1 without one. */
int MENU_GetSelected(void);
/* 1 from an accept until all five inputs are released. */
int MENU_AcceptHeld(void);
/* Once per rendered frame with the frame time in seconds. */
void MENU_Update(float frameTime);

/* Frees the menus (their texts are the texts' to free), no active menu, timer 0. */
void MENU_Reset(void);
