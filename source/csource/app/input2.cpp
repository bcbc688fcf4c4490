/*
 * input2.cpp -- the input context.
 */
#include "source/csource/app/input2.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "vorlex/core/fw/vxdiag.h"

static const char *const s_keyNames[INPUT2_KEY_COUNT] = {
    "INPUT2_KEY_NONE", "INPUT2_KEY_ESCAPE", "INPUT2_KEY_F1", "INPUT2_KEY_F2", "INPUT2_KEY_F3",
    "INPUT2_KEY_F4", "INPUT2_KEY_F5", "INPUT2_KEY_F6", "INPUT2_KEY_F7", "INPUT2_KEY_F8",
    "INPUT2_KEY_F9", "INPUT2_KEY_F10", "INPUT2_KEY_F11", "INPUT2_KEY_F12", "INPUT2_KEY_F13",
    "INPUT2_KEY_F14", "INPUT2_KEY_F15", "INPUT2_KEY_F16", "INPUT2_KEY_F17", "INPUT2_KEY_F18",
    "INPUT2_KEY_F19", "INPUT2_KEY_F20", "INPUT2_KEY_F21", "INPUT2_KEY_F22", "INPUT2_KEY_F23",
    "INPUT2_KEY_F24", "INPUT2_KEY_F25", "INPUT2_KEY_BACKQUOTE", "INPUT2_KEY_NUMBER_1",
    "INPUT2_KEY_NUMBER_2", "INPUT2_KEY_NUMBER_3", "INPUT2_KEY_NUMBER_4", "INPUT2_KEY_NUMBER_5",
    "INPUT2_KEY_NUMBER_6", "INPUT2_KEY_NUMBER_7", "INPUT2_KEY_NUMBER_8", "INPUT2_KEY_NUMBER_9",
    "INPUT2_KEY_NUMBER_0", "INPUT2_KEY_MINUS", "INPUT2_KEY_EQUALS", "INPUT2_KEY_BACKSPACE",
    "INPUT2_KEY_TAB", "INPUT2_KEY_Q", "INPUT2_KEY_W", "INPUT2_KEY_E", "INPUT2_KEY_R",
    "INPUT2_KEY_T", "INPUT2_KEY_Y", "INPUT2_KEY_U", "INPUT2_KEY_I", "INPUT2_KEY_O",
    "INPUT2_KEY_P", "INPUT2_KEY_LBRACKET", "INPUT2_KEY_RBRACKET", "INPUT2_KEY_BACKSLASH",
    "INPUT2_KEY_CAPSLOCK", "INPUT2_KEY_A", "INPUT2_KEY_S", "INPUT2_KEY_D", "INPUT2_KEY_F",
    "INPUT2_KEY_G", "INPUT2_KEY_H", "INPUT2_KEY_J", "INPUT2_KEY_K", "INPUT2_KEY_L",
    "INPUT2_KEY_SEMICOLON", "INPUT2_KEY_QUOTE", "INPUT2_KEY_ENTER", "INPUT2_KEY_LSHIFT",
    "INPUT2_KEY_Z", "INPUT2_KEY_X", "INPUT2_KEY_C", "INPUT2_KEY_V", "INPUT2_KEY_B",
    "INPUT2_KEY_N", "INPUT2_KEY_M", "INPUT2_KEY_COMMA", "INPUT2_KEY_PERIOD", "INPUT2_KEY_SLASH",
    "INPUT2_KEY_RSHIFT", "INPUT2_KEY_LCTRL", "INPUT2_KEY_LWIN", "INPUT2_KEY_LALT",
    "INPUT2_KEY_SPACE", "INPUT2_KEY_RALT", "INPUT2_KEY_ALTGR", "INPUT2_KEY_RWIN",
    "INPUT2_KEY_CONTEXT", "INPUT2_KEY_RCTRL", "INPUT2_KEY_PRINTSCR", "INPUT2_KEY_SCRLCK",
    "INPUT2_KEY_PAUSE", "INPUT2_KEY_INSERT", "INPUT2_KEY_HOME", "INPUT2_KEY_PGUP",
    "INPUT2_KEY_DELETE", "INPUT2_KEY_END", "INPUT2_KEY_PGDN", "INPUT2_KEY_UP",
    "INPUT2_KEY_LEFT", "INPUT2_KEY_DOWN", "INPUT2_KEY_RIGHT", "INPUT2_KEY_NUMLOCK",
    "INPUT2_KEY_NUMPAD_CLEAR", "INPUT2_KEY_NUMPAD_SLASH", "INPUT2_KEY_NUMPAD_ASTERISK",
    "INPUT2_KEY_NUMPAD_MINUS", "INPUT2_KEY_NUMPAD_7", "INPUT2_KEY_NUMPAD_8",
    "INPUT2_KEY_NUMPAD_9", "INPUT2_KEY_NUMPAD_PLUS", "INPUT2_KEY_NUMPAD_4",
    "INPUT2_KEY_NUMPAD_5", "INPUT2_KEY_NUMPAD_6", "INPUT2_KEY_NUMPAD_1", "INPUT2_KEY_NUMPAD_2",
    "INPUT2_KEY_NUMPAD_3", "INPUT2_KEY_NUMPAD_ENTER", "INPUT2_KEY_NUMPAD_0",
    "INPUT2_KEY_NUMPAD_PERIOD", "INPUT2_GP1_BTN_X", "INPUT2_GP1_BTN_Y", "INPUT2_GP1_BTN_A",
    "INPUT2_GP1_BTN_B", "INPUT2_GP1_BTN_LB", "INPUT2_GP1_BTN_RB", "INPUT2_GP1_BTN_LS",
    "INPUT2_GP1_BTN_RS", "INPUT2_GP1_BTN_START", "INPUT2_GP1_BTN_SELECT",
    "INPUT2_GP1_BTN_DPAD_UP", "INPUT2_GP1_BTN_DPAD_DOWN", "INPUT2_GP1_BTN_DPAD_LEFT",
    "INPUT2_GP1_BTN_DPAD_RIGHT", "INPUT2_GP2_BTN_X", "INPUT2_GP2_BTN_Y", "INPUT2_GP2_BTN_A",
    "INPUT2_GP2_BTN_B", "INPUT2_GP2_BTN_LB", "INPUT2_GP2_BTN_RB", "INPUT2_GP2_BTN_LS",
    "INPUT2_GP2_BTN_RS", "INPUT2_GP2_BTN_START", "INPUT2_GP2_BTN_SELECT",
    "INPUT2_GP2_BTN_DPAD_UP", "INPUT2_GP2_BTN_DPAD_DOWN", "INPUT2_GP2_BTN_DPAD_LEFT",
    "INPUT2_GP2_BTN_DPAD_RIGHT", "INPUT2_GP3_BTN_X", "INPUT2_GP3_BTN_Y", "INPUT2_GP3_BTN_A",
    "INPUT2_GP3_BTN_B", "INPUT2_GP3_BTN_LB", "INPUT2_GP3_BTN_RB", "INPUT2_GP3_BTN_LS",
    "INPUT2_GP3_BTN_RS", "INPUT2_GP3_BTN_START", "INPUT2_GP3_BTN_SELECT",
    "INPUT2_GP3_BTN_DPAD_UP", "INPUT2_GP3_BTN_DPAD_DOWN", "INPUT2_GP3_BTN_DPAD_LEFT",
    "INPUT2_GP3_BTN_DPAD_RIGHT", "INPUT2_GP4_BTN_X", "INPUT2_GP4_BTN_Y", "INPUT2_GP4_BTN_A",
    "INPUT2_GP4_BTN_B", "INPUT2_GP4_BTN_LB", "INPUT2_GP4_BTN_RB", "INPUT2_GP4_BTN_LS",
    "INPUT2_GP4_BTN_RS", "INPUT2_GP4_BTN_START", "INPUT2_GP4_BTN_SELECT",
    "INPUT2_GP4_BTN_DPAD_UP", "INPUT2_GP4_BTN_DPAD_DOWN", "INPUT2_GP4_BTN_DPAD_LEFT",
    "INPUT2_GP4_BTN_DPAD_RIGHT",
};

static const char *const s_axisNames[INPUT2_AXIS_COUNT] = {
    "INPUT2_AXIS_NONE", "INPUT2_AXIS_GP1_LX", "INPUT2_AXIS_GP1_LY", "INPUT2_AXIS_GP1_RX",
    "INPUT2_AXIS_GP1_RY", "INPUT2_AXIS_GP1_LT", "INPUT2_AXIS_GP1_RT", "INPUT2_AXIS_GP2_LX",
    "INPUT2_AXIS_GP2_LY", "INPUT2_AXIS_GP2_RX", "INPUT2_AXIS_GP2_RY", "INPUT2_AXIS_GP2_LT",
    "INPUT2_AXIS_GP2_RT", "INPUT2_AXIS_GP3_LX", "INPUT2_AXIS_GP3_LY", "INPUT2_AXIS_GP3_RX",
    "INPUT2_AXIS_GP3_RY", "INPUT2_AXIS_GP3_LT", "INPUT2_AXIS_GP3_RT", "INPUT2_AXIS_GP4_LX",
    "INPUT2_AXIS_GP4_LY", "INPUT2_AXIS_GP4_RX", "INPUT2_AXIS_GP4_RY", "INPUT2_AXIS_GP4_LT",
    "INPUT2_AXIS_GP4_RT",
};

/* SDL scancode -> key id; 0 where a scancode has no key. */
static const unsigned char s_scancodeKeys[232] = {
    0, 0, 0, 0, INPUT2_KEY_A, INPUT2_KEY_B, INPUT2_KEY_C, INPUT2_KEY_D, INPUT2_KEY_E,
    INPUT2_KEY_F, INPUT2_KEY_G, INPUT2_KEY_H, INPUT2_KEY_I, INPUT2_KEY_J, INPUT2_KEY_K,
    INPUT2_KEY_L, INPUT2_KEY_M, INPUT2_KEY_N, INPUT2_KEY_O, INPUT2_KEY_P, INPUT2_KEY_Q,
    INPUT2_KEY_R, INPUT2_KEY_S, INPUT2_KEY_T, INPUT2_KEY_U, INPUT2_KEY_V, INPUT2_KEY_W,
    INPUT2_KEY_X, INPUT2_KEY_Y, INPUT2_KEY_Z, INPUT2_KEY_NUMBER_1, INPUT2_KEY_NUMBER_2,
    INPUT2_KEY_NUMBER_3, INPUT2_KEY_NUMBER_4, INPUT2_KEY_NUMBER_5, INPUT2_KEY_NUMBER_6,
    INPUT2_KEY_NUMBER_7, INPUT2_KEY_NUMBER_8, INPUT2_KEY_NUMBER_9, INPUT2_KEY_NUMBER_0,
    INPUT2_KEY_ENTER, INPUT2_KEY_ESCAPE, INPUT2_KEY_BACKSPACE, INPUT2_KEY_TAB, INPUT2_KEY_SPACE,
    INPUT2_KEY_MINUS, INPUT2_KEY_EQUALS, INPUT2_KEY_LBRACKET, INPUT2_KEY_RBRACKET,
    INPUT2_KEY_BACKSLASH, 0, INPUT2_KEY_SEMICOLON, INPUT2_KEY_QUOTE, INPUT2_KEY_BACKQUOTE,
    INPUT2_KEY_COMMA, INPUT2_KEY_PERIOD, INPUT2_KEY_SLASH, INPUT2_KEY_CAPSLOCK, INPUT2_KEY_F1,
    INPUT2_KEY_F2, INPUT2_KEY_F3, INPUT2_KEY_F4, INPUT2_KEY_F5, INPUT2_KEY_F6, INPUT2_KEY_F7,
    INPUT2_KEY_F8, INPUT2_KEY_F9, INPUT2_KEY_F10, INPUT2_KEY_F11, INPUT2_KEY_F12,
    INPUT2_KEY_PRINTSCR, INPUT2_KEY_SCRLCK, INPUT2_KEY_PAUSE, INPUT2_KEY_INSERT,
    INPUT2_KEY_HOME, INPUT2_KEY_PGUP, INPUT2_KEY_DELETE, INPUT2_KEY_END, INPUT2_KEY_PGDN,
    INPUT2_KEY_RIGHT, INPUT2_KEY_LEFT, INPUT2_KEY_DOWN, INPUT2_KEY_UP, INPUT2_KEY_NUMLOCK,
    INPUT2_KEY_NUMPAD_SLASH, INPUT2_KEY_NUMPAD_ASTERISK, INPUT2_KEY_NUMPAD_MINUS,
    INPUT2_KEY_NUMPAD_PLUS, INPUT2_KEY_NUMPAD_ENTER, INPUT2_KEY_NUMPAD_1, INPUT2_KEY_NUMPAD_2,
    INPUT2_KEY_NUMPAD_3, INPUT2_KEY_NUMPAD_4, INPUT2_KEY_NUMPAD_5, INPUT2_KEY_NUMPAD_6,
    INPUT2_KEY_NUMPAD_7, INPUT2_KEY_NUMPAD_8, INPUT2_KEY_NUMPAD_9, INPUT2_KEY_NUMPAD_0, 0, 0, 0,
    0, 0, INPUT2_KEY_F13, INPUT2_KEY_F14, INPUT2_KEY_F15, INPUT2_KEY_F16, INPUT2_KEY_F17,
    INPUT2_KEY_F18, INPUT2_KEY_F19, INPUT2_KEY_F20, INPUT2_KEY_F21, INPUT2_KEY_F22,
    INPUT2_KEY_F23, INPUT2_KEY_F24, 0, 0, INPUT2_KEY_CONTEXT, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    INPUT2_KEY_NUMPAD_PERIOD, 0, 0, 0, INPUT2_KEY_LCTRL, INPUT2_KEY_LSHIFT, INPUT2_KEY_LALT,
    INPUT2_KEY_LWIN, INPUT2_KEY_RCTRL, INPUT2_KEY_RSHIFT, INPUT2_KEY_RALT, INPUT2_KEY_RWIN,
};

/* SDL game-controller button -> pad button number; -1 for the guide button. */
static const signed char s_buttonNumbers[SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1] = {
    INPUT2_BTN_A,         /* SDL_CONTROLLER_BUTTON_A */
    INPUT2_BTN_B,         /* B */
    INPUT2_BTN_X,         /* X */
    INPUT2_BTN_Y,         /* Y */
    INPUT2_BTN_SELECT,    /* back */
    -1,                   /* guide */
    INPUT2_BTN_START,     /* start */
    INPUT2_BTN_LS,        /* left stick */
    INPUT2_BTN_RS,        /* right stick */
    INPUT2_BTN_LB,        /* left shoulder */
    INPUT2_BTN_RB,        /* right shoulder */
    INPUT2_BTN_DPAD_UP,   /* d-pad up */
    INPUT2_BTN_DPAD_DOWN, /* d-pad down */
    INPUT2_BTN_DPAD_LEFT, /* d-pad left */
    INPUT2_BTN_DPAD_RIGHT /* d-pad right */
};

static int validKey(int key)
{
    return key >= 0 && key < INPUT2_KEY_COUNT;
}

static int validAxis(int axis)
{
    return axis >= 0 && axis < INPUT2_AXIS_COUNT;
}

/* ---------------------------------------------------------------------------------- */
/* Life cycle                                                                         */
/* ---------------------------------------------------------------------------------- */

Input2Context *INPUT2_Create(void)
{
    Input2Context *input = (Input2Context *)calloc(1, sizeof(Input2Context));
    if (!input)
        return NULL;
    for (int i = 0; i < INPUT2_KEY_COUNT; i++)
        input->keys[i].id = i;
    for (int i = 0; i < INPUT2_MAX_ACTIONS; i++) {
        input->actions[i].context = input;
        input->actions[i].index = i;
    }
    for (int i = 0; i < INPUT2_AXIS_COUNT; i++) {
        input->axes[i].id = i;
        input->axes[i].scale = 1.0f;
    }
    for (int i = 0; i < INPUT2_MAX_AXIS_ACTIONS; i++) {
        input->axisActions[i].context = input;
        input->axisActions[i].index = i;
    }
    for (int i = 0; i < INPUT2_MAX_CONTROLLERS; i++)
        input->controllers[i].instanceId = -1;
    return input;
}

void INPUT2_Destroy(Input2Context *input)
{
    free(input);
}

/* A key's state reaches the action it is bound to; an action bound to several keys
 * shows whichever of them changed last. */
static void copyToAction(Input2Key *key)
{
    if (key->bound && key->bound->output)
        *key->bound->output = key->state;
}

static int findControllerSlot(const Input2Context *input, SDL_JoystickID instance)
{
    for (int i = 0; i < INPUT2_MAX_CONTROLLERS; i++)
        if (input->controllers[i].controller && input->controllers[i].instanceId == instance)
            return i;
    return -1;
}

static void addController(Input2Context *input, int deviceIndex)
{
    const char *name = SDL_GameControllerNameForIndex(deviceIndex);
    if (!name)
        name = "Unknown Controller";
    size_t slot = 0;
    while (slot < INPUT2_MAX_CONTROLLERS && input->controllers[slot].controller)
        slot++;
    if (slot == INPUT2_MAX_CONTROLLERS) {
        VxLog(VX_LOG_WARNING, "INPUT", "Can't register controller \"%s\", out of slots.", name);
        return;
    }
    VxLog(VX_LOG_INFO, "INPUT", "Registering controller \"%s\", slot %zu", name, slot);
    SDL_GameController *controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) {
        VxLog(VX_LOG_ERROR, "INPUT", "Can't open controller \"%s\": %s", name, SDL_GetError());
        return;
    }
    const char *opened = SDL_GameControllerName(controller);
    const char *serial = SDL_GameControllerGetSerial(controller);
    int version = SDL_GameControllerGetProductVersion(controller);
    int vendor = SDL_GameControllerGetVendor(controller);
    int product = SDL_GameControllerGetProduct(controller);
    VxLog(VX_LOG_DEBUG, "INPUT", "Controller Information:");
    VxLog(VX_LOG_DEBUG, "INPUT", "  Name:            %s", opened ? opened : "Unknown Controller");
    VxLog(VX_LOG_DEBUG, "INPUT", "  Slot:            %zu", slot);
    VxLog(VX_LOG_DEBUG, "INPUT", "  Serial:          %s", serial ? serial : "<no serial>");
    if (version)
        VxLog(VX_LOG_DEBUG, "INPUT", "  Product Version: %d", version);
    else
        VxLog(VX_LOG_DEBUG, "INPUT", "  Product Version: <none>");
    if (vendor)
        VxLog(VX_LOG_DEBUG, "INPUT", "  USB Vendor:      %d", vendor);
    else
        VxLog(VX_LOG_DEBUG, "INPUT", "  USB Vendor:      <none>");
    if (product)
        VxLog(VX_LOG_DEBUG, "INPUT", "  USB Product:     %d", product);
    else
        VxLog(VX_LOG_DEBUG, "INPUT", "  USB Product:     <none>");
    input->controllers[slot].controller = controller;
    input->controllers[slot].instanceId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
}

static void removeController(Input2Context *input, SDL_JoystickID instance)
{
    int slot = findControllerSlot(input, instance);
    if (slot < 0)
        return;
    VxLog(VX_LOG_INFO, "INPUT", "Unregistering controller in slot %zu", (size_t)slot);
    SDL_GameControllerClose(input->controllers[slot].controller);
    input->controllers[slot].controller = NULL;
    input->controllers[slot].instanceId = -1;
}

void INPUT2_HandleEvent(Input2Context *input, const SDL_Event *event)
{
    if (!input || !event)
        return;
    switch (event->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (event->key.repeat)
            return;
        Input2Key *key = &input->keys[INPUT2_KeyFromScancode(event->key.keysym.scancode)];
        if (event->key.state == SDL_PRESSED || event->key.state == SDL_RELEASED)
            key->state = event->key.state;
        copyToAction(key);
        break;
    }
    case SDL_CONTROLLERAXISMOTION: {
        int slot = findControllerSlot(input, event->caxis.which);
        if (slot < 0 || event->caxis.axis > SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
            return;
        /* -32768 gives exactly -1.0, 32767 gives 0.99997. */
        input->axes[INPUT2_AxisFromControllerAxis(slot, event->caxis.axis)].value =
            (float)event->caxis.value * (1.0f / 32768.0f);
        break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        int slot = findControllerSlot(input, event->cbutton.which);
        if (slot < 0)
            return;
        int id = INPUT2_KeyFromButton(slot, event->cbutton.button);
        if (id == INPUT2_KEY_NONE)
            return;
        int state = event->cbutton.state == SDL_PRESSED ? 1 : 0;
        Input2Key *key = &input->keys[id];
        if (key->state != state) {
            key->state = state;
            copyToAction(key);
        }
        break;
    }
    case SDL_CONTROLLERDEVICEADDED:
        addController(input, event->cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        removeController(input, event->cdevice.which);
        break;
    default:
        break;
    }
}

void INPUT2_Update(Input2Context *input)
{
    if (!input)
        return;
    for (int i = 0; i < INPUT2_MAX_AXIS_ACTIONS; i++) {
        Input2AxisAction *action = &input->axisActions[i];
        if (!action->name || !action->output)
            continue;
        float sum = 0.0f;
        for (int s = 0; s < INPUT2_AXIS_ACTION_AXES; s++) {
            const Input2Axis *axis = &input->axes[action->axes[s]];
            sum += axis->value * axis->scale;
        }
        *action->output = sum;
    }
}

/* ---------------------------------------------------------------------------------- */
/* Digital actions                                                                    */
/* ---------------------------------------------------------------------------------- */

Input2Action *INPUT2_FindAction(Input2Context *input, const char *name)
{
    if (!input || !name)
        return NULL;
    for (int i = 0; i < INPUT2_MAX_ACTIONS; i++)
        if (input->actions[i].name && SDL_strcasecmp(input->actions[i].name, name) == 0)
            return &input->actions[i];
    return NULL;
}

Input2Action *INPUT2_AddAction(Input2Context *input, const char *name, int *output)
{
    if (!input || !name || !output || INPUT2_FindAction(input, name))
        return NULL;
    for (int i = 0; i < INPUT2_MAX_ACTIONS; i++) {
        Input2Action *action = &input->actions[i];
        if (!action->name) {
            action->name = name;
            action->output = output;
            memset(action->keys, 0, sizeof action->keys);
            return action;
        }
    }
    return NULL;
}

static int ownsAction(const Input2Context *input, const Input2Action *action)
{
    return action >= input->actions && action < input->actions + INPUT2_MAX_ACTIONS;
}

void INPUT2_RemoveAction(Input2Context *input, Input2Action *action)
{
    if (!input || !action || !ownsAction(input, action))
        return;
    for (int k = 0; k < INPUT2_KEY_COUNT; k++)
        if (input->keys[k].bound == action)
            input->keys[k].bound = NULL;
    action->name = NULL;
    action->output = NULL;
    memset(action->keys, 0, sizeof action->keys);
}

static void emptyKeySlot(Input2Action *action, int slot)
{
    Input2Context *input = action->context;
    int old = action->keys[slot];
    if (validKey(old) && input->keys[old].bound == action)
        input->keys[old].bound = NULL;
    action->keys[slot] = 0;
}

void INPUT2_UnbindKeyEverywhere(Input2Context *input, int key)
{
    if (!input || !validKey(key))
        return;
    input->keys[key].bound = NULL;
    for (int i = 0; i < INPUT2_MAX_ACTIONS; i++) {
        Input2Action *action = &input->actions[i];
        if (!action->name)
            continue;
        for (int s = 0; s < INPUT2_ACTION_KEYS; s++)
            if (action->keys[s] == key)
                action->keys[s] = 0;
    }
}

void INPUT2_BindKey(Input2Action *action, int key, int slot)
{
    if (!action || slot < 0 || slot >= INPUT2_ACTION_KEYS || !validKey(key))
        return;
    Input2Context *input = action->context;
    emptyKeySlot(action, slot);
    /* A key belongs to one action slot at a time: binding it moves it. */
    INPUT2_UnbindKeyEverywhere(input, key);
    action->keys[slot] = key;
    input->keys[key].bound = action;
}

void INPUT2_UnbindKeySlot(Input2Action *action, int slot)
{
    if (!action || slot < 0 || slot >= INPUT2_ACTION_KEYS)
        return;
    emptyKeySlot(action, slot);
}

void INPUT2_ClearKeySlot(Input2Action *action, int slot)
{
    /* The same as the unbind, kept as a separate entry for its callers; the slot is
     * still checked, as an index outside the record would write past it. */
    if (!action || slot < 0 || slot >= INPUT2_ACTION_KEYS)
        return;
    emptyKeySlot(action, slot);
}

int INPUT2_GetActionKey(const Input2Action *action, int slot)
{
    if (!action || slot < 0 || slot >= INPUT2_ACTION_KEYS)
        return 0;
    return action->keys[slot];
}

/* ---------------------------------------------------------------------------------- */
/* Axis actions                                                                       */
/* ---------------------------------------------------------------------------------- */

Input2AxisAction *INPUT2_FindAxisAction(Input2Context *input, const char *name)
{
    if (!input || !name)
        return NULL;
    for (int i = 0; i < INPUT2_MAX_AXIS_ACTIONS; i++)
        if (input->axisActions[i].name && SDL_strcasecmp(input->axisActions[i].name, name) == 0)
            return &input->axisActions[i];
    return NULL;
}

Input2AxisAction *INPUT2_AddAxisAction(Input2Context *input, const char *name, float *output)
{
    if (!input || !name || !output || INPUT2_FindAxisAction(input, name))
        return NULL;
    for (int i = 0; i < INPUT2_MAX_AXIS_ACTIONS; i++) {
        Input2AxisAction *action = &input->axisActions[i];
        if (!action->name) {
            action->name = name;
            action->output = output;
            memset(action->axes, 0, sizeof action->axes);
            return action;
        }
    }
    return NULL;
}

void INPUT2_RemoveAxisAction(Input2Context *input, Input2AxisAction *action)
{
    if (!input || !action || action < input->axisActions ||
        action >= input->axisActions + INPUT2_MAX_AXIS_ACTIONS)
        return;
    for (int a = 0; a < INPUT2_AXIS_COUNT; a++)
        if (input->axes[a].bound == action)
            input->axes[a].bound = NULL;
    action->name = NULL;
    action->output = NULL;
    memset(action->axes, 0, sizeof action->axes);
}

static void emptyAxisSlot(Input2AxisAction *action, int slot)
{
    Input2Context *input = action->context;
    int old = action->axes[slot];
    if (validAxis(old) && input->axes[old].bound == action)
        input->axes[old].bound = NULL;
    action->axes[slot] = 0;
}

void INPUT2_UnbindAxisEverywhere(Input2Context *input, int axis)
{
    if (!input || !validAxis(axis))
        return;
    input->axes[axis].bound = NULL;
    for (int i = 0; i < INPUT2_MAX_AXIS_ACTIONS; i++) {
        Input2AxisAction *action = &input->axisActions[i];
        if (!action->name)
            continue;
        for (int s = 0; s < INPUT2_AXIS_ACTION_AXES; s++)
            if (action->axes[s] == axis)
                action->axes[s] = 0;
    }
}

void INPUT2_BindAxis(Input2AxisAction *action, int axis, int slot)
{
    if (!action || slot < 0 || slot >= INPUT2_AXIS_ACTION_AXES || !validAxis(axis))
        return;
    Input2Context *input = action->context;
    emptyAxisSlot(action, slot);
    INPUT2_UnbindAxisEverywhere(input, axis);
    action->axes[slot] = axis;
    input->axes[axis].bound = action;
}

void INPUT2_UnbindAxisSlot(Input2AxisAction *action, int slot)
{
    if (!action || slot < 0 || slot >= INPUT2_AXIS_ACTION_AXES)
        return;
    emptyAxisSlot(action, slot);
}

void INPUT2_ClearAxisSlot(Input2AxisAction *action, int slot)
{
    if (!action || slot < 0 || slot >= INPUT2_AXIS_ACTION_AXES)
        return;
    emptyAxisSlot(action, slot);
}

/* ---------------------------------------------------------------------------------- */
/* States, names and tables                                                           */
/* ---------------------------------------------------------------------------------- */

int INPUT2_GetKeyState(const Input2Context *input, int key)
{
    if (!input || !validKey(key))
        return 0;
    return input->keys[key].state;
}

float INPUT2_GetAxis(const Input2Context *input, int axis)
{
    if (!input || !validAxis(axis))
        return 0.0f;
    return input->axes[axis].value * input->axes[axis].scale;
}

int INPUT2_GetFirstPressedKey(const Input2Context *input)
{
    if (!input)
        return 0;
    for (int k = 0; k < INPUT2_KEY_COUNT; k++)
        if (input->keys[k].state != 0)
            return k;
    return 0;
}

int INPUT2_IsPlainKey(int key)
{
    switch (key) {
    case INPUT2_KEY_LSHIFT:
    case INPUT2_KEY_RSHIFT:
    case INPUT2_KEY_LCTRL:
    case INPUT2_KEY_RCTRL:
    case INPUT2_KEY_LALT:
    case INPUT2_KEY_RALT:
    case INPUT2_KEY_LWIN:
    case INPUT2_KEY_RWIN:
    case INPUT2_KEY_CONTEXT:
        return 0;
    default:
        return 1;
    }
}

#define INPUT2_PREFIX_LENGTH 7 /* "INPUT2_" */

const char *INPUT2_KeyName(int key)
{
    return validKey(key) ? s_keyNames[key] : "INPUT2_INVALID";
}

const char *INPUT2_KeyShortName(int key)
{
    return INPUT2_KeyName(key) + INPUT2_PREFIX_LENGTH;
}

const char *INPUT2_AxisName(int axis)
{
    return validAxis(axis) ? s_axisNames[axis] : "INPUT2_INVALID";
}

int INPUT2_KeyFromName(const char *name)
{
    if (!name)
        return 0;
    for (int k = 0; k < INPUT2_KEY_COUNT; k++)
        if (SDL_strcasecmp(s_keyNames[k] + INPUT2_PREFIX_LENGTH, name) == 0)
            return k;
    return 0;
}

int INPUT2_KeyFromScancode(int scancode)
{
    if (scancode < 0 || scancode >= (int)(sizeof s_scancodeKeys))
        return 0;
    return s_scancodeKeys[scancode];
}

int INPUT2_ButtonNumber(int sdlButton)
{
    if (sdlButton < 0 || sdlButton > SDL_CONTROLLER_BUTTON_DPAD_RIGHT)
        return -1;
    return s_buttonNumbers[sdlButton];
}

int INPUT2_KeyFromButton(int pad, int button)
{
    int number = INPUT2_ButtonNumber(button);
    if (number < 0 || pad < 0 || pad >= INPUT2_MAX_CONTROLLERS)
        return 0;
    return INPUT2_FIRST_PAD_BUTTON + INPUT2_PAD_BUTTONS * pad + number;
}

int INPUT2_AxisFromControllerAxis(int pad, int axis)
{
    if (axis < 0 || axis > SDL_CONTROLLER_AXIS_TRIGGERRIGHT || pad < 0 || pad >= INPUT2_MAX_CONTROLLERS)
        return 0;
    return 1 + 6 * pad + axis;
}

int INPUT2_IsValidName(const char *name)
{
    if (!name)
        return 0;
    for (const char *p = name; *p; p++) {
        char c = *p;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return 0;
    }
    return 1;
}

/* ---------------------------------------------------------------------------------- */
/* Menu predicates                                                                    */
/* ---------------------------------------------------------------------------------- */

#define NAV_STICK 0.2f
#define NAV_TRIGGER 0.05f

static int padButton(int pad, int button)
{
    return INPUT2_FIRST_PAD_BUTTON + INPUT2_PAD_BUTTONS * pad + button;
}

static int padAxis(int pad, int axis)
{
    return 1 + 6 * pad + axis;
}

static int anyPadButton(const Input2Context *input, int button)
{
    for (int pad = 0; pad < INPUT2_MAX_CONTROLLERS; pad++)
        if (INPUT2_GetKeyState(input, padButton(pad, button)))
            return 1;
    return 0;
}

/* sign > 0: axis >= threshold; sign < 0: axis <= -threshold. */
static int anyPadAxis(const Input2Context *input, int axis, int sign, float threshold)
{
    for (int pad = 0; pad < INPUT2_MAX_CONTROLLERS; pad++) {
        float v = INPUT2_GetAxis(input, padAxis(pad, axis));
        if (sign > 0 ? v >= threshold : v <= -threshold)
            return 1;
    }
    return 0;
}

static int isAnyPadButton(int key, int button)
{
    if (key < INPUT2_FIRST_PAD_BUTTON || key >= INPUT2_KEY_COUNT)
        return 0;
    return (key - INPUT2_FIRST_PAD_BUTTON) % INPUT2_PAD_BUTTONS == button;
}

int INPUT2_IsNavDownKey(int key)
{
    return key == INPUT2_KEY_DOWN || key == INPUT2_KEY_NUMPAD_2 || isAnyPadButton(key, INPUT2_BTN_DPAD_DOWN);
}
int INPUT2_IsNavUpKey(int key)
{
    return key == INPUT2_KEY_UP || key == INPUT2_KEY_NUMPAD_8 || isAnyPadButton(key, INPUT2_BTN_DPAD_UP);
}
int INPUT2_IsNavLeftKey(int key)
{
    return key == INPUT2_KEY_LEFT || key == INPUT2_KEY_NUMPAD_4 || isAnyPadButton(key, INPUT2_BTN_DPAD_LEFT);
}
int INPUT2_IsNavRightKey(int key)
{
    return key == INPUT2_KEY_RIGHT || key == INPUT2_KEY_NUMPAD_6 || isAnyPadButton(key, INPUT2_BTN_DPAD_RIGHT);
}
int INPUT2_IsNavAcceptKey(int key)
{
    return key == INPUT2_KEY_ENTER || key == INPUT2_KEY_NUMPAD_ENTER || key == INPUT2_KEY_SPACE ||
           isAnyPadButton(key, INPUT2_BTN_A);
}
int INPUT2_IsNavStartKey(int key)
{
    return key == INPUT2_KEY_ESCAPE || isAnyPadButton(key, INPUT2_BTN_START);
}
int INPUT2_IsNavBackKey(int key)
{
    return key == INPUT2_KEY_ESCAPE || isAnyPadButton(key, INPUT2_BTN_B);
}
int INPUT2_IsNavDeleteKey(int key)
{
    return key == INPUT2_KEY_DELETE || isAnyPadButton(key, INPUT2_BTN_X);
}
int INPUT2_IsNavAltKey(int key)
{
    return key == INPUT2_KEY_E || isAnyPadButton(key, INPUT2_BTN_Y);
}
int INPUT2_IsNavTabPrevKey(int key)
{
    return key == INPUT2_KEY_Z || key == INPUT2_GP1_BTN_LB;
}
int INPUT2_IsNavTabNextKey(int key)
{
    return key == INPUT2_KEY_X || key == INPUT2_GP1_BTN_RB;
}
int INPUT2_IsNavSelectKey(int key)
{
    return key == INPUT2_KEY_TAB || key == INPUT2_GP1_BTN_SELECT;
}

static int key(const Input2Context *input, int id)
{
    return INPUT2_GetKeyState(input, id);
}

int INPUT2_NavDown(const Input2Context *input)
{
    return key(input, INPUT2_KEY_DOWN) || key(input, INPUT2_KEY_NUMPAD_2) ||
           anyPadButton(input, INPUT2_BTN_DPAD_DOWN) ||
           anyPadAxis(input, SDL_CONTROLLER_AXIS_LEFTY, +1, NAV_STICK);
}
int INPUT2_NavUp(const Input2Context *input)
{
    return key(input, INPUT2_KEY_UP) || key(input, INPUT2_KEY_NUMPAD_8) ||
           anyPadButton(input, INPUT2_BTN_DPAD_UP) ||
           anyPadAxis(input, SDL_CONTROLLER_AXIS_LEFTY, -1, NAV_STICK);
}
int INPUT2_NavLeft(const Input2Context *input)
{
    return key(input, INPUT2_KEY_LEFT) || key(input, INPUT2_KEY_NUMPAD_4) ||
           anyPadButton(input, INPUT2_BTN_DPAD_LEFT) ||
           anyPadAxis(input, SDL_CONTROLLER_AXIS_LEFTX, -1, NAV_STICK);
}
int INPUT2_NavRight(const Input2Context *input)
{
    return key(input, INPUT2_KEY_RIGHT) || key(input, INPUT2_KEY_NUMPAD_6) ||
           anyPadButton(input, INPUT2_BTN_DPAD_RIGHT) ||
           anyPadAxis(input, SDL_CONTROLLER_AXIS_LEFTX, +1, NAV_STICK);
}
int INPUT2_NavAccept(const Input2Context *input)
{
    return key(input, INPUT2_KEY_ENTER) || key(input, INPUT2_KEY_NUMPAD_ENTER) ||
           key(input, INPUT2_KEY_SPACE) || anyPadButton(input, INPUT2_BTN_A);
}
int INPUT2_NavStart(const Input2Context *input)
{
    return key(input, INPUT2_KEY_ESCAPE) || anyPadButton(input, INPUT2_BTN_START);
}
int INPUT2_NavBack(const Input2Context *input)
{
    return key(input, INPUT2_KEY_ESCAPE) || anyPadButton(input, INPUT2_BTN_B);
}
int INPUT2_NavDelete(const Input2Context *input)
{
    return key(input, INPUT2_KEY_DELETE) || anyPadButton(input, INPUT2_BTN_X);
}
int INPUT2_NavAlt(const Input2Context *input)
{
    return key(input, INPUT2_KEY_E) || anyPadButton(input, INPUT2_BTN_Y);
}
int INPUT2_NavTabPrev(const Input2Context *input)
{
    return key(input, INPUT2_KEY_Z) || key(input, INPUT2_GP1_BTN_LB);
}
int INPUT2_NavTabNext(const Input2Context *input)
{
    return key(input, INPUT2_KEY_X) || key(input, INPUT2_GP1_BTN_RB);
}
int INPUT2_NavSelect(const Input2Context *input)
{
    return key(input, INPUT2_KEY_TAB) || key(input, INPUT2_GP1_BTN_SELECT);
}
int INPUT2_NavLookDown(const Input2Context *input)
{
    return key(input, INPUT2_KEY_S) || anyPadAxis(input, SDL_CONTROLLER_AXIS_RIGHTY, +1, NAV_STICK);
}
int INPUT2_NavLookUp(const Input2Context *input)
{
    return key(input, INPUT2_KEY_W) || anyPadAxis(input, SDL_CONTROLLER_AXIS_RIGHTY, -1, NAV_STICK);
}
int INPUT2_NavLookLeft(const Input2Context *input)
{
    return key(input, INPUT2_KEY_A) || anyPadAxis(input, SDL_CONTROLLER_AXIS_RIGHTX, -1, NAV_STICK);
}
int INPUT2_NavLookRight(const Input2Context *input)
{
    return key(input, INPUT2_KEY_D) || anyPadAxis(input, SDL_CONTROLLER_AXIS_RIGHTX, +1, NAV_STICK);
}
int INPUT2_NavLeftTrigger(const Input2Context *input)
{
    return anyPadAxis(input, SDL_CONTROLLER_AXIS_TRIGGERLEFT, +1, NAV_TRIGGER);
}
int INPUT2_NavRightTrigger(const Input2Context *input)
{
    return anyPadAxis(input, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, +1, NAV_TRIGGER);
}

/* ---------------------------------------------------------------------------------- */
/* Consumers                                                                          */
/* ---------------------------------------------------------------------------------- */

static void consumeKeys(Input2Context *input, int (*member)(int key))
{
    if (!input)
        return;
    for (int k = 0; k < INPUT2_KEY_COUNT; k++) {
        Input2Key *key = &input->keys[k];
        if (key->state == 1 && member(k)) {
            key->state = 0;
            if (key->bound && key->bound->output)
                *key->bound->output = 0;
        }
    }
}

static void consumeStick(Input2Context *input, int axis, int sign)
{
    if (!input)
        return;
    for (int pad = 0; pad < INPUT2_MAX_CONTROLLERS; pad++) {
        int id = padAxis(pad, axis);
        float v = INPUT2_GetAxis(input, id);
        if (sign > 0 ? v >= NAV_STICK : v <= -NAV_STICK)
            input->axes[id].value = 0.0f;
    }
}

void INPUT2_ClearNavDown(Input2Context *input)
{
    consumeKeys(input, INPUT2_IsNavDownKey);
    consumeStick(input, SDL_CONTROLLER_AXIS_LEFTY, +1);
}
void INPUT2_ClearNavUp(Input2Context *input)
{
    consumeKeys(input, INPUT2_IsNavUpKey);
    consumeStick(input, SDL_CONTROLLER_AXIS_LEFTY, -1);
}
void INPUT2_ClearNavLeft(Input2Context *input)
{
    consumeKeys(input, INPUT2_IsNavLeftKey);
    consumeStick(input, SDL_CONTROLLER_AXIS_LEFTX, -1);
}
void INPUT2_ClearNavRight(Input2Context *input)
{
    consumeKeys(input, INPUT2_IsNavRightKey);
    consumeStick(input, SDL_CONTROLLER_AXIS_LEFTX, +1);
}
void INPUT2_ClearNavAccept(Input2Context *input)
{
    consumeKeys(input, INPUT2_IsNavAcceptKey);
}
void INPUT2_ClearNavStart(Input2Context *input)
{
    consumeKeys(input, INPUT2_IsNavStartKey);
}
void INPUT2_ClearNavBack(Input2Context *input)
{
    consumeKeys(input, INPUT2_IsNavBackKey);
}
void INPUT2_ClearNavDelete(Input2Context *input)
{
    consumeKeys(input, INPUT2_IsNavDeleteKey);
}
void INPUT2_ClearNavAlt(Input2Context *input)
{
    consumeKeys(input, INPUT2_IsNavAltKey);
}
void INPUT2_ClearNavTabPrev(Input2Context *input)
{
    consumeKeys(input, INPUT2_IsNavTabPrevKey);
}
void INPUT2_ClearNavTabNext(Input2Context *input)
{
    consumeKeys(input, INPUT2_IsNavTabNextKey);
}
void INPUT2_ClearNavSelect(Input2Context *input)
{
    consumeKeys(input, INPUT2_IsNavSelectKey);
}
