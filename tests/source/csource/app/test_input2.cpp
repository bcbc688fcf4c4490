#include <string.h>

#include "source/csource/app/input2.h"
#include "tests/support/log_capture.h"
#include "tests/source/csource/app/input_test_sdl.h"
#include "tests/support/test_support.h"

namespace {

struct Ctx {
    Input2Context *in = INPUT2_Create();
    ~Ctx() { INPUT2_Destroy(in); }
};

SDL_Event keyEvent(SDL_Scancode code, bool down, int repeat = 0)
{
    SDL_Event e = {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = (Uint8)repeat;
    e.key.keysym.scancode = code;
    return e;
}

TEST(Input2Tables, NamesAndIds)
{
    struct {
        int id;
        const char *name;
    } rows[] = {
        {INPUT2_KEY_NONE, "INPUT2_KEY_NONE"},     {1, "INPUT2_KEY_ESCAPE"},    {26, "INPUT2_KEY_F25"},
        {27, "INPUT2_KEY_BACKQUOTE"},             {37, "INPUT2_KEY_NUMBER_0"}, {42, "INPUT2_KEY_Q"},
        {67, "INPUT2_KEY_ENTER"},                 {83, "INPUT2_KEY_SPACE"},    {85, "INPUT2_KEY_ALTGR"},
        {98, "INPUT2_KEY_UP"},                    {119, "INPUT2_KEY_NUMPAD_PERIOD"},
        {120, "INPUT2_GP1_BTN_X"},                {133, "INPUT2_GP1_BTN_DPAD_RIGHT"},
        {134, "INPUT2_GP2_BTN_X"},                {175, "INPUT2_GP4_BTN_DPAD_RIGHT"},
    };
    for (auto &row : rows) {
        EXPECT_STREQ(INPUT2_KeyName(row.id), row.name);
        EXPECT_STREQ(INPUT2_KeyShortName(row.id), row.name + 7);
        EXPECT_EQ(INPUT2_KeyFromName(row.name + 7), row.id);
    }
    EXPECT_EQ(INPUT2_KeyFromName("key_escape"), INPUT2_KEY_ESCAPE);
    EXPECT_EQ(INPUT2_KeyFromName("INPUT2_KEY_ESCAPE"), 0);
    EXPECT_EQ(INPUT2_KeyFromName(nullptr), 0);
    EXPECT_EQ(INPUT2_KeyFromName(""), 0);
    EXPECT_STREQ(INPUT2_AxisName(0), "INPUT2_AXIS_NONE");
    EXPECT_STREQ(INPUT2_AxisName(1), "INPUT2_AXIS_GP1_LX");
    EXPECT_STREQ(INPUT2_AxisName(24), "INPUT2_AXIS_GP4_RT");
    /* Ids outside the tables never read past them. */
    EXPECT_STREQ(INPUT2_KeyName(176), "INPUT2_INVALID");
    EXPECT_STREQ(INPUT2_KeyName(-1), "INPUT2_INVALID");
    EXPECT_STREQ(INPUT2_AxisName(25), "INPUT2_INVALID");
}

TEST(Input2Tables, ScancodesButtonsAndAxes)
{
    struct {
        int scancode, key;
    } rows[] = {
        {SDL_SCANCODE_A, INPUT2_KEY_A},           {SDL_SCANCODE_Z, INPUT2_KEY_Z},
        {SDL_SCANCODE_1, INPUT2_KEY_NUMBER_1},    {SDL_SCANCODE_0, INPUT2_KEY_NUMBER_0},
        {SDL_SCANCODE_RETURN, INPUT2_KEY_ENTER},  {SDL_SCANCODE_APOSTROPHE, INPUT2_KEY_QUOTE},
        {SDL_SCANCODE_GRAVE, INPUT2_KEY_BACKQUOTE}, {SDL_SCANCODE_F12, INPUT2_KEY_F12},
        {SDL_SCANCODE_F13, INPUT2_KEY_F13},       {SDL_SCANCODE_F24, INPUT2_KEY_F24},
        {SDL_SCANCODE_RIGHT, INPUT2_KEY_RIGHT},   {SDL_SCANCODE_UP, INPUT2_KEY_UP},
        {SDL_SCANCODE_KP_ENTER, INPUT2_KEY_NUMPAD_ENTER}, {SDL_SCANCODE_KP_9, INPUT2_KEY_NUMPAD_9},
        {SDL_SCANCODE_KP_0, INPUT2_KEY_NUMPAD_0}, {SDL_SCANCODE_KP_PERIOD, 0},
        {SDL_SCANCODE_KP_DECIMAL, INPUT2_KEY_NUMPAD_PERIOD}, {SDL_SCANCODE_MENU, INPUT2_KEY_CONTEXT},
        {SDL_SCANCODE_LCTRL, INPUT2_KEY_LCTRL},   {SDL_SCANCODE_RGUI, INPUT2_KEY_RWIN},
        {SDL_SCANCODE_NONUSBACKSLASH, 0},         {232, 0}, {-1, 0}, {512, 0},
    };
    for (auto &row : rows)
        EXPECT_EQ(INPUT2_KeyFromScancode(row.scancode), row.key) << row.scancode;

    EXPECT_EQ(INPUT2_KeyFromButton(0, SDL_CONTROLLER_BUTTON_A), INPUT2_GP1_BTN_A);
    EXPECT_EQ(INPUT2_KeyFromButton(0, SDL_CONTROLLER_BUTTON_BACK), INPUT2_GP1_BTN_SELECT);
    EXPECT_EQ(INPUT2_KeyFromButton(0, SDL_CONTROLLER_BUTTON_GUIDE), 0);
    EXPECT_EQ(INPUT2_KeyFromButton(1, SDL_CONTROLLER_BUTTON_LEFTSHOULDER), INPUT2_GP2_BTN_LB);
    EXPECT_EQ(INPUT2_KeyFromButton(3, SDL_CONTROLLER_BUTTON_DPAD_RIGHT), INPUT2_GP4_BTN_DPAD_RIGHT);
    EXPECT_EQ(INPUT2_KeyFromButton(0, 15), 0);
    EXPECT_EQ(INPUT2_KeyFromButton(4, 0), 0);
    EXPECT_EQ(INPUT2_AxisFromControllerAxis(0, 0), INPUT2_AXIS_GP1_LX);
    EXPECT_EQ(INPUT2_AxisFromControllerAxis(3, 5), INPUT2_AXIS_GP4_RT);
    EXPECT_EQ(INPUT2_AxisFromControllerAxis(0, 6), 0);

    EXPECT_FALSE(INPUT2_IsPlainKey(INPUT2_KEY_LSHIFT));
    EXPECT_FALSE(INPUT2_IsPlainKey(INPUT2_KEY_CONTEXT));
    EXPECT_TRUE(INPUT2_IsPlainKey(INPUT2_KEY_ALTGR));
    EXPECT_TRUE(INPUT2_IsPlainKey(INPUT2_KEY_A));
    EXPECT_TRUE(INPUT2_IsValidName("Abc_09"));
    EXPECT_TRUE(INPUT2_IsValidName(""));
    EXPECT_FALSE(INPUT2_IsValidName("a-b"));
}

TEST(Input2Context, CreateAndRegister)
{
    Ctx c;
    ASSERT_NE(c.in, nullptr);
    EXPECT_EQ(c.in->axes[24].scale, 1.0f);
    EXPECT_EQ(c.in->controllers[3].instanceId, -1);

    int out[70] = {};
    EXPECT_EQ(INPUT2_AddAction(c.in, nullptr, &out[0]), nullptr);
    EXPECT_EQ(INPUT2_AddAction(c.in, "Jump", nullptr), nullptr);
    Input2Action *jump = INPUT2_AddAction(c.in, "Jump", &out[0]);
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(INPUT2_AddAction(c.in, "JUMP", &out[1]), nullptr);
    EXPECT_EQ(INPUT2_FindAction(c.in, "jump"), jump);
    static char names[64][8];
    int added = 1;
    for (int i = 0; i < 64; i++) {
        snprintf(names[i], sizeof names[i], "a%d", i);
        if (INPUT2_AddAction(c.in, names[i], &out[i + 1]))
            added++;
    }
    EXPECT_EQ(added, 64);
    INPUT2_RemoveAction(c.in, jump);
    EXPECT_EQ(INPUT2_FindAction(c.in, "Jump"), nullptr);
    EXPECT_EQ(INPUT2_AddAction(c.in, "Again", &out[0]), jump); /* the lowest free record */

    float axes[8];
    for (int i = 0; i < 6; i++)
        EXPECT_NE(INPUT2_AddAxisAction(c.in, names[i], &axes[i]), nullptr);
    EXPECT_EQ(INPUT2_AddAxisAction(c.in, "seventh", &axes[6]), nullptr);
}

TEST(Input2Context, KeysReachTheirActions)
{
    Ctx c;
    int up = 0, other = 0;
    Input2Action *a = INPUT2_AddAction(c.in, "Up", &up);
    Input2Action *b = INPUT2_AddAction(c.in, "Other", &other);
    INPUT2_BindKey(a, INPUT2_KEY_UP, 0);
    INPUT2_BindKey(a, INPUT2_GP1_BTN_DPAD_UP, 1);
    EXPECT_EQ(INPUT2_GetActionKey(a, 0), INPUT2_KEY_UP);
    EXPECT_EQ(INPUT2_GetActionKey(a, 5), 0);
    EXPECT_EQ(INPUT2_GetActionKey(nullptr, 0), 0);

    /* Repeats are ignored: the output stays 1 until the key-up. */
    SDL_Event e = keyEvent(SDL_SCANCODE_UP, true);
    INPUT2_HandleEvent(c.in, &e);
    EXPECT_EQ(up, 1);
    e = keyEvent(SDL_SCANCODE_UP, false, 1);
    INPUT2_HandleEvent(c.in, &e);
    EXPECT_EQ(up, 1);
    EXPECT_EQ(INPUT2_GetKeyState(c.in, INPUT2_KEY_UP), 1);
    EXPECT_EQ(INPUT2_GetFirstPressedKey(c.in), INPUT2_KEY_UP);

    /* Binding a key that another action holds moves it. */
    INPUT2_BindKey(b, INPUT2_KEY_UP, 2);
    EXPECT_EQ(INPUT2_GetActionKey(a, 0), 0);
    EXPECT_EQ(INPUT2_GetActionKey(b, 2), INPUT2_KEY_UP);
    EXPECT_EQ(c.in->keys[INPUT2_KEY_UP].bound, b);
    e = keyEvent(SDL_SCANCODE_UP, false);
    INPUT2_HandleEvent(c.in, &e);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(up, 1); /* no longer bound to the key */

    /* Slots beyond the record and keys beyond the table are ignored. */
    INPUT2_BindKey(a, INPUT2_KEY_W, 5);
    INPUT2_BindKey(a, 176, 0);
    INPUT2_BindKey(a, -3, 0);
    INPUT2_ClearKeySlot(a, 99);
    EXPECT_EQ(c.in->keys[INPUT2_KEY_W].bound, nullptr);

    INPUT2_BindKey(a, INPUT2_KEY_W, 3);
    INPUT2_UnbindKeySlot(a, 3);
    EXPECT_EQ(INPUT2_GetActionKey(a, 3), 0);
    EXPECT_EQ(c.in->keys[INPUT2_KEY_W].bound, nullptr);
    INPUT2_BindKey(a, INPUT2_KEY_W, 3);
    INPUT2_UnbindKeyEverywhere(c.in, INPUT2_KEY_W);
    EXPECT_EQ(INPUT2_GetActionKey(a, 3), 0);

    /* Unmapped scancodes land on key 0, which is bound to nothing. */
    e = keyEvent(SDL_SCANCODE_NONUSBACKSLASH, true);
    INPUT2_HandleEvent(c.in, &e);
    EXPECT_EQ(INPUT2_GetKeyState(c.in, 0), 1);
    EXPECT_EQ(INPUT2_GetKeyState(nullptr, INPUT2_KEY_UP), 0);
    INPUT2_HandleEvent(c.in, nullptr);
    INPUT2_HandleEvent(nullptr, &e);
}

TEST(Input2Context, AxesSumIntoTheirActions)
{
    Ctx c;
    float out = 5.0f;
    Input2AxisAction *lx = INPUT2_AddAxisAction(c.in, "LX", &out);
    INPUT2_BindAxis(lx, INPUT2_AXIS_GP1_LX, 0);
    INPUT2_BindAxis(lx, INPUT2_AXIS_GP2_LX, 1);
    c.in->axes[INPUT2_AXIS_GP1_LX].value = 0.25f;
    c.in->axes[INPUT2_AXIS_GP2_LX].value = 0.5f;
    c.in->axes[INPUT2_AXIS_GP2_LX].scale = -1.0f;
    INPUT2_Update(c.in);
    EXPECT_EQ(out, -0.25f);
    EXPECT_EQ(INPUT2_GetAxis(c.in, INPUT2_AXIS_GP2_LX), -0.5f);
    EXPECT_EQ(INPUT2_GetAxis(nullptr, INPUT2_AXIS_GP2_LX), 0.0f);
    INPUT2_UnbindAxisSlot(lx, 1);
    INPUT2_Update(c.in);
    EXPECT_EQ(out, 0.25f);
    float other = 0;
    Input2AxisAction *o = INPUT2_AddAxisAction(c.in, "Other", &other);
    INPUT2_BindAxis(o, INPUT2_AXIS_GP1_LX, 3);
    EXPECT_EQ(lx->axes[0], 0);
    EXPECT_EQ(o->axes[3], INPUT2_AXIS_GP1_LX);
}

TEST(Input2Context, MenuPredicatesAndConsumers)
{
    Ctx c;
    EXPECT_FALSE(INPUT2_NavUp(nullptr));
    c.in->axes[INPUT2_AXIS_GP3_LY].value = -0.2f;
    EXPECT_TRUE(INPUT2_NavUp(c.in));
    EXPECT_FALSE(INPUT2_NavDown(c.in));
    c.in->axes[INPUT2_AXIS_GP3_LY].value = -0.19f;
    EXPECT_FALSE(INPUT2_NavUp(c.in));
    c.in->axes[INPUT2_AXIS_GP2_RT].value = 0.05f;
    EXPECT_TRUE(INPUT2_NavRightTrigger(c.in));
    EXPECT_FALSE(INPUT2_NavLeftTrigger(c.in));

    struct {
        int key;
        int (*nav)(const Input2Context *);
        int (*member)(int);
    } rows[] = {
        {INPUT2_KEY_NUMPAD_2, INPUT2_NavDown, INPUT2_IsNavDownKey},
        {INPUT2_GP4_BTN_DPAD_UP, INPUT2_NavUp, INPUT2_IsNavUpKey},
        {INPUT2_KEY_NUMPAD_4, INPUT2_NavLeft, INPUT2_IsNavLeftKey},
        {INPUT2_GP2_BTN_DPAD_RIGHT, INPUT2_NavRight, INPUT2_IsNavRightKey},
        {INPUT2_KEY_SPACE, INPUT2_NavAccept, INPUT2_IsNavAcceptKey},
        {INPUT2_GP3_BTN_START, INPUT2_NavStart, INPUT2_IsNavStartKey},
        {INPUT2_KEY_ESCAPE, INPUT2_NavBack, INPUT2_IsNavBackKey},
        {INPUT2_GP1_BTN_X, INPUT2_NavDelete, INPUT2_IsNavDeleteKey},
        {INPUT2_KEY_E, INPUT2_NavAlt, INPUT2_IsNavAltKey},
        {INPUT2_GP1_BTN_LB, INPUT2_NavTabPrev, INPUT2_IsNavTabPrevKey},
        {INPUT2_KEY_X, INPUT2_NavTabNext, INPUT2_IsNavTabNextKey},
        {INPUT2_GP1_BTN_SELECT, INPUT2_NavSelect, INPUT2_IsNavSelectKey},
        {INPUT2_KEY_S, INPUT2_NavLookDown, nullptr},
        {INPUT2_KEY_W, INPUT2_NavLookUp, nullptr},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(INPUT2_KeyName(row.key));
        Ctx fresh;
        EXPECT_FALSE(row.nav(fresh.in));
        fresh.in->keys[row.key].state = 1;
        EXPECT_TRUE(row.nav(fresh.in));
        if (row.member) {
            EXPECT_TRUE(row.member(row.key));
        }
    }
    /* Tab keys answer on pad 1 only. */
    EXPECT_FALSE(INPUT2_IsNavTabPrevKey(INPUT2_GP2_BTN_LB));
    EXPECT_TRUE(INPUT2_IsNavDeleteKey(INPUT2_GP4_BTN_X));
    EXPECT_FALSE(INPUT2_IsNavAcceptKey(INPUT2_KEY_A));

    /* Consuming accept while ENTER is held: it reads 0 until pressed again. */
    int accept = 0;
    Input2Action *a = INPUT2_AddAction(c.in, "Accept", &accept);
    INPUT2_BindKey(a, INPUT2_KEY_ENTER, 0);
    SDL_Event e = keyEvent(SDL_SCANCODE_RETURN, true);
    INPUT2_HandleEvent(c.in, &e);
    EXPECT_TRUE(INPUT2_NavAccept(c.in));
    INPUT2_ClearNavAccept(c.in);
    EXPECT_FALSE(INPUT2_NavAccept(c.in));
    EXPECT_EQ(accept, 0);
    e = keyEvent(SDL_SCANCODE_RETURN, true, 1);
    INPUT2_HandleEvent(c.in, &e);
    EXPECT_EQ(accept, 0);
    e = keyEvent(SDL_SCANCODE_RETURN, false);
    INPUT2_HandleEvent(c.in, &e);
    e = keyEvent(SDL_SCANCODE_RETURN, true);
    INPUT2_HandleEvent(c.in, &e);
    EXPECT_EQ(accept, 1);

    /* The direction consumers also release the sticks past the threshold. */
    c.in->axes[INPUT2_AXIS_GP3_LY].value = -0.7f;
    c.in->axes[INPUT2_AXIS_GP1_LY].value = 0.7f;
    INPUT2_ClearNavUp(c.in);
    EXPECT_EQ(c.in->axes[INPUT2_AXIS_GP3_LY].value, 0.0f);
    EXPECT_EQ(c.in->axes[INPUT2_AXIS_GP1_LY].value, 0.7f);
}

class Input2Controllers : public SdlInputTest {};

TEST_F(Input2Controllers, VirtualControllersFillAndFreeSlots)
{
    CaptureLogs();
    Ctx c;
    int pressed = 0;
    Input2Action *jump = INPUT2_AddAction(c.in, "Jump", &pressed);
    INPUT2_BindKey(jump, INPUT2_GP2_BTN_A, 2);

    int devices[5];
    for (int i = 0; i < 5; i++)
        devices[i] = attach();
    pump(c.in);
    for (int slot = 0; slot < 4; slot++)
        EXPECT_NE(c.in->controllers[slot].controller, nullptr) << slot;
    EXPECT_EQ(CountLog("Can't register controller \"Virtual Controller\", out of slots.", VX_LOG_WARNING, "INPUT"),
              1);
    EXPECT_EQ(CountLog("Registering controller \"Virtual Controller\", slot 3", VX_LOG_INFO, "INPUT"), 1);
    EXPECT_EQ(CountLog("  Serial:          <no serial>", VX_LOG_DEBUG, "INPUT"), 4);

    /* A button of the controller in slot 1 is pad 2's button. */
    SDL_JoystickSetVirtualButton(joystick(c.in, 1), SDL_CONTROLLER_BUTTON_A, 1);
    pump(c.in);
    EXPECT_EQ(INPUT2_GetKeyState(c.in, INPUT2_GP2_BTN_A), 1);
    EXPECT_EQ(pressed, 1);
    SDL_JoystickSetVirtualButton(joystick(c.in, 1), SDL_CONTROLLER_BUTTON_A, 0);
    pump(c.in);
    EXPECT_EQ(pressed, 0);

    /* -32768 is exactly -1.0. */
    SDL_JoystickSetVirtualAxis(joystick(c.in, 0), SDL_CONTROLLER_AXIS_LEFTY, -32768);
    SDL_JoystickSetVirtualAxis(joystick(c.in, 0), SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    pump(c.in);
    EXPECT_EQ(INPUT2_GetAxis(c.in, INPUT2_AXIS_GP1_LY), -1.0f);
    EXPECT_EQ(INPUT2_GetAxis(c.in, INPUT2_AXIS_GP1_RX), 32767.0f / 32768.0f);
    EXPECT_TRUE(INPUT2_NavUp(c.in));

    /* Removing controller 2 frees slot 1; the next controller takes it. */
    SDL_JoystickID second = c.in->controllers[1].instanceId;
    SDL_JoystickDetachVirtual(devices[1]);
    pump(c.in);
    EXPECT_EQ(c.in->controllers[1].controller, nullptr);
    EXPECT_EQ(c.in->controllers[1].instanceId, -1);
    EXPECT_EQ(CountLog("Unregistering controller in slot 1", VX_LOG_INFO, "INPUT"), 1);
    attach();
    pump(c.in);
    EXPECT_NE(c.in->controllers[1].controller, nullptr);
    EXPECT_NE(c.in->controllers[1].instanceId, second);

    /* Events of a controller without a slot are ignored. */
    SDL_Event e = {};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.which = 9999;
    e.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    e.cbutton.state = SDL_PRESSED;
    INPUT2_HandleEvent(c.in, &e);
    EXPECT_EQ(INPUT2_GetFirstPressedKey(c.in), 0);
    for (int slot = 0; slot < 4; slot++) {
        e = {};
        e.type = SDL_CONTROLLERDEVICEREMOVED;
        e.cdevice.which = c.in->controllers[slot].instanceId;
        INPUT2_HandleEvent(c.in, &e);
    }
}

TEST_F(Input2Controllers, SyntheticKeysThroughTheQueue)
{
    Ctx c;
    int out = 0;
    Input2Action *a = INPUT2_AddAction(c.in, "Fire", &out);
    INPUT2_BindKey(a, INPUT2_KEY_LCTRL, 0);
    pushKey(SDL_SCANCODE_LCTRL, true);
    pump(c.in);
    EXPECT_EQ(out, 1);
    pushKey(SDL_SCANCODE_LCTRL, false);
    pump(c.in);
    EXPECT_EQ(out, 0);
}

} // namespace
