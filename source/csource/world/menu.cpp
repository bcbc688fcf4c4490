/*
 * menu.cpp -- legacy text menus.
 */
#include "source/csource/world/menu.h"

#include <stdlib.h>
#include <string.h>

#include "source/csource/app/appwiring.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/app/input2.h"
#include "source/csource/sound/gamesound.h"
#include "source/csource/world/fade.h"
#include "vorlex/core/fw/vxdiag.h"

TextMenu *MenuList;
TextMenu *ActiveMenu;
float MenuRepeatTimer;

/* Interface-sound volumes (of 127). */
static const int kSoundVolume = 75;
static const int kRefusalVolume = 50;

void MENU_Reset(void)
{
    while (MenuList) {
        TextMenu *next = MenuList->next;
        free(MenuList);
        MenuList = next;
    }
    ActiveMenu = NULL;
    MenuRepeatTimer = 0.0f;
}

static MenuCallback *callback_of(const TextMenu *menu, int index)
{
    if (!menu || index < 0 || index >= menu->count)
        return NULL;
    uintptr_t v = menu->items[index].value;
    return v > MENU_LAST_STATE ? (MenuCallback *)v : NULL;
}

static void call(const TextMenu *menu, int index, int reason)
{
    MenuCallback *cb = callback_of(menu, index);
    if (cb)
        cb(reason);
}

static void target_scale(const TextMenu *menu, int index, float s)
{
    if (menu && index >= 0 && index < menu->count)
        TEXT_SetTargetScale(menu->items[index].text, s);
}

TextMenu *MENU_CreateAligned(const MenuItemDef *items, int letter_set, int first_y, float normal_scale,
                             float selected_scale, int style, int x)
{
    TextMenu *menu = (TextMenu *)calloc(1, sizeof(TextMenu));
    if (!menu)
        return NULL;
    menu->selected = -1;
    menu->style = style;
    menu->x = x;
    menu->first_y = first_y;
    menu->normal_scale = normal_scale;
    menu->selected_scale = selected_scale;
    for (int k = 0; items && items[k].text && k < MENU_MAX_ITEMS; k++) {
        menu->items[k].text = TEXT_Create(items[k].text, letter_set, first_y - k, normal_scale, style, x);
        menu->items[k].value = items[k].value;
        menu->count = k + 1;
    }
    /* Earlier menus stay in the list, so that MENU_DestroyAll still reaches them. */
    menu->next = MenuList;
    MenuList = menu;
    return menu;
}

TextMenu *MENU_Create(const MenuItemDef *items, int letter_set, int first_y, float normal_scale,
                      float selected_scale)
{
    return MENU_CreateAligned(items, letter_set, first_y, normal_scale, selected_scale, TEXT_CENTRE, 0);
}

TextObject *MENU_SetItemText(TextMenu *menu, int index, const char *text, int letter_set)
{
    if (!menu || index < 0 || index >= menu->count)
        return NULL;
    TEXT_Destroy(menu->items[index].text);
    menu->items[index].text =
        TEXT_Create(text, letter_set, menu->first_y - index, menu->normal_scale, menu->style, menu->x);
    return menu->items[index].text;
}

intptr_t MENU_Select(TextMenu *menu, int index)
{
    if (!menu || index < 0 || index >= menu->count)
        return 0;
    ActiveMenu = menu;
    if (menu->selected < 0 || menu->locked) {
        menu->selected = index;
        menu->locked = 0;
        TEXT_SetScale(menu->items[index].text, menu->selected_scale);
    } else {
        target_scale(menu, menu->selected, menu->normal_scale);
        call(menu, menu->selected, MENU_REASON_DESELECTED);
        menu->selected = index;
        target_scale(menu, index, menu->selected_scale);
    }
    MenuCallback *cb = callback_of(menu, index);
    if (cb)
        return cb(MENU_REASON_SELECTED);
    return (intptr_t)menu->items[index].value;
}

void MENU_Lock(TextMenu *menu)
{
    if (menu)
        menu->locked = 1;
}

void MENU_Unlock(TextMenu *menu)
{
    if (menu)
        menu->locked = 0;
}

void MENU_Destroy(TextMenu *menu)
{
    if (!menu)
        return;
    if (ActiveMenu == menu) {
        call(menu, menu->selected, MENU_REASON_DESELECTED);
        ActiveMenu = NULL;
    }
    for (int k = 0; k < menu->count; k++)
        TEXT_Destroy(menu->items[k].text);
    for (TextMenu **p = &MenuList; *p; p = &(*p)->next)
        if (*p == menu) {
            *p = menu->next;
            break;
        }
    free(menu);
}

void MENU_DestroyAll(void)
{
    while (MenuList)
        MENU_Destroy(MenuList);
}

void MENU_ResetRepeat(void)
{
    MenuRepeatTimer = MENU_REPEAT_TICKS;
}

int MENU_GetSelected(void)
{
    return ActiveMenu ? ActiveMenu->selected : -1;
}

int MENU_AcceptHeld(void)
{
    return MenuRepeatTimer < 0.0f;
}

static void play(int slot, int volume)
{
    AUDIO_PlayUI(slot, volume, 0);
}

void MENU_Update(float dt)
{
    const Input2Context *in = g_input;
    int down = in && INPUT2_NavDown(in), up = in && INPUT2_NavUp(in);
    int left = in && INPUT2_NavLeft(in), right = in && INPUT2_NavRight(in);
    int accept = in && INPUT2_NavAccept(in);

    if (!down && !up && !left && !right && !accept) {
        if (MenuRepeatTimer > 0.0f) {
            MenuRepeatTimer -= 300.0f * dt;
            if (MenuRepeatTimer >= 0.0f)
                return;
        }
        MenuRepeatTimer = 0.0f;
        return;
    }
    if (MenuRepeatTimer > 0.0f)
        MenuRepeatTimer -= 30.0f * dt;
    TextMenu *menu = ActiveMenu;
    /* An accept holds every input until all five are released (MENU_AcceptHeld). */
    if (!menu || MenuRepeatTimer > 0.0f || MenuRepeatTimer < 0.0f || !FADE_IsDone() || menu->locked)
        return;

    int current = menu->selected;
    int next = current;
    if (up) {
        play(g_audioSlotSelect, kSoundVolume);
        MenuRepeatTimer = MENU_REPEAT_TICKS;
        next = current <= 0 ? menu->count - 1 : current - 1;
    } else if (down) {
        play(g_audioSlotSelect, kSoundVolume);
        MenuRepeatTimer = MENU_REPEAT_TICKS;
        next = current + 1 >= menu->count ? 0 : current + 1;
    }
    if (next != current && next >= 0) {
        call(menu, current, MENU_REASON_DESELECTED);
        target_scale(menu, current, menu->normal_scale);
        menu->selected = next;
        call(menu, next, MENU_REASON_SELECTED);
        target_scale(menu, next, menu->selected_scale);
    }
    int selected = menu->selected;
    if (selected < 0)
        return; /* no item yet: only up and down act */
    if (left && callback_of(menu, selected)) {
        call(menu, selected, MENU_REASON_LEFT);
        MenuRepeatTimer = MENU_SIDE_REPEAT_TICKS;
    }
    if (right && callback_of(menu, selected)) {
        call(menu, selected, MENU_REASON_RIGHT);
        MenuRepeatTimer = MENU_SIDE_REPEAT_TICKS;
    }
    if (accept) {
        MenuRepeatTimer = -1.0f;
        uintptr_t value = menu->items[selected].value;
        if (callback_of(menu, selected)) {
            play(g_audioSlotStart, kSoundVolume);
            call(menu, selected, MENU_REASON_ACCEPTED);
        } else if (value == 0) {
            play(g_audioSlotBonBeep, kRefusalVolume);
        } else if (value < GS_MAX) {
            SetGameState((int)value);
            play(g_audioSlotStart, kSoundVolume);
        }
    }
}
