/*
 * config.ini read and written back, start after start, over files a player may write:
 * comments, indentation, keys and sections the game does not know, keys given twice,
 * CR LF, LF and CR line ends, a byte-order mark, long and empty lines, a line in error.
 * Three things hold for each: every line the player wrote stands in the written file in
 * its place and order (a line changes only where the reading took a key's value from it,
 * the last it took it from, and the game uses another value; the keys the file lacks are
 * added); the values read back are the values the game used; and a second start writes
 * the same bytes as the first. The files have whole sections of indented keys, '#' and ';'
 * after values, indented headers after keys, headers of no name and values that are no
 * number: lines that give no value, which the writer never writes over.
 */
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "source/csource/app/appwiring.h"
#include "source/csource/app/config.h"
#include "source/csource/app/input2.h"
#include "source/csource/app/platformlayer.h"
#include "tests/source/csource/app/config_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/source/csource/game_test_support.h"
#include "vorlex/core/fw/vxfile.h"

namespace configroundtrip {

/* The keys whose values the game writes. */
const char *const kWrittenKeys[] = {
    "WindowMode", "FullscreenX",  "FullscreenY",     "WindowedX",  "WindowedY", "ForceOverrideResolution",
    "DefaultWindowIsBorderless", "DeadZone", "LogLevel", "EnableCheats", "AchievementsKey", "SampleRate",
    "FrameSize",
};

bool WrittenKey(std::string name)
{
    for (const char *key : kWrittenKeys)
        if (SDL_strcasecmp(name.c_str(), key) == 0)
            return true;
    return false;
}

/* A value as the game writes one: a decimal number, or eight hexadecimal digits. */
bool WrittenValue(const std::string &v)
{
    if (v.size() == 8 && v.find_first_not_of("0123456789ABCDEF") == std::string::npos)
        return true;
    size_t at = v[0] == '-' ? 1 : 0;
    size_t digits = v.find_first_not_of("0123456789", at);
    if (digits == at)
        return false;
    if (digits == std::string::npos)
        return true;
    return v[digits] == '.' && digits + 1 < v.size() && v.find_first_not_of("0123456789", digits + 1) == std::string::npos;
}

bool Blank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

struct TextLine {
    std::string text, end; /* the line and its line end ("" for a last line without one) */
};

/* The file's lines as the game splits them: CR LF, LF and a lone CR each end one. */
std::vector<TextLine> Lines(const std::string &file)
{
    std::vector<TextLine> lines;
    size_t at = 0;
    while (at < file.size()) {
        size_t end = file.find_first_of("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back({file.substr(at), ""});
            break;
        }
        size_t after = end + (file.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        lines.push_back({file.substr(at, end - at), file.substr(end, after - end)});
        at = after;
    }
    return lines;
}

/* Where a value stands in a line read from `from` on: past the blanks, up to a NUL or
 * (comments: a key's line) an inline comment, a ';' after a blank; the blanks around it
 * left out. All blanks: an empty span at from. */
void ValueSpan(const std::string &line, size_t from, bool comments, size_t *start, size_t *end)
{
    size_t stop = from;
    for (bool wasBlank = false; stop < line.size() && line[stop] != '\0' && !(comments && wasBlank && line[stop] == ';');
         stop++)
        wasBlank = Blank(line[stop]);
    *start = from;
    while (*start < stop && Blank(line[*start]))
        (*start)++;
    *end = stop;
    while (*end > *start && Blank(line[*end - 1]))
        (*end)--;
    if (*start == *end)
        *start = *end = from;
}

/* The keys whose values the game writes: how a value of each is read, the field it
 * sets, and whether it is read in [Audio] (else in [Display] and [Config]). */
struct KeyRule {
    const char *key;
    char kind; /* 'i' an integer, 'f' a fraction, 'h' up to eight hexadecimal digits */
    size_t offset;
    bool audio;
};
const KeyRule kKeyRules[] = {
    {"WindowMode", 'i', offsetof(GameConfig, windowMode), false},
    {"FullscreenX", 'i', offsetof(GameConfig, fullscreenX), false},
    {"FullscreenY", 'i', offsetof(GameConfig, fullscreenY), false},
    {"WindowedX", 'i', offsetof(GameConfig, windowedX), false},
    {"WindowedY", 'i', offsetof(GameConfig, windowedY), false},
    {"ForceOverrideResolution", 'i', offsetof(GameConfig, forceOverrideResolution), false},
    {"DefaultWindowIsBorderless", 'i', offsetof(GameConfig, defaultWindowIsBorderless), false},
    {"DeadZone", 'f', offsetof(GameConfig, deadZone), false},
    {"LogLevel", 'i', offsetof(GameConfig, logLevel), false},
    {"EnableCheats", 'i', offsetof(GameConfig, cheatsEnabled), false},
    {"AchievementsKey", 'h', offsetof(GameConfig, achievementsKey), false},
    {"SampleRate", 'i', offsetof(GameConfig, sampleRate), true},
    {"FrameSize", 'i', offsetof(GameConfig, frameSize), true},
};

/* Whether the value text is one the game takes for the key (a number alone, in the
 * key's form), and whether it gives a value other than the one in use. */
bool Taken(const KeyRule &rule, const std::string &text, const GameConfig &used, bool *other)
{
    const char *field = (const char *)&used + rule.offset;
    char *end = nullptr;
    if (rule.kind == 'f') {
        const float number = strtof(text.c_str(), &end);
        *other = !(number == *(const float *)field);
    } else if (rule.kind == 'h') {
        if (text.empty() || text.size() > 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
        *other = (uint32_t)strtoul(text.c_str(), &end, 16) != *(const uint32_t *)field;
    } else {
        const long long number = strtoll(text.c_str(), &end, 10);
        *other = std::clamp<long long>(number, INT32_MIN, INT32_MAX) != *(const int32_t *)field;
    }
    return !text.empty() && end == text.c_str() + text.size();
}

/* The value in use as the game writes it. */
std::string WrittenValueOf(const KeyRule &rule, const GameConfig &used)
{
    const char *field = (const char *)&used + rule.offset;
    char text[32];
    if (rule.kind == 'f')
        snprintf(text, sizeof text, "%0.5f", (double)*(const float *)field);
    else if (rule.kind == 'h')
        snprintf(text, sizeof text, "%08X", (unsigned)*(const uint32_t *)field);
    else
        snprintf(text, sizeof text, "%d", *(const int32_t *)field & (rule.offset == offsetof(GameConfig, defaultWindowIsBorderless) ? 0xff : ~0));
    return text;
}

/* The first of chars in [from, end) of line, or a ';' after a blank (an inline comment),
 * or end: how the parser finds a separator, a header's ']' and a value's end. */
size_t FindOrComment(const std::string &line, size_t from, size_t end, const char *chars)
{
    for (bool wasBlank = false; from < end; from++) {
        if ((wasBlank && line[from] == ';') || (chars && strchr(chars, line[from])))
            break;
        wasBlank = Blank(line[from]);
    }
    return from;
}

/* What the parser reads of line i of a file: its first length bytes (up to a NUL byte,
 * and no more than it reads of a line), and in them [start, end), the text without the
 * blanks around it (nor the first line's byte order mark). True when the line is longer
 * than the parser reads. */
bool ReadPart(const std::string &line, size_t i, size_t *length, size_t *start, size_t *end)
{
    *length = std::min(line.find('\0'), line.size());
    const bool cut = *length >= CONFIG_MAX_LINE;
    *length = std::min(*length, (size_t)CONFIG_MAX_LINE - 1);
    *start = i == 0 && line.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    *end = *length;
    while (*end > *start && Blank(line[*end - 1]))
        (*end)--;
    while (*start < *end && Blank(line[*start]))
        (*start)++;
    return cut;
}

/* A line the writer may change, and to what: the value's bytes [start, end) replaced by
 * text. */
struct Replaceable {
    bool may = false;
    size_t start = 0, end = 0;
    std::string text;
};

/* Which lines of the player's file the writer may change: a line changes only where the
 * reading took a key's value from it (the last line it took the key's value from) and
 * the game uses another value. The file is read here as the parser reads it, apart from
 * the game: a comment, a line that begins with white space after a key (all of it more
 * of that key's value), a header, a key; the first line in error ('[' without ']', no
 * separator, a key outside a named section) ends the reading; a line longer than the
 * parser reads gives no value, nor does text after a NUL byte. */
std::vector<Replaceable> ReplaceableLines(const std::vector<TextLine> &lines, const GameConfig &used)
{
    std::vector<Replaceable> out(lines.size());
    std::string section, key;
    bool afterKey = false;
    struct Last {
        size_t line, start, end;
        bool other;
    };
    std::map<const KeyRule *, Last> last;
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string &line = lines[i].text;
        size_t length, start, end;
        const bool cut = ReadPart(line, i, &length, &start, &end);
        if (start == end || line[start] == ';' || line[start] == '#')
            continue;
        const KeyRule *rule = nullptr;
        size_t valueStart = 0, valueEnd = 0;
        if (afterKey && start > 0) {
            for (const KeyRule &r : kKeyRules)
                if (SDL_strcasecmp(key.c_str(), r.key) == 0)
                    rule = &r;
            ValueSpan(line.substr(0, length), 0, false, &valueStart, &valueEnd);
        } else if (line[start] == '[') {
            const size_t close = FindOrComment(line, start + 1, end, "]");
            if (close == end)
                break;
            section = line.substr(start + 1, close - start - 1);
            afterKey = false;
            continue;
        } else {
            const size_t separator = FindOrComment(line, start, end, "=:");
            if (separator == end || section.empty())
                break;
            key = line.substr(start, separator - start);
            while (!key.empty() && Blank(key.back()))
                key.pop_back();
            afterKey = !key.empty();
            for (const KeyRule &r : kKeyRules)
                if (SDL_strcasecmp(key.c_str(), r.key) == 0)
                    rule = &r;
            ValueSpan(line.substr(0, length), separator + 1, true, &valueStart, &valueEnd);
        }
        const bool read = rule && (rule->audio ? SDL_strcasecmp(section.c_str(), "Audio") == 0
                                               : SDL_strcasecmp(section.c_str(), "Display") == 0 ||
                                                     SDL_strcasecmp(section.c_str(), "Config") == 0);
        bool other = false;
        if (read && !cut && Taken(*rule, line.substr(valueStart, valueEnd - valueStart), used, &other))
            last[rule] = {i, valueStart, valueEnd, other};
    }
    for (const auto &[rule, taken] : last)
        if (taken.other)
            out[taken.line] = {true, taken.start, taken.end, WrittenValueOf(*rule, used)};
    return out;
}

/* Where each line of a file stands: the section the parser reads it in ("" where none:
 * above the first header, or from the first line in error on), and the name of the last
 * line above it that looks like a header to a person, indented or not (an indented one
 * after a key is more of that key's value to the parser). */
struct Standing {
    std::string read, seen;
};

std::vector<Standing> Standings(const std::vector<TextLine> &lines)
{
    std::vector<Standing> out(lines.size());
    std::string section, seen;
    bool afterKey = false, reading = true;
    for (size_t i = 0; i < lines.size(); i++) {
        out[i] = {reading ? section : "", seen};
        if (!reading)
            continue;
        const std::string &line = lines[i].text;
        size_t length, start, end;
        ReadPart(line, i, &length, &start, &end);
        if (start == end || line[start] == ';' || line[start] == '#')
            continue;
        const size_t close = line[start] == '[' ? FindOrComment(line, start + 1, end, "]") : end;
        if (close < end)
            seen = line.substr(start + 1, close - start - 1);
        if (afterKey && start > 0)
            continue;
        if (line[start] == '[') {
            if (close == end) {
                reading = false;
                continue;
            }
            section = seen;
            afterKey = false;
            continue;
        }
        const size_t separator = FindOrComment(line, start, end, "=:");
        if (separator == end || section.empty()) {
            reading = false;
            continue;
        }
        std::string key = line.substr(start, separator - start);
        while (!key.empty() && Blank(key.back()))
            key.pop_back();
        afterKey = !key.empty();
    }
    return out;
}

/* A header the game adds: one of its sections'. */
bool AddedHeader(const std::string &line)
{
    return line == "[Display]" || line == "[Config]" || line == "[Audio]";
}

/* A line the game adds: a header of one of its sections, or a key it writes. */
bool AddedLine(const std::string &line)
{
    if (AddedHeader(line))
        return true;
    size_t separator = line.find('=');
    return separator != std::string::npos && WrittenKey(line.substr(0, separator)) &&
           separator + 1 < line.size() && WrittenValue(line.substr(separator + 1));
}

std::string Escaped(const std::string &text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n\n";
        else if (c == '\t')
            out += "\\t";
        else if (c < 32 || c >= 127) {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else
            out += (char)c;
    }
    return out;
}

/* Every line of the player's file in the written one, in its order, each as it was or
 * with only its value replaced where the reading took the value in use from it and the
 * game uses another; every other written line one the game adds, and each key it adds
 * stands, to a person, under a header of the section it is read in (never under an
 * indented header of another that the parser read as more of a key's value); a header
 * is added only to open added keys. Empty when so, else what is wrong. */
std::string EveryLineStands(const std::string &player, const std::string &written, const GameConfig &used)
{
    const std::vector<TextLine> was = Lines(player), now = Lines(written);
    const std::vector<Replaceable> replaceable = ReplaceableLines(was, used);
    const std::vector<Standing> standing = Standings(now);
    size_t j = 0, addedKeys = 0, addedHeaders = 0;
    /* A line the game adds, at j. */
    auto added = [&]() -> std::string {
        if (AddedHeader(now[j].text)) {
            addedHeaders++;
            return "";
        }
        addedKeys++;
        if (standing[j].read.empty() || SDL_strcasecmp(standing[j].read.c_str(), standing[j].seen.c_str()) != 0)
            return "written line " + std::to_string(j + 1) + " \"" + Escaped(now[j].text) + "\", read in [" +
                   standing[j].read + "], stands under [" + Escaped(standing[j].seen) + "]";
        return "";
    };
    for (size_t i = 0; i < was.size(); i++) {
        const bool last = i + 1 == was.size();
        const Replaceable &r = replaceable[i];
        auto same = [&](const TextLine &line) {
            return (line.end == was[i].end || (last && was[i].end.empty())) &&
                   (line.text == was[i].text ||
                    (r.may && line.text == was[i].text.substr(0, r.start) + r.text + was[i].text.substr(r.end)));
        };
        while (j < now.size() && !same(now[j])) {
            if (!AddedLine(now[j].text))
                return "written line " + std::to_string(j + 1) + " \"" + Escaped(now[j].text) +
                       "\" is neither the player's line " + std::to_string(i + 1) + " \"" + Escaped(was[i].text) +
                       "\" nor one the game adds";
            if (const std::string wrong = added(); !wrong.empty())
                return wrong;
            j++;
        }
        if (j == now.size())
            return "the player's line " + std::to_string(i + 1) + " \"" + Escaped(was[i].text) + "\" is not written";
        j++;
    }
    for (; j < now.size(); j++) {
        if (!AddedLine(now[j].text))
            return "written line " + std::to_string(j + 1) + " \"" + Escaped(now[j].text) + "\" is not the player's";
        if (const std::string wrong = added(); !wrong.empty())
            return wrong;
    }
    if (addedKeys > sizeof kWrittenKeys / sizeof kWrittenKeys[0] || addedHeaders > addedKeys)
        return std::to_string(addedKeys) + " keys and " + std::to_string(addedHeaders) + " headers added";
    return "";
}

/* The values the game uses that the file gives, to compare two readings. */
std::string Settings(const GameConfig &c)
{
    char text[512];
    int n = snprintf(text, sizeof text,
                     "WindowMode=%d FullscreenX=%d FullscreenY=%d WindowedX=%d WindowedY=%d Force=%d Borderless=%d "
                     "DeadZone=%.6g Cheats=%d LogLevel=%d AchievementsKey=%08X SampleRate=%d FrameSize=%d Keys=",
                     c.windowMode, c.fullscreenX, c.fullscreenY, c.windowedX, c.windowedY, c.forceOverrideResolution,
                     c.defaultWindowIsBorderless, (double)c.deadZone, c.cheatsEnabled, c.logLevel,
                     (unsigned)c.achievementsKey, c.sampleRate, c.frameSize);
    std::string out(text, (size_t)n);
    for (uint32_t key : c.inputKeys)
        out += std::to_string(key) + ",";
    return out;
}

/* A player's config.ini, made from a seed. */
class PlayerFile {
public:
    explicit PlayerFile(uint32_t seed) : rng_(seed) {}

    std::string make()
    {
        static const char *const ends[] = {"\r\n", "\n", "\r"};
        end_ = ends[pick(3)];
        std::string file;
        if (chance(10))
            file += "\xEF\xBB\xBF";
        for (int n = pick(3); n > 0; n--)
            line(file, chance(50) ? "; " + word() : "");
        if (chance(3))
            line(file, chance(50) ? "WindowMode=0" : "just words"); /* above the first section: in error */
        for (int sections = pick(7); sections > 0; sections--)
            section(file);
        if (chance(30) && file.size() >= end_.size() && file.compare(file.size() - end_.size(), end_.size(), end_) == 0)
            file.erase(file.size() - end_.size()); /* no line end at the end */
        return file;
    }

private:
    std::mt19937 rng_;
    std::string end_;

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool chance(int percent) { return pick(100) < percent; }
    template <size_t N> const char *of(const char *const (&list)[N]) { return list[pick((int)N)]; }

    void line(std::string &file, const std::string &text)
    {
        file += text;
        file += chance(3) ? (chance(50) ? "\n" : "\r\n") : end_; /* now and then another line end */
    }

    std::string word()
    {
        static const char *const words[] = {"tuned", "for the big screen", "J is jump", "mods", "x", "= 3", "[not]"};
        return of(words);
    }

    std::string blanks() { return std::string((size_t)pick(3), chance(80) ? ' ' : '\t'); }

    std::string value(const std::string &key)
    {
        static const char *const numbers[] = {"0", "1", "2", "7", "-3", "640", "800", "1024", "1920", "360", "576",
                                              "1080", "0800", "99999999999999", "full", "", "1e9", "44100", "8000",
                                              "22050", "100", "2048", "100000", "5", "on", "800px", "0x10", "[Config]"};
        static const char *const fractions[] = {"0.2", "0.35", "1.5", "-1", "half", "0.20000", "0.5", "0,3", "nan"};
        static const char *const hex[] = {"0BADF00D", "zz", "abc", "4B656C76"};
        static const char *const names[] = {"KEY_J", "key_w", "KEY_BOGUS", "GP1_BTN_A", "KEY_NONE", "KEY_UP", "KEY_C"};
        if (key == "DeadZone")
            return of(fractions);
        if (key == "AchievementsKey")
            return of(hex);
        if (key.find("KEY") != std::string::npos || key == "Jump" || key == "Crouch" || key == "Start")
            return of(names);
        return of(numbers);
    }

    void section(std::string &file)
    {
        static const char *const headers[] = {"Display", "Config", "Audio", "Input", "Mods", "Graphics",
                                              "display", "CONFIG",  "Notes"};
        /* "" and "]Display" give a header of no name ("[]", "[]Display]"): no section. */
        static const char *const unnamed[] = {"", "]Display"};
        static const char *const display[] = {"WindowMode", "FullscreenX",  "FullscreenY",     "WindowedX",
                                              "WindowedY",  "ForceOverrideResolution", "DefaultWindowIsBorderless",
                                              "DeadZone",   "LogLevel",     "EnableCheats",    "AchievementsKey",
                                              "windowmode", "Brightness",   "Extra"};
        static const char *const audio[] = {"SampleRate", "FrameSize", "Extra", "samplerate"};
        static const char *const input[] = {"Jump", "Start", "MoveForwards", "Select", "Crouch", "jump"};
        static const char *const other[] = {"Order", "Path", "WindowMode", "K1", "Shadows"};
        const std::string name = chance(8) ? of(unnamed) : of(headers);
        std::string header = "[" + name + "]";
        if (chance(10))
            header += " ; " + word();
        if (chance(10))
            header = (chance(50) ? "  " : "\t") + header; /* indented: after a key, more of its value */
        line(file, header);
        /* Every key of the section indented, as many INI files are written: each after the
         * first is more of the value of the one before. */
        const std::string indent = chance(15) ? (chance(50) ? "\t" : std::string(1 + (size_t)pick(4), ' ')) : "";
        /* A comment after a value: '#' is no comment there, ';' only after a blank. */
        auto trailing = [&]() -> std::string {
            static const char *const comments[] = {" # windowed", "# info", ";windowed", " ; info", "\t# x"};
            return chance(15) ? of(comments) : "";
        };
        for (int n = pick(9); n > 0; n--) {
            std::string key = SDL_strcasecmp(name.c_str(), "Audio") == 0   ? of(audio)
                              : SDL_strcasecmp(name.c_str(), "Input") == 0 ? of(input)
                              : SDL_strcasecmp(name.c_str(), "Display") == 0 ||
                                      SDL_strcasecmp(name.c_str(), "Config") == 0
                                  ? of(display)
                                  : of(other);
            switch (pick(14)) {
            case 0:
                line(file, "");
                break;
            case 1:
                line(file, blanks() + (chance(50) ? "; " : "# ") + word());
                break;
            case 2: /* more of the last key's value, or a key of its own right under a header */
                line(file, "   " + (chance(50) ? value(key) : key + "=" + value(key)));
                break;
            case 3: /* longer than the parser reads */
                line(file, chance(50) ? key + "=" + value(key) + std::string(190 + (size_t)pick(30), ' ') + "; " + word()
                                      : "; " + std::string(190 + (size_t)pick(300), 'l'));
                break;
            case 4:
                if (chance(15))
                    line(file, chance(50) ? "just words" : "[Broken"); /* in error: nothing from here on is read */
                else
                    line(file, indent + key + "=" + value(key));
                break;
            case 5:
                if (chance(10))
                    line(file, key + "=" + value(key) + std::string("\0junk", 5)); /* a NUL byte */
                else
                    line(file, indent + key + "=" + value(key));
                break;
            case 6: { /* just within the parser's length, which a longer value passes */
                const std::string given = key + "=" + value(key);
                line(file, given + std::string(192 + (size_t)pick(8) - given.size() - 3, ' ') + "; x");
                break;
            }
            case 7:
                if (chance(20)) {
                    line(file, chance(50) ? "=x" : "  junk"); /* a key of no name; after it, an indented error */
                    break;
                }
                [[fallthrough]];
            default:
                line(file, (indent.empty() ? blanks() : indent) + key + blanks() + (chance(80) ? "=" : ":") + blanks() +
                               value(key) + (chance(20) ? blanks() + " ; " + word() : trailing()));
                break;
            }
        }
    }
};

/* What the game may change in a run: the window, the dead zone, the log level. */
void ChangeAsARunMay(GameConfig &c, uint32_t seed)
{
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    if (pick(2))
        return;
    static const int widths[] = {0, 640, 800, 1024, 1280, 1920}, heights[] = {0, 360, 576, 720, 1080};
    if (pick(2))
        c.windowMode = pick(3);
    if (pick(2)) {
        c.fullscreenX = widths[pick(6)];
        c.fullscreenY = heights[pick(5)];
    }
    if (pick(2)) {
        c.windowedX = widths[pick(6)];
        c.windowedY = heights[pick(5)];
    }
    if (pick(3) == 0)
        c.defaultWindowIsBorderless = pick(2);
    if (pick(3) == 0)
        c.deadZone = (float)pick(21) * 0.05f;
    if (pick(3) == 0)
        c.logLevel = pick(6);
}

class ConfigRoundTrip : public ConfigFileTest {
protected:
    void SetUp() override
    {
        ConfigFileTest::SetUp();
        /* The thousands of files read and written go to memory where the machine has it. */
        char scratch[] = "/dev/shm/tarq-config-XXXXXX";
        if (mkdtemp(scratch))
            files_ = scratch;
    }
    void TearDown() override
    {
        if (files_ != path(".")) {
            std::error_code ignored;
            std::filesystem::remove_all(files_, ignored);
        }
        ConfigFileTest::TearDown();
    }

    /* A start of the game on the preference folder's config.ini: read, then written. */
    void start()
    {
        APP_LoadConfig();
        ASSERT_EQ(APP_SaveConfig(), 0);
    }

    /* The files kept aside (config.ini.bad, .bad-2, ...). */
    std::vector<std::string> keptAside()
    {
        std::vector<std::string> kept;
        for (const auto &entry : std::filesystem::directory_iterator(path(".")))
            if (entry.path().filename().string().rfind("config.ini.bad", 0) == 0)
                kept.push_back(entry.path().filename().string());
        return kept;
    }
};

/* The three properties over a few thousand generated files. An empty file, and one the
 * game could not add to without changing how one of the player's lines reads (its
 * reading stops before its first section), give a new file (the second kept aside);
 * that one then holds as any other. */
TEST_F(ConfigRoundTrip, EveryLineStandsTheValuesReadBackAsUsedAndASecondStartWritesTheSameBytes)
{
    /* TARQ_CONFIG_SEED and TARQ_CONFIG_FILES run other seeds (a failing one alone, or many
     * more); the failing seed and its file are printed. */
    const char *seed0 = getenv("TARQ_CONFIG_SEED"), *count = getenv("TARQ_CONFIG_FILES");
    const uint32_t first = seed0 ? (uint32_t)strtoul(seed0, nullptr, 10) : 1;
    const uint32_t files = count ? (uint32_t)strtoul(count, nullptr, 10) : 6000;
    int keptAside = 0;
    for (uint32_t seed = first; seed < first + files; seed++) {
        const std::string player = PlayerFile(seed).make();
        SCOPED_TRACE("seed " + std::to_string(seed) + ", the player's file:\n" + Escaped(player));
        GameConfig used;
        const int result = load(player, used);
        ChangeAsARunMay(used, seed);
        const bool aside = (used.fileFlags & CONFIG_FILE_DAMAGED) != 0;
        const std::string written = write(used);
        if (aside || player.empty()) {
            /* A new file. */
            keptAside += aside;
            EXPECT_TRUE(!aside || result != 0) << "only a file in error is kept aside";
            EXPECT_EQ(written.rfind("[Display]\r\n# WindowMode: ", 0), 0u) << written;
        } else {
            const std::string wrong = EveryLineStands(player, written, used);
            EXPECT_EQ(wrong, "") << "written:\n" << Escaped(written);
        }

        GameConfig back;
        EXPECT_EQ(load(written, back), aside ? 0 : result);
        EXPECT_EQ(Settings(back), Settings(used)) << "written:\n" << Escaped(written);
        EXPECT_FALSE(back.fileFlags & CONFIG_FILE_DAMAGED);
        EXPECT_EQ(write(back), written) << "the second start";
        if (HasFailure())
            return;
    }
    EXPECT_LT(keptAside, (int)files / 20);
}

/* A line right under a header is read as a key, indented or not, and stays there: the
 * next start reads it as the first did, and the key after it keeps its value. */
TEST_F(ConfigRoundTrip, AnIndentedLineRightUnderAHeaderStaysAKeyStartAfterStart)
{
    useConfigIni();
    struct Row {
        const char *name;
        std::string player;
        std::string kept;
    };
    const Row rows[] = {
        {"[Input]", "[Input]\r\n    Crouch=KEY_C\r\nJump=KEY_J\r\n", "[Input]\r\n    Crouch=KEY_C\r\nJump=KEY_J\r\n"},
        {"[Audio]", "[Audio]\r\n  Extra=1\r\nSampleRate=44100\r\n", "[Audio]\r\n  Extra=1\r\nSampleRate=44100\r\n"},
        {"[Display]", "[Display]\r\n  Brightness=1.2\r\nWindowMode=0\r\n",
         "[Display]\r\n  Brightness=1.2\r\nWindowMode=0\r\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        for (const auto &entry : std::filesystem::directory_iterator(path(".")))
            std::filesystem::remove_all(entry.path());
        writeFile("config.ini", row.player);
        std::string firstWritten;
        for (int n = 1; n <= 3; n++) {
            SCOPED_TRACE("start " + std::to_string(n));
            CapturedLog().clear();
            start();
            EXPECT_EQ(g_GameConfig.inputKeys[7], row.player.find("Jump=KEY_J") != std::string::npos
                                                     ? (uint32_t)INPUT2_KEY_J
                                                     : (uint32_t)INPUT2_KEY_SPACE);
            EXPECT_EQ(CountLog("Unknown key"), 0);
            EXPECT_EQ(CountLog("given after"), 0);
            const std::string now = readFile("config.ini");
            EXPECT_EQ(now.rfind(row.kept, 0), 0u) << now;
            if (n == 1)
                firstWritten = now;
            EXPECT_EQ(now, firstWritten);
        }
        EXPECT_EQ(g_GameConfig.sampleRate, row.player.find("44100") != std::string::npos ? 44100 : 48000);
        EXPECT_TRUE(keptAside().empty());
    }
}

/* However much the player keeps in config.ini, it stays there whole, start after start,
 * and nothing is kept aside: a 4.6 kB section of 42 keys, 20,000 keys of a mod. */
TEST_F(ConfigRoundTrip, ALargeFileKeepsEveryLineThroughSixStarts)
{
    useConfigIni();
    for (int keys : {42, 20000}) {
        SCOPED_TRACE(std::to_string(keys) + " keys");
        for (const auto &entry : std::filesystem::directory_iterator(path(".")))
            std::filesystem::remove_all(entry.path());
        std::string mods = "[Mods]\r\n";
        for (int k = 0; k < keys; k++)
            mods += "K" + std::to_string(k) + "=" + std::string(100, (char)('a' + k % 26)) + "\r\n";
        const std::string player = "[Display]\r\nWindowMode=0\r\n" + mods + "[Config]\r\nLogLevel=5\r\n";
        writeFile("config.ini", player);
        for (int n = 1; n <= 6; n++)
            start();
        const std::string now = readFile("config.ini");
        EXPECT_NE(now.find(mods), std::string::npos) << "every key of [Mods], in its order";
        EXPECT_EQ(EveryLineStands(player, now, g_GameConfig), "");
        EXPECT_TRUE(keptAside().empty());
        EXPECT_EQ(g_GameConfig.windowMode, 0);
    }
}

/* A file in error keeps every line where the player wrote it, the lines from the error
 * on included (they are not read); what the game adds goes where it is read. A file
 * nothing of which is read is kept aside once, as the player wrote it: the game's own
 * file that replaces it is never kept aside, and the player's copy never removed. */
TEST_F(ConfigRoundTrip, AFileInErrorIsKeptAsideAtMostOnceAndOnlyAsThePlayerWroteIt)
{
    useConfigIni();
    struct Row {
        const char *name;
        std::string player;
        bool aside;
    };
    const Row rows[] = {
        {"an error inside [Display]", "[Display]\r\nWindowMode=0\r\njust words\r\nWindowedX=800\r\n[Input]\r\nJump=KEY_W\r\n",
         false},
        {"an indented error right under a header", "[Config]\r\nLogLevel=5\r\n[Display]\r\n   just words\r\nWindowMode=0\r\n",
         false},
        {"a key before the first section", "WindowMode=0\r\n[Display]\r\nWindowedX=800\r\n", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        for (const auto &entry : std::filesystem::directory_iterator(path(".")))
            std::filesystem::remove_all(entry.path());
        writeFile("config.ini", row.player);
        start();
        const std::string first = readFile("config.ini");
        if (row.aside) {
            EXPECT_EQ(keptAside(), std::vector<std::string>{"config.ini.bad"});
            EXPECT_EQ(readFile("config.ini.bad"), row.player);
        } else {
            EXPECT_TRUE(keptAside().empty());
            EXPECT_EQ(EveryLineStands(row.player, first, g_GameConfig), "") << first;
        }
        for (int n = 2; n <= 6; n++) {
            start();
            EXPECT_EQ(readFile("config.ini"), first) << "start " << n;
        }
        EXPECT_EQ(keptAside().size(), row.aside ? 1u : 0u);
        if (row.aside) {
            EXPECT_EQ(readFile("config.ini.bad"), row.player);
        }
        /* What the run used is what the next start reads. */
        g_GameConfig.windowedX = 1024;
        g_GameConfig.windowedY = 576;
        ASSERT_EQ(APP_SaveConfig(), 0);
        APP_LoadConfig();
        EXPECT_EQ(g_GameConfig.windowedX, 1024) << readFile("config.ini");
        EXPECT_EQ(g_GameConfig.windowedY, 576);
    }
}

} // namespace configroundtrip
