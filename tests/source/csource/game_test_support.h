/*
 * game_test_support.h -- the fixtures of the game's tests: the library begun afresh (and
 * in a fresh folder for GameFileTest) with every module of the game back at its
 * program-start state, before and after each test, and SDL's log given back its output
 * function if the test captured it. Fixtures build on these and never
 * clear chosen globals themselves (app/gamereset.h says how a module joins the reset).
 */
#pragma once

#include <stdlib.h>

#include <string>

#include "source/csource/app/gamereset.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"

class GameTest : public VxLibraryTest {
protected:
    void SetUp() override
    {
        VxLibraryTest::SetUp();
        GAME_ResetAll();
    }
    void TearDown() override
    {
        GAME_ResetAll();
        ReleaseLogs();
        VxLibraryTest::TearDown();
    }
};

class GameFileTest : public VxLibraryFileTest {
protected:
    void SetUp() override
    {
        VxLibraryFileTest::SetUp();
        GAME_ResetAll();
    }
    void TearDown() override
    {
        GAME_ResetAll();
        ReleaseLogs();
        VxLibraryFileTest::TearDown();
    }
};

/* For a child that runs the game executable: under the sanitizer build the game's leak
 * check at exit would see what the software Vulkan driver keeps after the loader has
 * unloaded it, as an unknown module; the game's own leaks are counted by its in-process
 * tests. */
inline void LeaveLeaksToTheInProcessTests()
{
    const char *asan = getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
}
