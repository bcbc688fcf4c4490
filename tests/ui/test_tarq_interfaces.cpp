/*
 * The game's interfaces of the UI: translation of "#" tokens through the game link, the
 * UI folder's paths (kept inside the folder), and files read from it through SDL.
 */
#include <SDL.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "ui/fileinterface_tarq.h"
#include "ui/systeminterface_tarq.h"
#include "ui/uicommon.h"
#include "ui/uilink.h"

namespace {

std::map<std::string, std::string> g_texts;
std::vector<std::string> g_lookups;
TarqDatabase *g_lastDb;
std::string g_root; /* what the fake path joiner puts before "remaster/ui" */

const char *FakeLookup(TarqDatabase *db, const char *token, size_t length)
{
    g_lastDb = db;
    g_lookups.emplace_back(token, length);
    auto it = g_texts.find(std::string(token, length));
    return it == g_texts.end() ? nullptr : it->second.c_str();
}

char *FakeMakePath2(int index, const char *part1, const char *part2)
{
    static std::string path;
    if (index != 3) /* PLATFORM_PATH_REMASTER */
        return nullptr;
    path = g_root + "remaster/" + part1 + "/" + part2;
    return path.data();
}

void InstallFakeLink()
{
    UIGameLink link = {};
    link.makePath2 = FakeMakePath2;
    link.lookupToken = FakeLookup;
    UI_SetGameLink(&link);
}

} // namespace

class UiTranslateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_texts = {{"SFXVolume", "Sound effects"},
                   {"Title", "Mirewood"},
                   {"Multi", "one\ntwo\r\nthree"},
                   {"Nested", "see #Title"},
                   {"Empty", ""}};
        g_lookups.clear();
        InstallFakeLink();
    }
    void TearDown() override { UI_SetGameLink(nullptr); }
};

TEST_F(UiTranslateTest, FirstTokenLineEndsAndResults)
{
    const struct {
        const char *in;
        const char *out;
        int result;
    } table[] = {
        {"Volume of #SFXVolume now", "Volume of Sound effects now", 1},
        {"#SFXVolume: #Title", "Sound effects: #Title", 1}, /* first token only; the colon stays */
        {"#Title_x", "#Title_x", 1},                        /* the token runs on: unknown, kept */
        {"#Title-x", "Mirewood-x", 1},
        {"#Unknown here", "#Unknown here", 1},
        {"#Empty!", "!", 1},
        {"#Nested", "see #Title", 1}, /* the translated text is not searched again */
        {"#", "#", 0},
        {"a # b #", "a # b #", 0},
        {"#-#!", "#-#!", 0},
        {"#!#Title", "#!Mirewood", 1}, /* the first match, not the first "#" */
        {"plain\ntext\r\n", "plain\ntext\r\n", 0},
        {"", "", 0},
        /* The CR rule, only in texts that hold a token. */
        {"#Title\nA\r\nB\n", "Mirewood\r\nA\r\nB\r\n", 1},
        {"\n#Title\n", "\nMirewood\r\n", 1}, /* a leading line feed stays bare */
        {"#Unknown\n\n", "#Unknown\r\n\r\n", 1},
        {"#Multi", "one\r\ntwo\r\nthree", 1},
    };
    SystemInterface_Tarq system(nullptr);
    for (const auto &row : table) {
        Rml::String out = "stale";
        EXPECT_EQ(system.TranslateString(out, row.in), row.result) << row.in;
        EXPECT_EQ(out, row.out) << row.in;
    }
}

TEST_F(UiTranslateTest, OnlyTheFirstTokenIsLookedUpWithTheHandleGiven)
{
    TarqDatabase *db = reinterpret_cast<TarqDatabase *>(0x1234);
    SystemInterface_Tarq system(db);
    EXPECT_EQ(system.GetDatabase(), db);
    Rml::String out;
    system.TranslateString(out, "x #Title and #SFXVolume and #Other");
    EXPECT_EQ(g_lookups, (std::vector<std::string>{"Title"}));
    EXPECT_EQ(g_lastDb, db);
    g_lookups.clear();
    system.TranslateString(out, "# #");
    EXPECT_TRUE(g_lookups.empty());
}

TEST_F(UiTranslateTest, WithoutALinkTokensStay)
{
    UI_SetGameLink(nullptr);
    SystemInterface_Tarq system(nullptr);
    Rml::String out;
    EXPECT_EQ(system.TranslateString(out, "#Title\nx"), 1);
    EXPECT_EQ(out, "#Title\r\nx");
    EXPECT_EQ(UI::GetAssetPath("frontend.rml"), "");
}

TEST(UiPaths, ContainPath)
{
    const struct {
        const char *in;
        const char *out; /* null: refused */
    } table[] = {
        {"frontend.rml", "frontend.rml"},
        {"fonts/menu.fnt", "fonts/menu.fnt"},
        {"fonts\\menu.fnt", "fonts/menu.fnt"},
        {"./a//b/./c.tga", "a/b/c.tga"},
        {"a/../b.rcss", "b.rcss"},
        {"a/b/../../c", "c"},
        {"a/b/", "a/b"},
        {"..", nullptr},
        {"../frontend.rml", nullptr},
        {"a/../../x", nullptr},
        {"a\\..\\..\\x", nullptr},
        {"/etc/passwd", nullptr},
        {"\\\\server\\share", nullptr},
        {"C:/Windows/win.ini", nullptr},
        {"c:file", nullptr},
        {"", nullptr},
        {".", nullptr},
        {"a/..", nullptr},
        {"...", "..."}, /* a plain name */
    };
    for (const auto &row : table) {
        std::string out = "unchanged";
        const bool ok = UI_ContainPath(row.in, out);
        EXPECT_EQ(ok, row.out != nullptr) << row.in;
        EXPECT_EQ(out, row.out ? row.out : "unchanged") << row.in;
    }
    std::string out;
    EXPECT_FALSE(UI_ContainPath(std::string("a\0b", 3), out));
}

class UiFileTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        g_root = dir_ + "/";
        InstallFakeLink();
        ASSERT_EQ(mkdir(path("remaster").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(path("remaster/ui").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(path("remaster/ui/Fonts").c_str(), 0755), 0);
        writeFile("remaster/ui/frontend.rml", "0123456789");
        writeFile("remaster/ui/Fonts/Menu.fnt", "font");
        writeFile("secret.txt", "outside");
        CapturedLog().clear();
        SDL_LogSetAllPriority(SDL_LOG_PRIORITY_VERBOSE); /* as the game runs */
        CaptureSdlLog();
    }
    void TearDown() override
    {
        ReleaseLogs();
        UI_SetGameLink(nullptr);
        TempDirTest::TearDown();
    }
    bool Refused(const std::string &path) const
    {
        for (const CapturedLine &line : CapturedLog())
            if (line.text.find("refused the file path \"" + path + "\"") != std::string::npos)
                return line.category == "SDL:1";
        return false;
    }
    FileInterface_Tarq files;
};

TEST_F(UiFileTest, ReadsFromTheUiFolder)
{
    EXPECT_EQ(UI::GetAssetPath("frontend.rml"), dir_ + "/remaster/ui/frontend.rml");
    Rml::FileHandle f = files.Open("frontend.rml");
    ASSERT_NE(f, 0u);
    EXPECT_EQ(files.Length(f), 10u);
    char buffer[16] = {};
    EXPECT_EQ(files.Read(buffer, 4, f), 4u);
    EXPECT_STREQ(buffer, "0123");
    EXPECT_EQ(files.Tell(f), 4u);
    EXPECT_TRUE(files.Seek(f, -2, 2));
    EXPECT_EQ(files.Tell(f), 8u);
    EXPECT_TRUE(files.Seek(f, -3, 1));
    EXPECT_EQ(files.Tell(f), 5u);
    EXPECT_FALSE(files.Seek(f, 0, 3)); /* no such origin: nothing moves */
    EXPECT_EQ(files.Tell(f), 5u);
    EXPECT_FALSE(files.Seek(f, -20, 0));
    EXPECT_TRUE(files.Seek(f, 0, 0));
    EXPECT_EQ(files.Read(buffer, sizeof buffer, f), 10u);
    EXPECT_EQ(files.Read(buffer, sizeof buffer, f), 0u);
    files.Close(f);

    /* The library's whole-file loader over these operations; names found in any case. */
    Rml::String data;
    EXPECT_TRUE(files.LoadFile("fonts/menu.fnt", data));
    EXPECT_EQ(data, "font");
    EXPECT_FALSE(files.LoadFile("missing.rml", data));
    EXPECT_EQ(files.Open("Fonts"), 0u); /* a folder is no file */
    EXPECT_EQ(CountLog("refused"), 0);
}

TEST_F(UiFileTest, PathsLeavingTheUiFolderAreRefusedWithALogLine)
{
    for (const char *p : {"../../secret.txt", "../ui/frontend.rml", "/etc/passwd", "C:\\secret.txt", ""}) {
        EXPECT_EQ(files.Open(p), 0u) << p;
        EXPECT_TRUE(Refused(p)) << p;
    }
    /* Inside the folder after normalising: read. */
    Rml::FileHandle f = files.Open("Fonts/../frontend.rml");
    EXPECT_NE(f, 0u);
    files.Close(f);
}

TEST_F(UiFileTest, WithoutALinkNothingOpens)
{
    UI_SetGameLink(nullptr);
    EXPECT_EQ(files.Open("frontend.rml"), 0u);
    EXPECT_EQ(files.Length(0), 0u);
    EXPECT_EQ(files.Read(nullptr, 4, 0), 0u);
    EXPECT_FALSE(files.Seek(0, 0, 0));
}

/* Sparse files of sizes no UI file reaches, in the places the game reads them whole: the
 * licence text, a document, the style sheet, a font descriptor and a gallery picture.
 * Each is refused at its opening with a line giving its size, before anything is read
 * or allocated for it, through every reader; a file at the bound itself still opens. */
TEST_F(UiFileTest, FilesLargerThanAnyUiFileAreRefusedWithALine)
{
    struct Case {
        const char *name;
        long long size;
    } cases[] = {
        {"frontend/licenses.txt", 64ll << 30},
        {"frontend/credits-html.html", 64ll << 30},
        {"intro.rml", 64ll << 30},
        {"tarq.rcss", 64ll << 30},
        {"fonts/lithos/lithospro_black_20.fnt", 64ll << 30},
        {"bonus_content/images/Concept/01.tga", 3ll << 30},
        {"one_past.rml", (long long)UI_FILE_MAX_BYTES + 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(std::string("remaster/ui/") + c.name);
        ASSERT_EQ(system(("mkdir -p \"$(dirname " + file + ")\"").c_str()), 0);
        writeFile(std::string("remaster/ui/") + c.name, "");
        ASSERT_EQ(truncate(file.c_str(), c.size), 0);
        CapturedLog().clear();
        EXPECT_EQ(files.Open(c.name), 0u);
        Rml::String data = "stale";
        EXPECT_FALSE(files.LoadFile(c.name, data));
        EXPECT_EQ(data, "");
        std::string text;
        Rml::SetFileInterface(&files);
        EXPECT_FALSE(UI::ReadUIFile(c.name, text, "Reader"));
        Rml::SetFileInterface(nullptr);
        EXPECT_EQ(CountLog("UI: refused the file \"" + std::string(c.name) + "\" (" + std::to_string(c.size) +
                           " bytes; no UI file is larger than 268435456)"),
                  3);
    }
    writeFile("remaster/ui/at_bound.rml", "");
    ASSERT_EQ(truncate(path("remaster/ui/at_bound.rml").c_str(), UI_FILE_MAX_BYTES), 0);
    Rml::FileHandle f = files.Open("at_bound.rml");
    EXPECT_NE(f, 0u);
    EXPECT_EQ(files.Length(f), (size_t)UI_FILE_MAX_BYTES);
    files.Close(f);
}

/* The UI library's messages land in the game's log (SDL's), each at a priority that says
 * how bad it is, and nothing of them on the standard streams. */
TEST(UiLog, LibraryMessagesGoToTheGameLogOnly)
{
    SystemInterface_Tarq system(nullptr);
    Rml::SystemInterface *const before = Rml::GetSystemInterface();
    Rml::SetSystemInterface(&system);
    const SDL_LogPriority app = SDL_LogGetPriority(SDL_LOG_CATEGORY_APPLICATION);
    SDL_LogSetAllPriority(SDL_LOG_PRIORITY_VERBOSE); /* as the game runs */
    CapturedLog().clear();
    CaptureSdlLog();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const struct {
        Rml::Log::Type type;
        SDL_LogPriority priority;
    } cases[] = {
        {Rml::Log::LT_ERROR, SDL_LOG_PRIORITY_ERROR},   {Rml::Log::LT_ASSERT, SDL_LOG_PRIORITY_ERROR},
        {Rml::Log::LT_WARNING, SDL_LOG_PRIORITY_WARN},  {Rml::Log::LT_INFO, SDL_LOG_PRIORITY_INFO},
        {Rml::Log::LT_ALWAYS, SDL_LOG_PRIORITY_INFO},   {Rml::Log::LT_DEBUG, SDL_LOG_PRIORITY_DEBUG},
    };
    for (const auto &c : cases)
        Rml::Log::Message(c.type, "message %d", int(c.type));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    ReleaseLogs();
    SDL_LogSetAllPriority(app);
    Rml::SetSystemInterface(before);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    for (const auto &c : cases)
        EXPECT_EQ(CountLog("UI library: message " + std::to_string(int(c.type)), -int(c.priority), "SDL:0"), 1)
            << int(c.type);
}
