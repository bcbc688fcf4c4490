/*
 * camera_test_support.h -- the legacy camera's tests share a fixture: the whole game
 * at its start values (camera, follow camera, pad, sticks, buttons, settings), then the
 * remaster pad, a dead zone of 0.2, level style 3, a game link answering from the
 * fixture, and a small strat pool for the subjects.
 */
#pragma once

#include <gtest/gtest.h>

#include "source/csource/app/config.h"
#include "source/csource/app/gameinput.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/app/save.h"
#include "source/csource/world/camera.h"
#include "source/csource/world/followcamera.h"
#include "source/csource/world/levelstate.h"
#include "tests/source/csource/game_test_support.h"
#include "tests/source/csource/world/strat_pool.h"

namespace camtest {

struct LinkAnswers {
    Strat *player = nullptr;
    int paused = 0;
    int recentre = 0;
    int islandLevel = 0;
    int gameState = GS_GAME;
};

inline LinkAnswers &Answers()
{
    static LinkAnswers a;
    return a;
}

/* The camera's game link answering from Answers(), which starts afresh. */
inline void InstallLink()
{
    Answers() = LinkAnswers();
    CameraGameLink link = {};
    link.player = [] { return Answers().player; };
    link.playerPaused = [] { return Answers().paused; };
    link.recentreAnim = [] { return Answers().recentre; };
    link.islandLevel = [] { return Answers().islandLevel; };
    link.gameState = [] { return Answers().gameState; };
    CAMERA_SetGameLink(&link);
}

class CameraTest : public GameTest {
protected:
    collbuild::TestPool pool;

    void SetUp() override
    {
        GameTest::SetUp();
        InstallLink();
        g_PadType = PAD_REMASTER;
        g_GameConfig.deadZone = 0.2f;
        CurrentStyle = 3;
    }
    /* A subject strat: the player unless said otherwise. */
    Strat *Subject(vx_int32 x, vx_int32 y, vx_int32 z, vx_uint16 yaw, bool player = true)
    {
        Strat *s = pool.Add(1, x, y, z, yaw);
        if (player) {
            pool.Player(s);
            Answers().player = s;
        }
        s->floorHeight = y;
        CameraRig.subject = s;
        return s;
    }
    /* A button pressed this tick (and not the tick before). */
    static void Press(ButtonState *b)
    {
        ClearButtonState(b);
        UpdateButtonState(b, 1);
    }
};

} // namespace camtest
