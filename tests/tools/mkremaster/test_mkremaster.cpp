/* mkremaster on descriptions written as a careless or hostile author might: names that
 * a shell would run, outputs and sources outside their folders (by "..", by an absolute
 * path, through a link), values of the wrong kind and nesting past any real
 * description. Each is refused with a message naming its place and exit status 1, and
 * nothing is written or run outside the output folder. */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

class Mkremaster : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        fs::create_directories(path("data/models"));
        fs::create_directories(path("out"));
        writeFile("data/note.txt", "inside");
        writeFile("secret.txt", "outside the data folder");
    }
    /* Runs mkremaster on the description text, from the test folder; its exit status
     * (-1 when it did not exit, as on an abort). */
    int run(const std::string &description)
    {
        writeFile("desc.json", description);
        std::string command = "cd " + dir_ + " && " + MKREMASTER_EXE + " desc.json data out >said.txt 2>&1";
        int status = system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string said() { return readFile("said.txt"); }
    /* Runs a description copying data/n.txt to each name in turn, into an empty output
     * folder; its exit status. */
    int runCopies(const std::vector<std::string> &names)
    {
        fs::remove_all(path("out"));
        fs::create_directories(path("out"));
        std::string description = R"({"copy": [)";
        for (size_t i = 0; i < names.size(); ++i)
            description += std::string(i ? ", " : "") + R"({"from": "n.txt", "to": ")" + names[i] + R"("})";
        return run(description + "]}");
    }
    /* Those copies are refused with the message, after the description's name, and
     * nothing is written. */
    void expectCopiesRefused(const std::vector<std::string> &names, const std::string &message)
    {
        EXPECT_EQ(runCopies(names), 1);
        EXPECT_NE(said().find("desc.json: " + message), std::string::npos) << said();
        EXPECT_TRUE(fs::is_empty(path("out"))) << "nothing is written";
    }
};

TEST_F(Mkremaster, NamesAreNeverRunAndOutputsStayInTheirFolder)
{
    /* A name a shell would take as a command is only a name. */
    EXPECT_EQ(run(R"({"copy": [{"from": "note.txt", "to": "x'; touch ran; '/note.txt"}]})"), 0) << said();
    EXPECT_FALSE(fs::exists(path("ran")));
    EXPECT_EQ(readFile("out/x'; touch ran; '/note.txt"), "inside");

    fs::create_directory_symlink(dir_, path("out/up"));
    struct Case {
        const char *what, *description, *message;
    } cases[] = {
        {"an output above the folder", R"({"copy": [{"from": "note.txt", "to": "../escaped.txt"}]})",
         "copy[0].to: \"../escaped.txt\" is not inside the output folder"},
        {"an output climbing out midway", R"({"copy": [{"from": "note.txt", "to": "a/../../escaped.txt"}]})",
         "copy[0].to: \"a/../../escaped.txt\" is not inside the output folder"},
        {"an absolute output", R"({"copy": [{"from": "note.txt", "to": "/tmp/escaped.txt"}]})",
         "copy[0].to: \"/tmp/escaped.txt\" is not inside the output folder"},
        {"an output through a link", R"({"copy": [{"from": "note.txt", "to": "up/escaped.txt"}]})",
         "copy[0].to: \"up/escaped.txt\" is not inside the output folder"},
        {"an atlas name climbing out", R"({"atlases": [{"name": "../../../escaped", "pattern": "grass"}]})",
         "atlases[0].name: \"../../../escaped\" is not a plain file name"},
        {"a texture file climbing out", R"({"textures": [{"file": "../escaped.DDS", "pattern": "grass", "size": [4, 4]}]})",
         "textures[0].file: \"../escaped.DDS\" is not inside the output folder"},
        {"a source above the data folder", R"({"copy": [{"from": "../secret.txt", "to": "secret.txt"}]})",
         "copy[0].from: \"../secret.txt\" is not inside the data folder"},
        {"an absolute source", R"({"copy": [{"from": "/etc/hostname", "to": "hostname"}]})",
         "copy[0].from: \"/etc/hostname\" is not inside the data folder"},
        {"a model source above the data folder", R"({"models": [{"file": "m.kmod", "json": "../secret.txt"}]})",
         "models[0].json: \"../secret.txt\" is not inside the data folder"},
        {"an empty output", R"({"copy": [{"from": "note.txt", "to": ""}]})",
         "copy[0].to: \"\" is not inside the output folder"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.description), 1);
        EXPECT_NE(said().find(c.message), std::string::npos) << said();
        EXPECT_FALSE(fs::exists(path("escaped.txt")));
        EXPECT_FALSE(fs::exists(path("escaped.DDS")));
        EXPECT_FALSE(fs::exists("/tmp/escaped.txt"));
        EXPECT_FALSE(fs::exists(path("out/secret.txt")));
        EXPECT_FALSE(fs::exists(path("out/hostname")));
    }
}

TEST_F(Mkremaster, ValuesOfTheWrongKindAndDeepNestingAreRefusedWithTheirPlace)
{
    struct Case {
        const char *what;
        std::string description;
        const char *message;
    } cases[] = {
        {"a list for the whole", "[1, 2]", "the description: an object is expected"},
        {"a number for a list", R"({"copy": 5})", "copy: an array is expected"},
        {"a number for an entry", R"({"copy": [7]})", "copy[0]: an object is expected"},
        {"a text for a model", R"({"models": ["m.kmod"]})", "models[0]: an object is expected"},
        {"a list for a texture", R"({"textures": [[1]]})", "textures[0]: an object is expected"},
        {"a list for the materials", R"({"models": [{"file": "m.kmod", "legacy": "m.json", "materials": [1]}]})",
         "models[0].materials: an object is expected"},
        {"a number for a file name", R"({"copy": [{"from": "note.txt", "to": 3}]})", "copy[0].to: a string is expected"},
        {"a number for a morph", R"({"morphs": [true]})", "morphs[0]: an object is expected"},
        {"a number for a map", R"({"maps": [null]})", "maps[0]: an object is expected"},
        {"a number for an atlas", R"({"atlases": [0]})", "atlases[0]: an object is expected"},
        {"200,000 nested brackets", std::string(200000, '['), "nested deeper than 256"},
        {"200,000 nested brackets in a list", "{\"copy\": " + std::string(200000, '[') + std::string(200000, ']') + "}",
         "nested deeper than 256"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.description), 1);
        EXPECT_NE(said().find(c.message), std::string::npos) << said();
    }

    /* A map's pieces of the wrong kind, in the map source it names (its track the sample
     * game's gate). */
    fs::copy_file(TestSourceDir() + "/data/world/models/gate.json", path("data/track.json"));
    struct Piece {
        const char *piece, *message;
    } pieces[] = {
        {R"({"cell": [1, 2], "model": 0})", nullptr},
        {R"({"cell": [1], "model": 0})", "map.pieces[0].cell: two numbers are expected"},
        {R"({"cell": [1, 2, 3], "model": 0})", "map.pieces[0].cell: two numbers are expected"},
        {R"([1, 2])", "map.pieces[0]: an object is expected"},
        {R"({"cell": [1, 2], "model": 1})", "map.pieces[0].model: 1 is outside 0..0"},
    };
    for (const Piece &p : pieces) {
        SCOPED_TRACE(p.piece);
        writeFile("data/map.json", std::string(R"({"style": 0, "pieces": [)") + p.piece + "]}");
        EXPECT_EQ(run(R"({"maps": [{"file": "m.kmod", "map": "map.json", "track": "track.json"}]})"), p.message ? 1 : 0);
        if (p.message) {
            EXPECT_NE(said().find(p.message), std::string::npos) << said();
        } else {
            EXPECT_EQ(readFile("out/m.kmod").substr(0, 4), "KMOD") << said();
        }
    }
}

/* An atlas or a sky is named, not placed: its name becomes original/NAME.DDS and
 * hd/NAME.DDS in its folder, so a name that is a path would put both variants on one
 * file elsewhere in the output ("../../x" -> x.DDS at the output root) or nest them
 * where the game never looks. Such a name is refused with its place before anything is
 * written; the rules are the game's own for the names it loads. */
TEST_F(Mkremaster, AtlasAndSkyNamesArePlainFileNames)
{
    struct Case {
        const char *what, *list, *name, *shown;
    } cases[] = {
        {"climbing to the output root", "atlases", "../../x", "\"../../x\""},
        {"absolute", "atlases", "/x", "\"/x\""},
        {"in a sub-folder", "skies", "sub/x", "\"sub/x\""},
        {"staying in the folder by a detour", "skies", "../original/x", "\"../original/x\""},
        {"with a backslash", "atlases", "a\\\\b", "\"a\\\\b\""},
        {"naming a drive", "skies", "c:x", "\"c:x\""},
        {"with two dots", "atlases", "x..y", "\"x..y\""},
        {"empty", "skies", "", "\"\""},
        {"with a NUL", "atlases", "x\\u0000/../../y", "\"x\\u0000/../../y\""},
        {"the folder itself (\"..DDS\")", "atlases", ".", "\".\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(path("out"));
        fs::create_directories(path("out"));
        EXPECT_EQ(run(std::string(R"({")") + c.list + R"(": [{"name": ")" + c.name + R"(", "pattern": "grass", "size": 4}]})"),
                  1);
        EXPECT_NE(said().find(std::string("desc.json: ") + c.list + "[0].name: " + c.shown + " is not a plain file name"),
                  std::string::npos)
            << said();
        EXPECT_TRUE(fs::is_empty(path("out"))) << "nothing is written";
    }
    /* Plain names are written, both variants. */
    EXPECT_EQ(run(R"({"atlases": [{"name": "atlas_1", "pattern": "grass", "size": 4}],
                      "skies": [{"name": "TB01_sky", "pattern": "sky", "size": 4}]})"),
              0)
        << said();
    for (const char *f : {"atlases/original/atlas_1.DDS", "atlases/hd/atlas_1.DDS", "skies/original/TB01_sky.DDS",
                          "skies/hd/TB01_sky.DDS"})
        EXPECT_TRUE(fs::exists(path(std::string("out/") + f))) << f;
}

/* Two entries that write one file: the second would replace the first without a word
 * (two atlases of one name, a copy over an atlas's variant, one path written two ways,
 * two names that differ only in case, which a disk that ignores case takes as one).
 * An atlas and a sky of one name write different files, but a palette names its pictures
 * by that name and would take either. Each is refused with both places before anything
 * is written. */
TEST_F(Mkremaster, TwoEntriesWritingOneFileAreRefusedWithBothPlaces)
{
    writeFile("data/n.txt", "n");
    struct Case {
        const char *what, *description, *message;
    } cases[] = {
        {"two atlases of one name",
         R"({"atlases": [{"name": "x", "pattern": "grass", "size": 4}, {"name": "x", "pattern": "rock", "size": 4}]})",
         R"(desc.json: atlases[1].name: writes "atlases/original/x.DDS", as atlases[0].name does already)"},
        {"two skies of one name",
         R"({"skies": [{"name": "s", "pattern": "sky", "size": 4}, {"name": "s", "pattern": "night", "size": 4}]})",
         R"(desc.json: skies[1].name: writes "skies/original/s.DDS", as skies[0].name does already)"},
        {"two palettes of one name",
         R"({"atlases": [{"name": "x", "pattern": "grass", "size": 4}],
             "palettes": [{"name": "P", "lit": ["x"]}, {"name": "P", "lit": ["x"]}]})",
         R"(desc.json: palettes[1].name: writes "palettes/P.DDS", as palettes[0].name does already)"},
        {"a copy over an atlas's variant",
         R"({"copy": [{"from": "n.txt", "to": "atlases/hd/x.DDS"}], "atlases": [{"name": "x", "pattern": "grass", "size": 4}]})",
         R"(desc.json: atlases[0].name: writes "atlases/hd/x.DDS", as copy[0].to does already)"},
        {"one path written two ways",
         R"({"copy": [{"from": "n.txt", "to": "a/b.txt"}], "textures": [{"file": "a/./b.txt", "pattern": "grass", "size": [4, 4]}]})",
         R"(desc.json: textures[0].file: writes "a/./b.txt", as copy[0].to does already)"},
        {"a model over a map",
         R"({"maps": [{"file": "m.kmod", "map": "map.json", "track": "t.json"}], "morphs": [{"file": "m.kmod", "json": "m.json", "kind": "kmos"}]})",
         R"(desc.json: morphs[0].file: writes "m.kmod", as maps[0].file does already)"},
        {"an atlas and a sky of one name",
         R"({"atlases": [{"name": "x", "pattern": "grass", "size": 4}], "skies": [{"name": "x", "pattern": "sky", "size": 4}]})",
         R"(desc.json: skies[0].name: "x" is the name of atlases[0].name already: a palette naming it could mean either)"},
        {"two atlases whose names differ only in case",
         R"({"atlases": [{"name": "Case", "pattern": "grass", "size": 4}, {"name": "case", "pattern": "rock", "size": 4}]})",
         R"(desc.json: atlases[1].name: writes "atlases/original/case.DDS", whose name differs only in case from )"
         R"("atlases/original/Case.DDS" of atlases[0].name: on a disk that ignores case the second would replace the first)"},
        {"a folder and a file name differing in case",
         R"({"copy": [{"from": "n.txt", "to": "Sub/a.txt"}], "textures": [{"file": "sub/A.txt", "pattern": "grass", "size": [4, 4]}]})",
         R"(desc.json: textures[0].file: writes "sub/A.txt", whose name differs only in case from "Sub/a.txt" of copy[0].to)"},
        {"a copy over a palette, in another case",
         R"({"copy": [{"from": "n.txt", "to": "palettes/p.dds"}], "atlases": [{"name": "x", "pattern": "grass", "size": 4}],
             "palettes": [{"name": "P", "lit": ["x"]}]})",
         R"(desc.json: palettes[0].name: writes "palettes/P.DDS", whose name differs only in case from "palettes/p.dds" of copy[0].to)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(path("out"));
        fs::create_directories(path("out"));
        EXPECT_EQ(run(c.description), 1);
        EXPECT_NE(said().find(c.message), std::string::npos) << said();
        EXPECT_TRUE(fs::is_empty(path("out"))) << "nothing is written";
    }
    /* Different names, and one name in different kinds of file, are written. */
    EXPECT_EQ(run(R"({"atlases": [{"name": "x", "pattern": "grass", "size": 4}, {"name": "y", "pattern": "rock", "size": 4}],
                      "palettes": [{"name": "x", "lit": ["x"]}]})"),
              0)
        << said();
}

/* The game's data is made for disks that ignore case in every alphabet ("É" is "é", and
 * in an upper-case table the dotless "ı" is "I"; the careful reading takes "ß" as "ss"
 * too), and on any disk a place is a file or a folder, never both: a file "x" beside a
 * folder "X" holding "y" is one place there, and so is a file "t" with another file
 * "t/x" on every disk. Each pair is refused with both places before anything is
 * written, in either order. Names that differ in more than case, and bytes that are not
 * UTF-8, are still written as they are. */
TEST_F(Mkremaster, NamesOneDiskTakesAsOnePlaceAreRefusedWithBothPlaces)
{
    writeFile("data/n.txt", "n");
    const std::string inCase = ", whose name differs only in case: on a disk that ignores case one place cannot be both";
    struct Case {
        const char *what, *first, *second;
        std::string message;
    } cases[] = {
        {"a Latin letter with an accent", "\xC3\x89.txt", "\xC3\xA9.txt",
         "copy[1].to: writes \"\xC3\xA9.txt\", whose name differs only in case from \"\xC3\x89.txt\" of copy[0].to: "
         "on a disk that ignores case the second would replace the first"},
        {"a sharp s and its capitals", "stra\xC3\x9F" "e.txt", "STRASSE.txt",
         "copy[1].to: writes \"STRASSE.txt\", whose name differs only in case from \"stra\xC3\x9F" "e.txt\" of copy[0].to"},
        {"a dotless i, which the upper-case table takes as I", "i.txt", "\xC4\xB1.txt",
         "copy[1].to: writes \"\xC4\xB1.txt\", whose name differs only in case from \"i.txt\" of copy[0].to"},
        {"Greek, a final sigma", "\xCE\x91\xCE\xA3.txt", "\xCE\xB1\xCF\x82.txt",
         "copy[1].to: writes \"\xCE\xB1\xCF\x82.txt\", whose name differs only in case from \"\xCE\x91\xCE\xA3.txt\""},
        {"Cyrillic in a folder's name", "\xD0\x94/a.txt", "\xD0\xB4/A.txt",
         "copy[1].to: writes \"\xD0\xB4/A.txt\", whose name differs only in case from \"\xD0\x94/a.txt\""},
        {"a file, then a folder of its name in another case", "x", "X/y",
         "copy[1].to: writes \"X/y\", which needs the folder \"X\" where copy[0].to writes the file \"x\"" + inCase},
        {"a folder, then a file of its name in another case", "X/y", "x",
         "copy[1].to: writes the file \"x\", where \"X/y\" of copy[0].to needs the folder \"X\"" + inCase},
        {"a file, then a file inside it", "t", "t/x",
         "copy[1].to: writes \"t/x\", which needs the folder \"t\" where copy[0].to writes the file \"t\": one place "
         "cannot be both"},
        {"a file inside a folder, then the folder as a file", "a/./t/x", "a/t",
         "copy[1].to: writes the file \"a/t\", where \"a/./t/x\" of copy[0].to needs the folder \"a/t\": one place "
         "cannot be both"},
        {"a folder two deep, in another alphabet's case", "\xC3\x84/b/c.txt", "\xC3\xA4/B",
         "copy[1].to: writes the file \"\xC3\xA4/B\", where \"\xC3\x84/b/c.txt\" of copy[0].to needs the folder "
         "\"\xC3\x84/b\"" + inCase},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expectCopiesRefused({c.first, c.second}, c.message);
    }
    /* An atlas's folders are folders like any other. */
    fs::remove_all(path("out"));
    fs::create_directories(path("out"));
    EXPECT_EQ(run(R"({"copy": [{"from": "n.txt", "to": "Atlases"}], "atlases": [{"name": "x", "pattern": "grass", "size": 4}]})"),
              1);
    EXPECT_NE(said().find("desc.json: atlases[0].name: writes \"atlases/original/x.DDS\", which needs the folder "
                          "\"atlases\" where copy[0].to writes the file \"Atlases\"" +
                          inCase),
              std::string::npos)
        << said();
    EXPECT_TRUE(fs::is_empty(path("out"))) << "nothing is written";

    /* Names that differ in more than case are all written; so are names of bytes that are
     * not UTF-8, each as itself. */
    const std::vector<std::string> kept = {"\xC3\xA9.txt", "e.txt", "stra\xC3\x9F" "e", "strase", "x",
                                           "xy/z", "\xFF.txt", "\xFE.txt", "\xC3.txt"};
    EXPECT_EQ(runCopies(kept), 0) << said();
    for (const std::string &name : kept)
        EXPECT_EQ(readFile("out/" + name), "n") << name;
}

/* The game's data is also made for disks that drop the dots and spaces ending each part of
 * a path: there "name.txt." and "name.txt " are "name.txt", and "dir./a" is "dir/a", so
 * two such names are one place, alone or with a difference in case, and a folder named
 * both ways is one folder there but two here. Each pair is refused with both places
 * before anything is written, in either order; so is a part of only dots and spaces
 * (nothing is left of it there) and a name that ends in a folder. A name ending in a dot
 * or a space that meets no other is written as it is. */
TEST_F(Mkremaster, NamesADiskDroppingTrailingDotsAndSpacesTakesAsOnePlaceAreRefusedWithBothPlaces)
{
    writeFile("data/n.txt", "n");
    const std::string dots = "differs only in trailing dots and spaces";
    const std::string both = "differs only in case and trailing dots and spaces";
    const std::string replace = " the second would replace the first";
    struct Case {
        const char *what, *first, *second;
        std::string message;
    } cases[] = {
        {"a trailing dot", "name.txt", "name.txt.",
         "copy[1].to: writes \"name.txt.\", whose name " + dots + " from \"name.txt\" of copy[0].to: on a disk that "
         "drops trailing dots and spaces" + replace},
        {"a trailing space, first", "name.txt ", "name.txt",
         "copy[1].to: writes \"name.txt\", whose name " + dots + " from \"name.txt \" of copy[0].to"},
        {"dots and spaces on both", "name.txt. .", "name.txt .",
         "copy[1].to: writes \"name.txt .\", whose name " + dots + " from \"name.txt. .\" of copy[0].to"},
        {"a trailing dot and another case", "Name.TXT.", "name.txt",
         "copy[1].to: writes \"name.txt\", whose name " + both + " from \"Name.TXT.\" of copy[0].to: on a disk that "
         "ignores case and drops trailing dots and spaces" + replace},
        {"a trailing space and another alphabet's case", "\xC3\x89 ", "\xC3\xA9",
         "copy[1].to: writes \"\xC3\xA9\", whose name " + both + " from \"\xC3\x89 \" of copy[0].to"},
        {"a folder with a dot beside the folder", "dir./a", "dir/b",
         "copy[1].to: writes \"dir/b\", which needs the folder \"dir\" where \"dir./a\" of copy[0].to needs the folder "
         "\"dir.\", whose name " + dots + ": on a disk that drops trailing dots and spaces both are one folder"},
        {"a folder with a space beside the folder", "dir/b", "dir /a",
         "copy[1].to: writes \"dir /a\", which needs the folder \"dir \" where \"dir/b\" of copy[0].to needs the folder "
         "\"dir\", whose name " + dots},
        {"a folder deeper down, with a dot and another case", "a/Dir./x", "a/dir/y",
         "copy[1].to: writes \"a/dir/y\", which needs the folder \"a/dir\" where \"a/Dir./x\" of copy[0].to needs the "
         "folder \"a/Dir.\", whose name " + both + ": on a disk that ignores case and drops trailing dots and spaces "
         "both are one folder"},
        {"a folder with a dot over the file", "x", "x./y",
         "copy[1].to: writes \"x./y\", which needs the folder \"x.\" where copy[0].to writes the file \"x\", whose name " +
             dots + ": on a disk that drops trailing dots and spaces one place cannot be both"},
        {"a file over the folder with a dot, in another case", "X./y", "x",
         "copy[1].to: writes the file \"x\", where \"X./y\" of copy[0].to needs the folder \"X.\", whose name " + both +
             ": on a disk that ignores case and drops trailing dots and spaces one place cannot be both"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expectCopiesRefused({c.first, c.second}, c.message);
    }

    /* Names no disk of those keeps as given, alone. */
    struct Alone {
        const char *name, *message;
    } alone[] = {
        {"...", "copy[1].to: \"...\" holds the name \"...\", only dots and spaces: a disk that drops trailing dots and "
                "spaces leaves nothing of it"},
        {"a/ /b", "copy[1].to: \"a/ /b\" holds the name \" \", only dots and spaces"},
        {"a/. ./b", "copy[1].to: \"a/. ./b\" holds the name \". .\", only dots and spaces"},
        {"a/", "copy[1].to: \"a/\" names a folder, not a file"},
        {"a/.", "copy[1].to: \"a/.\" names a folder, not a file"},
    };
    for (const Alone &a : alone) {
        SCOPED_TRACE(a.name);
        expectCopiesRefused({"x.txt", a.name}, a.message);
    }

    /* A trailing dot or space that meets no other name, one folder named one way, and
     * folders differing in case alone (the game finds either) are written. */
    const std::vector<std::string> kept = {"x.", "y ", "dir./a", "dir./b", "Sub/a", "sub/b", "a.b.c"};
    EXPECT_EQ(runCopies(kept), 0) << said();
    for (const std::string &name : kept)
        EXPECT_EQ(readFile("out/" + name), "n") << name;
}

/* The game's data is made for disks of Windows too, which read some names as others or
 * refuse them: a backslash separates folders there ("a\b.txt" beside "a/b.txt" is one
 * place), a colon names a stream of a file ("a:b" is a stream of "a"), <>"|?* and the
 * control characters are refused, and CON, PRN, AUX, NUL, COM1-9, LPT1-9, CONIN$, CONOUT$
 * and CLOCK$ are devices in every folder, in any case, with any extension, once trailing
 * dots and spaces are dropped and once the blanks before an extension are. Each is
 * refused alone, in any part of the path, with the name and why, before anything is
 * written; names that only look like those are written as they are. */
TEST_F(Mkremaster, NamesAWindowsDiskReadsAsAnotherOrRefusesAreRefusedWithWhy)
{
    writeFile("data/n.txt", "n");
    const std::string other = ": a disk there reads it as another name";
    const std::string device = " on Windows, with or without an extension: a disk there holds no file of that name";
    /* Names as the description's JSON gives them; the message as mkremaster shows them. */
    struct Case {
        const char *what, *first, *second;
        std::string message;
    } cases[] = {
        {"a backslash beside the slash", "a/b.txt", R"(a\\b.txt)",
         R"(copy[1].to: "a\\b.txt" holds the name "a\\b.txt", whose "\\" separates folders on Windows)" + other},
        {"a backslash first, in another case", R"(A\\b.txt)", "a/B.txt",
         R"(copy[0].to: "A\\b.txt" holds the name "A\\b.txt", whose "\\" separates folders on Windows)"},
        {"a backslash in a folder's name", "x.txt", R"(d\\e/f.txt)",
         R"(copy[1].to: "d\\e/f.txt" holds the name "d\\e", whose "\\" separates folders on Windows)"},
        {"a colon beside the file it names a stream of", "a", "a:b",
         R"(copy[1].to: "a:b" holds the name "a:b", whose ":" names a stream of a file on Windows)" + other},
        {"a colon in a folder's name", "x.txt", "c:/x.txt",
         R"(copy[1].to: "c:/x.txt" holds the name "c:", whose ":" names a stream of a file on Windows)"},
        {"a less-than sign", "x.txt", "a<b", R"(copy[1].to: "a<b" holds the name "a<b", whose "<" Windows refuses in a name)"},
        {"a greater-than sign", "x.txt", "sub/a>b/c",
         R"(copy[1].to: "sub/a>b/c" holds the name "a>b", whose ">" Windows refuses in a name)"},
        {"a double quote", "x.txt", R"(a\"b)", R"(copy[1].to: "a\"b" holds the name "a\"b", whose "\"" Windows refuses)"},
        {"a bar", "x.txt", "a|b", R"(copy[1].to: "a|b" holds the name "a|b", whose "|" Windows refuses in a name)"},
        {"a question mark", "x.txt", "what?", R"(copy[1].to: "what?" holds the name "what?", whose "?" Windows refuses)"},
        {"an asterisk", "x.txt", "*.txt", R"(copy[1].to: "*.txt" holds the name "*.txt", whose "*" Windows refuses)"},
        {"a control character", "x.txt", R"(a\u0001b)",
         R"(copy[1].to: "a\u0001b" holds the name "a\u0001b", whose "\u0001" Windows refuses in a name)"},
        {"a tab", "x.txt", R"(tab\tname)", R"(copy[1].to: "tab\tname" holds the name "tab\tname", whose "\t" Windows refuses)"},
        {"the last control character", "x.txt", R"(\u001f)", R"(copy[1].to: "\u001f" holds the name "\u001f", whose "\u001f")"},
        {"a device", "x.txt", "CON",
         R"(copy[1].to: "CON" holds the name "CON", the name of the device "CON")" + device},
        {"a device in lower case with an extension", "x.txt", "con.txt",
         R"(copy[1].to: "con.txt" holds the name "con.txt", the name of the device "CON")" + device},
        {"a device with two extensions, in mixed case", "x.txt", "Nul.tar.gz",
         R"(copy[1].to: "Nul.tar.gz" holds the name "Nul.tar.gz", the name of the device "NUL")"},
        {"a device with a trailing dot", "x.txt", "aux.", R"(copy[1].to: "aux." holds the name "aux.", the name of the device "AUX")"},
        {"a device with a trailing space", "x.txt", "prn ", R"(copy[1].to: "prn " holds the name "prn ", the name of the device "PRN")"},
        {"a numbered device in a folder", "x.txt", "sub/COM1.DDS",
         R"(copy[1].to: "sub/COM1.DDS" holds the name "COM1.DDS", the name of the device "COM1")"},
        {"the last numbered device", "x.txt", "lpt9", R"(copy[1].to: "lpt9" holds the name "lpt9", the name of the device "LPT9")"},
        {"a numbered device with a superscript digit", "x.txt", R"(com\u00b9.txt)",
         "copy[1].to: \"com\xC2\xB9.txt\" holds the name \"com\xC2\xB9.txt\", the name of the device \"COM\xC2\xB9\""},
        {"a device as a folder", "x.txt", "Con/x.txt",
         R"(copy[1].to: "Con/x.txt" holds the name "Con", the name of the device "CON")"},
        {"the console's input", "x.txt", "CONIN$",
         R"(copy[1].to: "CONIN$" holds the name "CONIN$", the name of the device "CONIN$")" + device},
        {"the console's output in lower case with an extension", "x.txt", "conout$.txt",
         R"(copy[1].to: "conout$.txt" holds the name "conout$.txt", the name of the device "CONOUT$")"},
        {"the clock in a folder", "x.txt", "sub/Clock$/x.txt",
         R"(copy[1].to: "sub/Clock$/x.txt" holds the name "Clock$", the name of the device "CLOCK$")"},
        {"a device with a blank before its extension", "x.txt", "con .txt",
         R"(copy[1].to: "con .txt" holds the name "con .txt", the name of the device "CON")" + device},
        {"a device with blanks before two extensions", "x.txt", "nul  .tar.gz",
         R"(copy[1].to: "nul  .tar.gz" holds the name "nul  .tar.gz", the name of the device "NUL")"},
        {"a numbered device with a blank before its extension", "x.txt", "LPT3 .dds",
         R"(copy[1].to: "LPT3 .dds" holds the name "LPT3 .dds", the name of the device "LPT3")"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expectCopiesRefused({c.first, c.second}, c.message);
    }
    /* Atlases and skies are checked as the files they write. */
    struct Picture {
        const char *description, *message;
    } pictures[] = {
        {R"({"atlases": [{"name": "NUL", "pattern": "grass", "size": 4}]})",
         R"(desc.json: atlases[0].name: "atlases/original/NUL.DDS" holds the name "NUL.DDS", the name of the device "NUL")"},
        {R"({"skies": [{"name": "a|b", "pattern": "sky", "size": 4}]})",
         R"(desc.json: skies[0].name: "skies/original/a|b.DDS" holds the name "a|b.DDS", whose "|" Windows refuses)"},
    };
    for (const Picture &p : pictures) {
        SCOPED_TRACE(p.description);
        fs::remove_all(path("out"));
        fs::create_directories(path("out"));
        EXPECT_EQ(run(p.description), 1);
        EXPECT_NE(said().find(p.message), std::string::npos) << said();
        EXPECT_TRUE(fs::is_empty(path("out"))) << "nothing is written";
    }

    /* Names a Windows disk holds as they are: a device's name inside a longer one or as an
     * extension, COM0 and COM10, DEL (not a control character there), leading spaces and
     * the punctuation it takes. */
    const std::vector<std::string> kept = {"conx", "console.txt", "x.con", "a/nul_", "null", "auxiliary/x", "com0",
                                           "com10.txt", "lpt", "d\x7F" "el", " lead", "a;b=c,d", "#[x]{y}%~1",
                                           "it's", "\xC3\xA9t\xC3\xA9", "conin", "conout$x", "clock",
                                           "x.clock$", " con.txt", "co n.txt"};
    EXPECT_EQ(runCopies(kept), 0) << said();
    for (const std::string &name : kept)
        EXPECT_EQ(readFile("out/" + name), "n") << name;
}

/* A folder that cannot be made (a file stands where it would be) is reported with the
 * entry that asked for it, as a file that cannot be written is. */
TEST_F(Mkremaster, AFolderItCannotMakeIsReportedWithTheEntryThatAskedForIt)
{
    writeFile("data/n.txt", "n");
    struct Case {
        const char *what, *description, *message;
    } cases[] = {
        {"an atlas", R"({"atlases": [{"name": "x", "pattern": "grass", "size": 4}]})",
         "desc.json: atlases[0].name: cannot make the folder out/atlases/original: "},
        {"a copy", R"({"copy": [{"from": "n.txt", "to": "note.txt"}, {"from": "n.txt", "to": "atlases/deep/n.txt"}]})",
         "desc.json: copy[1].to: cannot make the folder out/atlases/deep: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(path("out"));
        fs::create_directories(path("out"));
        writeFile("out/atlases", "a file where the folder would be");
        EXPECT_EQ(run(c.description), 1);
        EXPECT_NE(said().find(c.message), std::string::npos) << said();
    }
}

/* A name the file system cannot hold is refused as such, with its place, under a
 * relative output folder as under an absolute one: not as a name outside the folder,
 * and not as a bare "cannot write". */
TEST_F(Mkremaster, ANameTooLongIsRefusedForItsLength)
{
    const std::string longName(300, 'a');
    std::string deep;
    for (int i = 0; i < 20; i++)
        deep += std::string(250, 'd') + "/";
    deep += "x.txt";
    writeFile("data/n.txt", "n");
    struct Case {
        const char *what;
        std::string description, message;
    } cases[] = {
        {"an atlas name", R"({"atlases": [{"name": ")" + longName + R"(", "pattern": "grass", "size": 4}]})",
         "atlases[0].name: \"" + longName + "\" is not a plain file name (with .DDS it is 304 bytes, longer than the 255 a file name may have)"},
        {"a palette name", R"({"palettes": [{"name": ")" + longName + R"(", "lit": ["x"]}]})",
         "palettes[0].name: \"" + longName + "\" is not a plain file name (with .DDS it is 304"},
        {"a copy's file name", R"({"copy": [{"from": "n.txt", "to": "sub/)" + longName + R"("}]})",
         "copy[0].to: \"sub/" + longName + "\" holds a file name of 300 bytes, longer than the 255 a file name may have"},
        {"a path longer than the system takes", R"({"copy": [{"from": "n.txt", "to": ")" + deep + R"("}]})",
         "copy[0].to: \"" + deep + "\" cannot be placed in the output folder: File name too long"},
    };
    for (const char *out : {"out", "absolute"}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + " under " + out);
            fs::remove_all(path("out"));
            fs::create_directories(path("out"));
            writeFile("desc.json", c.description);
            const std::string folder = std::string(out) == "out" ? "out" : path("out");
            const std::string command =
                "cd " + dir_ + " && " + MKREMASTER_EXE + " desc.json data " + folder + " >said.txt 2>&1";
            const int status = system(command.c_str());
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
            EXPECT_NE(said().find(c.message), std::string::npos) << said();
            EXPECT_EQ(said().find("not inside"), std::string::npos) << said();
            EXPECT_TRUE(fs::is_empty(path("out"))) << "nothing is written";
        }
    }
}

/* A key given twice in one object leaves the author's intent unknown (the reader would
 * silently take one of them): refused with the file and the key's place, in the
 * description and in the sources it reads. */
TEST_F(Mkremaster, AKeyGivenTwiceIsRefusedWithItsPlace)
{
    fs::copy_file(TestSourceDir() + "/data/world/models/gate.json", path("data/track.json"));
    writeFile("data/map.json", R"({"style": 0, "pieces": [{"cell": [1, 2], "model": 0, "cell": [3, 4]}]})");
    writeFile("data/models/m.json", R"({"parts": [], "parts": []})");
    struct Case {
        const char *what, *description, *message;
    } cases[] = {
        {"at the top", R"({"copy": [], "atlases": [], "copy": [{"from": "note.txt", "to": "n.txt"}]})",
         "desc.json: copy: given more than once"},
        {"in an entry", R"({"atlases": [{"name": "a", "pattern": "grass", "name": "b", "size": 4}]})",
         "desc.json: atlases[0].name: given more than once"},
        {"in an entry's materials",
         R"({"models": [{"file": "m.kmod", "legacy": "track.json", "materials": {"gate01": "001", "gate01": "002"}}]})",
         "desc.json: models[0].materials.gate01: given more than once"},
        {"a key with a NUL", R"({"atlases": [{"name": "a", "pattern": "grass", "p\u0000": 1, "p\u0000": 2}]})",
         "desc.json: atlases[0].p\\u0000: given more than once"},
        {"in a map source", R"({"maps": [{"file": "m.kmod", "map": "map.json", "track": "track.json"}]})",
         "map.json: pieces[0].cell: given more than once"},
        {"in a model source", R"({"models": [{"file": "m.kmod", "json": "models/m.json"}]})",
         "m.json: parts: given more than once"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.description), 1);
        EXPECT_NE(said().find(c.message), std::string::npos) << said();
        EXPECT_TRUE(fs::is_empty(path("out"))) << "nothing is written";
    }
}

/* Messages show what was given whole: a NUL or another control character in a name
 * is written as its escape, so the message is not cut at it. */
TEST_F(Mkremaster, ANulInANameIsShownNotCutAt)
{
    struct Case {
        const char *what, *description, *message;
    } cases[] = {
        {"an output", R"({"copy": [{"from": "note.txt", "to": "a\u0000/../../escaped.txt"}]})",
         R"(desc.json: copy[0].to: "a\u0000/../../escaped.txt" is not inside the output folder)"},
        {"a source", R"({"copy": [{"from": "note\u0000.txt", "to": "n.txt"}]})",
         R"(desc.json: copy[0].from: "note\u0000.txt" is not inside the data folder)"},
        {"a pattern", R"({"textures": [{"file": "t.DDS", "pattern": "gr\u0000\nass", "size": [4, 4]}]})",
         R"(desc.json: textures[0].pattern: unknown pattern "gr\u0000\nass")"},
        {"a format", R"({"textures": [{"file": "t.DDS", "pattern": "grass", "size": [4, 4], "format": "BC\u00003"}]})",
         R"(desc.json: textures[0].format: unknown format "BC\u00003")"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.description), 1);
        const std::string text = said();
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_EQ(text.find('\0'), std::string::npos) << "no raw NUL reaches the terminal";
        EXPECT_EQ(text.back(), '\n') << "the message is whole";
        EXPECT_TRUE(fs::is_empty(path("out")));
    }
}

} // namespace

namespace {

/* The 256 colours of a palette file mkremaster wrote (RGBA8, 256 x 1, after the header). */
std::vector<std::array<int, 3>> PaletteColours(const std::string &bytes)
{
    std::vector<std::array<int, 3>> colours;
    if (bytes.size() < 1024)
        return colours;
    const unsigned char *p = (const unsigned char *)bytes.data() + bytes.size() - 1024;
    for (int i = 0; i < 256; ++i)
        colours.push_back({p[i * 4], p[i * 4 + 1], p[i * 4 + 2]});
    return colours;
}

/* A retro palette is made from the pictures it names: a brick wall's palette holds its
 * reds and its mortar (warm colours, no green or purple), under a dim light its darker
 * reds too, and a sky named as unlit adds its blues. Names it cannot follow are refused
 * with their place. */
TEST_F(Mkremaster, APaletteIsMadeFromThePicturesItNames)
{
    const char *pictures = R"("atlases": [{"name": "brick", "pattern": "brick", "size": 16}],
                              "skies": [{"name": "sky", "pattern": "sky", "size": 16}])";
    ASSERT_EQ(run(std::string("{") + pictures + R"(, "palettes": [
                      {"name": "WALL", "lit": ["brick"]},
                      {"name": "DIM", "lit": ["brick"], "lights": [[0.5, 0.5, 0.5], [1, 1, 1]]},
                      {"name": "SKY", "lit": ["brick"], "unlit": ["sky"]}]})"),
              0)
        << said();
    const auto wall = PaletteColours(readFile("out/palettes/WALL.DDS"));
    const auto dim = PaletteColours(readFile("out/palettes/DIM.DDS"));
    const auto sky = PaletteColours(readFile("out/palettes/SKY.DDS"));
    ASSERT_EQ(wall.size(), 256u);
    ASSERT_EQ(dim.size(), 256u);
    ASSERT_EQ(sky.size(), 256u);
    int darkest = 255, blue = 0;
    for (const auto &c : wall) {
        EXPECT_GE(c[0], c[1]) << "warm: red leads";
        EXPECT_GE(c[1], c[2]) << "then green, then blue";
        darkest = std::min(darkest, c[0]);
    }
    for (const auto &c : dim)
        EXPECT_GE(c[0], c[2]);
    EXPECT_LT(std::min_element(dim.begin(), dim.end())->at(0), darkest * 3 / 4) << "the shaded wall's reds";
    for (const auto &c : sky)
        blue += c[2] > c[0] + 40;
    EXPECT_GT(blue, 16) << "the sky's blues";

    struct Case {
        const char *palette, *message;
    } cases[] = {
        {R"({"name": "P", "lit": ["wall"]})", R"(palettes[0].lit[0]: no atlas or sky is named "wall")"},
        {R"({"name": "P"})", "palettes[0]: no pictures"},
        {R"({"name": "../P", "lit": ["brick"]})", R"(palettes[0].name: "../P" is not a plain file name)"},
        {R"({"name": "P", "lit": ["brick"], "lights": [[1, 1]]})", "palettes[0].lights[0]: three numbers are expected"},
        {R"({"name": "P", "lit": ["brick"], "lights": [[1, -1, 1]]})", "palettes[0].lights[0][1]: outside 0..4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.palette);
        fs::remove_all(path("out"));
        fs::create_directories(path("out"));
        EXPECT_EQ(run(std::string("{") + pictures + R"(, "palettes": [)" + c.palette + "]}"), 1);
        EXPECT_NE(said().find(c.message), std::string::npos) << said();
        EXPECT_FALSE(fs::exists(path("out/palettes"))) << said();
    }
}

} // namespace
