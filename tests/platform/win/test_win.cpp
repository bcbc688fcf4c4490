#include <SDL.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/win/winfolders.h"
#include "platform/win/winloader.h"
#include "platform/win/winprofile.h"
#include "platform/win/winregistry.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"

namespace {


TEST(WinProfile, ReadsFindNothingAndWritesFail)
{
    char block[16];
    memset(block, 'x', sizeof block);
    EXPECT_EQ(WinProfileReadSection("Vorlex.ini", "Vorlex", block, sizeof block), 0u);
    EXPECT_EQ(block[0], '\0');
    EXPECT_EQ(block[1], '\0');

    char out[4];
    EXPECT_EQ(WinProfileReadString("Vorlex.ini", "Vorlex", "key", "default", out, sizeof out), 3u);
    EXPECT_STREQ(out, "def"); /* bounded and terminated */
    EXPECT_EQ(WinProfileReadString("Vorlex.ini", "Vorlex", "key", nullptr, out, sizeof out), 0u);
    EXPECT_STREQ(out, "");

    EXPECT_FALSE(WinProfileWriteSection("Vorlex.ini", "Vorlex", "a=1\0\0"));
}

TEST(WinRegistry, NoKeyOpensOrIsCreated)
{
    EXPECT_EQ(WinRegistryOpen(WIN_REGISTRY_LOCAL_MACHINE, "SOFTWARE\\Velmoran\\Vorlex\\1.3.0"), nullptr);
    EXPECT_EQ(WinRegistryCreate(WIN_REGISTRY_LOCAL_MACHINE, "SOFTWARE\\Velmoran\\Vorlex\\1.3.0"), nullptr);
    WinRegistryClose(nullptr);
}

TEST(WinLoader, RefusesEveryLoadAndLogsIt)
{
    CaptureSdlLog();
    CapturedLog().clear();

    for (const char *name : {"softrend.VDD", "C:\\evil\\payload.dll", "/tmp/lib.so"}) {
        EXPECT_EQ(WinLibraryLoad(name), nullptr) << name;
    }
    EXPECT_EQ(WinLibrarySymbol(nullptr, "VxDrv1Begin"), nullptr);
    WinLibraryFree(nullptr);

    ReleaseLogs();
    std::vector<std::string> logged;
    for (const CapturedLine &line : CapturedLog())
        logged.push_back(line.text);
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_NE(logged[0].find("refused to load \"softrend.VDD\""), std::string::npos) << logged[0];
    EXPECT_NE(logged[1].find("payload.dll"), std::string::npos);
}

class WinFolders : public TempDirTest {};

TEST_F(WinFolders, KnownFoldersAreThePreferenceFolder)
{
    std::string data_home = path("home/.local/share");
    for (WinKnownFolder f : {WIN_FOLDER_ROAMING_APP_DATA, WIN_FOLDER_SAVED_GAMES}) {
        std::string p = WinKnownFolderPath(f);
        EXPECT_EQ(p, data_home + "/TarqRemaster") << f;
        struct stat st;
        ASSERT_EQ(stat(p.c_str(), &st), 0) << p;
        EXPECT_TRUE(S_ISDIR(st.st_mode));
    }
}

} // namespace
