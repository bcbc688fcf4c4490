/*
 * The game folder's bitmap fonts against the ladder the build makes, and the build step
 * that prunes the folder to it. The UI root registers every face it finds there, so a
 * face the ladder no longer makes (left by an earlier build, or put there by hand) would
 * be drawn by an incremental build and not by a fresh one.
 */
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

/* The lines of a list file, each a path below the fonts folder. */
std::set<std::string> ListedFaceFiles(const std::string &list)
{
    std::set<std::string> files;
    std::ifstream in(list);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            files.insert(line);
    return files;
}

/* Every entry below folder that is not a folder, by its path below it. */
std::set<std::string> FilesBelow(const std::string &folder)
{
    std::set<std::string> files;
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(folder))
        if (!e.is_directory())
            files.insert(e.path().lexically_relative(folder).string());
    return files;
}

TEST(GameFonts, TheFontsFolderHoldsExactlyTheFacesTheBuildMakes)
{
    const std::set<std::string> listed = ListedFaceFiles(UI_FONT_LIST);
    ASSERT_GT(listed.size(), 2u) << UI_FONT_LIST << " lists the ladder's faces";
    const std::string folder = TestGameDir() + "/remaster/ui/fonts";
    const std::set<std::string> found = FilesBelow(folder);
    for (const std::string &f : found)
        EXPECT_TRUE(listed.count(f)) << folder << "/" << f << " is not a face the build makes: the UI would register it";
    for (const std::string &f : listed)
        EXPECT_TRUE(found.count(f)) << folder << "/" << f << " is missing";
}

/* The pruning step on a folder of its own (its name with a space, as a build folder's may
 * be): whatever the list does not name goes, a face of another size, a hidden file, a
 * stray file at the top, a folder no family uses with its contents, and a link (never
 * what it leads to); the listed faces stay as they were. The depfile it writes names the
 * folders an entry could appear in, so a face put there later is pruned by the next build. */
class FontPruning : public TempDirTest {};

TEST_F(FontPruning, OnlyTheListedFacesStay)
{
    const std::string fonts = path("game dir/fonts");
    const std::vector<std::string> listed = {"lithos/lithos_8.fnt", "lithos/lithos_8.tga", "roboto/roboto_6.fnt",
                                             "roboto/roboto_6.tga"};
    std::string list;
    for (const std::string &f : listed) {
        writeFile("game dir/fonts/" + f, "face " + f);
        list += f + "\n";
    }
    writeFile("fonts.txt", list);
    for (const char *stale : {"lithos/lithos_9.fnt", "lithos/lithos_9.tga", "roboto/.hidden", "stray.fnt",
                              "old/deeper/roboto_6.fnt", "old/x.fnt"})
        writeFile(std::string("game dir/fonts/") + stale, "stale");
    writeFile("elsewhere/keep.fnt", "not the build's to remove");
    fs::create_directory_symlink(path("elsewhere"), fonts + "/link");
    fs::create_symlink(path("elsewhere/keep.fnt"), fonts + "/lithos/lithos_10.fnt");

    const ToolRun run = RunToolCommand(std::string(CMAKE_EXE) + " '-DFOLDER=" + fonts + "' '-DLIST=" + path("fonts.txt") +
                                       "' '-DSTAMP=" + path("pruned") + "' '-DDEPFILE=" + path("pruned.d") + "' -P '" +
                                       TestSourceDir() + "/data/ui/prune_fonts.cmake' 2>&1");
    std::string said;
    for (const std::string &line : run.lines)
        said += line + "\n";
    ASSERT_EQ(run.status, 0) << said;

    EXPECT_EQ(FilesBelow(fonts), std::set<std::string>(listed.begin(), listed.end())) << said;
    for (const std::string &f : listed)
        EXPECT_EQ(readFile("game dir/fonts/" + f), "face " + f);
    EXPECT_FALSE(fs::exists(fonts + "/old"));
    EXPECT_EQ(readFile("elsewhere/keep.fnt"), "not the build's to remove");
    EXPECT_TRUE(fs::exists(path("pruned")));
    const std::string escaped = path("game\\ dir/fonts");
    EXPECT_EQ(readFile("pruned.d"),
              path("pruned") + ": " + escaped + " " + escaped + "/lithos " + escaped + "/roboto\n");
}

} // namespace
