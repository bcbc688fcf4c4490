/*
 * config.cpp -- reading, validating and writing `config.ini`.
 */
#include "source/csource/app/config.h"

#include <SDL.h>
#include <ctype.h>
#include <errno.h>
#include <stddef.h>
#include <ini.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "source/csource/app/input2.h"
#include "source/csource/app/savemanager.h"
#include "vorlex/core/fw/vxdiag.h"

GameConfig g_GameConfig;

static void writeStepHookReset(void);

void CONFIG_Reset(void)
{
    g_GameConfig = GameConfig{};
    writeStepHookReset();
}

const char *const CONFIG_InputKeyNames[CONFIG_INPUT_KEYS] = {
    "MoveForwards", "MoveBackwards", "RotateLeft",      "RotateRight",   "SidestepLeft",
    "SidestepRight", "TailSwipe",    "Jump",            "ChangeDirection", "CameraControl",
    "CameraUp",      "CameraDown",   "CameraReset",     "Start",         "Select",
};

const uint32_t CONFIG_DefaultInputKeys[CONFIG_INPUT_KEYS] = {
    INPUT2_KEY_UP,    INPUT2_KEY_DOWN,   INPUT2_KEY_LEFT,  INPUT2_KEY_RIGHT, INPUT2_KEY_Z,
    INPUT2_KEY_X,     INPUT2_KEY_LCTRL,  INPUT2_KEY_SPACE, INPUT2_KEY_LSHIFT, INPUT2_KEY_W,
    INPUT2_KEY_Q,     INPUT2_KEY_A,      INPUT2_KEY_R,     INPUT2_KEY_ENTER, INPUT2_KEY_TAB,
};

#define DEFAULT_DEAD_ZONE 0.2f
#define DEFAULT_SAMPLE_RATE 48000
#define DEFAULT_FRAME_SIZE 2048

void CONFIG_SetDefaults(GameConfig *config)
{
    if (!config)
        return;
    memset(config, 0, sizeof *config);
    config->windowMode = 1;
    config->lightingComplexity = 3;
    config->mapInterpolation = 1;
    config->mipInterpolation = 1;
    config->texelCentreMapping = 1;
    config->musicEnabled = 1;
    config->deadZone = DEFAULT_DEAD_ZONE;
    config->logLevel = 2;
    config->achievementsKey = CONFIG_DEFAULT_ACHIEVEMENTS_KEY;
    config->padType = 3;
    config->sampleRate = DEFAULT_SAMPLE_RATE;
    config->frameSize = DEFAULT_FRAME_SIZE;
    for (int i = 0; i < CONFIG_INPUT_KEYS; i++)
        config->inputKeys[i] = CONFIG_DefaultInputKeys[i];
    CONFIG_Validate(config);
}

static int32_t flag(int32_t v)
{
    return v != 0 ? 1 : 0;
}

/* A window size no window can have (SDL refuses one past its largest) is no size: as
 * when none is set (0), the display's own is chosen at start. So is one too small for
 * the menus to fit, unless the player forces the file's size (a small forced window
 * serves tools that render fast). */
static void windowSize(int32_t *size, int32_t smallest, int32_t forced)
{
    if (*size < 0 || *size > CONFIG_WINDOW_SIZE_MAX || (!forced && *size > 0 && *size < smallest))
        *size = 0;
}

/* Each field into its own range, in table order. */
static void validateRanges(GameConfig *config)
{
    /* Any value but 0 counts as set where the override is tested, so a 2 forced a size
     * no check had passed (a size of none gave SDL's smallest window): only 0 and 1 are
     * values. */
    if ((uint32_t)config->forceOverrideResolution > 1)
        config->forceOverrideResolution = 0;
    const int32_t forced = config->forceOverrideResolution;
    windowSize(&config->fullscreenX, CONFIG_WINDOW_WIDTH_MIN, forced);
    windowSize(&config->fullscreenY, CONFIG_WINDOW_HEIGHT_MIN, forced);
    windowSize(&config->windowedX, CONFIG_WINDOW_WIDTH_MIN, forced);
    windowSize(&config->windowedY, CONFIG_WINDOW_HEIGHT_MIN, forced);
    config->defaultWindowIsBorderless = flag(config->defaultWindowIsBorderless);
    if ((uint32_t)config->windowMode > 2)
        config->windowMode = 1;
    if (config->lightingComplexity < 1)
        config->lightingComplexity = 1;
    if (config->lightingComplexity > 3)
        config->lightingComplexity = 3;
    config->mapInterpolation = flag(config->mapInterpolation);
    config->mipInterpolation = flag(config->mipInterpolation);
    config->texelCentreMapping = flag(config->texelCentreMapping);
    config->musicEnabled = flag(config->musicEnabled);
    /* A dead zone that is not a number would make every stick test false and every
     * scaled value NaN: it falls back to the default. */
    if (isnan(config->deadZone))
        config->deadZone = DEFAULT_DEAD_ZONE;
    if (config->deadZone < 0.0f)
        config->deadZone = 0.0f;
    if (config->deadZone > 1.0f)
        config->deadZone = 1.0f;
    config->cheatsEnabled = flag(config->cheatsEnabled);
    if (config->logLevel > 5)
        config->logLevel = 5;
    if (config->logLevel < 0)
        config->logLevel = 0;
    if ((uint32_t)config->padType >= 4)
        config->padType = 3;
    config->soundFlag = flag(config->soundFlag);
    if (config->sampleRate == 0)
        config->sampleRate = DEFAULT_SAMPLE_RATE;
    if (config->sampleRate < 11025)
        config->sampleRate = 11025;
    if (config->sampleRate > 192000)
        config->sampleRate = 192000;
    if (config->frameSize == 0)
        config->frameSize = DEFAULT_FRAME_SIZE;
    if (config->frameSize < 512)
        config->frameSize = 512;
    if (config->frameSize > CONFIG_FRAME_SIZE_MAX)
        config->frameSize = CONFIG_FRAME_SIZE_MAX;
    /* Only keyboard keys may be bound from the file. */
    for (int i = 0; i < CONFIG_INPUT_KEYS; i++)
        if (config->inputKeys[i] >= INPUT2_FIRST_PAD_BUTTON)
            config->inputKeys[i] = 0;
}

/* The fields that depend on each other, once each is in its range. */
static void validateTogether(GameConfig *config)
{
    /* A forced size needs a size: without one (0) there is nothing to force. A size that
     * stood only because it was forced is then no size either, so the file written back
     * reads as it is used. */
    if (config->forceOverrideResolution == 1) {
        int32_t w = config->windowMode == 1 ? config->fullscreenX : config->windowedX;
        int32_t h = config->windowMode == 1 ? config->fullscreenY : config->windowedY;
        if (w <= 0 || h <= 0) {
            config->forceOverrideResolution = 0;
            windowSize(&config->fullscreenX, CONFIG_WINDOW_WIDTH_MIN, 0);
            windowSize(&config->fullscreenY, CONFIG_WINDOW_HEIGHT_MIN, 0);
            windowSize(&config->windowedX, CONFIG_WINDOW_WIDTH_MIN, 0);
            windowSize(&config->windowedY, CONFIG_WINDOW_HEIGHT_MIN, 0);
        }
    }
    /* The window Alt+Return leaves fullscreen for is the kind the player last had: a
     * windowed start has a border, a borderless one none (the window code sets it so as
     * the window opens). */
    if (config->windowMode == 0)
        config->defaultWindowIsBorderless = 0;
    else if (config->windowMode == 2)
        config->defaultWindowIsBorderless = 1;
}

void CONFIG_Validate(GameConfig *config)
{
    if (!config)
        return;
    validateRanges(config);
    validateTogether(config);
}

/* ---------------------------------------------------------------------------------- */
/* Reading                                                                            */
/* ---------------------------------------------------------------------------------- */

/* What the reading knows of each field during CONFIG_Load, by the field's offset in the
 * record: the text it was last read from, so that a value the validation replaces is
 * reported as the player wrote it (a number past its field's range is held saturated
 * until then), and the line that gave it, so that a key given again is said. Null
 * outside CONFIG_Load. */
struct ReadText {
    std::string text;
    int line;
};
static std::map<size_t, ReadText> *s_readTexts;
static int s_readLine; /* the line CONFIG_Load is applying, 0 outside it */
/* That line as the file holds it when the parser had only its start (null otherwise). */
static const std::string *s_readRaw;

/* Problems of one kind are said for the first CONFIG_SAID_PER_KIND lines of a file that
 * has them, then only counted, and the count said once at the end: a file of a million
 * repeated keys would otherwise write a million lines to the log and take minutes to
 * start. */
enum SaidKind {
    SAID_GIVEN_AGAIN,
    SAID_NOT_A_KEY,
    SAID_NOT_A_SECTION,
    SAID_NOT_A_NUMBER,
    SAID_TOO_LONG,
    SAID_NUL,
    SAID_INDENTED_HEADER,
    SAID_KEY_NAME,
    SAID_KINDS
};
static const char *const s_saidKinds[SAID_KINDS] = {
    "keys given again",         "keys that are not keys of their section", "sections this game does not know",
    "values that are no number", "values longer than a value can be",      "lines with a NUL byte",
    "indented section headers read as values", "key names the game does not know",
};
/* How many of each kind CONFIG_Load has met; null outside it (every line is said). */
static int *s_said;

static void say(SaidKind kind, const char *format, ...) __attribute__((format(printf, 2, 3)));
static void say(SaidKind kind, const char *format, ...)
{
    if (s_said && s_said[kind]++ >= CONFIG_SAID_PER_KIND)
        return;
    va_list args;
    va_start(args, format);
    VxLogV(VX_LOG_WARNING, "CONFIG", format, args);
    va_end(args);
}

/* The parser reads at most CONFIG_MAX_LINE - 1 characters of a line, and an Input value
 * it gives is held in that much room. */
static_assert(INI_MAX_LINE == CONFIG_MAX_LINE, "the parser's line is CONFIG_MAX_LINE long");

/* Whether the value being read came from a line longer than the parser reads: it is
 * only the start of what the file gives (a number's first digits, a name cut short), so
 * it is not used, with a line; a cut can never make a bad value good. */
static bool cutShort(const char *name)
{
    if (!s_readRaw)
        return false;
    say(SAID_TOO_LONG,
        "config.ini line %d: %s is longer than a value can be (a line of %zu characters, %d at most); it is not used.",
        s_readLine, name, s_readRaw->size(), CONFIG_MAX_LINE - 1);
    return true;
}

static void noteReadText(const GameConfig *config, const void *field, const char *name, const char *value)
{
    if (!s_readTexts)
        return;
    ReadText &read = (*s_readTexts)[(size_t)((const char *)field - (const char *)config)];
    /* A later line replaces what an earlier one gave (a continuation line, too): the
     * rewrite keeps one line, so the one that is dropped is said. */
    if (read.line && read.line != s_readLine)
        say(SAID_GIVEN_AGAIN, "config.ini line %d: %s=%s is given after %s=%s of line %d; the last one given is used.",
            s_readLine, name, value, name, read.text.c_str(), read.line);
    read.text = value;
    read.line = s_readLine;
}

/* A decimal integer: blanks, a sign and digits, with nothing after them, as the file
 * writes it. A value with no digits, or with text after them (44100abc, 1e9), is no
 * number: the field keeps what it held, with a line (atoi read the leading digits and
 * said nothing). A number past the 32-bit range is held at the end of the range it
 * passed, never wrapped into another value (atoi gave 276447231 for 99999999999999):
 * the validation then replaces it as out of range. */
static void readInteger(GameConfig *config, int32_t *field, const char *name, const char *value)
{
    if (cutShort(name))
        return;
    char *end = NULL;
    long long number = strtoll(value, &end, 10);
    if (!end || end == value || *end != '\0') {
        say(SAID_NOT_A_NUMBER, "config.ini line %d: %s=%s is not a number; it is not used.", s_readLine, name, value);
        return;
    }
    if (number > INT32_MAX)
        number = INT32_MAX;
    else if (number < INT32_MIN)
        number = INT32_MIN;
    *field = (int32_t)number;
    noteReadText(config, field, name, value);
}

/* The same for a fraction (atof's form); one too large for a float reads as infinite,
 * which the validation clamps. */
static void readFraction(GameConfig *config, float *field, const char *name, const char *value)
{
    if (cutShort(name))
        return;
    char *end = NULL;
    float number = strtof(value, &end);
    if (!end || end == value || *end != '\0') {
        say(SAID_NOT_A_NUMBER, "config.ini line %d: %s=%s is not a number; it is not used.", s_readLine, name, value);
        return;
    }
    *field = number;
    noteReadText(config, field, name, value);
}

void CONFIG_ParseDisplayKey(GameConfig *config, const char *name, const char *value)
{
    if (!config || !name || !value)
        return;
    static const struct {
        const char *key;
        int32_t GameConfig::*field;
    } integers[] = {
        {"WindowMode", &GameConfig::windowMode},
        {"FullscreenX", &GameConfig::fullscreenX},
        {"FullscreenY", &GameConfig::fullscreenY},
        {"WindowedX", &GameConfig::windowedX},
        {"WindowedY", &GameConfig::windowedY},
        {"ForceOverrideResolution", &GameConfig::forceOverrideResolution},
        /* Stored as read: the validation makes it 0 or 1 and says so. */
        {"DefaultWindowIsBorderless", &GameConfig::defaultWindowIsBorderless},
        {"EnableCheats", &GameConfig::cheatsEnabled},
        {"LogLevel", &GameConfig::logLevel},
    };
    for (const auto &key : integers) {
        if (SDL_strcasecmp(name, key.key) != 0)
            continue;
        readInteger(config, &(config->*key.field), key.key, value);
        if (key.field == &GameConfig::cheatsEnabled)
            config->fileKeys |= CONFIG_FILE_ENABLE_CHEATS;
        return;
    }
    if (SDL_strcasecmp(name, "DeadZone") == 0) {
        readFraction(config, &config->deadZone, "DeadZone", value);
    } else if (SDL_strcasecmp(name, "AchievementsKey") == 0) {
        /* One to eight hexadecimal digits, the first key byte first; anything else (a
         * sign, blanks, a ninth digit) keeps the default. */
        size_t length = strlen(value);
        if (cutShort("AchievementsKey")) {
            /* Keeps what it held. */
        } else if (length >= 1 && length <= 8 && strspn(value, "0123456789abcdefABCDEF") == length) {
            config->achievementsKey = (uint32_t)strtoul(value, NULL, 16);
            noteReadText(config, &config->achievementsKey, "AchievementsKey", value);
        } else {
            say(SAID_NOT_A_NUMBER,
                "config.ini line %d: AchievementsKey=%s is not a hexadecimal key of at most eight digits; %08X is used.",
                s_readLine, value, (unsigned)config->achievementsKey);
        }
        config->fileKeys |= CONFIG_FILE_ACHIEVEMENTS_KEY;
    }
}

/* ---------------------------------------------------------------------------------- */
/* The kept lines                                                                     */
/* ---------------------------------------------------------------------------------- */

/* The file held more to keep than the record has room for: it is kept aside whole
 * before it is written over, so nothing is lost. Said once, naming the line. */
static void keptRoomFull(GameConfig *config, int line)
{
    if (!(config->fileKeys & CONFIG_FILE_DAMAGED))
        VxLog(VX_LOG_WARNING, "CONFIG",
              "config.ini line %d: more text to keep than there is room for; the file will be kept aside "
              "before it is written over.",
              line);
    config->fileKeys |= CONFIG_FILE_DAMAGED;
}

/* Keeps a line under its tag, to be written back. */
static void keepLine(GameConfig *config, int line, const std::string &tag, const std::string &raw)
{
    size_t need = tag.size() + 1 + raw.size() + 1;
    if (config->keptLength + need > sizeof config->keptLines) {
        keptRoomFull(config, line);
        return;
    }
    char *at = config->keptLines + config->keptLength;
    memcpy(at, tag.c_str(), tag.size() + 1);
    memcpy(at + tag.size() + 1, raw.c_str(), raw.size() + 1);
    config->keptLength += (uint32_t)need;
}

/* Walks the kept lines: each tag and line, in file order. */
template <typename Visit> static void forEachKept(const GameConfig *config, Visit visit)
{
    for (uint32_t at = 0; at < config->keptLength && at < sizeof config->keptLines;) {
        const char *tag = config->keptLines + at;
        const char *line = tag + strlen(tag) + 1;
        at += (uint32_t)(strlen(tag) + 1 + strlen(line) + 1);
        visit(tag, line);
    }
}

/* Forgets the lines kept under tag. */
static void dropKept(GameConfig *config, const std::string &tag)
{
    std::string rest;
    forEachKept(config, [&](const char *kept, const char *line) {
        if (tag != kept)
            rest.append(kept, strlen(kept) + 1).append(line, strlen(line) + 1);
    });
    memcpy(config->keptLines, rest.data(), rest.size());
    config->keptLength = (uint32_t)rest.size();
}

/* The tag under which the kept lines hold the line of Input key n when it is longer than
 * the parser reads: that line is written back whole in place of the key's. */
static std::string inputLineTag(int n)
{
    return std::string("=") + CONFIG_InputKeyNames[n];
}

static void parseInputKey(GameConfig *config, int n, const char *value)
{
    config->fileKeys |= CONFIG_FILE_INPUT_SECTION | CONFIG_FILE_INPUT_KEY(n);
    dropKept(config, inputLineTag(n));
    SDL_strlcpy(config->inputText[n], value, sizeof config->inputText[n]);
    noteReadText(config, &config->inputKeys[n], CONFIG_InputKeyNames[n], value);
    if (s_readRaw) {
        /* The start of a longer value is no key's name (no name is that long), and the
         * player's whole line is kept, so the rewrite reads as this one did. */
        say(SAID_TOO_LONG,
            "config.ini line %d: %s is longer than a value can be (a line of %zu characters, %d at most): left "
            "unbound.",
            s_readLine, CONFIG_InputKeyNames[n], s_readRaw->size(), CONFIG_MAX_LINE - 1);
        config->inputText[n][0] = '\0';
        keepLine(config, s_readLine, inputLineTag(n), *s_readRaw);
        config->inputKeys[n] = INPUT2_KEY_NONE;
        return;
    }
    int key = INPUT2_KeyFromName(value);
    if (key == INPUT2_KEY_NONE && SDL_strcasecmp(value, "KEY_NONE") != 0) {
        say(SAID_KEY_NAME, "Unknown key \"%s\" for %s: left unbound.", value, CONFIG_InputKeyNames[n]);
    } else if (key >= INPUT2_FIRST_PAD_BUTTON) {
        say(SAID_KEY_NAME, "Key \"%s\" for %s is not a keyboard key: left unbound.", value,
            CONFIG_InputKeyNames[n]);
        key = INPUT2_KEY_NONE;
    }
    config->inputKeys[n] = (uint32_t)key;
}

int CONFIG_IniHandler(void *user, const char *section, const char *name, const char *value)
{
    GameConfig *config = (GameConfig *)user;
    if (!config || !section || !name || !value)
        return 0;
    if (SDL_strcasecmp(section, "Display") == 0 || SDL_strcasecmp(section, "Config") == 0) {
        CONFIG_ParseDisplayKey(config, name, value);
        return 1;
    }
    if (SDL_strcasecmp(section, "Audio") == 0) {
        if (SDL_strcasecmp(name, "SampleRate") == 0) {
            readInteger(config, &config->sampleRate, "SampleRate", value);
            config->fileKeys |= CONFIG_FILE_AUDIO_SECTION | CONFIG_FILE_SAMPLE_RATE;
        } else if (SDL_strcasecmp(name, "FrameSize") == 0) {
            readInteger(config, &config->frameSize, "FrameSize", value);
            config->fileKeys |= CONFIG_FILE_AUDIO_SECTION | CONFIG_FILE_FRAME_SIZE;
        }
        return 1;
    }
    if (SDL_strcasecmp(section, "Input") == 0) {
        for (int n = 0; n < CONFIG_INPUT_KEYS; n++)
            if (SDL_strcasecmp(name, CONFIG_InputKeyNames[n]) == 0)
                parseInputKey(config, n, value);
        return 1;
    }
    return 0;
}

static int knownSection(const char *section)
{
    return SDL_strcasecmp(section, "Display") == 0 || SDL_strcasecmp(section, "Config") == 0 ||
           SDL_strcasecmp(section, "Audio") == 0 || SDL_strcasecmp(section, "Input") == 0;
}

/* The shared key set of the Display and Config sections (CONFIG_ParseDisplayKey). */
static const char *const s_displayKeys[] = {
    "WindowMode", "FullscreenX", "FullscreenY", "WindowedX",    "WindowedY",       "ForceOverrideResolution",
    "DefaultWindowIsBorderless", "DeadZone",    "EnableCheats", "AchievementsKey", "LogLevel",
};

/* The name of this game's section as the writer spells it, or null. */
static const char *canonicalSection(const std::string &name)
{
    for (const char *known : {"Display", "Config", "Audio", "Input"})
        if (SDL_strcasecmp(name.c_str(), known) == 0)
            return known;
    return nullptr;
}

/* The key the game reads as name in section (a known one), spelt as the writer spells
 * it; null for a key it does not read. */
static const char *canonicalKey(const char *section, const char *name)
{
    if (SDL_strcasecmp(section, "Audio") == 0) {
        for (const char *key : {"SampleRate", "FrameSize"})
            if (SDL_strcasecmp(name, key) == 0)
                return key;
        return nullptr;
    }
    if (SDL_strcasecmp(section, "Input") == 0) {
        for (int n = 0; n < CONFIG_INPUT_KEYS; n++)
            if (SDL_strcasecmp(name, CONFIG_InputKeyNames[n]) == 0)
                return CONFIG_InputKeyNames[n];
        return nullptr;
    }
    for (const char *key : s_displayKeys)
        if (SDL_strcasecmp(name, key) == 0)
            return key;
    return nullptr;
}

/* The file's bytes, read a block at a time (a byte at a time through the file table
 * costs more than the rest of the reading). */
struct ConfigBytes {
    vx_file *file;
    std::vector<char> block;
    size_t at, filled;

    /* The next byte, or EOF at the end (a read error ends the file). */
    int next()
    {
        if (at == filled) {
            if (block.empty())
                block.resize(1 << 16);
            filled = VxFileRead(block.data(), 1, block.size(), file);
            at = 0;
            if (filled == 0)
                return EOF;
        }
        return (unsigned char)block[at++];
    }
};

/* One line of the file, whole, however long: what the game keeps of a line (an unknown
 * key, a line of an unknown section, a comment) is written back as it stands, so a line
 * cut short would be written back cut. LF, CR LF and a lone CR all end a line (a file
 * saved with CR line ends is read line by line). A NUL byte ends the line's text, as it
 * ends the parser's string; *nul says where (the line's length then), or stays
 * std::string::npos. skipLf carries a CR at the end of one line over to the next call,
 * whose first LF then belongs to that CR. False at the end. */
static bool readConfigLine(ConfigBytes *bytes, std::string *line, int *skipLf, size_t *nul)
{
    line->clear();
    *nul = std::string::npos;
    bool any = false;
    int c;
    while ((c = bytes->next()) != EOF) {
        if (*skipLf) {
            *skipLf = 0;
            if (c == '\n')
                continue;
        }
        any = true;
        if (c == '\n')
            break;
        if (c == '\r') {
            *skipLf = 1;
            break;
        }
        if (c == '\0' && *nul == std::string::npos)
            *nul = line->size();
        if (*nul == std::string::npos)
            line->push_back((char)c);
    }
    return any;
}

/* The explanatory comments the game writes in its Display section, in order: written
 * once by the game, so not kept as the player's when read back. */
static const char *const s_gameComments[] = {
    "# WindowMode: Windowed=0, Fullscreen=1, Borderless Windowed=2.",
    "# Resolution: Stores separate  settings for fullscreen and windowed modes.",
    "# If given resolution not supported will reset to default (unless ForceOverrideResolution=1).",
    "# Force Override: ",
    "#      Windowed: Will add this resolution to list of allowed.",
    "#      Fullscreen: Will find nearest supported.",
    "#      Borderless Windowed: Does nothing.",
    "# Default to Borderless: ALT-ENTER switches between fullscreen and borderless.",
};

/* Whether line is one of the game's own comments (trailing blanks aside: an editor may
 * strip them). */
static bool gameComment(const std::string &line)
{
    size_t end = line.find_last_not_of(" \t");
    size_t length = end == std::string::npos ? 0 : end + 1;
    for (const char *comment : s_gameComments) {
        size_t own = strlen(comment);
        while (own > 0 && (comment[own - 1] == ' ' || comment[own - 1] == '\t'))
            own--;
        if (own == length && line.compare(0, length, comment, own) == 0)
            return true;
    }
    return false;
}

namespace {

/* What a line is to the parser. */
enum LineKind {
    LINE_BLANK,
    LINE_COMMENT,
    LINE_CONTINUATION, /* begins with white space after a key: a further value of that key */
    LINE_HEADER,
    LINE_BAD_HEADER,   /* '[' without ']': an error */
    LINE_KEY,
    LINE_NO_SEPARATOR, /* no '=' or ':': an error */
};

/* White space as the parser's isspace takes it in the C locale the game runs in (a call
 * to isspace for each byte of a large file costs more than the rest of the reading). */
inline bool whiteSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

/* The parser's inline-comment rule: the first of chars in [s, end), or a ';' after white
 * space, or end. */
const char *findCharsOrComment(const char *s, const char *end, const char *chars)
{
    bool wasSpace = false;
    for (; s < end; s++) {
        if (wasSpace && *s == ';')
            break;
        bool found = false;
        for (const char *c = chars; c && *c && !found; c++)
            found = *c == *s;
        if (found)
            break;
        wasSpace = whiteSpace(*s);
    }
    return s;
}

/* How the parser reads a line (the part of it that it is handed), in the parser's own
 * order of tests, so that the text the game keeps is read exactly as the values are: a
 * comment first, then a line that begins with white space after a key, which continues
 * that key's value whatever it holds (an indented "[Mods]" too), then a header, then a
 * key. afterKey: a key has been read since the last header (an empty name is no key).
 * number: the line's number (the first may begin with a byte-order mark). For a header,
 * *section is the name it opens. */
LineKind classifyLine(const char *line, int number, bool afterKey, std::string *section)
{
    const char *start = line;
    if (number == 1 && strncmp(start, "\xEF\xBB\xBF", 3) == 0)
        start += 3;
    const char *end = start + strlen(start);
    while (end > start && whiteSpace(end[-1]))
        end--;
    while (start < end && whiteSpace(*start))
        start++;
    if (start == end)
        return LINE_BLANK;
    if (*start == ';' || *start == '#')
        return LINE_COMMENT;
    if (afterKey && start > line)
        return LINE_CONTINUATION;
    if (*start == '[') {
        const char *close = findCharsOrComment(start + 1, end, "]");
        if (close == end || *close != ']')
            return LINE_BAD_HEADER;
        if (section)
            section->assign(start + 1, (size_t)(close - start - 1));
        return LINE_HEADER;
    }
    const char *separator = findCharsOrComment(start, end, "=:");
    return separator < end && (*separator == '=' || *separator == ':') ? LINE_KEY : LINE_NO_SEPARATOR;
}

/* The inline comment of a key's line, as the file holds it with the blanks before it
 * (" ; tuned" of "FrameSize=1024 ; tuned"), or empty. continuation: the line gives a
 * further value (its value starts after its indent). */
std::string inlineComment(const std::string &raw, bool continuation)
{
    const char *value = raw.c_str(), *end = raw.c_str() + raw.size();
    while (whiteSpace(*value))
        value++;
    if (!continuation) {
        value = findCharsOrComment(value, end, "=:");
        if (value < end)
            value++;
    }
    const char *comment = findCharsOrComment(value, end, nullptr);
    if (comment == end)
        return std::string();
    while (comment > value && whiteSpace(comment[-1]))
        comment--;
    return std::string(comment);
}

/* A comment line of one of the game's sections, waiting for the key it goes with. */
struct PendingComment {
    int line;
    std::string text;
};

struct ParseState {
    ConfigBytes bytes;
    GameConfig *config;
    std::map<size_t, ReadText> texts; /* what each field was read from */
    int said[SAID_KINDS];
    int lines;
    int errorLine;      /* the first line in error (the parser is then fed no more), or 0 */
    bool errorCut;      /* that line was longer than the parser reads */
    size_t errorLength; /* and its length */
    int skipLf;
    std::string raw; /* the line the parser is on, whole, as the file holds it */
    bool cut;        /* the parser was handed only the start of raw */
    LineKind kind;   /* what raw is to the parser */
    bool afterKey;   /* a key was read since the last header: an indented line continues it */
    /* Where the reader is: before any section, in one this game does not know, and the
     * last section of this game's it has passed (where an unknown section goes back). */
    bool beforeSections;
    bool inUnknown;
    std::string anchor;
    /* Comment lines of a game section since its last key, waiting for the next. */
    std::vector<PendingComment> comments;
    size_t commentBytes;
    /* The inline comment of each of the game's keys that had one (the last given). */
    std::map<std::string, std::string> inlineComments;
    /* The last key's section and name as the parser gave them, and what they are. */
    std::string lastSection, lastName;
    bool lastKnown;
    const char *lastKey;
};

/* The comment lines waiting: kept under tag, before what comes next under it. */
void keepComments(ParseState *state, const std::string &tag)
{
    for (const PendingComment &comment : state->comments)
        keepLine(state->config, comment.line, tag, comment.text);
    state->comments.clear();
    state->commentBytes = 0;
}

/* A comment line of one of the game's sections, while there is room to keep it. */
void noteComment(ParseState *state)
{
    if (gameComment(state->raw))
        return;
    if (state->commentBytes + state->raw.size() + 1 > CONFIG_KEPT_SIZE) {
        keptRoomFull(state->config, state->lines);
        return;
    }
    state->commentBytes += state->raw.size() + 1;
    state->comments.push_back(PendingComment{state->lines, state->raw});
}

/* The parser's line source. The parser reads at most num - 1 characters of a line: it
 * is handed that much of a longer one, and the whole line stays in raw for what is kept
 * of it. Each line is read as the parser reads it, and what the game keeps of it
 * (comments, the lines of sections it does not know) is noted here. After the first
 * line in error the parser is fed no more: nothing from there on is used. */
char *streamReader(char *str, int num, void *stream)
{
    ParseState *state = (ParseState *)stream;
    if (state->errorLine || !str || num <= 0)
        return NULL;
    size_t nul;
    if (!readConfigLine(&state->bytes, &state->raw, &state->skipLf, &nul))
        return NULL;
    state->lines++;
    size_t length = state->raw.size() < (size_t)num - 1 ? state->raw.size() : (size_t)num - 1;
    memcpy(str, state->raw.data(), length);
    str[length] = '\0';
    state->cut = length < state->raw.size();
    if (nul != std::string::npos) {
        /* The player's bytes after it are in the file only: it is kept aside whole. */
        say(SAID_NUL,
            "config.ini line %d: a NUL byte after %zu characters ends the line's text; what follows it on the line "
            "is not read, and the file will be kept aside before it is written over.",
            state->lines, nul);
        state->config->fileKeys |= CONFIG_FILE_DAMAGED;
    }
    std::string name;
    state->kind = classifyLine(str, state->lines, state->afterKey, &name);
    switch (state->kind) {
    case LINE_HEADER: {
        const char *known = canonicalSection(name);
        /* Comments after a section's last key stay at its end. */
        keepComments(state, state->anchor);
        state->afterKey = false;
        state->beforeSections = false;
        state->inUnknown = known == nullptr;
        if (known) {
            state->anchor = known;
        } else {
            say(SAID_NOT_A_SECTION,
                "config.ini line %d: [%s] is not a section of this game; its keys are kept as they stand and not used.",
                state->lines, name.c_str());
            keepLine(state->config, state->lines, "@" + state->anchor, state->raw);
        }
        break;
    }
    case LINE_BAD_HEADER:
    case LINE_NO_SEPARATOR:
        state->errorLine = state->lines;
        state->errorCut = state->cut;
        state->errorLength = state->raw.size();
        break;
    case LINE_CONTINUATION:
        if (classifyLine(str, state->lines, false, &name) == LINE_HEADER)
            say(SAID_INDENTED_HEADER,
                "config.ini line %d: [%s] begins with white space after a key, so it is read as more of that key's "
                "value, not as a section.",
                state->lines, name.c_str());
        if (state->inUnknown)
            keepLine(state->config, state->lines, "@" + state->anchor, state->raw);
        break;
    case LINE_BLANK:
    case LINE_COMMENT:
    case LINE_KEY:
        if (state->beforeSections) {
            /* Above the first section only comments and blank lines stand (a key there
             * is an error): they go back at the top. */
            if (state->kind != LINE_KEY)
                keepLine(state->config, state->lines, "^", state->raw);
        } else if (state->inUnknown) {
            keepLine(state->config, state->lines, "@" + state->anchor, state->raw);
        } else if (state->kind == LINE_COMMENT) {
            noteComment(state);
        }
        break;
    }
    return str;
}

/* The parser's callback: each key of the game's sections is applied as it is read (the
 * parser is fed nothing past the first line in error), or kept when the game does not
 * know it. The lines of sections the game does not know are kept by the line source. */
int queueKey(void *user, const char *section, const char *name, const char *value)
{
    ParseState *state = (ParseState *)user;
    /* A key before the first section belongs nowhere: the file is not one this game
     * wrote or reads. Any named section's keys are read (or kept). */
    if (!section || !*section) {
        state->errorLine = state->lines;
        state->errorCut = state->cut;
        state->errorLength = state->raw.size();
        return 0;
    }
    const bool continuation = state->kind == LINE_CONTINUATION;
    if (!continuation)
        state->afterKey = *name != '\0';
    /* A file of one key over and over asks the same of every line. */
    if (state->lastSection != section || state->lastName != name) {
        state->lastSection = section;
        state->lastName = name;
        state->lastKnown = knownSection(section);
        state->lastKey = state->lastKnown ? canonicalKey(section, name) : nullptr;
    }
    if (!state->lastKnown)
        return 1;
    GameConfig *config = state->config;
    s_readLine = state->lines;
    s_readRaw = state->cut ? &state->raw : nullptr;
    if (const char *key = state->lastKey) {
        /* The comments above a key go with it, wherever the game writes it. */
        if (!continuation)
            keepComments(state, std::string("<") + key);
        CONFIG_IniHandler(config, section, name, value);
        std::string comment = state->cut ? std::string() : inlineComment(state->raw, continuation);
        if (!comment.empty())
            state->inlineComments[key] = comment;
    } else {
        /* Another version's setting, or a mistyped one: kept for the player, not used,
         * with the comments above it. A key is reported once (not at each of its
         * continuation lines). */
        if (!continuation) {
            keepComments(state, section);
            say(SAID_NOT_A_KEY, "config.ini line %d: %s is not a key of [%s]; it is kept as it stands and not used.",
                state->lines, name, section);
        }
        keepLine(config, state->lines, section, state->raw);
    }
    s_readLine = 0;
    s_readRaw = nullptr;
    return 1;
}

/* The validated fields with a key, to say which value the validation changed. */
const struct {
    const char *key;
    size_t offset;
} s_checkedKeys[] = {
    {"WindowMode", offsetof(GameConfig, windowMode)},
    {"FullscreenX", offsetof(GameConfig, fullscreenX)},
    {"FullscreenY", offsetof(GameConfig, fullscreenY)},
    {"WindowedX", offsetof(GameConfig, windowedX)},
    {"WindowedY", offsetof(GameConfig, windowedY)},
    {"ForceOverrideResolution", offsetof(GameConfig, forceOverrideResolution)},
    {"DefaultWindowIsBorderless", offsetof(GameConfig, defaultWindowIsBorderless)},
    {"EnableCheats", offsetof(GameConfig, cheatsEnabled)},
    {"LogLevel", offsetof(GameConfig, logLevel)},
    {"SampleRate", offsetof(GameConfig, sampleRate)},
    {"FrameSize", offsetof(GameConfig, frameSize)},
};
constexpr size_t kCheckedKeys = sizeof s_checkedKeys / sizeof s_checkedKeys[0];

using CheckedValues = int32_t[kCheckedKeys];

void checkedValues(const GameConfig *config, CheckedValues values)
{
    for (size_t i = 0; i < kCheckedKeys; i++)
        memcpy(&values[i], (const char *)config + s_checkedKeys[i].offset, sizeof values[i]);
}

/* Validates, and says of each value the validation replaced what the file gave, what is
 * used instead and why: out of its range, or not going with another value. */
void validateAndReport(GameConfig *config, const std::map<size_t, ReadText> &texts)
{
    auto given = [&](size_t offset, const std::string &number) {
        auto text = texts.find(offset);
        return text != texts.end() ? text->second.text : number;
    };
    CheckedValues before, ranged, after;
    checkedValues(config, before);
    float deadZone = config->deadZone;
    validateRanges(config);
    checkedValues(config, ranged);
    for (size_t i = 0; i < kCheckedKeys; i++)
        if (ranged[i] != before[i])
            VxLog(VX_LOG_WARNING, "CONFIG", "config.ini: %s=%s is out of range; %d is used.", s_checkedKeys[i].key,
                  given(s_checkedKeys[i].offset, std::to_string(before[i])).c_str(), (int)ranged[i]);
    if (!(deadZone == config->deadZone)) {
        char number[32];
        snprintf(number, sizeof number, "%g", (double)deadZone);
        VxLog(VX_LOG_WARNING, "CONFIG", "config.ini: DeadZone=%s is out of range; %g is used.",
              given(offsetof(GameConfig, deadZone), number).c_str(), (double)config->deadZone);
    }

    const GameConfig ranges = *config;
    validateTogether(config);
    checkedValues(config, after);
    if (config->forceOverrideResolution != ranges.forceOverrideResolution) {
        const bool fullscreen = ranges.windowMode == 1;
        VxLog(VX_LOG_WARNING, "CONFIG", "config.ini: ForceOverrideResolution=%s has no %s size to force (%s=%d, %s=%d); 0 is used.",
              given(offsetof(GameConfig, forceOverrideResolution), "1").c_str(), fullscreen ? "fullscreen" : "windowed",
              fullscreen ? "FullscreenX" : "WindowedX", fullscreen ? ranges.fullscreenX : ranges.windowedX,
              fullscreen ? "FullscreenY" : "WindowedY", fullscreen ? ranges.fullscreenY : ranges.windowedY);
    }
    /* Said when the player gave it: a default that follows the mode replaces nothing of theirs. */
    if (config->defaultWindowIsBorderless != ranges.defaultWindowIsBorderless &&
        texts.count(offsetof(GameConfig, defaultWindowIsBorderless)))
        VxLog(VX_LOG_WARNING, "CONFIG", "config.ini: DefaultWindowIsBorderless=%s does not go with WindowMode=%d, %s; %d is used.",
              given(offsetof(GameConfig, defaultWindowIsBorderless), std::to_string(ranges.defaultWindowIsBorderless)).c_str(),
              (int)ranges.windowMode, ranges.windowMode == 2 ? "a window without a border" : "a window with a border",
              (int)config->defaultWindowIsBorderless);
    /* A size that stood only because it was forced. */
    for (size_t i = 0; i < kCheckedKeys; i++)
        if (after[i] != ranged[i] && s_checkedKeys[i].offset != offsetof(GameConfig, forceOverrideResolution) &&
            s_checkedKeys[i].offset != offsetof(GameConfig, defaultWindowIsBorderless))
            VxLog(VX_LOG_WARNING, "CONFIG", "config.ini: %s=%s is out of range unless forced; %d is used.",
                  s_checkedKeys[i].key, given(s_checkedKeys[i].offset, std::to_string(ranged[i])).c_str(),
                  (int)after[i]);
}

} // namespace

int CONFIG_Load(vx_file *file, GameConfig *config)
{
    if (!config)
        return -1;
    CONFIG_SetDefaults(config);
    if (!file)
        return -1;
    ParseState state{};
    state.bytes.file = file;
    state.config = config;
    state.beforeSections = true;
    s_readTexts = &state.texts;
    s_said = state.said;
    int error = ini_parse_stream(streamReader, &state, queueKey, &state);
    /* The parser is fed nothing past the line the reader found in error, and reads no
     * line in error the reader did not: the two read every line alike. */
    if (error != state.errorLine)
        VxLog(VX_LOG_ERROR, "CONFIG", "config.ini: line %d read two ways (the parser's error line is %d).",
              state.errorLine, error);
    if (error <= 0 && state.errorLine)
        error = state.errorLine;
    /* Comments after the last key read stay at its section's end. */
    keepComments(&state, state.anchor);
    for (const auto &comment : state.inlineComments)
        keepLine(config, state.lines, std::string(";") + comment.first, comment.second);
    s_said = nullptr;
    for (int kind = 0; kind < SAID_KINDS; kind++)
        if (state.said[kind] > CONFIG_SAID_PER_KIND)
            VxLog(VX_LOG_WARNING, "CONFIG", "config.ini: %d more lines of %s are not listed.",
                  state.said[kind] - CONFIG_SAID_PER_KIND, s_saidKinds[kind]);
    /* The values read before an error are used for this run: they are validated too. */
    validateAndReport(config, state.texts);
    s_readTexts = nullptr;
    if (error != 0) {
        if (error > 0 && error == state.errorLine && state.errorCut)
            VxLog(VX_LOG_WARNING, "CONFIG",
                  "config.ini: error on line %d: the line is too long (%zu characters, %d at most) for its section "
                  "header or key name to be read; the lines from there on are ignored.",
                  error, state.errorLength, CONFIG_MAX_LINE - 1);
        else if (error > 0)
            VxLog(VX_LOG_WARNING, "CONFIG", "config.ini: error on line %d; the lines from there on are ignored.",
                  error);
        return -1;
    }
    return 0;
}

/* ---------------------------------------------------------------------------------- */
/* Writing                                                                            */
/* ---------------------------------------------------------------------------------- */

/* The kept unknown keys of section (one of this game's), written inside it. */
static void appendKept(std::string &out, const GameConfig *config, const char *section)
{
    forEachKept(config, [&](const char *tag, const char *line) {
        if (tag[0] != '@' && SDL_strcasecmp(tag, section) == 0) {
            out += line;
            out += "\r\n";
        }
    });
}

static bool blankLine(const std::string &line)
{
    return line.find_first_not_of(" \t") == std::string::npos;
}

/* The sections this game does not know that followed section in the file (an empty
 * section: those before any of the game's), each as it stood, comments and blank lines
 * within it included, and a blank line after it. The blank lines that ended it are that
 * one blank line, so a rewrite of the rewrite changes nothing. */
static void appendUnknownSections(std::string &out, const GameConfig *config, const char *section)
{
    std::vector<std::string> lines;
    auto flush = [&] {
        while (!lines.empty() && blankLine(lines.back()))
            lines.pop_back();
        if (lines.empty())
            return;
        for (const std::string &line : lines)
            out += line + "\r\n";
        out += "\r\n";
        lines.clear();
    };
    bool afterKey = false;
    forEachKept(config, [&](const char *tag, const char *line) {
        if (tag[0] != '@' || SDL_strcasecmp(tag + 1, section) != 0)
            return;
        /* Read as the parser reads it: an indented header after a key is no header. */
        LineKind kind = classifyLine(line, 0, afterKey, nullptr);
        if (kind == LINE_HEADER) {
            flush();
            afterKey = false;
        } else if (kind == LINE_KEY) {
            afterKey = true;
        }
        lines.push_back(line);
    });
    flush();
}

static bool hasKept(const GameConfig *config, const char *section)
{
    bool found = false;
    forEachKept(config, [&](const char *tag, const char *) {
        if (tag[0] != '@' && SDL_strcasecmp(tag, section) == 0)
            found = true;
    });
    return found;
}

/* The lines kept under tag, each as it stood. */
static void appendTagged(std::string &out, const GameConfig *config, const std::string &tag)
{
    forEachKept(config, [&](const char *kept, const char *line) {
        if (tag == kept) {
            out += line;
            out += "\r\n";
        }
    });
}

/* The line of the game's key (canonical name): the player's comments above it first, and
 * the player's inline comment after its value. */
static void appendKey(std::string &out, const GameConfig *config, const char *key, const std::string &line)
{
    appendTagged(out, config, std::string("<") + key);
    out += line;
    forEachKept(config, [&](const char *tag, const char *comment) {
        if (tag[0] == ';' && strcmp(tag + 1, key) == 0)
            out += comment;
    });
    out += "\r\n";
}

static void appendKeyf(std::string &out, const GameConfig *config, const char *key, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
static void appendKeyf(std::string &out, const GameConfig *config, const char *key, const char *format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    appendKey(out, config, key, std::string(line, n > 0 ? ((size_t)n < sizeof line ? (size_t)n : sizeof line - 1) : 0));
}

static std::string configText(GameConfig *config)
{
    CONFIG_Validate(config);
    std::string out;
    /* What stood above the first section: the player's comments. */
    appendTagged(out, config, "^");
    appendUnknownSections(out, config, "");
    out += "[Display]\r\n";
    out += std::string(s_gameComments[0]) + "\r\n";
    appendKeyf(out, config, "WindowMode", "WindowMode=%d", config->windowMode);
    out += std::string(s_gameComments[1]) + "\r\n";
    out += std::string(s_gameComments[2]) + "\r\n";
    appendKeyf(out, config, "FullscreenX", "FullscreenX=%d", config->fullscreenX);
    appendKeyf(out, config, "FullscreenY", "FullscreenY=%d", config->fullscreenY);
    appendKeyf(out, config, "WindowedX", "WindowedX=%d", config->windowedX);
    appendKeyf(out, config, "WindowedY", "WindowedY=%d", config->windowedY);
    for (int i = 3; i <= 6; i++)
        out += std::string(s_gameComments[i]) + "\r\n";
    appendKeyf(out, config, "ForceOverrideResolution", "ForceOverrideResolution=%d", config->forceOverrideResolution);
    out += std::string(s_gameComments[7]) + "\r\n";
    appendKeyf(out, config, "DefaultWindowIsBorderless", "DefaultWindowIsBorderless=%d",
               config->defaultWindowIsBorderless & 0xff);
    appendKept(out, config, "Display");
    appendUnknownSections(out, config, "Display");
    out += "[Config]\r\n";
    appendKeyf(out, config, "DeadZone", "DeadZone=%0.5f", (double)config->deadZone);
    appendKeyf(out, config, "LogLevel", "LogLevel=%d", config->logLevel);
    /* The keys below are the player's: written only when the file had them, with the
     * values the game uses. */
    if (config->fileKeys & CONFIG_FILE_ENABLE_CHEATS)
        appendKeyf(out, config, "EnableCheats", "EnableCheats=%d", config->cheatsEnabled);
    if (config->fileKeys & CONFIG_FILE_ACHIEVEMENTS_KEY)
        appendKeyf(out, config, "AchievementsKey", "AchievementsKey=%08X", config->achievementsKey);
    appendKept(out, config, "Config");
    out += "\r\n";
    appendUnknownSections(out, config, "Config");

    if ((config->fileKeys & CONFIG_FILE_AUDIO_SECTION) || hasKept(config, "Audio")) {
        out += "[Audio]\r\n";
        if (config->fileKeys & CONFIG_FILE_SAMPLE_RATE)
            appendKeyf(out, config, "SampleRate", "SampleRate=%d", config->sampleRate);
        if (config->fileKeys & CONFIG_FILE_FRAME_SIZE)
            appendKeyf(out, config, "FrameSize", "FrameSize=%d", config->frameSize);
        appendKept(out, config, "Audio");
        out += "\r\n";
    }
    appendUnknownSections(out, config, "Audio");
    if ((config->fileKeys & CONFIG_FILE_INPUT_SECTION) || hasKept(config, "Input")) {
        out += "[Input]\r\n";
        /* As the player wrote them: start-up may give a key to another action, which is
         * not the player's choice to keep. */
        for (int n = 0; n < CONFIG_INPUT_KEYS; n++) {
            if (!(config->fileKeys & CONFIG_FILE_INPUT_KEY(n)))
                continue;
            std::string whole;
            forEachKept(config, [&](const char *tag, const char *kept) {
                if (inputLineTag(n) != tag)
                    return;
                /* A line that begins with white space gave a further value: its text is
                 * the value. */
                const char *text = kept;
                while (isspace((unsigned char)*text))
                    text++;
                whole = text == kept ? kept : std::string(CONFIG_InputKeyNames[n]) + "=" + text;
            });
            if (whole.empty()) {
                appendKey(out, config, CONFIG_InputKeyNames[n],
                          std::string(CONFIG_InputKeyNames[n]) + "=" + config->inputText[n]);
            } else {
                /* The player's whole line holds its own comment. */
                appendTagged(out, config, std::string("<") + CONFIG_InputKeyNames[n]);
                out += whole + "\r\n";
            }
        }
        appendKept(out, config, "Input");
        out += "\r\n";
    }
    appendUnknownSections(out, config, "Input");
    return out;
}

void CONFIG_Write(vx_file *file, GameConfig *config)
{
    if (!file || !config)
        return;
    std::string text = configText(config);
    VxFileWrite(text.data(), 1, text.size(), file);
}

static ConfigWriteStepHook s_writeStepHook;

void CONFIG_SetWriteStepHook(ConfigWriteStepHook hook)
{
    s_writeStepHook = hook;
}

static void writeStepHookReset(void)
{
    s_writeStepHook = nullptr;
}

static void writeStep(const char *step)
{
    if (s_writeStepHook)
        s_writeStepHook(step);
}

int CONFIG_WriteFile(const char *path, GameConfig *config)
{
    if (!path || !config)
        return -1;
    if (config->fileKeys & CONFIG_FILE_DAMAGED) {
        /* The player's file did not read whole: what it held past the error is only in
         * it, so a copy is kept aside before the settings are written over it. The file
         * itself stays where it is read until the new one replaces it in one rename, so
         * that a start after a kill at any step finds the one or the other. */
        writeStep("keep aside");
        std::string kept;
        if (!KeepAsideCopy(path, SAVE_KEPT_ASIDE_MAX, &kept)) {
            VxLog(VX_LOG_ERROR, "CONFIG", "%s did not read whole and could not be kept aside (%s); it is not written over.",
                  path, strerror(errno));
            return -1;
        }
        if (!kept.empty())
            VxLog(VX_LOG_WARNING, "CONFIG", "%s did not read whole; it was kept as %s.", path, kept.c_str());
        config->fileKeys &= ~CONFIG_FILE_DAMAGED;
    }
    std::string text = configText(config);
    std::string temp = std::string(path) + ".tmp";
    /* Each failure names the file it happened to: the temporary file, written first, or
     * the settings file it then replaces. */
    writeStep("open");
    FILE *fp = VxHostFileOpen(temp.c_str(), "wb");
    if (!fp) {
        VxLog(VX_LOG_ERROR, "CONFIG", "Error writing %s: %s", temp.c_str(), strerror(errno));
        return -1;
    }
    writeStep("write");
    int cause = 0;
    if (fwrite(text.data(), 1, text.size(), fp) != text.size() || fflush(fp) != 0)
        cause = errno ? errno : EIO;
    writeStep("fsync");
    if (int closing = WriteAndCloseFile(fp, text.data(), 0); closing && !cause)
        cause = closing;
    if (cause) {
        VxLog(VX_LOG_ERROR, "CONFIG", "Error writing %s: %s", temp.c_str(), strerror(cause));
        remove(temp.c_str());
        return -1;
    }
    writeStep("rename");
    if (rename(temp.c_str(), path) != 0) {
        VxLog(VX_LOG_ERROR, "CONFIG", "Error writing %s: %s cannot replace it: %s", path, temp.c_str(),
              strerror(errno));
        remove(temp.c_str());
        return -1;
    }
    /* The rename reaches the disk only with its folder. */
    if (!SyncFolderOf(path))
        VxLog(VX_LOG_WARNING, "CONFIG", "The folder of %s could not be flushed.", path);
    return 0;
}
