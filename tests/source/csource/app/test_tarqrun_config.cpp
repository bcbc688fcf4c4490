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
     * their numbers, which the lines the first start adds move). */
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
                out += std::regex_replace(line, std::regex("config\\.ini line [0-9]+: "), "config.ini: ") + "\n";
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
