/* config.ini as the real game reads and writes it at its start, start after start: what
 * the player wrote stays, and each start plays with what the first did. */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/source/csource/app/tarqrun_harness.h"

namespace {

using namespace tarqrun;

class TarqRunConfig : public GameRun {
protected:
    /* The log's line that says the window the game opened ("" when none). */
    std::string windowLine() const
    {
        const std::string text = log();
        const size_t said = text.find(" video driver.");
        if (said == std::string::npos)
            return "";
        const size_t at = text.rfind("Window ", said);
        if (at == std::string::npos)
            return "";
        return text.substr(at, said - at);
    }
    /* What the log says of config.ini as it is read: the problems of its lines (without
     * their numbers, nor those of the keys they name, which the lines the first start adds
     * move). */
    std::string configLines() const
    {
        const std::string text = log();
        std::string out;
        for (size_t at = 0, end; at < text.size(); at = end + 1) {
            end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(at, end - at);
            if (line.find("config.ini") != std::string::npos || line.find("config file") != std::string::npos)
                out += std::regex_replace(
                           std::regex_replace(line, std::regex("config\\.ini line [0-9]+: "), "config.ini: "),
                           std::regex(", line [0-9]+\\)"), ", line N)") +
                       "\n";
        }
        return out;
    }
};

/* Files whose lines the reading takes no value from: every key indented under its header
 * (each after the first is more of the value of the one before), a '#' after a value
 * (no comment there), a ';' right after one, an indented header after a key. Three starts
 * of the game on each: every line the player wrote stays as written, the second and third
 * write the bytes of the first, open the same window (the first file's log level shows
 * it), say the same of the file as it is read, and nothing of a key given again. */
TEST_F(TarqRunConfig, LinesTheReadingTookNothingFromStayAsWrittenStartAfterStart)
{
    struct Row {
        const char *name;
        std::string player;
        bool infoLogged; /* the log level read shows the window's line */
    };
    const Row rows[] = {
        {"keys indented under their headers",
         "[Display]\r\n\tWindowMode=0\r\n\tWindowedX=800\r\n\tWindowedY=600\r\n[Config]\r\n\tLogLevel=3\r\n"
         "\tDeadZone=0.3\r\n\tEnableCheats=0\r\n",
         true},
        {"comments after values", "[Display]\r\nWindowMode=0 # windowed\r\nWindowedX=960;wide\r\n[Config]\r\n"
                                  "LogLevel=3 # info\r\n",
         false},
        {"indented headers after keys",
         "[Display]\r\nWindowMode=0\r\n   [Config]\r\nWindowedX=960\r\n   [Audio]\r\nWindowedY=540\r\n", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(pref());
        writeFile("home/.local/share/TarqRemaster/config.ini", row.player);
        std::string first, window, said;
        for (int start = 1; start <= 3; start++) {
            SCOPED_TRACE("start " + std::to_string(start));
            ASSERT_EQ(run(game_, {}, 30, 60), 0) << log();
            const std::string now = readFile("home/.local/share/TarqRemaster/config.ini");
            /* Each of the player's lines, whole, in its order. */
            size_t at = 0;
            for (size_t from = 0, end; from < row.player.size(); from = end + 2) {
                end = row.player.find("\r\n", from);
                const std::string line = row.player.substr(from, end + 2 - from);
                const size_t found = now.find(line, at);
                ASSERT_NE(found, std::string::npos) << "\"" << line << "\" in\n" << now;
                at = found + line.size();
            }
            EXPECT_EQ(log().find("given after"), std::string::npos) << log();
            if (start == 1) {
                first = now;
                window = windowLine();
                said = configLines();
            }
            EXPECT_EQ(now, first);
            /* The window it opens (said where the log level shows it), and what it reads. */
            EXPECT_EQ(windowLine(), window);
            EXPECT_EQ(!window.empty(), row.infoLogged) << log();
            EXPECT_EQ(configLines(), said);
        }
        EXPECT_FALSE(fs::exists(pref("config.ini.bad")));
    }
}

} // namespace

namespace {

/* Each of the lines of text, with its line end, in order: the line ends of the text's own. */
std::vector<std::string> LinesOf(const std::string &text)
{
    std::vector<std::string> lines;
    for (size_t at = 0, end; at < text.size(); at = end) {
        end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, end - at));
    }
    return lines;
}

/* Whether each of the lines stands in text whole, in their order; what is missing else. */
std::string InOrder(const std::vector<std::string> &lines, const std::string &text)
{
    size_t at = 0;
    for (const std::string &line : lines) {
        const size_t found = text.find(line, at);
        if (found == std::string::npos)
            return "\"" + line + "\" after byte " + std::to_string(at);
        at = found + line.size();
    }
    return "";
}

} // namespace

/* A player's file in a common style: keys indented under their headers, remarks after
 * values, an indented header after a key (more of that key's value to the reading). What
 * the game adds where it would stand, to a person, under such a header of another section
 * opens with the header of its own section. Three starts of the game on each: every line
 * the player wrote stays in its order, the first start's bytes stand from then on (the
 * second and third add nothing), and each start opens the same window and says the same
 * of the file. Then the player takes the indent off the headers: the game's lines are
 * read where they were (no key of theirs in the wrong section), and two more starts add
 * nothing again. */
TEST_F(TarqRunConfig, WhatTheGameAddsUnderAnIndentedHeaderOfAnotherSectionOpensWithItsOwnStartAfterStart)
{
    struct Row {
        const char *name;
        std::string player;
        std::vector<std::string> opens; /* in the first start's file: the game's lines open with their header */
    };
    const Row rows[] = {
        {"keys indented under [Display], remarks after values, an indented [Audio]",
         "[Display]\r\n\tWindowMode=0 # windowed\r\n\tWindowedX=1280\r\n\tWindowedY=720\r\n\t[Audio]\r\n"
         "\tSampleRate=44100\r\n\tFrameSize=1024 # small\r\n[Config]\r\n\tLogLevel=3\r\n\tDeadZone=0.25 # stick\r\n",
         {"\tFrameSize=1024 # small\r\n[Display]\r\nWindowMode=1\r\n"}},
        {"both sections' keys under indented headers, LF line ends",
         "[Display]\n\tWindowMode=2\n\t[Audio]\n\tSampleRate=44100\n[Config]\n\tLogLevel=3\n  [Mods]\n  Shadows=1\n",
         {"\tSampleRate=44100\n[Display]\nFullscreenX=", "  Shadows=1\n[Config]\nDeadZone=0.20000\n"}},
    };
    const std::string ini = "home/.local/share/TarqRemaster/config.ini";
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(pref());
        writeFile(ini, row.player);
        std::string first, window, said;
        for (int start = 1; start <= 3; start++) {
            SCOPED_TRACE("start " + std::to_string(start));
            ASSERT_EQ(run(game_, {}, 30, 60), 0) << log();
            const std::string now = readFile(ini);
            EXPECT_EQ(InOrder(LinesOf(row.player), now), "") << now;
            if (start == 1) {
                first = now;
                window = windowLine();
                said = configLines();
                for (const std::string &text : row.opens)
                    EXPECT_NE(now.find(text), std::string::npos) << text << " in\n" << now;
            }
            EXPECT_EQ(now, first) << "nothing new";
            EXPECT_EQ(windowLine(), window);
            EXPECT_FALSE(window.empty()) << "the file's log level 3 shows the window: " << log();
            EXPECT_EQ(configLines(), said);
            EXPECT_EQ(log().find("is not a key of"), std::string::npos) << log();
        }

        /* The player mends the file: no header indented. */
        std::string mended;
        for (const std::string &line : LinesOf(first)) {
            const size_t text = line.find_first_not_of(" \t");
            mended += text != std::string::npos && line[text] == '[' ? line.substr(text) : line;
        }
        ASSERT_NE(mended, first);
        writeFile(ini, mended);
        for (int start = 4; start <= 5; start++) {
            SCOPED_TRACE("start " + std::to_string(start) + ", the file mended");
            ASSERT_EQ(run(game_, {}, 30, 60), 0) << log();
            EXPECT_EQ(readFile(ini), mended) << "nothing added again";
            EXPECT_EQ(windowLine(), window);
            EXPECT_EQ(log().find("is not a key of"), std::string::npos) << log();
            EXPECT_EQ(log().find("[Audio] begins with white space"), std::string::npos) << log();
        }
        EXPECT_FALSE(fs::exists(pref("config.ini.bad")));
    }
}

/* A file the game would push past the 256 MB it reads (a remark of NUL bytes fills it to 2
 * bytes under) is left as it stands through a whole run, whose writes (the start-up's,
 * held until the films are over or the quit, and the quit's own) each meet it: the log
 * says so once, with the cause, the settings it lacks and the dead zone of 1.5 written as
 * 1.00000. */
TEST_F(TarqRunConfig, AFileTheGameWouldPushPastItsLimitSaysWhyOnceARun)
{
    const size_t limit = (size_t)256 << 20;
    const std::string ini = "home/.local/share/TarqRemaster/config.ini";
    const std::string keys = "[Config]\r\nDeadZone=1.5\r\nLogLevel=3\r\n; ";
    writeFile(ini, keys);
    fs::resize_file(path(ini), limit - 2);
    ASSERT_EQ(run(game_, {}, 30, 60), 0) << log();
    const std::string text = log();
    auto count = [&](const std::string &line) {
        size_t n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            n++;
        return n;
    };
    EXPECT_EQ(count("is not written"), 1u) << text;
    EXPECT_EQ(count("config.ini is not written: with the settings it lacks and the values the game uses in place of "
                    "the file's (DeadZone=1.5 as 1.00000) it would be "),
              1u)
        << text;
    /* The quit writes twice (the start-up's held write, then its own): each failure is
     * said as what it means for the settings, the size once. */
    EXPECT_EQ(count("The settings could not be saved at exit"), 1u) << text;
    EXPECT_EQ(fs::file_size(path(ini)), limit - 2) << "left as it stands";
    std::ifstream in(path(ini), std::ios::binary);
    std::string head(keys.size(), '\0');
    in.read(&head[0], (std::streamsize)head.size());
    EXPECT_EQ(head, keys);
    EXPECT_FALSE(fs::exists(pref("config.ini.bad")));
    EXPECT_FALSE(fs::exists(pref("config.ini.tmp")));
}
