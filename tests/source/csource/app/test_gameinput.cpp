#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "source/csource/app/config.h"
#include "source/csource/app/gameinput.h"
#include "tests/source/csource/app/input_test_sdl.h"
#include "tests/source/csource/game_test_support.h"
#include "tools/mkdemo/demowrite.h"

namespace {

/* What the pad reader sees of the game world in these tests. */
struct World {
    int demo = 0;
    int style = -1;
    uint32_t ticks = 100;
    int hasPlayer = 0;
    uint32_t flags2 = 0;
    int playerYaw = 0, cameraYaw = 0;
    int32_t state = 0;
    uint8_t anim[3] = {0, 0, 0}; /* swim stroke, turn to stick, four-way */
    int32_t moveFlag = 0;
    int32_t control[32] = {};
    int animSet = -1;
} g_world;

void installWorld()
{
    g_world = World();
    PadGameLink link = {};
    link.isDemoState = [] { return g_world.demo; };
    link.levelStyle = [] { return g_world.style; };
    link.levelTickCount = [] { return g_world.ticks; };
    link.player = []() -> void * { return g_world.hasPlayer ? &g_world : nullptr; };
    link.playerFlags2 = [](void *) { return g_world.flags2; };
    link.playerYaw = [](void *) { return g_world.playerYaw; };
    link.cameraYaw = [] { return g_world.cameraYaw; };
    link.setPlayerAnim = [](void *, int anim) { g_world.animSet = anim; };
    link.playerState = &g_world.state;
    link.swimStrokeFlag = &g_world.anim[0];
    link.turnToStickFlag = &g_world.anim[1];
    link.fourWayFlag = &g_world.anim[2];
    link.playerMoveFlag = &g_world.moveFlag;
    link.playerControl = g_world.control;
    PAD_SetGameLink(&link);
}

/* The pad as at program start (the fixture's reset), with the defaults and the world. */
void resetPad()
{
    PAD_Reset();
    CONFIG_SetDefaults(&g_GameConfig);
    installWorld();
}

class GameInput : public GameFileTest {
protected:
    void SetUp() override
    {
        GameFileTest::SetUp();
        resetPad();
        input_ = INPUT2_Create();
    }
    void TearDown() override
    {
        INPUT2_Destroy(input_);
        GameFileTest::TearDown();
    }
    Input2Context *input_ = nullptr;
};

TEST_F(GameInput, DefaultAndConfiguredBindings)
{
    SetupInputBindings(input_);
    const int defaults[LKEY_COUNT][2] = {
        {INPUT2_KEY_UP, INPUT2_GP1_BTN_DPAD_UP},       {INPUT2_KEY_DOWN, INPUT2_GP1_BTN_DPAD_DOWN},
        {INPUT2_KEY_LEFT, INPUT2_GP1_BTN_DPAD_LEFT},   {INPUT2_KEY_RIGHT, INPUT2_GP1_BTN_DPAD_RIGHT},
        {INPUT2_KEY_Z, INPUT2_GP1_BTN_LB},             {INPUT2_KEY_X, INPUT2_GP1_BTN_RB},
        {INPUT2_KEY_LCTRL, INPUT2_GP1_BTN_X},          {INPUT2_KEY_SPACE, INPUT2_GP1_BTN_A},
        {INPUT2_KEY_LSHIFT, INPUT2_GP1_BTN_B},         {INPUT2_KEY_W, INPUT2_GP1_BTN_Y},
        {INPUT2_KEY_Q, 0},                             {INPUT2_KEY_A, 0},
        {INPUT2_KEY_R, INPUT2_GP1_BTN_RS},             {INPUT2_KEY_ENTER, INPUT2_GP1_BTN_START},
        {INPUT2_KEY_TAB, INPUT2_GP1_BTN_SELECT},
    };
    for (int k = 0; k < LKEY_COUNT; k++) {
        SCOPED_TRACE(LogicalKeyTokens[k]);
        Input2Action *action = g_LogicalKeyActions[k];
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(INPUT2_FindAction(input_, LogicalKeyTokens[k]), action);
        EXPECT_EQ(INPUT2_GetActionKey(action, 0), defaults[k][0]);
        for (int pad = 0; pad < 4; pad++)
            EXPECT_EQ(INPUT2_GetActionKey(action, 1 + pad), defaults[k][1] ? defaults[k][1] + 14 * pad : 0);
    }
    for (int a = 0; a < LAXIS_COUNT; a++)
        for (int pad = 0; pad < 4; pad++)
            EXPECT_EQ(g_LogicalAxisActions[a]->axes[pad], 1 + 6 * pad + a);
    EXPECT_EQ(g_PadType, PAD_REMASTER);

    /* Keys from config.ini: W moves from the camera control to the jump; a key the file
     * could not name leaves the keyboard slot empty and binds nothing to key 0. */
    INPUT2_Destroy(input_);
    input_ = INPUT2_Create();
    g_GameConfig.inputKeys[LKEY_JUMP] = INPUT2_KEY_W;
    g_GameConfig.inputKeys[LKEY_CAMERA_CONTROL] = INPUT2_KEY_SPACE;
    g_GameConfig.inputKeys[LKEY_MOVE_FORWARDS] = 0;
    g_GameConfig.padType = PAD_NORMAL;
    SetupInputBindings(input_);
    EXPECT_EQ(INPUT2_GetActionKey(g_LogicalKeyActions[LKEY_JUMP], 0), INPUT2_KEY_W);
    EXPECT_EQ(INPUT2_GetActionKey(g_LogicalKeyActions[LKEY_CAMERA_CONTROL], 0), INPUT2_KEY_SPACE);
    EXPECT_EQ(INPUT2_GetActionKey(g_LogicalKeyActions[LKEY_MOVE_FORWARDS], 0), 0);
    EXPECT_EQ(INPUT2_GetActionKey(g_LogicalKeyActions[LKEY_MOVE_FORWARDS], 1), INPUT2_GP1_BTN_DPAD_UP);
    EXPECT_EQ(input_->keys[INPUT2_KEY_NONE].bound, nullptr);
    EXPECT_EQ(g_PadType, PAD_NORMAL);
    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = SDL_SCANCODE_NONUSBACKSLASH; /* a key without an id */
    INPUT2_HandleEvent(input_, &e);
    EXPECT_EQ(g_LogicalKeys[LKEY_MOVE_FORWARDS], 0);
    e.key.keysym.scancode = SDL_SCANCODE_UP; /* the default key is not bound either */
    INPUT2_HandleEvent(input_, &e);
    EXPECT_EQ(g_LogicalKeys[LKEY_MOVE_FORWARDS], 0);

    /* Registration refused (the names are taken): records stay null, nothing crashes. */
    SetupInputBindings(input_);
    EXPECT_EQ(g_LogicalKeyActions[0], nullptr);
    ReadPad(0);
    EXPECT_EQ(g_PadHeld, 0u);
}

TEST_F(GameInput, DeadZoneAndSticks)
{
    struct {
        float value, expected;
    } dz[] = {{-0.6f, -0.5f}, {0.1f, 0.0f}, {0.2f, 0.0f}, {-0.2f, 0.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f},
              {0.6f, 0.5f}};
    for (auto &row : dz)
        EXPECT_FLOAT_EQ(ApplyDeadZone(row.value), row.expected) << row.value;
    g_GameConfig.deadZone = 1.0f;
    EXPECT_EQ(ApplyDeadZone(0.5f), 0.0f);
    EXPECT_EQ(ApplyDeadZone(1.0f), 0.0f);
    g_GameConfig.deadZone = 0.2f;

    struct {
        float x, y;
        int32_t magnitude, angle; /* angle -1: not checked */
    } sticks[] = {
        {0.1f, -0.9f, 58982, 0},   /* x inside the dead zone */
        {-1.0f, 0.0f, 65536, 1024}, /* left */
        {0.0f, 1.0f, 65536, 2048},  /* down */
        {1.0f, 0.0f, 65536, 3072},  /* right */
        {0.0f, -1.0f, 65536, 0},    /* up */
        {0.7f, 0.7f, 64877, 2560},  /* down-right */
        {-0.5f, -0.5f, 46340, 512}, /* up-left */
        {0.15f, 0.15f, 0, -1},      /* both components inside */
        {0.2f, 0.0f, 0, -1},        /* magnitude at the dead zone */
        {0.25f, 0.0f, 16384, 3072},
        {1.0f, 1.0f, 65536, 2560},  /* clamped to 1 */
    };
    for (auto &row : sticks) {
        SCOPED_TRACE(std::to_string(row.x) + ", " + std::to_string(row.y));
        g_LogicalAxes[LAXIS_LX] = row.x;
        g_LogicalAxes[LAXIS_LY] = row.y;
        g_LogicalAxes[LAXIS_RX] = row.x;
        g_LogicalAxes[LAXIS_RY] = row.y;
        ReadPad(0);
        EXPECT_EQ(g_LeftStickMagnitude, row.magnitude);
        EXPECT_EQ(g_RightStickMagnitude, row.magnitude);
        if (row.angle >= 0) {
            EXPECT_EQ(g_LeftStickAngle, row.angle);
            EXPECT_EQ(g_RightStickAngle, row.angle);
        }
    }
}

TEST_F(GameInput, ClassicPadWord)
{
    enum { NORMAL = 1, REMASTER = 2, ANALOGUE = 4 };
    struct Row {
        const char *name;
        int modes;
        std::vector<int> keys;
        float lx, ly, rx, ry;
        uint32_t word;
    } rows[] = {
        {"forward key", NORMAL | REMASTER, {LKEY_MOVE_FORWARDS}, 0, 0, 0, 0, PAD_FORWARD},
        {"up held, stick down: neither", NORMAL | REMASTER, {LKEY_MOVE_FORWARDS}, 0, 0.5f, 0, 0, 0},
        {"both move keys", NORMAL, {LKEY_MOVE_FORWARDS, LKEY_MOVE_BACKWARDS}, 0, -0.9f, 0, 0, 0},
        {"stick forward", NORMAL, {}, 0, -0.5f, 0, 0, PAD_FORWARD},
        {"stick back and left", NORMAL, {}, -0.5f, 0.5f, 0, 0, PAD_BACKWARD | PAD_TURN_LEFT},
        {"rotate left against the stick", NORMAL, {LKEY_ROTATE_LEFT}, 0.5f, 0, 0, 0, 0},
        {"rotate right", NORMAL, {LKEY_ROTATE_RIGHT}, 0.1f, 0, 0, 0, PAD_TURN_RIGHT},
        {"both rotate keys", NORMAL, {LKEY_ROTATE_LEFT, LKEY_ROTATE_RIGHT}, 0, 0, 0, 0, 0},
        {"right stick right: change direction", NORMAL, {}, 0, 0, 0.5f, 0, PAD_CHANGE_DIRECTION},
        {"right stick left: tail swipe", NORMAL, {}, 0, 0, -0.5f, 0, PAD_TAIL_SWIPE},
        {"right stick up: jump", NORMAL, {}, 0, 0, 0, -0.5f, PAD_JUMP},
        {"right stick ignored in the remaster", REMASTER, {}, 0, 0, 0.5f, -0.5f, 0},
        {"analogue: no directions", ANALOGUE, {LKEY_MOVE_FORWARDS}, -0.5f, -0.5f, 0, 0, 0},
        {"buttons", NORMAL | REMASTER | ANALOGUE,
         {LKEY_START, LKEY_SELECT, LKEY_SIDESTEP_LEFT, LKEY_SIDESTEP_RIGHT, LKEY_TAIL_SWIPE, LKEY_JUMP,
          LKEY_CHANGE_DIRECTION},
         0, 0, 0, 0,
         PAD_START | PAD_SELECT | PAD_SIDESTEP_LEFT | PAD_SIDESTEP_RIGHT | PAD_TAIL_SWIPE | PAD_JUMP |
             PAD_CHANGE_DIRECTION},
    };
    const struct {
        int flag, type;
    } modes[] = {{NORMAL, PAD_NORMAL}, {REMASTER, PAD_REMASTER}, {ANALOGUE, PAD_ANALOGUE}};
    for (const Row &row : rows)
        for (auto mode : modes) {
            if (!(row.modes & mode.flag))
                continue;
            SCOPED_TRACE(std::string(row.name) + " in pad type " + std::to_string(mode.type));
            resetPad();
            g_PadType = mode.type;
            g_PadDigital = 1;
            for (int k : row.keys)
                g_LogicalKeys[k] = 1;
            g_LogicalAxes[LAXIS_LX] = row.lx;
            g_LogicalAxes[LAXIS_LY] = row.ly;
            g_LogicalAxes[LAXIS_RX] = row.rx;
            g_LogicalAxes[LAXIS_RY] = row.ry;
            EXPECT_EQ(BuildPadBits(), row.word);
            EXPECT_EQ(g_PadHeld, row.word);
        }
}

TEST_F(GameInput, PressedReleasedAndDigitalFlag)
{
    g_PadType = PAD_NORMAL;
    g_LogicalKeys[LKEY_JUMP] = 1;
    ReadPad(0);
    EXPECT_EQ(g_PadPressed, PAD_JUMP);
    ReadPad(1);
    EXPECT_EQ(g_PadHeld, PAD_JUMP);
    EXPECT_EQ(g_PadPressed, 0u);
    g_LogicalKeys[LKEY_JUMP] = 0;
    ReadPad(2);
    EXPECT_EQ(g_PadReleased, PAD_JUMP);
    EXPECT_EQ(g_PadPrevious, 0u);

    /* Keys make the input digital, a stick analogue; neither keeps the flag. */
    g_LogicalKeys[LKEY_ROTATE_LEFT] = 1;
    ReadPad(3);
    EXPECT_EQ(g_PadDigital, 1);
    g_LogicalKeys[LKEY_ROTATE_LEFT] = 0;
    ReadPad(4);
    EXPECT_EQ(g_PadDigital, 1);
    g_LogicalAxes[LAXIS_RY] = 0.3f;
    ReadPad(5);
    EXPECT_EQ(g_PadDigital, 0);
    g_LogicalAxes[LAXIS_RY] = 0.0f;
    ReadPad(6);
    EXPECT_EQ(g_PadDigital, 0);

    /* Triggers: the camera buttons and the trigger value. */
    g_LogicalAxes[LAXIS_RT] = 0.6f;
    ReadPad(7);
    EXPECT_FLOAT_EQ(g_PadTrigger, 0.5f);
    EXPECT_TRUE(ButtonJustPressed(&g_CameraDownButton));
    EXPECT_FALSE(GetButtonState(&g_CameraUpButton));
    g_LogicalAxes[LAXIS_RT] = 0.0f;
    ReadPad(8);
    EXPECT_TRUE(ButtonJustReleased(&g_CameraDownButton));

    /* The move flag of a player in the widened state clears control word 25. */
    g_world.hasPlayer = 1;
    g_world.flags2 = PAD_PLAYER_HANGING;
    g_world.moveFlag = 1;
    g_world.control[PAD_PLAYER_CONTROL_MOVE] = 7;
    ReadPad(9);
    EXPECT_EQ(g_world.moveFlag, 0);
    EXPECT_EQ(g_world.control[PAD_PLAYER_CONTROL_MOVE], 0);
}

TEST_F(GameInput, SwimmingLevelIgnoresTheFirst40Ticks)
{
    g_PadType = PAD_REMASTER;
    g_world.style = 11;
    g_world.hasPlayer = 1;
    g_LogicalAxes[LAXIS_LY] = -0.9f;
    g_LogicalKeys[LKEY_START] = 1;
    for (uint32_t t = 0; t < 45; t++) {
        g_world.ticks = t;
        ReadPad(t);
        if (t <= 39) {
            EXPECT_EQ(g_PadHeld, 0u) << t;
            EXPECT_EQ(g_LeftStickMagnitude, 0) << t;
        } else {
            EXPECT_NE(g_PadHeld, 0u) << t;
            EXPECT_GT(g_LeftStickMagnitude, 0) << t;
        }
    }
}

TEST_F(GameInput, CameraRelativeSteering)
{
    g_PadType = PAD_REMASTER;
    g_world.hasPlayer = 1;
    g_LogicalAxes[LAXIS_LY] = -1.0f; /* stick up */
    struct {
        int playerYaw, cameraYaw;
        uint32_t word;
    } rows[] = {
        {0, 0, PAD_FORWARD},           /* facing away from the camera: forward */
        {1024, 0, PAD_TURN_RIGHT},     /* a quarter turn */
        {0, 1024, PAD_TURN_LEFT},
        {2048, 0, PAD_BACKWARD},
        {-2048, 2048, PAD_FORWARD},    /* a whole turn apart */
    };
    for (auto &row : rows) {
        g_world.playerYaw = row.playerYaw;
        g_world.cameraYaw = row.cameraYaw;
        g_PadPrevious = 0;
        ReadPad(0);
        EXPECT_EQ(g_PadDigital, 0);
        EXPECT_EQ(g_PadHeld, row.word) << row.playerYaw << " " << row.cameraYaw;
    }
    /* Without a player the classic reading applies. */
    g_world.hasPlayer = 0;
    g_world.playerYaw = 1024;
    ReadPad(1);
    EXPECT_EQ(g_PadHeld, PAD_FORWARD);
}

TEST_F(GameInput, DemoReplay)
{
    std::vector<uint32_t> words;
    std::string error;
    ASSERT_TRUE(DEMOWRITE_Parse("# walk, jump, turn\n3 FORWARD\n2 forward jump\n1 0x200 # start\n1 END\n",
                                &words, &error))
        << error;
    ASSERT_EQ(words.size(), 7u);
    ASSERT_TRUE(DEMOWRITE_Write(path("MP015_00.DEM"), words, &error)) << error;
    ASSERT_EQ(PAD_LoadDemo(path("MP015_00.DEM").c_str()), 0);
    EXPECT_EQ(g_DemoLength, 7u);
    EXPECT_EQ(g_DemoBuffer[7], DEMO_END); /* the rest stays 0xFF */

    g_world.demo = 1;
    g_PadDigital = 0;
    g_LogicalKeys[LKEY_TAIL_SWIPE] = 1; /* live keys do not reach a replay */
    const uint32_t expected[] = {PAD_FORWARD, PAD_FORWARD, PAD_FORWARD, PAD_FORWARD | PAD_JUMP,
                                 PAD_FORWARD | PAD_JUMP, PAD_START, 0, 0};
    const uint32_t pressed[] = {PAD_FORWARD, 0, 0, PAD_JUMP, 0, PAD_START, 0, 0};
    for (uint32_t t = 0; t < 8; t++) {
        ReadPad(t);
        EXPECT_EQ(g_PadHeld, expected[t]) << t;
        EXPECT_EQ(g_PadPressed, pressed[t]) << t;
        EXPECT_EQ(g_PadDigital, 1);
    }
    ReadPad(2400);
    EXPECT_EQ(g_PadHeld, 0u);
    ReadPad(100000);
    EXPECT_EQ(g_PadHeld, 0u);

    /* A file longer than a recording: only the first 2,400 words. */
    std::string big(10000, '\0');
    big[9596] = 1;
    writeFile("BIG.DEM", big);
    ASSERT_EQ(PAD_LoadDemo(path("BIG.DEM").c_str()), 0);
    EXPECT_EQ(g_DemoLength, 2400u);
    EXPECT_EQ(g_DemoBuffer[2399], 1u);
    /* A ragged tail is not a word. */
    writeFile("ODD.DEM", std::string("\x01\x00\x00\x00\x02\x00", 6));
    ASSERT_EQ(PAD_LoadDemo(path("ODD.DEM").c_str()), 0);
    EXPECT_EQ(g_DemoLength, 1u);
    EXPECT_EQ(g_DemoBuffer[1], DEMO_END);
    /* A missing file: no input, the length as it was. */
    EXPECT_EQ(PAD_LoadDemo(path("MP099_00.DEM").c_str()), -1);
    EXPECT_EQ(g_DemoLength, 1u);
    EXPECT_EQ(g_DemoBuffer[0], DEMO_END);

    EXPECT_FALSE(DEMOWRITE_Parse("2401 FORWARD\n", &words, &error));
    EXPECT_FALSE(DEMOWRITE_Parse("3 FLY\n", &words, &error));
    EXPECT_NE(error.find("line 1"), std::string::npos);
}

TEST_F(GameInput, ButtonStatesAndDisplayModes)
{
    ButtonState b;
    ClearButtonState(&b);
    UpdateButtonState(&b, 1);
    EXPECT_TRUE(ButtonJustPressed(&b));
    UpdateButtonState(&b, 1);
    EXPECT_FALSE(ButtonJustPressed(&b));
    EXPECT_TRUE(GetButtonState(&b));
    UpdateButtonState(&b, 0);
    EXPECT_TRUE(ButtonJustReleased(&b));
    g_LogicalKeys[LKEY_SELECT] = 1;
    EXPECT_TRUE(SelectJustPressed());
    EXPECT_FALSE(SelectJustPressed());

    const std::vector<SDL_DisplayMode> &modes = GetDefaultDisplayModes();
    ASSERT_EQ(modes.size(), 14u);
    EXPECT_EQ(modes[0].w, 7680);
    EXPECT_EQ(modes[0].h, 4320);
    EXPECT_EQ(modes[13].w, 640);
    EXPECT_EQ(modes[13].h, 360);
    EXPECT_EQ(modes[6].w, 1920);
    EXPECT_EQ(modes[6].refresh_rate, 0);
}

class GameInputSdl : public SdlInputTest {
protected:
    void SetUp() override
    {
        SdlInputTest::SetUp();
        resetPad();
        g_PadType = PAD_NORMAL;
    }
    void TearDown() override
    {
        PAD_SetGameLink(nullptr);
        SdlInputTest::TearDown();
    }
};

TEST_F(GameInputSdl, KeyboardAndControllerReachThePadWord)
{
    Input2Context *input = INPUT2_Create();
    SetupInputBindings(input);

    /* A synthetic key press through SDL's queue. */
    pushKey(SDL_SCANCODE_SPACE, true);
    pushKey(SDL_SCANCODE_UP, true);
    pump(input);
    INPUT2_Update(input);
    EXPECT_EQ(g_LogicalKeys[LKEY_JUMP], 1);
    ReadPad(0);
    EXPECT_EQ(g_PadHeld, PAD_JUMP | PAD_FORWARD);
    pushKey(SDL_SCANCODE_SPACE, false);
    pushKey(SDL_SCANCODE_UP, false);
    pump(input);
    ReadPad(1);
    EXPECT_EQ(g_PadHeld, 0u);
    EXPECT_EQ(g_PadReleased, PAD_JUMP | PAD_FORWARD);

    /* A virtual controller: its A button is the jump, its left stick steers. */
    attach();
    pump(input);
    ASSERT_NE(input->controllers[0].controller, nullptr);
    SDL_Joystick *joy = joystick(input, 0);
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_START, 1);
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    pump(input);
    INPUT2_Update(input);
    EXPECT_EQ(g_LogicalAxes[LAXIS_LX], -1.0f);
    ReadPad(2);
    EXPECT_EQ(g_PadHeld, PAD_JUMP | PAD_START | PAD_TURN_LEFT);
    EXPECT_EQ(g_LeftStickMagnitude, 65536);
    EXPECT_EQ(g_LeftStickAngle, 1024);
    EXPECT_EQ(g_PadDigital, 0);
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 0);
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, 0);
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1);
    pump(input);
    INPUT2_Update(input);
    ReadPad(3);
    EXPECT_EQ(g_PadHeld, PAD_START | PAD_BACKWARD);
    EXPECT_EQ(g_PadDigital, 1);
    INPUT2_Destroy(input);
}

} // namespace
