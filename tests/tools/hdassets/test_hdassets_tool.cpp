/* The asset listing on the built game folder: the first level's tables, every one printed
 * with the assets the level uses and none missing; a folder with a model taken away names
 * it missing and fails; bad arguments are refused. */
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

ToolRun RunTool(const std::string &args)
{
    return RunToolCommand(std::string(HDASSETS_EXE) + " " + args + " 2>/dev/null");
}

/* The line naming an asset of a table, or "". */
std::string LineOf(const ToolRun &r, const std::string &table, const std::string &name)
{
    bool in = false;
    for (const std::string &l : r.lines) {
        if (!l.empty() && l[0] != ' ')
            in = l.rfind(table + ":", 0) == 0;
        else if (in && l.find(" " + name + " ") != std::string::npos)
            return l;
    }
    return "";
}

class HDAssetsTool : public TempDirTest {};

TEST_F(HDAssetsTool, ListsTheFirstLevelsTablesWithNothingMissing)
{
    ToolRun r = RunTool("--game " + TestGameDir() + " --level 10");
    ASSERT_EQ(r.status, 0);
    struct Row {
        const char *table, *name, *variants;
    } rows[] = {
        {"atlases", "atlas000", "original ok hd ok"}, {"atlases", "atlas010", "original ok hd ok"},
        {"skies", "TB01_sky", "original ok hd ok"},   {"volumes", "mp010_00", "file ok"},
        {"objects", "tarq", "original ok hd ok"},     {"objects", "crystal1-desert", "original ok hd ok"},
        {"objects", "doorcol", "original ok hd ok"},  {"objects", "crawler", "original ok hd ok"},
        {"maps", "mp010_00", "original ok hd ok"},    {"maps", "mp010_01", "original ok hd ok"},
        {"morphs", "bird", "file ok"},                {"sparse morphs", "crawler", "file ok"},
        {"palettes", "TARQ", "file ok"},              {"palettes", "MP010_00", "file ok"},
    };
    for (const Row &row : rows) {
        std::string l = LineOf(r, row.table, row.name);
        EXPECT_NE(l.find(row.variants), std::string::npos) << row.table << " " << row.name << ": " << l;
    }
    int missing = 0;
    for (const std::string &l : r.lines)
        missing += l.find(" missing") != std::string::npos;
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(r.lines.back(), "missing: 0");

    /* The second level's map names background 2: its sky is TB02_sky. */
    ToolRun second = RunTool("--game " + TestGameDir() + " --level 11 --background 2");
    ASSERT_EQ(second.status, 0);
    EXPECT_NE(LineOf(second, "skies", "TB02_sky").find("original ok hd ok"), std::string::npos);
    EXPECT_EQ(second.lines.back(), "missing: 0");
}

TEST_F(HDAssetsTool, NamesWhatIsMissingAndRefusesBadArguments)
{
    namespace fs = std::filesystem;
    fs::create_directories(path("game"));
    fs::create_directory_symlink(TestGameDir() + "/gdata", path("game/gdata"));
    fs::copy(TestGameDir() + "/remaster", path("game/remaster"), fs::copy_options::recursive);
    fs::remove(path("game/remaster/models/hd/bird.kmod"));
    ToolRun r = RunTool("--game " + path("game") + " --level 10");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(LineOf(r, "objects", "bird").find("original ok hd missing"), std::string::npos);
    EXPECT_EQ(r.lines.back(), "missing: 1");

    EXPECT_EQ(RunTool("--level").status, 2);
}

/* Textures that are there but are not files (a FIFO would hold the loading for ever, a
 * device such as /dev/zero never ends) are refused with a logged line each and listed
 * missing: a map's own palette is not passed off as the default one, and a refused detail
 * texture counts. Nothing waits on them. */
TEST_F(HDAssetsTool, TexturesThatAreNotFilesAreRefusedAloudAndListedMissing)
{
    namespace fs = std::filesystem;
    fs::create_directories(path("game"));
    fs::create_directory_symlink(TestGameDir() + "/gdata", path("game/gdata"));
    fs::copy(TestGameDir() + "/remaster", path("game/remaster"), fs::copy_options::recursive);
    const struct {
        const char *file;
        bool fifo; /* else a link to /dev/zero */
        const char *table, *name, *listed;
    } odd[] = {
        {"palettes/MP010_00.DDS", true, "palettes", "MP010_00", "file missing"},
        {"skies/hd/TB01_sky.DDS", false, "skies", "TB01_sky", "original ok hd missing"},
        {"atlases/hd/shadow_circle.DDS", true, "atlases", "shadow_circle", "original ok hd missing"},
        {"textures/DetailScale120_RG.DDS", false, nullptr, nullptr, nullptr},
    };
    for (const auto &o : odd) {
        const std::string file = path("game/remaster/") + o.file;
        fs::remove(file);
        if (o.fifo)
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0) << file;
        else
            fs::create_symlink("/dev/zero", file);
    }
    ToolRun r = RunToolCommand(std::string(HDASSETS_EXE) + " --game " + path("game") + " --level 10 2>&1");
    EXPECT_EQ(r.status, 1);
    std::string all;
    for (const std::string &l : r.lines)
        all += l + "\n";
    for (const auto &o : odd) {
        SCOPED_TRACE(o.file);
        EXPECT_NE(all.find("/remaster/" + std::string(o.file) + "\" is not a file; it is not read."), std::string::npos)
            << all;
        if (o.table) {
            EXPECT_NE(LineOf(r, o.table, o.name).find(o.listed), std::string::npos) << all;
        }
    }
    EXPECT_NE(all.find("detail texture: missing"), std::string::npos) << all;
    /* The count closes the tool's report; on this merged stream a sanitizer build's own
     * summary may follow it. */
    EXPECT_NE(all.find("\ndetail texture: missing\nmissing: 4\n"), std::string::npos) << all;
    EXPECT_EQ(RunTool("--frobnicate").status, 2);
}

} // namespace
