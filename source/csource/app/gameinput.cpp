/*
 * gameinput.cpp -- logical keys, the pad word and demo replay.
 */
#include "source/csource/app/gameinput.h"

#include <math.h>
#include <string.h>

#include "source/csource/app/config.h"
#include "vorlex/core/fw/vxfile.h"

uint32_t g_PadHeld, g_PadPressed, g_PadReleased, g_PadPrevious;
int32_t g_PadDigital;
float g_PadTrigger;
int32_t g_LeftStickMagnitude, g_RightStickMagnitude;
int32_t g_LeftStickAngle, g_RightStickAngle;
int32_t g_PadType = PAD_REMASTER;
uint32_t g_DemoBuffer[DEMO_WORDS];
uint32_t g_DemoLength;
int g_LogicalKeys[LKEY_COUNT];
float g_LogicalAxes[LAXIS_COUNT];
Input2Action *g_LogicalKeyActions[LKEY_COUNT];
Input2AxisAction *g_LogicalAxisActions[LAXIS_COUNT];
ButtonState g_CameraResetButton, g_CameraDownButton, g_CameraUpButton, g_SelectButton;

const char *const LogicalKeyTokens[LKEY_COUNT] = {
    "LKEY_MOVE_FORWARDS", "LKEY_MOVE_BACKWARDS", "LKEY_ROTATE_LEFT",      "LKEY_ROTATE_RIGHT",
    "LKEY_SIDESTEP_LEFT", "LKEY_SIDESTEP_RIGHT", "LKEY_TAIL_SWIPE",       "LKEY_JUMP",
    "LKEY_CHANGE_DIRECTION", "LKEY_CAMERA_CONTROL", "LKEY_CAMERA_UP",     "LKEY_CAMERA_DOWN",
    "LKEY_CAMERA_RESET",  "LKEY_START",          "LKEY_SELECT",
};

const char *const LogicalAxisNames[LAXIS_COUNT] = {"LAXIS_LX", "LAXIS_LY", "LAXIS_RX",
                                                   "LAXIS_RY", "LAXIS_LT", "LAXIS_RT"};

/* Pad button of each logical key on every pad; -1 for none. */
static const int s_padButtons[LKEY_COUNT] = {
    INPUT2_BTN_DPAD_UP, INPUT2_BTN_DPAD_DOWN, INPUT2_BTN_DPAD_LEFT, INPUT2_BTN_DPAD_RIGHT,
    INPUT2_BTN_LB,      INPUT2_BTN_RB,        INPUT2_BTN_X,         INPUT2_BTN_A,
    INPUT2_BTN_B,       INPUT2_BTN_Y,         -1,                   -1,
    INPUT2_BTN_RS,      INPUT2_BTN_START,     INPUT2_BTN_SELECT,
};

static PadGameLink s_link;

void PAD_SetGameLink(const PadGameLink *link)
{
    if (link)
        s_link = *link;
    else
        memset(&s_link, 0, sizeof s_link);
}

void PAD_Reset(void)
{
    PAD_SetGameLink(NULL);
    g_PadHeld = g_PadPressed = g_PadReleased = g_PadPrevious = 0;
    g_PadDigital = 0;
    g_PadTrigger = 0.0f;
    g_LeftStickMagnitude = g_RightStickMagnitude = 0;
    g_LeftStickAngle = g_RightStickAngle = 0;
    g_PadType = PAD_REMASTER;
    memset(g_DemoBuffer, 0, sizeof g_DemoBuffer);
    g_DemoLength = 0;
    memset(g_LogicalKeys, 0, sizeof g_LogicalKeys);
    memset(g_LogicalAxes, 0, sizeof g_LogicalAxes);
    memset(g_LogicalKeyActions, 0, sizeof g_LogicalKeyActions);
    memset(g_LogicalAxisActions, 0, sizeof g_LogicalAxisActions);
    ClearButtonStates();
}

/* ---------------------------------------------------------------------------------- */
/* Bindings                                                                           */
/* ---------------------------------------------------------------------------------- */

void SetDefaultBindings(void)
{
    for (int k = 0; k < LKEY_COUNT; k++) {
        Input2Action *action = g_LogicalKeyActions[k];
        if (!action)
            continue;
        INPUT2_BindKey(action, (int)CONFIG_DefaultInputKeys[k], 0);
        for (int pad = 0; pad < INPUT2_MAX_CONTROLLERS; pad++) {
            if (s_padButtons[k] < 0)
                INPUT2_UnbindKeySlot(action, 1 + pad);
            else
                INPUT2_BindKey(action, INPUT2_FIRST_PAD_BUTTON + INPUT2_PAD_BUTTONS * pad + s_padButtons[k],
                               1 + pad);
        }
    }
    for (int a = 0; a < LAXIS_COUNT; a++) {
        Input2AxisAction *action = g_LogicalAxisActions[a];
        if (!action)
            continue;
        for (int pad = 0; pad < INPUT2_MAX_CONTROLLERS; pad++)
            INPUT2_BindAxis(action, INPUT2_AxisFromControllerAxis(pad, a), pad);
    }
}

void ResetDefaultBindings(void)
{
    SetDefaultBindings();
}

void GetLogicalKeyBinding(int k, int *key, int *padButton)
{
    *key = *padButton = 0;
    if (k < 0 || k >= LKEY_COUNT)
        return;
    if (const Input2Action *action = g_LogicalKeyActions[k]) {
        *key = INPUT2_GetActionKey(action, 0);
        *padButton = INPUT2_GetActionKey(action, 1);
        return;
    }
    *key = (int)g_GameConfig.inputKeys[k];
    *padButton = s_padButtons[k] < 0 ? 0 : INPUT2_FIRST_PAD_BUTTON + s_padButtons[k];
}

void SetupInputBindings(Input2Context *input)
{
    for (int k = 0; k < LKEY_COUNT; k++) {
        g_LogicalKeys[k] = 0;
        g_LogicalKeyActions[k] = INPUT2_AddAction(input, LogicalKeyTokens[k], &g_LogicalKeys[k]);
    }
    for (int a = 0; a < LAXIS_COUNT; a++) {
        g_LogicalAxes[a] = 0.0f;
        g_LogicalAxisActions[a] = INPUT2_AddAxisAction(input, LogicalAxisNames[a], &g_LogicalAxes[a]);
    }
    SetDefaultBindings();
    for (int k = 0; k < LKEY_COUNT; k++) {
        int key = (int)g_GameConfig.inputKeys[k];
        /* A key the file could not name leaves the keyboard slot empty: binding id 0
         * would tie the action to every key that has no id of its own. */
        if (key == INPUT2_KEY_NONE)
            INPUT2_UnbindKeySlot(g_LogicalKeyActions[k], 0);
        else
            INPUT2_BindKey(g_LogicalKeyActions[k], key, 0);
    }
    g_PadType = g_GameConfig.padType;
}

/* ---------------------------------------------------------------------------------- */
/* Button states                                                                      */
/* ---------------------------------------------------------------------------------- */

void ClearButtonState(ButtonState *state)
{
    state->current = 0;
    state->previous = 0;
}

void UpdateButtonState(ButtonState *state, int down)
{
    state->previous = state->current;
    state->current = down ? 1 : 0;
}

int GetButtonState(const ButtonState *state)
{
    return state->current;
}

int ButtonJustPressed(const ButtonState *state)
{
    return state->current && !state->previous;
}

int ButtonJustReleased(const ButtonState *state)
{
    return !state->current && state->previous;
}

void ClearButtonStates(void)
{
    ClearButtonState(&g_CameraResetButton);
    ClearButtonState(&g_CameraDownButton);
    ClearButtonState(&g_CameraUpButton);
    ClearButtonState(&g_SelectButton);
}

int IsSidestepLeftHeld(void)
{
    return g_LogicalKeys[LKEY_SIDESTEP_LEFT];
}

int IsSidestepRightHeld(void)
{
    return g_LogicalKeys[LKEY_SIDESTEP_RIGHT];
}

int SelectJustPressed(void)
{
    UpdateButtonState(&g_SelectButton, g_LogicalKeys[LKEY_SELECT] != 0);
    return ButtonJustPressed(&g_SelectButton);
}

/* ---------------------------------------------------------------------------------- */
/* Pad word                                                                           */
/* ---------------------------------------------------------------------------------- */

static float deadZone(void)
{
    return g_GameConfig.deadZone;
}

float ApplyDeadZone(float value)
{
    float dz = deadZone();
    float magnitude = fmaxf(0.0f, (fabsf(value) - dz) / (1.0f - dz));
    return value < 0.0f ? -magnitude : magnitude;
}

static int held(int key)
{
    return g_LogicalKeys[key] != 0;
}

static int isSwimmingLevel(void)
{
    int style = s_link.levelStyle ? s_link.levelStyle() : -1;
    return style == PAD_SWIM_STYLE_A || style == PAD_SWIM_STYLE_B;
}

static void *player(void)
{
    return s_link.player ? s_link.player() : NULL;
}

static uint32_t playerFlags2(void *p)
{
    return p && s_link.playerFlags2 ? s_link.playerFlags2(p) : 0;
}

static int32_t playerState(void)
{
    return s_link.playerState ? *s_link.playerState : 0;
}

static void setSwimStroke(uint8_t on)
{
    if (s_link.swimStrokeFlag)
        *s_link.swimStrokeFlag = on;
}

static int animFlag(const uint8_t *flag)
{
    return flag ? *flag : 0;
}

uint32_t BuildPadBits(void)
{
    const float dz = deadZone();
    const float LX = g_LogicalAxes[LAXIS_LX], LY = g_LogicalAxes[LAXIS_LY];
    const float RX = g_LogicalAxes[LAXIS_RX], RY = g_LogicalAxes[LAXIS_RY];
    const int remaster = g_PadType == PAD_REMASTER;
    void *p = player();
    const int swimming = isSwimmingLevel();
    const int cameraRelative = remaster && g_PadDigital == 0 && p;
    /* Built in the global so that the turn-to-stick step can add its turn bits. */
    g_PadHeld = 0;

    if (cameraRelative) {
        int playerYaw = s_link.playerYaw ? (int16_t)s_link.playerYaw(p) : 0;
        int cameraYaw = s_link.cameraYaw ? (int16_t)s_link.cameraYaw() : 0;
        float theta = (float)(playerYaw - cameraYaw) * 2.0f * (float)M_PI / 4096.0f;
        float c = cosf(theta), s = sinf(theta);
        float x = LX * c - LY * s;
        float y = LX * s + LY * c;
        uint32_t flags2 = playerFlags2(p);
        if (swimming) {
            int32_t state = playerState();
            if ((g_PadPrevious & PAD_SWIM_STROKE) &&
                (state == PAD_PLAYER_STATE_NO_STROKE || g_PadTrigger != 0.0f || fmaxf(fabsf(x), fabsf(y)) > dz)) {
                g_PadHeld = PAD_SWIM_STROKE;
            } else if ((g_PadTrigger == 0.0f && y >= -dz) || state == PAD_PLAYER_STATE_NO_STROKE) {
                g_PadHeld = 0;
            } else {
                setSwimStroke(1);
                g_PadHeld = PAD_SWIM_STROKE;
            }
        } else if (animFlag(s_link.turnToStickFlag)) {
            if (s_link.turnToStick)
                s_link.turnToStick(p, PAD_TURN_TO_STICK_FACTOR);
            if (y < -dz)
                g_PadHeld |= PAD_FORWARD;
        } else if (animFlag(s_link.fourWayFlag)) {
            if (fabsf(LY) > fabsf(LX)) {
                if (LY < -dz)
                    g_PadHeld |= PAD_FORWARD;
                else if (LY > dz)
                    g_PadHeld |= PAD_BACKWARD;
            } else {
                if (LX < -dz)
                    g_PadHeld |= PAD_TURN_LEFT;
                else if (LX > dz)
                    g_PadHeld |= PAD_TURN_RIGHT;
            }
        } else {
            float r = (flags2 & PAD_PLAYER_HANGING) ? 0.5f * dz + 0.5f : dz;
            if (y < -r)
                g_PadHeld |= PAD_FORWARD;
            else if (y > r)
                g_PadHeld |= PAD_BACKWARD;
            if (x < -dz)
                g_PadHeld |= PAD_TURN_LEFT;
            else if (x > dz)
                g_PadHeld |= PAD_TURN_RIGHT;
            if (flags2 & PAD_PLAYER_HANGING) {
                if (!(g_PadPrevious & PAD_JUMP_LOW) && held(LKEY_JUMP)) {
                    g_PadPrevious &= ~PAD_FORWARD;
                    g_PadHeld = (g_PadHeld & ~PAD_FORWARD_BACKWARD) | PAD_FORWARD;
                } else if (!(g_PadPrevious & PAD_CHANGE_DIRECTION_LOW) && held(LKEY_CHANGE_DIRECTION)) {
                    g_PadPrevious &= ~PAD_BACKWARD;
                    g_PadHeld = (g_PadHeld & ~PAD_FORWARD_BACKWARD) | PAD_BACKWARD;
                }
            }
        }
    } else if (g_PadType == PAD_ANALOGUE) {
        setSwimStroke(0);
    } else {
        int left = held(LKEY_ROTATE_LEFT), right = held(LKEY_ROTATE_RIGHT);
        if (left && !right) {
            if (!(LX > dz))
                g_PadHeld |= PAD_TURN_LEFT;
        } else if (right && !left) {
            if (!(LX < -dz))
                g_PadHeld |= PAD_TURN_RIGHT;
        } else if (!left && !right) {
            if (LX < -dz)
                g_PadHeld |= PAD_TURN_LEFT;
            else if (LX > dz)
                g_PadHeld |= PAD_TURN_RIGHT;
        }
        int forward = held(LKEY_MOVE_FORWARDS), backward = held(LKEY_MOVE_BACKWARDS);
        if (forward && !backward) {
            if (!(LY > dz))
                g_PadHeld |= PAD_FORWARD;
        } else if (backward && !forward) {
            if (!(LY < -dz))
                g_PadHeld |= PAD_BACKWARD;
        } else if (!forward && !backward) {
            if (LY < -dz)
                g_PadHeld |= PAD_FORWARD;
            else if (LY > dz)
                g_PadHeld |= PAD_BACKWARD;
        }
        setSwimStroke(0);
    }

    if (held(LKEY_CHANGE_DIRECTION) || (!remaster && RX > dz))
        g_PadHeld |= PAD_CHANGE_DIRECTION;
    if (held(LKEY_JUMP) || (!remaster && RY < -dz)) {
        g_PadHeld |= PAD_JUMP;
        setSwimStroke(0);
        if (cameraRelative && swimming && !(g_PadPrevious & PAD_JUMP_HIGH) &&
            playerState() == PAD_PLAYER_STATE_SWIM_JUMP && s_link.setPlayerAnim)
            s_link.setPlayerAnim(p, PAD_PLAYER_ANIM_SWIM_JUMP);
    }
    if (held(LKEY_TAIL_SWIPE) || (!remaster && RX < -dz))
        g_PadHeld |= PAD_TAIL_SWIPE;
    if (held(LKEY_START))
        g_PadHeld |= PAD_START;
    if (held(LKEY_SELECT))
        g_PadHeld |= PAD_SELECT;
    if (held(LKEY_SIDESTEP_LEFT))
        g_PadHeld |= PAD_SIDESTEP_LEFT;
    if (held(LKEY_SIDESTEP_RIGHT))
        g_PadHeld |= PAD_SIDESTEP_RIGHT;
    return g_PadHeld;
}

static void readStick(float x, float y, int32_t *magnitude, int32_t *angle)
{
    const float dz = deadZone();
    if (fabsf(x) < dz)
        x = 0.0f;
    if (fabsf(y) < dz)
        y = 0.0f;
    float m = sqrtf(x * x + y * y);
    if (m <= dz)
        m = 0.0f;
    else if (m >= 1.0f)
        m = 1.0f;
    *magnitude = (int32_t)(m * 65536.0f);
    /* Up is 0, left 1024, down 2048, right 3072. */
    *angle = (int32_t)((atan2f(y, -x) / (float)M_PI * 0.5f + 0.5f - 0.25f) * 65536.0f) >> 4;
}

void ReadPad(uint32_t tick)
{
    const float dz = deadZone();
    const int swimming = isSwimmingLevel();
    if (s_link.isDemoState && s_link.isDemoState()) {
        g_PadHeld = (tick >= DEMO_WORDS || g_DemoBuffer[tick] == DEMO_END) ? 0 : g_DemoBuffer[tick];
        g_PadDigital = 1;
    } else {
        if (held(LKEY_MOVE_FORWARDS) || held(LKEY_MOVE_BACKWARDS) || held(LKEY_ROTATE_LEFT) ||
            held(LKEY_ROTATE_RIGHT))
            g_PadDigital = 1;
        else if (fabsf(g_LogicalAxes[LAXIS_RX]) > dz || fabsf(g_LogicalAxes[LAXIS_RY]) > dz ||
                 fabsf(g_LogicalAxes[LAXIS_LX]) > dz || fabsf(g_LogicalAxes[LAXIS_LY]) > dz)
            g_PadDigital = 0;

        uint32_t ticks = s_link.levelTickCount ? s_link.levelTickCount() : 0;
        if (g_PadType == PAD_REMASTER && g_PadDigital == 0 && swimming && ticks < PAD_SWIM_START_TICKS) {
            /* The first ticks of a swimming level ignore the stick. */
            g_PadTrigger = 0.0f;
            g_PadHeld = g_PadPressed = g_PadReleased = 0;
            g_LeftStickMagnitude = g_LeftStickAngle = 0;
            g_RightStickMagnitude = g_RightStickAngle = 0;
            return;
        }
        g_PadTrigger = ApplyDeadZone(g_LogicalAxes[LAXIS_RT] - g_LogicalAxes[LAXIS_LT]);
        BuildPadBits();
    }

    UpdateButtonState(&g_CameraResetButton, held(LKEY_CAMERA_RESET));
    UpdateButtonState(&g_CameraDownButton, held(LKEY_CAMERA_DOWN) || g_LogicalAxes[LAXIS_RT] > dz);
    UpdateButtonState(&g_CameraUpButton, held(LKEY_CAMERA_UP) || g_LogicalAxes[LAXIS_LT] > dz);

    void *p = player();
    if (s_link.playerMoveFlag && *s_link.playerMoveFlag && (playerFlags2(p) & PAD_PLAYER_HANGING)) {
        if (s_link.playerControl)
            s_link.playerControl[PAD_PLAYER_CONTROL_MOVE] = 0;
        *s_link.playerMoveFlag = 0;
    }

    g_PadPressed = g_PadHeld & ~g_PadPrevious;
    g_PadReleased = g_PadPrevious & ~g_PadHeld;
    if (g_PadType == PAD_REMASTER && g_PadDigital == 0 && swimming && (g_PadPressed & PAD_JUMP_HIGH))
        g_PadPressed |= PAD_SWIM_STROKE;
    g_PadPrevious = g_PadHeld;

    readStick(g_LogicalAxes[LAXIS_LX], g_LogicalAxes[LAXIS_LY], &g_LeftStickMagnitude, &g_LeftStickAngle);
    readStick(g_LogicalAxes[LAXIS_RX], g_LogicalAxes[LAXIS_RY], &g_RightStickMagnitude, &g_RightStickAngle);
}

/* ---------------------------------------------------------------------------------- */
/* Demo recordings                                                                    */
/* ---------------------------------------------------------------------------------- */

int PAD_LoadDemo(const char *name)
{
    memset(g_DemoBuffer, 0xFF, sizeof g_DemoBuffer);
    if (!name)
        return -1;
    vx_file *f = VxFileOpenRead(name, 0, NULL, NULL);
    if (!f)
        return -1;
    static uint8_t bytes[DEMO_BYTES];
    size_t got = VxFileRead(bytes, 1, sizeof bytes, f);
    VxFileClose(f);
    for (size_t i = 0; i + 4 <= got; i += 4)
        g_DemoBuffer[i / 4] = (uint32_t)bytes[i] | (uint32_t)bytes[i + 1] << 8 | (uint32_t)bytes[i + 2] << 16 |
                              (uint32_t)bytes[i + 3] << 24;
    g_DemoLength = (uint32_t)(got / 4);
    return 0;
}

/* ---------------------------------------------------------------------------------- */
/* Display modes                                                                      */
/* ---------------------------------------------------------------------------------- */

const std::vector<SDL_DisplayMode> &GetDefaultDisplayModes(void)
{
    static std::vector<SDL_DisplayMode> modes;
    if (modes.empty()) {
        static const int sizes[14][2] = {{7680, 4320}, {5120, 2880}, {3840, 2160}, {3200, 1800}, {2160, 1440},
                                         {2048, 1152}, {1920, 1080}, {1600, 900},   {1366, 768},  {1280, 720},
                                         {1024, 576},  {960, 540},   {854, 480},    {640, 360}};
        for (const auto &size : sizes)
            modes.push_back(SDL_DisplayMode{0, size[0], size[1], 0, NULL});
    }
    return modes;
}
