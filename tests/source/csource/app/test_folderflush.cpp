/* After each rename into place of config.ini and of a save blob, the folder is flushed
 * too: a rename reaches the disk only with its folder, and a power loss could otherwise
 * lose it. This test file defines rename and fsync for the test executable: the game's
 * calls (its library is linked into the executable) reach these definitions, which
 * note what they were asked while a test records and hand every call on to the C
 * library's own. */
#include <dlfcn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "source/csource/app/config.h"
#include "source/csource/app/savemanager.h"
#include "tests/source/csource/game_test_support.h"

namespace {

/* A rename into place (to) or a flush of a folder (its device and inode). */
struct FileEvent {
    bool rename;
    std::string to;
    dev_t dev;
    ino_t ino;
};

std::mutex g_eventsLock;
bool g_recording;
std::vector<FileEvent> g_events;

void Note(const FileEvent &e)
{
    std::lock_guard<std::mutex> hold(g_eventsLock);
    if (g_recording)
        g_events.push_back(e);
}

} // namespace

extern "C" int rename(const char *from, const char *to) noexcept
{
    static auto real = (int (*)(const char *, const char *))dlsym(RTLD_NEXT, "rename");
    int result = real(from, to);
    if (result == 0)
        Note({true, to, 0, 0});
    return result;
}

extern "C" int fsync(int fd)
{
    static auto real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
        Note({false, "", st.st_dev, st.st_ino});
    return real(fd);
}

namespace {

class FolderFlush : public GameFileTest {
protected:
    void SetUp() override
    {
        GameFileTest::SetUp();
        record(true);
    }
    void TearDown() override
    {
        record(false);
        GameFileTest::TearDown();
    }
    static void record(bool on)
    {
        std::lock_guard<std::mutex> hold(g_eventsLock);
        g_recording = on;
        g_events.clear();
    }
    /* Whether a flush of the file's folder follows its last rename into place. */
    static bool flushedAfterRename(const std::string &file)
    {
        struct stat folder;
        if (stat(std::filesystem::path(file).parent_path().c_str(), &folder) != 0)
            return false;
        std::lock_guard<std::mutex> hold(g_eventsLock);
        bool renamed = false, flushed = false;
        for (const FileEvent &e : g_events) {
            if (e.rename && e.to == file)
                renamed = true, flushed = false;
            else if (!e.rename && renamed && e.dev == folder.st_dev && e.ino == folder.st_ino)
                flushed = true;
        }
        return renamed && flushed;
    }
};

TEST_F(FolderFlush, ConfigIniAndSaveBlobsFlushTheirFolderAfterTheRename)
{
    std::filesystem::create_directories(path("prefs"));
    GameConfig config;
    CONFIG_SetDefaults(&config);
    std::string ini = path("prefs/config.ini");
    ASSERT_EQ(CONFIG_WriteFile(ini.c_str(), &config), 0);
    EXPECT_TRUE(flushedAfterRename(ini)) << "config.ini";

    std::filesystem::create_directories(path("save"));
    ASSERT_TRUE(SaveManager::Initialize(path("save").c_str()));
    ASSERT_TRUE(SaveManager::WriteBlob("game.sav", (const uint8_t *)"progress", 8));
    EXPECT_TRUE(flushedAfterRename(path("save/game.sav"))) << "game.sav";
}

} // namespace
