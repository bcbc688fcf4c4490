/*
 * input_test_sdl.h -- SDL set-up for the input tests: the game-controller subsystem
 * with virtual controllers, and synthetic events pushed through SDL's queue.
 */
#pragma once

#include <SDL.h>

#include <vector>

#include "source/csource/app/input2.h"
#include "tests/source/csource/game_test_support.h"

class SdlInputTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override
    {
        for (int i = SDL_NumJoysticks() - 1; i >= 0; i--)
            if (SDL_JoystickIsVirtual(i))
                SDL_JoystickDetachVirtual(i);
        SDL_Quit();
        GameTest::TearDown();
    }
    /* Plugs in a virtual game controller: 6 axes and 15 buttons in SDL's order. */
    int attach()
    {
        int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
        EXPECT_GE(index, 0) << SDL_GetError();
        return index;
    }
    /* Hands every queued event to the input context, as the main loop does. */
    void pump(Input2Context *input)
    {
        SDL_JoystickUpdate();
        SDL_Event e;
        while (SDL_PollEvent(&e))
            INPUT2_HandleEvent(input, &e);
    }
    static SDL_Joystick *joystick(Input2Context *input, int slot)
    {
        return SDL_GameControllerGetJoystick(input->controllers[slot].controller);
    }
    static void pushKey(SDL_Scancode code, bool down, int repeat = 0)
    {
        SDL_Event e = {};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = (Uint8)repeat;
        e.key.keysym.scancode = code;
        SDL_PushEvent(&e);
    }
};
