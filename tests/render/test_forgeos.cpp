/*
 * test_forgeos.cpp -- the game's host for the rendering kit: where files of each resource
 * directory are opened, seeking, the timer's arithmetic, the log-level map, threads and
 * conditions.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "render/forgeos.h"
#include "tests/render/render_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"

namespace {

class ForgeOSTest : public TempDirTest, public KitTestFolders {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        game = dir_ + "/game";
        gdata = game + "/gdata";
        ASSERT_EQ(BeginFiles(), 1);
        writeFile("game/gdata/shaders/fullscreen.vert", "SPIRV-BYTES");
        writeFile("textures/sky.dds", "0123456789");
        CapturedLog().clear();
        CaptureSdlLog();
    }
    void TearDown() override
    {
        ReleaseLogs();
        ForgeOSInitFileSystem(nullptr);
        TempDirTest::TearDown();
    }
    std::string ReadAll(FileStream &s)
    {
        IFileSystem *io = ForgeOSGetFileSystem();
        std::string out(static_cast<size_t>(io->GetFileSize(&s)), '\0');
        EXPECT_EQ(io->Read(&s, out.data(), out.size()), out.size());
        return out;
    }
};

TEST_F(ForgeOSTest, ResourceDirectoriesMapToTheShaderFolderAndToFullPaths)
{
    IFileSystem *io = ForgeOSGetFileSystem();
    char buffer[512];
    EXPECT_EQ(std::string(ForgeOSResolvePath(RD_SHADER_BINARIES, "fullscreen.vert", buffer, sizeof buffer)),
              gdata + "/shaders/fullscreen.vert");
    EXPECT_EQ(std::string(ForgeOSResolvePath(RD_TEXTURES, "/x/y.dds", buffer, sizeof buffer)), "/x/y.dds");
    EXPECT_EQ(std::string(ForgeOSResolvePath(RD_SHADER_SOURCES, "a", buffer, sizeof buffer)), "");

    FileStream s{};
    ASSERT_TRUE(io->Open(io, RD_SHADER_BINARIES, "fullscreen.vert", FM_READ, &s));
    EXPECT_EQ(s.pIO, io);
    EXPECT_EQ(s.mMode, FM_READ);
    EXPECT_EQ(s.mMount, RM_CONTENT);
    EXPECT_EQ(ReadAll(s), "SPIRV-BYTES");
    EXPECT_TRUE(io->IsAtEnd(&s));
    EXPECT_TRUE(io->Close(&s));

    /* Textures come by the path the caller gives, not under the game folder. */
    ASSERT_TRUE(io->Open(io, RD_TEXTURES, path("textures/sky.dds").c_str(), FM_READ, &s));
    EXPECT_EQ(ReadAll(s), "0123456789");
    io->Close(&s);
    EXPECT_FALSE(io->Open(io, RD_TEXTURES, "fullscreen.vert", FM_READ, &s));

    /* Mounts: 0 and 1 the game folder, 2 and 3 empty. */
    EXPECT_EQ(std::string(io->GetResourceMount(RM_CONTENT)), game);
    EXPECT_EQ(std::string(io->GetResourceMount(RM_DEBUG)), game);
    EXPECT_EQ(std::string(io->GetResourceMount(RM_DOCUMENTS)), "");
    EXPECT_EQ(std::string(io->GetResourceMount(RM_SAVE_0)), "");
    EXPECT_FALSE(ForgeOSHasResourceDirOverride(RD_SHADER_BINARIES));
}

TEST_F(ForgeOSTest, UnservedDirectoriesUnknownModesAndMissingFilesAreRefused)
{
    IFileSystem *io = ForgeOSGetFileSystem();
    FileStream s{};
    EXPECT_FALSE(io->Open(io, RD_SHADER_SOURCES, "fullscreen.vert", FM_READ, &s));
    EXPECT_FALSE(io->Open(io, RD_COUNT, "fullscreen.vert", FM_READ, &s));
    EXPECT_FALSE(io->Open(io, RD_SHADER_BINARIES, "missing.frag", FM_READ, &s));
    EXPECT_EQ(CountLog("Unknown file type"), 0);
    EXPECT_FALSE(io->Open(io, RD_SHADER_BINARIES, "fullscreen.vert", static_cast<FileMode>(3), &s));
    EXPECT_EQ(CountLog("Unknown file type"), 1);
    EXPECT_EQ(s.pHost, nullptr);
}

/* A texture read through the kit's file layer must be a plain file: a FIFO would hold
 * the loader thread for ever, /dev/zero would never end, a folder reads as nothing. A
 * write over one of them is refused too. */
TEST_F(ForgeOSTest, ANameThatIsNoPlainFileIsRefusedBeforeItIsOpened)
{
    KitOsHooks hooks{};
    hooks.pFileSystem = ForgeOSGetFileSystem();
    const KitOsHooks *before = kitGetOsHooks();
    kitSetOsHooks(&hooks);
    ASSERT_EQ(mkfifo(path("textures/pipe.dds").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", path("textures/zero.dds").c_str()), 0);
    for (const char *name : {"textures/pipe.dds", "textures/zero.dds", "textures"}) {
        SCOPED_TRACE(name);
        CapturedLog().clear();
        FileStream s{};
        EXPECT_FALSE(kitOpenFile(RD_TEXTURES, path(name).c_str(), FM_READ, &s));
        EXPECT_EQ(CountLog("is not a file; it is not read."), 1);
        EXPECT_FALSE(kitOpenFile(RD_TEXTURES, path(name).c_str(), FM_WRITE, &s));
        EXPECT_EQ(CountLog("is not a file; it is not written."), 1);
    }
    FileStream s{};
    ASSERT_TRUE(kitOpenFile(RD_TEXTURES, path("textures/sky.dds").c_str(), FM_READ, &s));
    EXPECT_EQ(ReadAll(s), "0123456789");
    s.pIO->Close(&s);
    kitSetOsHooks(before);
}

TEST_F(ForgeOSTest, WritesSeeksAndRefusesASeekBaseAboveTwo)
{
    IFileSystem *io = ForgeOSGetFileSystem();
    FileStream s{};
    ASSERT_TRUE(io->Open(io, RD_TEXTURES, path("out.bin").c_str(), FM_WRITE, &s));
    EXPECT_EQ(io->Write(&s, "abcdefgh", 8), 8u);
    EXPECT_TRUE(io->Flush(&s));
    io->Close(&s);
    EXPECT_EQ(readFile("out.bin"), "abcdefgh");

    ASSERT_TRUE(io->Open(io, RD_TEXTURES, path("out.bin").c_str(), FM_READ, &s));
    struct Case {
        SeekBaseOffset base;
        ssize_t offset;
        bool ok;
        ssize_t position;
    };
    const Case cases[] = {
        {SBO_START_OF_FILE, 3, true, 3},
        {SBO_CURRENT_POSITION, 2, true, 5},
        {SBO_END_OF_FILE, -1, true, 7},
        {static_cast<SeekBaseOffset>(3), 0, false, 7}, /* refused, position untouched */
    };
    for (const Case &c : cases) {
        EXPECT_EQ(io->Seek(&s, c.base, c.offset), c.ok) << c.base;
        EXPECT_EQ(io->GetSeekPosition(&s), c.position) << c.base;
    }
    char last = 0;
    EXPECT_EQ(io->Read(&s, &last, 1), 1u);
    EXPECT_EQ(last, 'h');
    EXPECT_TRUE(io->IsAtEnd(&s));
    io->Close(&s);
}

TEST(ForgeOSTimer, CountsBecomeMicrosecondsExactlyAndWithoutOverflow)
{
    /* A 10 MHz counter divides exactly by 10. */
    ForgeOSTimerScale ten = ForgeOSComputeTimerScale(10000000);
    EXPECT_EQ(ten.multiplier, 1);
    EXPECT_EQ(ten.divisor, 10);
    EXPECT_TRUE(ten.exact);
    EXPECT_EQ(ForgeOSCountsToMicroseconds(&ten, 12345678, true), 1234567);
    EXPECT_EQ(ForgeOSCountsToMicroseconds(&ten, 12345678, false), 1234567);

    /* The ACPI counter: g = 5, so m = 200 000 and d = 715 909. */
    ForgeOSTimerScale acpi = ForgeOSComputeTimerScale(3579545);
    EXPECT_EQ(acpi.multiplier, 200000);
    EXPECT_EQ(acpi.divisor, 715909);
    EXPECT_FALSE(acpi.exact);
    EXPECT_EQ(ForgeOSCountsToMicroseconds(&acpi, 3579545, true), 1000000);
    EXPECT_EQ(ForgeOSCountsToMicroseconds(&acpi, 3579545, false), 1000000);
    EXPECT_EQ(ForgeOSCountsToMicroseconds(&acpi, 1, true), 0);
    EXPECT_EQ(ForgeOSCountsToMicroseconds(&acpi, 36, true), 10);
    /* A year of counts: m * t would overflow 64 bits, the split form does not. */
    const int64_t year = 3579545LL * 86400 * 365 * 100;
    EXPECT_EQ(ForgeOSCountsToMicroseconds(&acpi, year, true), 1000000LL * 86400 * 365 * 100);

    /* A nanosecond counter (SDL's on Linux): d = 1000, m = 1. */
    ForgeOSTimerScale ns = ForgeOSComputeTimerScale(1000000000);
    EXPECT_EQ(ns.multiplier, 1);
    EXPECT_EQ(ns.divisor, 1000);
    EXPECT_TRUE(ns.exact);
    /* A counter slower than a microsecond: d = 1, exact. */
    ForgeOSTimerScale slow = ForgeOSComputeTimerScale(32768);
    EXPECT_EQ(slow.multiplier, 15625);
    EXPECT_EQ(slow.divisor, 512);
    EXPECT_FALSE(slow.exact);
    ForgeOSTimerScale khz = ForgeOSComputeTimerScale(1000);
    EXPECT_EQ(khz.multiplier, 1000);
    EXPECT_EQ(khz.divisor, 1);
    EXPECT_TRUE(khz.exact);

    EXPECT_EQ(ForgeOSTimerInit(), static_cast<int64_t>(SDL_GetPerformanceFrequency()));
    int64_t a = ForgeOSGetMicroseconds(true);
    SDL_Delay(5);
    int64_t b = ForgeOSGetMicroseconds(false);
    EXPECT_GE(b - a, 4000);
}

TEST(ForgeOSLog, KitLevelsMapToSdlPriorities)
{
    struct Case {
        uint32_t level;
        int priority;
    } const cases[] = {
        {LL_VERBOSE, SDL_LOG_PRIORITY_VERBOSE}, {LL_DEBUG, SDL_LOG_PRIORITY_DEBUG},
        {LL_INFO, SDL_LOG_PRIORITY_INFO},       {LL_WARNING, SDL_LOG_PRIORITY_WARN},
        {LL_ERROR, SDL_LOG_PRIORITY_ERROR},     {0, SDL_LOG_PRIORITY_INFO},
        {3, SDL_LOG_PRIORITY_INFO},             {24, SDL_LOG_PRIORITY_INFO},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ForgeOSLogPriority(c.level), c.priority) << c.level;

    /* Through the table: the application category, the mapped priority, no file or line. */
    CapturedLog().clear();
    CaptureSdlLog();
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_VERBOSE);
    kitSetOsHooks(ForgeOSGetHooks());
    kitLog(LL_WARNING, "loader says %d", 42);
    kitLog(LL_ERROR, "device lost");
    kitSetOsHooks(nullptr);
    ReleaseLogs();
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_INFO);
    ASSERT_EQ(CapturedLog().size(), 2u);
    EXPECT_EQ(CapturedLog()[0].text, "loader says 42");
    EXPECT_EQ(CapturedLog()[0].level, -SDL_LOG_PRIORITY_WARN);
    EXPECT_EQ(CapturedLog()[0].category, "SDL:0");
    EXPECT_EQ(CapturedLog()[1].level, -SDL_LOG_PRIORITY_ERROR);
}

struct Handoff {
    const KitOsHooks *os;
    Mutex mutex;
    ConditionVariable cond;
    int value = 0;
    bool mainThread = true;
};

void Worker(void *data)
{
    Handoff *h = static_cast<Handoff *>(data);
    h->mainThread = h->os->isMainThread();
    h->os->mutexAcquire(&h->mutex);
    h->value = 7;
    h->os->condWakeAll(&h->cond);
    h->os->mutexRelease(&h->mutex);
}

TEST(ForgeOSThreads, AThreadRunsItsFunctionAndWakesAWaiter)
{
    const KitOsHooks *os = ForgeOSGetHooks();
    Handoff h;
    h.os = os;
    ASSERT_TRUE(os->mutexInit(&h.mutex));
    ASSERT_TRUE(os->condInit(&h.cond));
    os->setMainThread();
    EXPECT_TRUE(os->isMainThread());
    EXPECT_EQ(os->currentThreadId(), static_cast<ThreadID>(SDL_ThreadID()));
    char name[8] = "x";
    os->getCurrentThreadName(name, sizeof name);
    EXPECT_STREQ(name, "");
    EXPECT_GE(os->cpuCount(), 1u);

    ThreadDesc desc{};
    desc.pFunc = Worker;
    desc.pData = &h;
    snprintf(desc.mThreadName, sizeof desc.mThreadName, "kit loader");
    ThreadHandle thread = nullptr;
    os->mutexAcquire(&h.mutex);
    ASSERT_TRUE(os->threadCreate(&desc, &thread));
    while (h.value == 0)
        os->condWait(&h.cond, &h.mutex, KIT_TIMEOUT_INFINITE);
    os->mutexRelease(&h.mutex);
    os->threadJoin(thread);
    EXPECT_EQ(h.value, 7);
    EXPECT_FALSE(h.mainThread);

    /* A timed wait with nobody to wake it returns after its timeout. */
    os->mutexAcquire(&h.mutex);
    os->condWait(&h.cond, &h.mutex, 1);
    EXPECT_TRUE(os->mutexTryAcquire(&h.mutex)); /* SDL's mutexes are recursive */
    os->mutexRelease(&h.mutex);
    os->mutexRelease(&h.mutex);
    os->condDestroy(&h.cond);
    EXPECT_EQ(h.cond.pHandle, nullptr);
    os->mutexDestroy(&h.mutex);
    EXPECT_EQ(os->present, &ForgeOSStub);
}

} // namespace
