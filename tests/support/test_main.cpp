/*
 * test_main.cpp -- the main of every test executable: the environment all tests expect,
 * whether they run under ctest or by hand. Values already set are kept.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

int main(int argc, char **argv)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("TARQ_GAME_DIR", TARQ_TEST_GAME_DIR, 0);
    setenv("TARQ_SOURCE_DIR", TARQ_TEST_SOURCE_DIR, 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
