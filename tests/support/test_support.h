/*
 * test_support.h -- what every test of the project shares:
 *  - a diagnostic handler that turns library failures into a typed exception and
 *    records warnings, so tests can assert on the texts;
 *  - a fixture that begins the library afresh for each test and ends it after;
 *  - a fixture that runs each test in a fresh temporary folder with HOME and the XDG
 *    folders pointed inside it.
 */
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

/* Thrown by the test diagnostic handler for failures and failed assertions. */
struct VxDiagFailure : std::runtime_error {
    explicit VxDiagFailure(const std::string &text) : std::runtime_error(text) {}
};

/* Installs the throwing handler (before or after the library begins). */
void VxTestInstallDiagHandler();
/* Warnings received since the handler was installed or last cleared. */
std::vector<std::string> &VxTestWarnings();

/* Ends whatever is begun and begins the library core with the test handler. */
void VxTestBeginLibrary();
void VxTestEndLibrary();

class VxLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { VxTestBeginLibrary(); }
    void TearDown() override { VxTestEndLibrary(); }
};

/* A fresh folder per test; the working folder, HOME and XDG_* point into it. */
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string path(const std::string &relative) const { return dir_ + "/" + relative; }
    void writeFile(const std::string &relative, const std::string &bytes) const;
    std::string readFile(const std::string &relative) const;
    std::string dir_;

private:
    std::string old_cwd_;
};

/* Both at once: the library begun inside a fresh folder. */
class VxLibraryFileTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        VxTestBeginLibrary();
    }
    void TearDown() override
    {
        VxTestEndLibrary();
        TempDirTest::TearDown();
    }
};

/* The source tree and the built game folder, from the test environment. */
std::string TestSourceDir();
std::string TestGameDir();

/* A program run through the shell: its exit status (-1 when it did not exit) and its
 * standard output as lines. */
struct ToolRun {
    int status = -1;
    std::vector<std::string> lines;
};
ToolRun RunToolCommand(const std::string &command);

/* Root passes every permission check: drops the rights that bypass them (for this
 * process and whatever it executes), keeping uid 0, the owner of the test's folders, so
 * that a folder made read-only refuses it as it refuses a player. True when not root or
 * when dropped. Call it in a child process: the rights do not come back. */
bool VxTestDropRootFileRights();

/* Holds the X display `display` for the caller until the returned descriptor is closed.
 * With no window manager the keyboard focus follows the pointer, so a window one test
 * opens over another's game takes the focus away and that game pauses, as it should for a
 * player. A game run takes the display alone (`exclusive`); a test that only opens a
 * window of its own shares it with other such tests and waits while a game runs. Waits as
 * long as it takes; -1 when no lock could be made. */
int VxTestHoldDisplay(const char *display, bool exclusive);
