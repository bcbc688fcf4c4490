/*
 * formats_test_support.h -- what the tests of the map, model-set and animation-set readers
 * share: game and level arenas of their own, a log recorder, a stand-in for the wad file
 * system that serves each WAD context from a folder of the generated sample data, the
 * path of that data, and a fixture with all of it installed.
 */
#pragma once

#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "formats/formatsreset.h"
#include "formats/worldservices.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "vorlex/core/fw/vxdiag.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxres.h"

namespace worldtest {


/* A bump arena like the platform's: 8-byte aligned zeroed blocks, marks. */
struct Arena {
    std::vector<unsigned char> block;
    size_t pos = 0;
    void reset(size_t size)
    {
        block.assign(size, 0xAB);
        pos = 0;
    }
    void *alloc(size_t size)
    {
        size_t start = (pos + 7) & ~(size_t)7;
        if (start > block.size() || size > block.size() - start)
            return nullptr;
        pos = start + size;
        memset(block.data() + start, 0, size);
        return block.data() + start;
    }
    void *mark() { return block.data() + pos; }
    void release(void *m)
    {
        unsigned char *p = (unsigned char *)m;
        if (p >= block.data() && p <= block.data() + block.size())
            pos = (size_t)(p - block.data());
    }
};

inline Arena &GameArena()
{
    static Arena a;
    return a;
}
inline Arena &LevelArena()
{
    static Arena a;
    return a;
}

/* The world tests' names for the shared capturer (tests/support/log_capture.h). */
using LogLine = CapturedLine;
inline std::vector<CapturedLine> &Logs() { return CapturedLog(); }
inline vx_loghandler &RecordingLogHandler() { return CaptureLogHandler(); }

/* Lines logged at error level under category. */
inline std::vector<std::string> ErrorsOf(const char *category)
{
    return CapturedTexts(VX_LOG_ERROR, category);
}

/* The build tree: from the test environment's game folder, or else from where this
 * executable lies (<build>/tests/source/csource/test_csource). */
inline std::string BuildDir()
{
    const char *game = getenv("TARQ_GAME_DIR");
    if (game)
        return std::string(game) + "/..";
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return ".";
    exe[n] = '\0';
    std::string path = exe;
    for (int i = 0; i < 4; i++)
        path = path.substr(0, path.rfind('/'));
    return path;
}

/* The generated world data, and the game folder with its archives. */
inline std::string WorldDir()
{
    return BuildDir() + "/world";
}

inline std::string GameDir()
{
    return BuildDir() + "/game";
}

inline bool Exists(const std::string &path)
{
    return access(path.c_str(), R_OK) == 0;
}

inline std::string ReadBytes(const std::string &path)
{
    std::string out;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        out.append(buffer, n);
    fclose(f);
    return out;
}

/* The wad file system stand-in: WAD context n serves the files of one folder. */
struct FakeWad {
    int selected = -1;
    std::vector<int> selections;
    std::string overrides[36]; /* a folder of a test's own for a context */
    std::string folderOf(int context)
    {
        if (context >= 0 && context < 36 && !overrides[context].empty())
            return overrides[context] + "/";
        switch (context) {
        case 29: return WorldDir() + "/maps/";
        case 30: return WorldDir() + "/anims/";
        case 32: return WorldDir() + "/objects/";
        default: return WorldDir() + "/none/";
        }
    }
};

inline FakeWad &Wad()
{
    static FakeWad w;
    return w;
}

inline void *fakeWadLoad(void *parent, const char *name, size_t *size)
{
    std::string path = Wad().folderOf(Wad().selected) + name;
    return _VxStdioFilesystem.load(parent, path.c_str(), size);
}

inline void *fakeWadOpen(const char *name, int sniff, vx_fs_identify_cbfn *identify, int *mode)
{
    std::string path = Wad().folderOf(Wad().selected) + name;
    return _VxStdioFilesystem.open_read(path.c_str(), sniff, identify, mode);
}

inline vx_filesystem &FakeWadFilesystem()
{
    static vx_filesystem fs = [] {
        vx_filesystem f = _VxStdioFilesystem;
        f.identifier = "wad filesystem";
        f.load = fakeWadLoad;
        f.open_read = fakeWadOpen;
        return f;
    }();
    return fs;
}

inline void selectWad(int context)
{
    Wad().selected = context;
    Wad().selections.push_back(context);
}

struct Linked {
    std::string name;
    void *record;
    int generation;
};

inline std::vector<Linked> &Links()
{
    static std::vector<Linked> l;
    return l;
}

inline const char *dataPath(const char *name)
{
    static std::string path;
    path = WorldDir() + "/" + name;
    return path.c_str();
}

/* A generated sample file, or a failed test naming the target that makes it. */
inline std::string SampleFile(const std::string &relative)
{
    std::string path = WorldDir() + "/" + relative;
    EXPECT_TRUE(Exists(path)) << path << " is missing: build the world_data target (or game_data)";
    return path;
}

/* 8 MiB arenas, the log recorded at every level, the world services in place with the
 * wad stand-in, the links recorded. */
inline void InstallWorldStandIns()
{
    GameArena().reset(8u << 20);
    LevelArena().reset(8u << 20);
    CapturedLog().clear();
    Links().clear();
    Wad() = FakeWad();
    VxLogHandlerSet(&CaptureLogHandler());
    VxLogLevelSet(5);
    WorldServices s = {};
    s.gameAlloc = [](size_t n) { return GameArena().alloc(n); };
    s.gameMark = [] { return GameArena().mark(); };
    s.gameRelease = [](void *m) { GameArena().release(m); };
    s.levelAlloc = [](size_t n) { return LevelArena().alloc(n); };
    s.wadFilesystem = &FakeWadFilesystem();
    s.selectWad = selectWad;
    s.dataPath = dataPath;
    s.linkMap = [](const char *n, struct LevelMap *m, int g) { Links().push_back({n, m, g}); };
    s.linkModel = [](const char *n, struct ModelSet *m, int g) { Links().push_back({n, m, g}); };
    s.linkMorph = [](const char *n, struct AnimSet *m, int g) { Links().push_back({n, m, g}); };
    WORLD_SetServices(&s);
    WORLD_ClearError();
}

/* The library begun in a fresh folder, the data formats reset and the stand-ins installed. */
class FormatsTest : public VxLibraryFileTest {
protected:
    void SetUp() override
    {
        VxLibraryFileTest::SetUp();
        FORMATS_Reset();
        InstallWorldStandIns();
    }
    void TearDown() override
    {
        FORMATS_Reset();
        ReleaseLogs();
        VxLibraryFileTest::TearDown();
    }
    std::string Sample(const std::string &relative) { return SampleFile(relative); }
};

} // namespace worldtest
