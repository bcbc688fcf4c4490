/*
 * test_main.cpp -- the main of every test executable: the environment all tests expect,
 * whether they run under ctest or by hand. Values already set are kept, except the XDG
 * cache and state folders: each test process has its own, so nothing a test runs (the
 * Vulkan driver's shader cache above all) writes into the account's real home.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

/* The process's own XDG folders, removed at its end (not by a child forked from it). */
std::string g_xdgRoot;
pid_t g_xdgOwner;

void RemoveXdgRoot()
{
    if (!g_xdgRoot.empty() && getpid() == g_xdgOwner) {
        std::error_code ec;
        std::filesystem::remove_all(g_xdgRoot, ec);
    }
}

void UseOwnXdgFolders()
{
    char tmpl[] = "/tmp/tarq-test-xdg-XXXXXX";
    if (!mkdtemp(tmpl))
        return;
    g_xdgRoot = tmpl;
    g_xdgOwner = getpid();
    atexit(RemoveXdgRoot);
    /* The data and config folders are left to the tests that move HOME (their fixture
     * sets those): a test may read where SDL puts the preference folder under HOME. */
    for (const char *name : {"XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const std::string folder = g_xdgRoot + "/" + name;
        std::filesystem::create_directories(folder);
        setenv(name, folder.c_str(), 1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("TARQ_GAME_DIR", TARQ_TEST_GAME_DIR, 0);
    setenv("TARQ_SOURCE_DIR", TARQ_TEST_SOURCE_DIR, 0);
    UseOwnXdgFolders();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
