#include <SDL.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/crashkit/crashkit.h"
#include "source/csource/app/tarqlog.h"
#include "tests/source/csource/game_test_support.h"
#include "vorlex/core/fw/vxfw.h"

namespace {

/* The library begun in a fresh folder, SDL's log routed to a log file there. */
class LogFile : public GameFileTest {
protected:
    void SetUp() override
    {
        GameFileTest::SetUp();
        unsetenv("I_VALUE_MY_PRIVACY");
        unsetenv("TARQ_CRASHREPORT_DSN");
        LOG_SetPath(path("output.log").c_str());
        SDL_LogSetOutputFunction(
            [](void *, int category, SDL_LogPriority priority, const char *message) {
                SdlLogOutput(nullptr, category, (int)priority, message);
            },
            nullptr);
        SDL_LogSetAllPriority(SDL_LOG_PRIORITY_VERBOSE);
        SDL_LogSetPriority(VX_LOG_SDL_CATEGORY, SDL_LOG_PRIORITY_VERBOSE);
        VxLogLevelSet(5);
    }
    void TearDown() override
    {
        CRASHREPORT_Shutdown();
        unsetenv("I_VALUE_MY_PRIVACY");
        unsetenv("TARQ_CRASHREPORT_DSN");
        SDL_LogSetOutputFunction(nullptr, nullptr);
        LOG_SetPath(nullptr);
        GameFileTest::TearDown();
    }
    std::vector<std::string> lines()
    {
        std::vector<std::string> out;
        std::string text = readFile("output.log"), line;
        for (char c : text) {
            if (c == '\n') {
                out.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        EXPECT_TRUE(line.empty()) << "a line without its newline";
        return out;
    }
};

TEST_F(LogFile, EveryPriorityHasItsPrefix)
{
    for (int priority : {1, 2, 3, 4, 5, 6, 7, 0, 42})
        SdlLogOutput(nullptr, 0, priority, "text");
    EXPECT_EQ(lines(), (std::vector<std::string>{"VERBOSE: text", "DEBUG: text", "INFO: text", "WARNING: text",
                                                 "ERROR: text", "CRITICAL: text", "PRIORITIES: text", "INFO: text",
                                                 "INFO: text"}));
}

TEST_F(LogFile, LinesAreInTheFileAtOnceWholeFromEveryThreadAndADeletedFileStartsAgain)
{
    /* Each line is in the file as soon as it is logged, with nothing closed or flushed
     * after it: what a crash right then would leave. */
    SdlLogOutput(nullptr, 0, 3, "first");
    EXPECT_EQ(readFile("output.log"), "INFO: first\n");

    /* Deleted under the open file (as a new run's start does), the log starts again under
     * its name rather than writing on into the deleted file. */
    std::filesystem::remove(path("output.log"));
    SdlLogOutput(nullptr, 0, 4, "after the delete");
    EXPECT_EQ(lines(), (std::vector<std::string>{"WARNING: after the delete"}));

    /* Several threads at once: every line whole and none lost. */
    std::filesystem::remove(path("output.log"));
    const int threads = 4, each = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; t++)
        workers.emplace_back([t] {
            for (int i = 0; i < each; i++)
                SdlLogOutput(nullptr, 0, 3, ("thread " + std::to_string(t) + " line " + std::to_string(i)).c_str());
        });
    for (auto &w : workers)
        w.join();
    std::vector<std::string> got = lines();
    ASSERT_EQ(got.size(), (size_t)(threads * each));
    std::vector<int> next(threads, 0);
    for (const std::string &line : got) {
        int t = -1, i = -1;
        ASSERT_EQ(sscanf(line.c_str(), "INFO: thread %d line %d", &t, &i), 2) << line;
        ASSERT_TRUE(t >= 0 && t < threads) << line;
        EXPECT_EQ(i, next[t]++) << "each thread's lines in its order";
    }
}

TEST_F(LogFile, BeginStartsAFreshFileAndTheLibraryReachesIt)
{
    writeFile("output.log", "an old run\n");
    LOG_Begin();
    SDL_LogSetPriority(VX_LOG_SDL_CATEGORY, SDL_LOG_PRIORITY_VERBOSE);
    VxLogInfo("PLAT", "from the library %d", 7);
    EXPECT_EQ(lines(), (std::vector<std::string>{"INFO: Starting the game...", "INFO: from the library 7"}));
}

/* A second game started on the same preference folder neither deletes nor empties the
 * running game's log (it used to delete it, and both then wrote into one file): it keeps
 * its own, saying so, and once the first has ended the next run takes output.log again. */
TEST_F(LogFile, ASecondGameKeepsItsOwnLogBesideTheRunningOnes)
{
    writeFile("output.log", "INFO: the running game\n");
    int running = open(path("output.log").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(running, 0);
    ASSERT_EQ(flock(running, LOCK_EX | LOCK_NB), 0);
    LOG_Begin();
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "second");
    EXPECT_EQ(readFile("output.log"), "INFO: the running game\n");
    EXPECT_EQ(std::string(LOG_GetPath()), path("output.1.log"));
    EXPECT_EQ(readFile("output.1.log"), "INFO: Starting the game...\nWARNING: " + path("output.log") +
                                            " is held by another running game; this one logs to " +
                                            path("output.1.log") + ".\nINFO: second\n");
    close(running);

    LOG_SetPath(path("output.log").c_str());
    LOG_Begin();
    EXPECT_EQ(lines(), (std::vector<std::string>{"INFO: Starting the game..."}));
}

TEST_F(LogFile, PrivacyLeavesNoCacheAndStillLogsTheDiagnostic)
{
    setenv("I_VALUE_MY_PRIVACY", "", 1);
    VxDiagHandlerSet(&AppDiagHandler);
    CRASHREPORT_Init();
    VxWarning("a warning %d", 3);
    CRASHREPORT_Shutdown();
    VxTestInstallDiagHandler();
    EXPECT_FALSE(std::filesystem::exists(path(".sentry-cache")));
    EXPECT_EQ(lines(), (std::vector<std::string>{"WARNING: Vorlex Application Framework Diagnostic Message:",
                                                 "WARNING:   Warning: a warning 3"}));
}

TEST_F(LogFile, WithoutAnEndpointReportsStayInTheCache)
{
    VxDiagHandlerSet(&AppDiagHandler);
    CRASHREPORT_Init();
    VxWarning("kept for later");
    CRASHREPORT_Shutdown();
    VxTestInstallDiagHandler();
    int envelopes = 0;
    std::string body;
    for (auto &e : std::filesystem::directory_iterator(path(".sentry-cache/envelopes"))) {
        envelopes++;
        body = readFile(".sentry-cache/envelopes/" + e.path().filename().string());
    }
    EXPECT_EQ(envelopes, 1);
    EXPECT_NE(body.find("\"logger\":\"vxdiag\""), std::string::npos);
    EXPECT_NE(body.find("kept for later"), std::string::npos);
    EXPECT_NE(body.find(CRASHREPORT_DefaultKey), std::string::npos);
}

/* The reports' folder lies beside the log, in the preference folder: a report a crash
 * left is found by the next run wherever that run is started from, and nothing is
 * written into the working folder. */
TEST_F(LogFile, TheReportCacheLiesBesideTheLog)
{
    std::filesystem::create_directories(path("prefs"));
    LOG_SetPath(path("prefs/output.log").c_str());
    LOG_Begin();
    VxDiagHandlerSet(&AppDiagHandler);
    CRASHREPORT_Init();
    VxWarning("kept beside the log");
    CRASHREPORT_Shutdown();
    VxTestInstallDiagHandler();
    int envelopes = 0;
    for (auto &e : std::filesystem::directory_iterator(path("prefs/.sentry-cache/envelopes"))) {
        (void)e;
        envelopes++;
    }
    EXPECT_EQ(envelopes, 1);
    EXPECT_FALSE(std::filesystem::exists(path(".sentry-cache"))) << "nothing in the working folder";
}

/* Runs crash() in a child with the crash reporter installed; the child's wait status.
 * The child first puts the default action back for SIGSEGV, so that the crash
 * reporter's handler hands the deliberate crash on to the default (the process ends by
 * the signal) and not to the address sanitizer's handler, which would report it as a
 * fault of the test executable. */
int RunCrashingChild(void (*crash)())
{
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGSEGV, SIG_DFL);
        CRASHREPORT_Init();
        crash();
        _exit(0);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return status;
}

TEST_F(LogFile, AFatalSignalLeavesACrashReportForTheNextRun)
{
    int status = RunCrashingChild([] { raise(SIGSEGV); });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV); /* the crash still ends the process as a crash */
    std::string body;
    for (auto &e : std::filesystem::directory_iterator(path(".sentry-cache/envelopes")))
        body += readFile(".sentry-cache/envelopes/" + e.path().filename().string());
    EXPECT_NE(body.find("\"level\":\"fatal\""), std::string::npos) << body;
    EXPECT_NE(body.find("Fatal signal 0xb"), std::string::npos) << body;
    EXPECT_NE(body.find("\"instruction_addr\":\"0x"), std::string::npos) << body;
    EXPECT_EQ(body.back(), '\n');
}

/* A log file that cannot be opened (here a folder in its place) never makes the log
 * output call itself: SDL's report of the failure would come back into it. The lines
 * go to standard error, with the reason once, and the program goes on. */
TEST_F(LogFile, AnUnwritableLogFallsBackToStandardErrorWithoutRecursing)
{
    std::filesystem::create_directories(path("output.log/inner"));
    testing::internal::CaptureStderr();
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "first line");
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "second line");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("INFO: first line\n"), std::string::npos) << err;
    EXPECT_NE(err.find("WARNING: second line\n"), std::string::npos) << err;
    size_t reason = err.find("cannot be written");
    ASSERT_NE(reason, std::string::npos) << err;
    EXPECT_EQ(err.find("cannot be written", reason + 1), std::string::npos) << "the reason once";
    EXPECT_TRUE(std::filesystem::is_directory(path("output.log/inner")));
}

/* Without a preference folder (SDL can make none: here XDG_DATA_HOME is a file) the log
 * goes to standard error from its first line, after one saying why, and nothing is written
 * in the working folder, which the next start there would empty: no log file and no
 * crash-report cache. */
TEST_F(LogFile, WithoutAPreferenceFolderTheLogGoesToStandardErrorSayingWhy)
{
    writeFile("data-home", "not a folder");
    const char *saved = getenv("XDG_DATA_HOME");
    const std::string kept = saved ? saved : "";
    setenv("XDG_DATA_HOME", path("data-home").c_str(), 1);
    LOG_Reset();
    testing::internal::CaptureStderr();
    LOG_Begin();
    CRASHREPORT_Init();
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "a later line");
    const std::string err = testing::internal::GetCapturedStderr();
    const bool toStandardError = LOG_LinesGoToStandardError();
    const std::string logPath = LOG_GetPath();
    LOG_Reset();
    if (saved)
        setenv("XDG_DATA_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");

    const std::vector<std::string> lines = {
        "ERROR: No preference folder (Couldn't create directory '" + path("data-home/TarqRemaster") +
            "': 'Not a directory'): the log goes to standard error, and nothing can be kept.\n",
        "INFO: Starting the game...\n",
        "WARNING: Crash reporting is off: there is no preference folder to keep reports in.\n",
        "WARNING: a later line\n"};
    size_t at = 0;
    for (const std::string &line : lines) {
        at = err.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << err;
    }
    EXPECT_EQ(err.find("cannot be written"), std::string::npos) << "the reason is said once, as the folder's\n" << err;
    EXPECT_TRUE(toStandardError);
    EXPECT_EQ(logPath, "");
    EXPECT_FALSE(std::filesystem::exists(path("output.log")));
    EXPECT_FALSE(std::filesystem::exists(path(CRASHREPORT_CACHE)));
}

/* The crash handler runs on a stack of its own: a stack overflow is recorded too. */
volatile int g_overflowDepth;
int Overflow(int n)
{
    volatile char frame[4096];
    frame[0] = (char)n;
    g_overflowDepth = n;
    if (g_overflowDepth >= 0) /* always: only the compiler cannot know */
        return Overflow(n + 1) + frame[0];
    return frame[0];
}

TEST_F(LogFile, AStackOverflowLeavesACrashReport)
{
    int status = RunCrashingChild([] { Overflow(0); });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    std::string body;
    for (auto &e : std::filesystem::directory_iterator(path(".sentry-cache/envelopes")))
        body += readFile(".sentry-cache/envelopes/" + e.path().filename().string());
    EXPECT_NE(body.find("Fatal signal 0xb"), std::string::npos) << body;
}

/* Without an endpoint that takes them, reports stay in the cache, but only the newest
 * of them: the oldest are dropped past the limit. */
TEST_F(LogFile, TheReportCacheKeepsOnlyTheNewest)
{
    crashkit::Options options;
    options.dsn = CRASHREPORT_Dsn(); /* the built-in endpoint names no server */
    options.databasePath = path("cache");
    options.crashHandler = false;
    options.maxCachedReports = 3;
    ASSERT_TRUE(crashkit::Init(options));
    /* The cache orders reports by their file times: each report is given a time of its
     * own, a second after the one before, rather than waiting for the clock to move. */
    for (int i = 0; i < 6; i++) {
        std::string id =
            crashkit::CaptureMessage(crashkit::Level::Warning, "test", ("report " + std::to_string(i)).c_str());
        ASSERT_FALSE(id.empty());
        const struct timespec times[2] = {{1000000000 + i, 0}, {1000000000 + i, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path("cache/envelopes/" + id + ".envelope").c_str(), times, 0), 0) << i;
    }
    crashkit::Close();
    std::string bodies;
    int count = 0;
    for (auto &e : std::filesystem::directory_iterator(path("cache/envelopes"))) {
        count++;
        bodies += readFile("cache/envelopes/" + e.path().filename().string());
    }
    EXPECT_EQ(count, 3);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(bodies.find("report " + std::to_string(i)) != std::string::npos, i >= 3) << i;
}

TEST(CrashReportSettings, TheEndpointIsASettingAndTheKeyHasItsDefault)
{
    unsetenv("TARQ_CRASHREPORT_DSN");
    std::string dsn = CRASHREPORT_Dsn();
    EXPECT_EQ(dsn.find(std::string("https://") + CRASHREPORT_DefaultKey + "@"), 0u);
    EXPECT_NE(dsn.find(".invalid/"), std::string::npos);
    setenv("TARQ_CRASHREPORT_DSN", "http://127.0.0.1:9/3", 1);
    EXPECT_EQ(CRASHREPORT_Dsn(), std::string("http://") + CRASHREPORT_DefaultKey + "@127.0.0.1:9/3");
    setenv("TARQ_CRASHREPORT_DSN", "http://otherkey@127.0.0.1:9/3", 1);
    EXPECT_EQ(CRASHREPORT_Dsn(), "http://otherkey@127.0.0.1:9/3");
    unsetenv("TARQ_CRASHREPORT_DSN");
}

/* A one-request HTTP server on 127.0.0.1: answers 200 and keeps what it was sent. */
class LoopbackEndpoint {
public:
    LoopbackEndpoint()
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (bind(fd_, (sockaddr *)&addr, sizeof addr) != 0 || listen(fd_, 4) != 0)
            return;
        socklen_t len = sizeof addr;
        getsockname(fd_, (sockaddr *)&addr, &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackEndpoint()
    {
        if (thread_.joinable())
            thread_.join();
        close(fd_);
    }
    int port() const { return port_; }
    /* The whole request (headers and body); waits for the server to finish. */
    std::string request()
    {
        if (thread_.joinable())
            thread_.join();
        return request_;
    }

private:
    void serve()
    {
        /* Bounded: one connection, five seconds at most. */
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1)
            return;
        int c = accept(fd_, nullptr, nullptr);
        if (c < 0)
            return;
        size_t need = std::string::npos;
        char buffer[4096];
        for (;;) {
            pollfd q{c, POLLIN, 0};
            if (poll(&q, 1, 5000) != 1)
                break;
            ssize_t n = read(c, buffer, sizeof buffer);
            if (n <= 0)
                break;
            request_.append(buffer, (size_t)n);
            size_t end = request_.find("\r\n\r\n");
            if (end != std::string::npos && need == std::string::npos) {
                size_t cl = request_.find("Content-Length: ");
                need = end + 4 + (cl != std::string::npos ? strtoul(request_.c_str() + cl + 16, nullptr, 10) : 0);
            }
            if (need != std::string::npos && request_.size() >= need)
                break;
        }
        const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
        if (write(c, reply, sizeof reply - 1) < 0) {
        }
        close(c);
    }
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::string request_;
};

TEST_F(LogFile, ADiagnosticWarningReachesTheEndpoint)
{
    LoopbackEndpoint endpoint;
    ASSERT_NE(endpoint.port(), 0);
    setenv("TARQ_CRASHREPORT_DSN", ("http://127.0.0.1:" + std::to_string(endpoint.port()) + "/42").c_str(), 1);
    VxDiagHandlerSet(&AppDiagHandler);
    CRASHREPORT_Init();
    VxWarning("over the wire");
    CRASHREPORT_Shutdown();
    VxTestInstallDiagHandler();

    std::string request = endpoint.request();
    EXPECT_EQ(request.find("POST /api/42/envelope/ HTTP/1.1"), 0u) << request;
    EXPECT_NE(request.find(std::string("sentry_key=") + CRASHREPORT_DefaultKey), std::string::npos);
    EXPECT_NE(request.find("\"type\":\"event\""), std::string::npos);
    EXPECT_NE(request.find("\"logger\":\"vxdiag\""), std::string::npos);
    EXPECT_NE(request.find("\"level\":\"warning\""), std::string::npos);
    EXPECT_NE(request.find("over the wire"), std::string::npos);
    /* Sent reports leave the cache. */
    EXPECT_TRUE(std::filesystem::is_empty(path(".sentry-cache/envelopes")));
}

} // namespace
