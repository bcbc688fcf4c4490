/*
 * input2.h -- the input context: keyboard and game-controller events become key states
 * and axis values under fixed numeric ids, which are copied into named digital actions
 * and summed into named axis actions; four controller slots; the menu questions (is
 * down pressed, is accept pressed) and their consumers.
 *
 * The context is one fixed allocation: nothing is allocated after INPUT2_Create, every
 * look-up is a table index or a scan of at most 176 slots. Main thread only.
 *
 * Platform services, all in one place: SDL2's event records (keyboard, game-controller
 * axis, button, device added and removed) and its game-controller API (open, close,
 * name, serial, vendor, product, version, joystick instance id); the levelled log
 * (category "INPUT") for controller registration.
 */
#pragma once

#include <SDL.h>

#include <stddef.h>

/* Key ids: keyboard keys 1..119, pad buttons 120..175 (120 + 14 x (pad - 1) + button). */
enum Input2KeyId {
    INPUT2_KEY_NONE = 0,
    INPUT2_KEY_ESCAPE = 1,
    INPUT2_KEY_F1 = 2,
    INPUT2_KEY_F2 = 3,
    INPUT2_KEY_F3 = 4,
    INPUT2_KEY_F4 = 5,
    INPUT2_KEY_F5 = 6,
    INPUT2_KEY_F6 = 7,
    INPUT2_KEY_F7 = 8,
    INPUT2_KEY_F8 = 9,
    INPUT2_KEY_F9 = 10,
    INPUT2_KEY_F10 = 11,
    INPUT2_KEY_F11 = 12,
    INPUT2_KEY_F12 = 13,
    INPUT2_KEY_F13 = 14,
    INPUT2_KEY_F14 = 15,
    INPUT2_KEY_F15 = 16,
    INPUT2_KEY_F16 = 17,
    INPUT2_KEY_F17 = 18,
    INPUT2_KEY_F18 = 19,
    INPUT2_KEY_F19 = 20,
    INPUT2_KEY_F20 = 21,
    INPUT2_KEY_F21 = 22,
    INPUT2_KEY_F22 = 23,
    INPUT2_KEY_F23 = 24,
    INPUT2_KEY_F24 = 25,
    INPUT2_KEY_F25 = 26,
    INPUT2_KEY_BACKQUOTE = 27,
    INPUT2_KEY_NUMBER_1 = 28,
    INPUT2_KEY_NUMBER_2 = 29,
    INPUT2_KEY_NUMBER_3 = 30,
    INPUT2_KEY_NUMBER_4 = 31,
    INPUT2_KEY_NUMBER_5 = 32,
    INPUT2_KEY_NUMBER_6 = 33,
    INPUT2_KEY_NUMBER_7 = 34,
    INPUT2_KEY_NUMBER_8 = 35,
    INPUT2_KEY_NUMBER_9 = 36,
    INPUT2_KEY_NUMBER_0 = 37,
    INPUT2_KEY_MINUS = 38,
    INPUT2_KEY_EQUALS = 39,
    INPUT2_KEY_BACKSPACE = 40,
    INPUT2_KEY_TAB = 41,
    INPUT2_KEY_Q = 42,
    INPUT2_KEY_W = 43,
    INPUT2_KEY_E = 44,
    INPUT2_KEY_R = 45,
    INPUT2_KEY_T = 46,
    INPUT2_KEY_Y = 47,
    INPUT2_KEY_U = 48,
    INPUT2_KEY_I = 49,
    INPUT2_KEY_O = 50,
    INPUT2_KEY_P = 51,
    INPUT2_KEY_LBRACKET = 52,
    INPUT2_KEY_RBRACKET = 53,
    INPUT2_KEY_BACKSLASH = 54,
    INPUT2_KEY_CAPSLOCK = 55,
    INPUT2_KEY_A = 56,
    INPUT2_KEY_S = 57,
    INPUT2_KEY_D = 58,
    INPUT2_KEY_F = 59,
    INPUT2_KEY_G = 60,
    INPUT2_KEY_H = 61,
    INPUT2_KEY_J = 62,
    INPUT2_KEY_K = 63,
    INPUT2_KEY_L = 64,
    INPUT2_KEY_SEMICOLON = 65,
    INPUT2_KEY_QUOTE = 66,
    INPUT2_KEY_ENTER = 67,
    INPUT2_KEY_LSHIFT = 68,
    INPUT2_KEY_Z = 69,
    INPUT2_KEY_X = 70,
    INPUT2_KEY_C = 71,
    INPUT2_KEY_V = 72,
    INPUT2_KEY_B = 73,
    INPUT2_KEY_N = 74,
    INPUT2_KEY_M = 75,
    INPUT2_KEY_COMMA = 76,
    INPUT2_KEY_PERIOD = 77,
    INPUT2_KEY_SLASH = 78,
    INPUT2_KEY_RSHIFT = 79,
    INPUT2_KEY_LCTRL = 80,
    INPUT2_KEY_LWIN = 81,
    INPUT2_KEY_LALT = 82,
    INPUT2_KEY_SPACE = 83,
    INPUT2_KEY_RALT = 84,
    INPUT2_KEY_ALTGR = 85,
    INPUT2_KEY_RWIN = 86,
    INPUT2_KEY_CONTEXT = 87,
    INPUT2_KEY_RCTRL = 88,
    INPUT2_KEY_PRINTSCR = 89,
    INPUT2_KEY_SCRLCK = 90,
    INPUT2_KEY_PAUSE = 91,
    INPUT2_KEY_INSERT = 92,
    INPUT2_KEY_HOME = 93,
    INPUT2_KEY_PGUP = 94,
    INPUT2_KEY_DELETE = 95,
    INPUT2_KEY_END = 96,
    INPUT2_KEY_PGDN = 97,
    INPUT2_KEY_UP = 98,
    INPUT2_KEY_LEFT = 99,
    INPUT2_KEY_DOWN = 100,
    INPUT2_KEY_RIGHT = 101,
    INPUT2_KEY_NUMLOCK = 102,
    INPUT2_KEY_NUMPAD_CLEAR = 103,
    INPUT2_KEY_NUMPAD_SLASH = 104,
    INPUT2_KEY_NUMPAD_ASTERISK = 105,
    INPUT2_KEY_NUMPAD_MINUS = 106,
    INPUT2_KEY_NUMPAD_7 = 107,
    INPUT2_KEY_NUMPAD_8 = 108,
    INPUT2_KEY_NUMPAD_9 = 109,
    INPUT2_KEY_NUMPAD_PLUS = 110,
    INPUT2_KEY_NUMPAD_4 = 111,
    INPUT2_KEY_NUMPAD_5 = 112,
    INPUT2_KEY_NUMPAD_6 = 113,
    INPUT2_KEY_NUMPAD_1 = 114,
    INPUT2_KEY_NUMPAD_2 = 115,
    INPUT2_KEY_NUMPAD_3 = 116,
    INPUT2_KEY_NUMPAD_ENTER = 117,
    INPUT2_KEY_NUMPAD_0 = 118,
    INPUT2_KEY_NUMPAD_PERIOD = 119,
    INPUT2_GP1_BTN_X = 120,
    INPUT2_GP1_BTN_Y = 121,
    INPUT2_GP1_BTN_A = 122,
    INPUT2_GP1_BTN_B = 123,
    INPUT2_GP1_BTN_LB = 124,
    INPUT2_GP1_BTN_RB = 125,
    INPUT2_GP1_BTN_LS = 126,
    INPUT2_GP1_BTN_RS = 127,
    INPUT2_GP1_BTN_START = 128,
    INPUT2_GP1_BTN_SELECT = 129,
    INPUT2_GP1_BTN_DPAD_UP = 130,
    INPUT2_GP1_BTN_DPAD_DOWN = 131,
    INPUT2_GP1_BTN_DPAD_LEFT = 132,
    INPUT2_GP1_BTN_DPAD_RIGHT = 133,
    INPUT2_GP2_BTN_X = 134,
    INPUT2_GP2_BTN_Y = 135,
    INPUT2_GP2_BTN_A = 136,
    INPUT2_GP2_BTN_B = 137,
    INPUT2_GP2_BTN_LB = 138,
    INPUT2_GP2_BTN_RB = 139,
    INPUT2_GP2_BTN_LS = 140,
    INPUT2_GP2_BTN_RS = 141,
    INPUT2_GP2_BTN_START = 142,
    INPUT2_GP2_BTN_SELECT = 143,
    INPUT2_GP2_BTN_DPAD_UP = 144,
    INPUT2_GP2_BTN_DPAD_DOWN = 145,
    INPUT2_GP2_BTN_DPAD_LEFT = 146,
    INPUT2_GP2_BTN_DPAD_RIGHT = 147,
    INPUT2_GP3_BTN_X = 148,
    INPUT2_GP3_BTN_Y = 149,
    INPUT2_GP3_BTN_A = 150,
    INPUT2_GP3_BTN_B = 151,
    INPUT2_GP3_BTN_LB = 152,
    INPUT2_GP3_BTN_RB = 153,
    INPUT2_GP3_BTN_LS = 154,
    INPUT2_GP3_BTN_RS = 155,
    INPUT2_GP3_BTN_START = 156,
    INPUT2_GP3_BTN_SELECT = 157,
    INPUT2_GP3_BTN_DPAD_UP = 158,
    INPUT2_GP3_BTN_DPAD_DOWN = 159,
    INPUT2_GP3_BTN_DPAD_LEFT = 160,
    INPUT2_GP3_BTN_DPAD_RIGHT = 161,
    INPUT2_GP4_BTN_X = 162,
    INPUT2_GP4_BTN_Y = 163,
    INPUT2_GP4_BTN_A = 164,
    INPUT2_GP4_BTN_B = 165,
    INPUT2_GP4_BTN_LB = 166,
    INPUT2_GP4_BTN_RB = 167,
    INPUT2_GP4_BTN_LS = 168,
    INPUT2_GP4_BTN_RS = 169,
    INPUT2_GP4_BTN_START = 170,
    INPUT2_GP4_BTN_SELECT = 171,
    INPUT2_GP4_BTN_DPAD_UP = 172,
    INPUT2_GP4_BTN_DPAD_DOWN = 173,
    INPUT2_GP4_BTN_DPAD_LEFT = 174,
    INPUT2_GP4_BTN_DPAD_RIGHT = 175,
    INPUT2_KEY_COUNT = 176
};

#define INPUT2_FIRST_PAD_BUTTON 120
#define INPUT2_PAD_BUTTONS 14

/* Pad button numbers within a pad. */
enum Input2Button {
    INPUT2_BTN_X = 0, INPUT2_BTN_Y, INPUT2_BTN_A, INPUT2_BTN_B, INPUT2_BTN_LB, INPUT2_BTN_RB,
    INPUT2_BTN_LS, INPUT2_BTN_RS, INPUT2_BTN_START, INPUT2_BTN_SELECT, INPUT2_BTN_DPAD_UP,
    INPUT2_BTN_DPAD_DOWN, INPUT2_BTN_DPAD_LEFT, INPUT2_BTN_DPAD_RIGHT
};

/* Axis ids: 1 + 6 x (pad - 1) + SDL controller axis. */
enum Input2AxisId {
    INPUT2_AXIS_NONE = 0,
    INPUT2_AXIS_GP1_LX = 1,
    INPUT2_AXIS_GP1_LY = 2,
    INPUT2_AXIS_GP1_RX = 3,
    INPUT2_AXIS_GP1_RY = 4,
    INPUT2_AXIS_GP1_LT = 5,
    INPUT2_AXIS_GP1_RT = 6,
    INPUT2_AXIS_GP2_LX = 7,
    INPUT2_AXIS_GP2_LY = 8,
    INPUT2_AXIS_GP2_RX = 9,
    INPUT2_AXIS_GP2_RY = 10,
    INPUT2_AXIS_GP2_LT = 11,
    INPUT2_AXIS_GP2_RT = 12,
    INPUT2_AXIS_GP3_LX = 13,
    INPUT2_AXIS_GP3_LY = 14,
    INPUT2_AXIS_GP3_RX = 15,
    INPUT2_AXIS_GP3_RY = 16,
    INPUT2_AXIS_GP3_LT = 17,
    INPUT2_AXIS_GP3_RT = 18,
    INPUT2_AXIS_GP4_LX = 19,
    INPUT2_AXIS_GP4_LY = 20,
    INPUT2_AXIS_GP4_RX = 21,
    INPUT2_AXIS_GP4_RY = 22,
    INPUT2_AXIS_GP4_LT = 23,
    INPUT2_AXIS_GP4_RT = 24,
    INPUT2_AXIS_COUNT = 25
};

#define INPUT2_MAX_ACTIONS 64
#define INPUT2_MAX_AXIS_ACTIONS 6
#define INPUT2_ACTION_KEYS 5
#define INPUT2_AXIS_ACTION_AXES 4
#define INPUT2_MAX_CONTROLLERS 4

struct Input2Context;
struct Input2Action;
struct Input2AxisAction;

typedef struct Input2Key {
    int id;                     /* = slot number */
    int state;                  /* 0 up, 1 down */
    struct Input2Action *bound; /* the action this key is bound to, or null */
} Input2Key;

typedef struct Input2Action {
    struct Input2Context *context;
    int index;
    const char *name;           /* the caller's string, not copied; null = free record */
    int *output;                /* receives the key states */
    int keys[INPUT2_ACTION_KEYS]; /* bound key ids, 0 = empty */
} Input2Action;

typedef struct Input2Axis {
    int id;                     /* = slot number */
    float scale;                /* 1.0 */
    float value;
    struct Input2AxisAction *bound;
} Input2Axis;

typedef struct Input2AxisAction {
    struct Input2Context *context;
    int index;
    const char *name;           /* not copied; null = free record */
    float *output;              /* receives the sum of the bound axes */
    int axes[INPUT2_AXIS_ACTION_AXES]; /* bound axis ids, 0 = empty */
} Input2AxisAction;

typedef struct Input2Controller {
    SDL_GameController *controller; /* null when free */
    int instanceId;                 /* joystick instance id, -1 when free */
} Input2Controller;

typedef struct Input2Context {
    Input2Key keys[INPUT2_KEY_COUNT];
    Input2Action actions[INPUT2_MAX_ACTIONS];
    Input2Axis axes[INPUT2_AXIS_COUNT];
    Input2AxisAction axisActions[INPUT2_MAX_AXIS_ACTIONS];
    Input2Controller controllers[INPUT2_MAX_CONTROLLERS];
} Input2Context;

/* Life cycle. */
Input2Context *INPUT2_Create(void);              /* initialised context; null when out of memory */
void INPUT2_Destroy(Input2Context *input);       /* frees it; null allowed */
void INPUT2_HandleEvent(Input2Context *input, const SDL_Event *event); /* applies one SDL event */
void INPUT2_Update(Input2Context *input);        /* axis action outputs = sums of their axes */

/* Digital actions. */
Input2Action *INPUT2_AddAction(Input2Context *input, const char *name, int *output); /* null when refused */
Input2Action *INPUT2_FindAction(Input2Context *input, const char *name); /* case-insensitive */
void INPUT2_RemoveAction(Input2Context *input, Input2Action *action);    /* frees the record */
void INPUT2_BindKey(Input2Action *action, int key, int slot);  /* moves key into slot 0..4 */
void INPUT2_UnbindKeySlot(Input2Action *action, int slot);     /* empties slot 0..4 */
void INPUT2_ClearKeySlot(Input2Action *action, int slot);      /* empties a slot, no range test */
void INPUT2_UnbindKeyEverywhere(Input2Context *input, int key);/* removes key from every action */
int INPUT2_GetActionKey(const Input2Action *action, int slot); /* key in slot; 0 when none */

/* Axis actions. */
Input2AxisAction *INPUT2_AddAxisAction(Input2Context *input, const char *name, float *output);
Input2AxisAction *INPUT2_FindAxisAction(Input2Context *input, const char *name);
void INPUT2_RemoveAxisAction(Input2Context *input, Input2AxisAction *action);
void INPUT2_BindAxis(Input2AxisAction *action, int axis, int slot); /* moves axis into slot 0..3 */
void INPUT2_UnbindAxisSlot(Input2AxisAction *action, int slot);
void INPUT2_ClearAxisSlot(Input2AxisAction *action, int slot);
void INPUT2_UnbindAxisEverywhere(Input2Context *input, int axis);

/* States. */
int INPUT2_GetKeyState(const Input2Context *input, int key);  /* 0 or 1; 0 for null */
float INPUT2_GetAxis(const Input2Context *input, int axis);   /* value x scale; 0 for null */
int INPUT2_GetFirstPressedKey(const Input2Context *input);    /* lowest pressed id, 0 when none */
int INPUT2_IsPlainKey(int key);                               /* false for modifier keys */

/* Names and tables. */
const char *INPUT2_KeyName(int key);       /* "INPUT2_KEY_UP" */
const char *INPUT2_KeyShortName(int key);  /* "KEY_UP" */
const char *INPUT2_AxisName(int axis);     /* "INPUT2_AXIS_GP1_LX" */
int INPUT2_KeyFromName(const char *name);  /* id of a short name, any case; 0 when unknown */
int INPUT2_KeyFromScancode(int scancode);  /* 0 for unmapped scancodes and above 231 */
int INPUT2_KeyFromButton(int pad, int button);         /* pad 0..3, SDL button 0..14 */
int INPUT2_AxisFromControllerAxis(int pad, int axis);  /* pad 0..3, SDL axis 0..5 */
int INPUT2_IsValidName(const char *name);  /* only letters, digits and underscores */
/* The pad button number (0..13) of an SDL controller button, -1 for none. */
int INPUT2_ButtonNumber(int sdlButton);

/* Menu predicates: true while one of their keys, pad buttons or sticks is held. */
int INPUT2_NavDown(const Input2Context *input);
int INPUT2_NavUp(const Input2Context *input);
int INPUT2_NavLeft(const Input2Context *input);
int INPUT2_NavRight(const Input2Context *input);
int INPUT2_NavAccept(const Input2Context *input);
int INPUT2_NavStart(const Input2Context *input);
int INPUT2_NavBack(const Input2Context *input);
int INPUT2_NavDelete(const Input2Context *input);
int INPUT2_NavAlt(const Input2Context *input);
int INPUT2_NavTabPrev(const Input2Context *input);
int INPUT2_NavTabNext(const Input2Context *input);
int INPUT2_NavSelect(const Input2Context *input);
int INPUT2_NavLookDown(const Input2Context *input);
int INPUT2_NavLookUp(const Input2Context *input);
int INPUT2_NavLookLeft(const Input2Context *input);
int INPUT2_NavLookRight(const Input2Context *input);
int INPUT2_NavLeftTrigger(const Input2Context *input);
int INPUT2_NavRightTrigger(const Input2Context *input);

/* Key-membership tests: is this key id one of the predicate's keys or buttons. */
int INPUT2_IsNavDownKey(int key);
int INPUT2_IsNavUpKey(int key);
int INPUT2_IsNavLeftKey(int key);
int INPUT2_IsNavRightKey(int key);
int INPUT2_IsNavAcceptKey(int key);
int INPUT2_IsNavStartKey(int key);
int INPUT2_IsNavBackKey(int key);
int INPUT2_IsNavDeleteKey(int key);
int INPUT2_IsNavAltKey(int key);
int INPUT2_IsNavTabPrevKey(int key);
int INPUT2_IsNavTabNextKey(int key);
int INPUT2_IsNavSelectKey(int key);

/* Consumers: release the predicate's held keys (and their actions) until their next
 * event; the four directions also zero the stick axes past the threshold. */
void INPUT2_ClearNavDown(Input2Context *input);
void INPUT2_ClearNavUp(Input2Context *input);
void INPUT2_ClearNavLeft(Input2Context *input);
void INPUT2_ClearNavRight(Input2Context *input);
void INPUT2_ClearNavAccept(Input2Context *input);
void INPUT2_ClearNavStart(Input2Context *input);
void INPUT2_ClearNavBack(Input2Context *input);
void INPUT2_ClearNavDelete(Input2Context *input);
void INPUT2_ClearNavAlt(Input2Context *input);
void INPUT2_ClearNavTabPrev(Input2Context *input);
void INPUT2_ClearNavTabNext(Input2Context *input);
void INPUT2_ClearNavSelect(Input2Context *input);
