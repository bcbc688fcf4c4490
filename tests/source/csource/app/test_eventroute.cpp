/* The main loop's event routing: which events reach the input context and the UI. */
#include <SDL.h>

#include "source/csource/app/appwiring.h"
#include "source/csource/app/config.h"
#include "source/csource/world/worldcalls.h"
#include "source/csource/app/input2.h"
#include "source/csource/app/tarqmain.h"
#include "tests/source/csource/game_test_support.h"
#include "ui/tarqui.h"

namespace {

class EventRouting : public GameFileTest {
protected:
    void SetUp() override
    {
        GameFileTest::SetUp();
        CONFIG_SetDefaults(&g_GameConfig);
        g_GameConfig.windowMode = 0;
        ASSERT_EQ(APP_CreateInput(), 1);
        g_tarqUI = CreateTarqUI(nullptr);
    }
    void TearDown() override
    {
        GameFileTest::TearDown();
    }
    static SDL_Event key(Uint32 type, SDL_Scancode code, SDL_Keycode sym, Uint16 mod = 0, Uint8 repeat = 0)
    {
        SDL_Event e;
        SDL_zero(e);
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.scancode = code;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        return e;
    }
};

TEST_F(EventRouting, KeysReachInputAndUiButAltReturnOnlyTheUi)
{
    SDL_Event down = key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN);
    EXPECT_EQ(MainLoopHandleEvent(&down), 1);
    EXPECT_EQ(INPUT2_GetKeyState(g_input, INPUT2_KEY_ENTER), 1);
    EXPECT_EQ(g_tarqUI->EventCount(), 1);
    SDL_Event up = key(SDL_KEYUP, SDL_SCANCODE_RETURN, SDLK_RETURN);
    MainLoopHandleEvent(&up);
    EXPECT_EQ(INPUT2_GetKeyState(g_input, INPUT2_KEY_ENTER), 0);

    /* Alt+Return cycles the window mode and is the UI's alone; a held repeat does nothing more. */
    SDL_Event alt = key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    EXPECT_EQ(MainLoopHandleEvent(&alt), 1);
    EXPECT_EQ(g_GameConfig.windowMode, 1);
    EXPECT_EQ(INPUT2_GetKeyState(g_input, INPUT2_KEY_ENTER), 0);
    EXPECT_EQ(g_tarqUI->EventCount(), 3);
    SDL_Event repeat = key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, 1);
    MainLoopHandleEvent(&repeat);
    EXPECT_EQ(g_GameConfig.windowMode, 1);
    EXPECT_EQ(g_tarqUI->EventCount(), 4);
}

TEST_F(EventRouting, SemicolonTogglesTheOverlayAndQuitEndsTheLoop)
{
    SCENE_SetOverlayLinked(0);
    SDL_Event semi = key(SDL_KEYDOWN, SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON);
    MainLoopHandleEvent(&semi);
    EXPECT_EQ(SCENE_IsOverlayLinked(), 1);
    MainLoopHandleEvent(&semi);
    EXPECT_EQ(SCENE_IsOverlayLinked(), 0);

    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    EXPECT_EQ(MainLoopHandleEvent(&quit), 0);
}

TEST_F(EventRouting, ControllerEventsAndTheActiveController)
{
    SDL_Event button;
    SDL_zero(button);
    button.type = SDL_CONTROLLERBUTTONDOWN;
    button.cbutton.which = 7;
    button.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    button.cbutton.state = SDL_PRESSED;
    MainLoopHandleEvent(&button); /* from a controller that is not the active one: UI only */
    EXPECT_EQ(INPUT2_GetFirstPressedKey(g_input), 0);
    EXPECT_EQ(g_tarqUI->EventCount(), 1);
    g_activeController = 7;
    MainLoopHandleEvent(&button);
    EXPECT_EQ(g_tarqUI->EventCount(), 2);

    /* With no controller left the active id is none. */
    SDL_Event removed;
    SDL_zero(removed);
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    removed.cdevice.which = 7;
    MainLoopHandleEvent(&removed);
    EXPECT_EQ(g_activeController, -1);

    /* Mouse events are the UI's only. */
    SDL_Event mouse;
    SDL_zero(mouse);
    mouse.type = SDL_MOUSEMOTION;
    MainLoopHandleEvent(&mouse);
    EXPECT_EQ(g_tarqUI->EventCount(), 4);
}

} // namespace
