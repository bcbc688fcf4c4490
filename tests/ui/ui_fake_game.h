/*
 * ui_fake_game.h -- a game link for the menu tests: UI actions held and consumed as an
 * input context would, the game state and pause, and the interface sounds played.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ui/uicommon.h"
#include "ui/uilink.h"

struct FakeGame {
    bool down[UI_ACTION_COUNT] = {};
    std::vector<int> consumed;
    std::vector<std::pair<std::string, int>> sounds;
    int state = 3;
    int paused = 0;
    int debugEnabled = -1;
    int cheats = 0;

    static FakeGame &Get()
    {
        static FakeGame game;
        return game;
    }
    /* Resets the fake and installs it as the game link; root is the game folder's
     * "remaster" folder when UI files are read from it (empty: none). */
    static FakeGame &Install(const std::string &root = std::string())
    {
        Get() = FakeGame();
        Root() = root;
        UIGameLink link = {};
        link.makePath2 = [](int, const char *part1, const char *part2) -> char * {
            static std::string path;
            path = Root() + "/" + part1 + "/" + part2;
            return path.data();
        };
        link.uiActionDown = [](int a) { return Get().down[a] ? 1 : 0; };
        /* A consumed action reads as up until it is pressed again. */
        link.uiActionConsume = [](int a) {
            Get().consumed.push_back(a);
            Get().down[a] = false;
        };
        link.gameState = [] { return Get().state; };
        link.gamePaused = [] { return Get().paused; };
        link.setGamePaused = [](int p) { Get().paused = p; };
        link.playUISound = [](const char *name, int volume) { Get().sounds.emplace_back(name, volume); };
        link.cheatsEnabled = [] { return Get().cheats; };
        link.setDebugUIEnabled = [](int e) { Get().debugEnabled = e; };
        UI_SetGameLink(&link);
        return Get();
    }
    static std::string &Root()
    {
        static std::string root;
        return root;
    }
};
