/*
 * The game folder's bitmap fonts against the ladder the build makes. The UI root
 * registers every face it finds there, so a face the ladder no longer makes (left by an
 * earlier build, or put there by hand) would be drawn by an incremental build and not by
 * a fresh one.
 */
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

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

} // namespace
