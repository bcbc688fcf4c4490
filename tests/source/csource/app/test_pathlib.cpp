#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "tests/source/csource/game_test_support.h"
#include "source/csource/app/pathlib.h"

namespace {

/* Each test sets the style it needs; the fixture's reset puts the platform's back. */
class PathLib : public GameTest {};

std::string join(std::initializer_list<const char *> parts)
{
    std::vector<const char *> list(parts);
    list.push_back(nullptr);
    char buffer[256];
    size_t n = PATH_JoinMultiple(list.data(), buffer, sizeof buffer);
    EXPECT_EQ(n, strlen(buffer));
    return buffer;
}

TEST_F(PathLib, WindowsJoinsAndNormalises)
{
    PATH_SetStyle(PATH_STYLE_WINDOWS);
    struct {
        std::initializer_list<const char *> parts;
        const char *expected;
    } table[] = {
        {{"C:\\Game\\", "gdata"}, "C:\\Game\\gdata"},
        {{"C:\\Game", "remaster/../gdata"}, "C:\\Game\\gdata"},
        {{"", ""}, "."},
        {{"C:/a/./b/../c"}, "C:\\a\\c"},
        {{"../a"}, "..\\a"},
        {{"\\..\\a"}, "\\a"},
        {{"a/b/../../.."}, ".."},
        {{"a", "..", "..", "b"}, "..\\b"},
        {{"C:", "..\\x"}, "C:..\\x"},
        {{"C:\\", ".."}, "C:\\"},
        {{"//server/share/dir", "file"}, "\\\\server\\share\\dir\\file"},
        {{"\\\\?\\C:\\x"}, "\\\\?\\C:\\x"},
        {{"C:\\Game\\\\\\", "\\gdata\\\\maps\\"}, "C:\\Game\\gdata\\maps"},
    };
    for (auto &row : table)
        EXPECT_EQ(join(row.parts), row.expected) << *row.parts.begin();
}

TEST_F(PathLib, UnixJoinsWithSlashesAndKeepsBackslashesInNames)
{
    struct {
        std::initializer_list<const char *> parts;
        const char *expected;
    } table[] = {
        {{"/home/u/game/", "gdata"}, "/home/u/game/gdata"},
        {{"/home/u/game", "remaster/../gdata"}, "/home/u/game/gdata"},
        {{"/../a"}, "/a"},
        {{"../a/./b"}, "../a/b"},
        {{"a\\b", "c"}, "a\\b/c"},
        {{"", ""}, "."},
        {{"/"}, "/"},
    };
    for (auto &row : table)
        EXPECT_EQ(join(row.parts), row.expected) << *row.parts.begin();
}

TEST_F(PathLib, WritersTruncateAndReportTheFullLength)
{
    char buffer[8];
    memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(PATH_Join("/abc", "defgh", buffer, 0), 10u);
    EXPECT_EQ(buffer[0], 'x'); /* size 0 writes nothing */

    EXPECT_EQ(PATH_Join("/abc", "defgh", buffer, sizeof buffer), 10u);
    EXPECT_STREQ(buffer, "/abc/de");

    EXPECT_EQ(PATH_Join("/abc", "defgh", buffer, 1), 10u);
    EXPECT_STREQ(buffer, "");
}

TEST_F(PathLib, RootsAndAbsoluteness)
{
    PATH_SetStyle(PATH_STYLE_WINDOWS);
    struct {
        const char *path;
        size_t root;
        int absolute;
    } table[] = {
        {"C:\\x", 3, 1}, {"C:x", 2, 0}, {"\\x", 1, 1}, {"x\\y", 0, 0}, {"\\\\.\\dev", 4, 1},
        {"\\\\srv\\share\\a", 12, 1}, {"\\\\srv\\share", 11, 0},
    };
    for (auto &row : table) {
        EXPECT_EQ(PATH_RootLength(row.path), row.root) << row.path;
        EXPECT_EQ(PATH_IsAbsolute(row.path), row.absolute) << row.path;
        EXPECT_EQ(PATH_IsRelative(row.path), !row.absolute) << row.path;
    }
    PATH_SetStyle(PATH_STYLE_UNIX);
    EXPECT_EQ(PATH_RootLength("/x"), 1u);
    EXPECT_EQ(PATH_RootLength("C:/x"), 0u);
    EXPECT_TRUE(PATH_IsAbsolute("/x"));
}

TEST_F(PathLib, SegmentsCompareByStyle)
{
    PathSegment a, b;
    ASSERT_TRUE(PATH_FirstSegment("GDATA/x", &a));
    ASSERT_TRUE(PATH_FirstSegment("gdata/x", &b));
    EXPECT_FALSE(PATH_SegmentsEqual(&a, &b));
    PATH_SetStyle(PATH_STYLE_WINDOWS);
    EXPECT_TRUE(PATH_SegmentsEqual(&a, &b));
    EXPECT_EQ(PATH_CommonPrefix("C:\\GDATA\\maps\\x", "c:/gdata/Maps/y"), 13u);
    EXPECT_EQ(PATH_CommonPrefix("C:\\a", "D:\\a"), 0u);
}

TEST_F(PathLib, SegmentIterationBothWays)
{
    const char *path = "/a//bb/./..";
    PathSegment s;
    std::vector<std::string> forward, backward;
    ASSERT_TRUE(PATH_FirstSegment(path, &s));
    do
        forward.emplace_back(s.begin, s.size);
    while (PATH_NextSegment(&s));
    EXPECT_EQ(forward, (std::vector<std::string>{"a", "bb", ".", ".."}));
    EXPECT_EQ(PATH_SegmentKind(&s), PATH_SEGMENT_BACK);
    do
        backward.emplace_back(s.begin, s.size);
    while (PATH_PreviousSegment(&s));
    EXPECT_EQ(backward, (std::vector<std::string>{"..", ".", "bb", "a"}));
    EXPECT_FALSE(PATH_FirstSegment("///", &s));
}

TEST_F(PathLib, NamesExtensionsAndRelativePaths)
{
    char buffer[64];
    const char *base;
    size_t length;
    ASSERT_TRUE(PATH_Basename("/gdata/maps/MP010.MAP/", &base, &length));
    EXPECT_EQ(std::string(base, length), "MP010.MAP");
    EXPECT_FALSE(PATH_Basename("/", &base, &length));
    EXPECT_EQ(PATH_DirnameLength("/gdata/maps/x.bin"), 12u);

    const char *ext;
    ASSERT_TRUE(PATH_Extension("/a.b/c.tar.gz", &ext, &length));
    EXPECT_EQ(std::string(ext, length), ".gz");
    EXPECT_FALSE(PATH_HasExtension("/a.b/c"));

    /* The writers of a second path from two. */
    using Writer = size_t (*)(const char *, const char *, char *, size_t);
    struct {
        const char *name;
        Writer write;
        const char *a, *b, *expected;
    } writers[] = {
        {"basename", PATH_ChangeBasename, "/gdata/maps/x.bin/", "/y.bin/", "/gdata/maps/y.bin/"},
        {"extension", PATH_ChangeExtension, "/a/c.idx", "wad", "/a/c.wad"},
        {"extension", PATH_ChangeExtension, "/a/c", ".idx", "/a/c.idx"},
        {"relative", PATH_Relative, "/game/gdata/maps", "/game/remaster/ui", "../../remaster/ui"},
        {"relative", PATH_Relative, "/game", "/game/.", "."},
        {"absolute", PATH_Absolute, "/game", "x/../y", "/game/y"},
        {"absolute", PATH_Absolute, "/game", "/etc/./x", "/etc/x"},
        {"root", PATH_ChangeRoot, "/a/b", "rel/", "rel/a/b"},
    };
    for (auto &row : writers) {
        row.write(row.a, row.b, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, row.expected) << row.name << " " << row.a << " " << row.b;
    }

    PATH_SetStyle(PATH_STYLE_WINDOWS);
    EXPECT_EQ(PATH_Relative("C:\\a", "D:\\a", buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "");
}

TEST_F(PathLib, GuessStyle)
{
    struct {
        const char *path;
        PathStyle style;
    } table[] = {
        {"C:x", PATH_STYLE_WINDOWS}, {"a/b\\c", PATH_STYLE_UNIX}, {"a\\b/c", PATH_STYLE_WINDOWS},
        {"abc", PATH_STYLE_UNIX},    {"\\x", PATH_STYLE_WINDOWS},
    };
    for (auto &row : table)
        EXPECT_EQ(PATH_GuessStyle(row.path), row.style) << row.path;
}

} // namespace
