#include "tests/support/test_support.h"

#include <SDL.h>
#include <fcntl.h>
#include <stdlib.h>
#include <stdio.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "vorlex/core/fw/vxfw.h"

static std::vector<std::string> warnings;

static void test_warning(const char *message)
{
    warnings.emplace_back(message);
}

static void test_failure(const char *message)
{
    throw VxDiagFailure(message);
}

static vx_diaghandler test_handler = {"Test DiagHandler", test_warning, test_failure};

void VxTestInstallDiagHandler()
{
    VxDiagHandlerSet(&test_handler);
}

std::vector<std::string> &VxTestWarnings()
{
    return warnings;
}

void VxTestBeginLibrary()
{
    VxTestEndLibrary();
    warnings.clear();
    VxTestInstallDiagHandler();
    SDL_LogSetAllPriority(SDL_LOG_PRIORITY_VERBOSE);
    ASSERT_EQ(VxCoreBegin(), 0);
}

void VxTestEndLibrary()
{
    if (VxCoreIsBegun())
        VxCoreEnd();
    else if (fw.active)
        VxFwEnd();
}

void TempDirTest::SetUp()
{
    char tmpl[] = "/tmp/tarq-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    char cwd[4096];
    old_cwd_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    setenv("HOME", (dir_ + "/home").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_ + "/home/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ + "/home/.config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir_ + "/home/.cache").c_str(), 1);
    std::filesystem::create_directories(dir_ + "/home");
}

void TempDirTest::TearDown()
{
    if (chdir(old_cwd_.c_str()) != 0) {
        /* nothing better to do: the folder is removed anyway */
    }
    /* TARQ_KEEP_TEST_DIRS keeps each test's folder (captured frames, logs) for a look. */
    if (getenv("TARQ_KEEP_TEST_DIRS")) {
        fprintf(stderr, "kept %s\n", dir_.c_str());
        return;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void TempDirTest::writeFile(const std::string &relative, const std::string &bytes) const
{
    std::filesystem::path p(path(relative));
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

std::string TempDirTest::readFile(const std::string &relative) const
{
    std::ifstream in(path(relative), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string TestSourceDir()
{
    const char *s = getenv("TARQ_SOURCE_DIR");
    return s ? s : TARQ_TEST_SOURCE_DIR;
}

ToolRun RunToolCommand(const std::string &command)
{
    ToolRun r;
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return r;
    char line[4096];
    while (fgets(line, sizeof line, p)) {
        std::string s = line;
        if (!s.empty() && s.back() == '\n')
            s.pop_back();
        r.lines.push_back(s);
    }
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string TestGameDir()
{
    const char *s = getenv("TARQ_GAME_DIR");
    return s ? s : TARQ_TEST_GAME_DIR;
}

bool VxTestDropRootFileRights()
{
    if (geteuid() != 0)
        return true;
    static const int rights[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};
    for (int cap : rights)
        if (prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0)
            return false;
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    /* Gone now (effective, permitted) and across exec (inheritable, and the bounding set
     * above, from which exec gives root its rights back). */
    for (int cap : rights) {
        const unsigned bit = 1u << (cap % 32);
        data[cap / 32].effective &= ~bit;
        data[cap / 32].permitted &= ~bit;
    }
    data[0].inheritable = data[1].inheritable = 0;
    return syscall(SYS_capset, &header, data) == 0;
}

int VxTestHoldDisplay(const char *display, bool exclusive)
{
    if (!display || !*display)
        return -1;
    /* One lock per display: test runs on other X servers do not wait for this one. */
    std::string lock = std::string("/tmp/tarq-test-display") + display + ".lock";
    std::replace(lock.begin() + 5, lock.end(), '/', '_');
    const int fd = open(lock.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0 && flock(fd, exclusive ? LOCK_EX : LOCK_SH) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}
