/*
 * config.cpp -- reading, validating and writing `config.ini`.
 */
#include "source/csource/app/config.h"

#include <SDL.h>
#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <stddef.h>
#include <ini.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "source/csource/app/input2.h"
#include "source/csource/app/savemanager.h"
#include "vorlex/core/fw/vxdiag.h"

GameConfig g_GameConfig;

static void writeStepHookReset(void);
static void documentsReset(void);
static void documentRelease(const GameConfig *config);

void CONFIG_Reset(void)
{
    g_GameConfig = GameConfig{};
    documentsReset();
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
    documentRelease(config);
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
/* Whether the line being applied gave a value that is used (a number, a key name): a
 * line that gave none leaves the value it had, and the writer never writes over it. */
static bool s_readTaken;
/* The length of that line when the parser had only its start (0 otherwise). */
static size_t s_readCutLength;
/* What that line is when it begins with white space after a key, which makes all of it
 * more of that key's value: it looks like a key, a header, or neither. */
enum Continued { CONTINUED_NONE, CONTINUED_KEY, CONTINUED_HEADER, CONTINUED_TEXT };
static Continued s_readContinued;
static std::string s_readContinuedKey; /* the key it continues, as the file names it */
static int s_readContinuedLine;        /* and that key's line */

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
    SAID_INDENTED_KEY,
    SAID_KINDS
};
static const char *const s_saidKinds[SAID_KINDS] = {
    "keys given again",         "keys that are not keys of their section", "sections this game does not know",
    "values that are no number", "values longer than a value can be",      "lines with a NUL byte",
    "indented section headers read as values", "key names the game does not know",
    "indented keys read as values",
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

/* The parser reads at most CONFIG_MAX_LINE - 1 characters of a line. */
static_assert(INI_MAX_LINE == CONFIG_MAX_LINE, "the parser's line is CONFIG_MAX_LINE long");

/* Whether the value being read came from a line longer than the parser reads: it is
 * only the start of what the file gives (a number's first digits, a name cut short), so
 * it is not used, with a line; a cut can never make a bad value good. */
static bool cutShort(const char *name)
{
    if (!s_readCutLength)
        return false;
    say(SAID_TOO_LONG,
        "config.ini line %d: %s is longer than a value can be (a line of %zu characters, %d at most); it is not used.",
        s_readLine, name, s_readCutLength, CONFIG_MAX_LINE - 1);
    return true;
}

/* The start of what is said of an indented line after a key, value being all of it. */
static std::string indentedLine(const char *value)
{
    return "config.ini line " + std::to_string(s_readLine) + ": " + value +
           " begins with white space after a key, so it is read as more of that key's value (" + s_readContinuedKey +
           ", line " + std::to_string(s_readContinuedLine) + ")";
}

/* An indented line after a key that looks like a key: the player meant one. */
static void sayIndentedKey(const char *value, const char *outcome)
{
    say(SAID_INDENTED_KEY, "%s, not as a key; %s.", indentedLine(value).c_str(), outcome);
}

/* Says that the value of the line being applied is not used, and why where the way the
 * line is written is the cause, in the player's terms: a line that begins with white
 * space after a key is more of that key's value (an indented header among them is said
 * as it is read); a remark after a value begins with ';' after a blank, so a '#' after
 * the value, or a ';' right after it, is read as part of the value. wrong: what is wrong
 * with the value and what is used instead ("WindowMode=0 # windowed is not a number; it is
 * not used"); outcome: what is used instead alone; takes: whether a text is a value of
 * the key, to tell whether a remark is the cause (a value that is no number without it
 * either is said as it is). */
static void sayNotUsed(SaidKind kind, const char *value, bool (*takes)(const char *), const std::string &wrong,
                       const char *outcome)
{
    const std::string line = "config.ini line " + std::to_string(s_readLine) + ": ";
    switch (s_readContinued) {
    case CONTINUED_HEADER:
        return;
    case CONTINUED_KEY:
        sayIndentedKey(value, outcome);
        return;
    case CONTINUED_TEXT:
        say(kind, "%s: %s.", indentedLine(value).c_str(), wrong.c_str());
        return;
    case CONTINUED_NONE:
        break;
    }
    if (const char *remark = strpbrk(value, "#;")) {
        std::string before(value, (size_t)(remark - value));
        while (!before.empty() && (before.back() == ' ' || before.back() == '\t'))
            before.pop_back();
        if (!before.empty() && takes(before.c_str())) {
            say(kind, "%s%s. A remark after a value begins with ';' after a blank: %s", line.c_str(), wrong.c_str(),
                *remark == '#' ? "'#' begins one only at the start of a line."
                               : "this ';' has none before it, so it is read as part of the value.");
            return;
        }
    }
    say(kind, "%s%s.", line.c_str(), wrong.c_str());
}

static void noteReadText(const GameConfig *config, const void *field, const char *name, const char *value)
{
    if (!s_readTexts)
        return;
    ReadText &read = (*s_readTexts)[(size_t)((const char *)field - (const char *)config)];
    /* A later line replaces what an earlier one gave (a continuation line, too): the one
     * that is not used is said. */
    if (read.line && read.line != s_readLine)
        say(SAID_GIVEN_AGAIN, "config.ini line %d: %s=%s is given after %s=%s of line %d; the last one given is used.",
            s_readLine, name, value, name, read.text.c_str(), read.line);
    read.text = value;
    read.line = s_readLine;
    s_readTaken = true;
}

/* A decimal integer: blanks, a sign and digits, with nothing after them, as the file
 * writes it. A value with no digits, or with text after them (44100abc, 1e9), is no
 * number (atoi read the leading digits and said nothing). A number past the 32-bit
 * range is held at the end of the range it passed, never wrapped into another value
 * (atoi gave 276447231 for 99999999999999): the validation then replaces it as out of
 * range. */
static bool parseInteger(const char *value, int32_t *number)
{
    char *end = NULL;
    long long read = strtoll(value, &end, 10);
    if (!end || end == value || *end != '\0')
        return false;
    *number = read > INT32_MAX ? INT32_MAX : read < INT32_MIN ? INT32_MIN : (int32_t)read;
    return true;
}

/* The same for a fraction (atof's form); one too large for a float reads as infinite,
 * which the validation clamps. */
static bool parseFraction(const char *value, float *number)
{
    char *end = NULL;
    float read = strtof(value, &end);
    if (!end || end == value || *end != '\0')
        return false;
    *number = read;
    return true;
}

/* The achievements key: one to eight hexadecimal digits, the first key byte first;
 * anything else (a sign, blanks, a ninth digit) is no key. */
static bool parseHexKey(const char *value, uint32_t *key)
{
    size_t length = strlen(value);
    if (length < 1 || length > 8 || strspn(value, "0123456789abcdefABCDEF") != length)
        return false;
    *key = (uint32_t)strtoul(value, NULL, 16);
    return true;
}

/* Whether a text is a value of a key of each kind. */
static bool takesInteger(const char *value)
{
    int32_t number;
    return parseInteger(value, &number);
}

static bool takesFraction(const char *value)
{
    float number;
    return parseFraction(value, &number);
}

static bool takesHexKey(const char *value)
{
    uint32_t key;
    return parseHexKey(value, &key);
}

static bool takesKeyName(const char *value)
{
    return INPUT2_KeyFromName(value) != INPUT2_KEY_NONE || SDL_strcasecmp(value, "KEY_NONE") == 0;
}

/* A value that is no number leaves the field as it was, with a line. */
static void readInteger(GameConfig *config, int32_t *field, const char *name, const char *value)
{
    if (cutShort(name))
        return;
    if (!parseInteger(value, field)) {
        sayNotUsed(SAID_NOT_A_NUMBER, value, takesInteger,
                   std::string(name) + "=" + value + " is not a number; it is not used", "it is not used");
        return;
    }
    noteReadText(config, field, name, value);
}

static void readFraction(GameConfig *config, float *field, const char *name, const char *value)
{
    if (cutShort(name))
        return;
    if (!parseFraction(value, field)) {
        sayNotUsed(SAID_NOT_A_NUMBER, value, takesFraction,
                   std::string(name) + "=" + value + " is not a number; it is not used", "it is not used");
        return;
    }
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
        return;
    }
    if (SDL_strcasecmp(name, "DeadZone") == 0) {
        readFraction(config, &config->deadZone, "DeadZone", value);
    } else if (SDL_strcasecmp(name, "AchievementsKey") == 0) {
        /* Anything but a key keeps what it held. */
        if (cutShort("AchievementsKey")) {
            /* Keeps what it held. */
        } else if (parseHexKey(value, &config->achievementsKey)) {
            noteReadText(config, &config->achievementsKey, "AchievementsKey", value);
        } else {
            char used[32];
            snprintf(used, sizeof used, "%08X is used", (unsigned)config->achievementsKey);
            sayNotUsed(SAID_NOT_A_NUMBER, value, takesHexKey,
                       std::string("AchievementsKey=") + value + " is not a hexadecimal key of at most eight digits; " +
                           used,
                       used);
        }
    }
}

/* ---------------------------------------------------------------------------------- */
/* The keys                                                                           */
/* ---------------------------------------------------------------------------------- */

static void parseInputKey(GameConfig *config, int n, const char *value)
{
    noteReadText(config, &config->inputKeys[n], CONFIG_InputKeyNames[n], value);
    if (s_readCutLength) {
        /* The start of a longer value is no key's name (no name is that long). */
        say(SAID_TOO_LONG,
            "config.ini line %d: %s is longer than a value can be (a line of %zu characters, %d at most): left "
            "unbound.",
            s_readLine, CONFIG_InputKeyNames[n], s_readCutLength, CONFIG_MAX_LINE - 1);
        config->inputKeys[n] = INPUT2_KEY_NONE;
        return;
    }
    int key = INPUT2_KeyFromName(value);
    if (key == INPUT2_KEY_NONE && SDL_strcasecmp(value, "KEY_NONE") != 0) {
        const std::string unbound = std::string(CONFIG_InputKeyNames[n]) + " is left unbound";
        sayNotUsed(SAID_KEY_NAME, value, takesKeyName,
                   "Unknown key \"" + std::string(value) + "\" for " + CONFIG_InputKeyNames[n] + ": left unbound",
                   unbound.c_str());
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
        if (SDL_strcasecmp(name, "SampleRate") == 0)
            readInteger(config, &config->sampleRate, "SampleRate", value);
        else if (SDL_strcasecmp(name, "FrameSize") == 0)
            readInteger(config, &config->frameSize, "FrameSize", value);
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

/* A section the game reads, spelt as the game writes its header; null for any other. */
static const char *gameSection(const char *section)
{
    for (const char *name : {"Display", "Config", "Audio", "Input"})
        if (SDL_strcasecmp(section, name) == 0)
            return name;
    return nullptr;
}

static int knownSection(const char *section)
{
    return gameSection(section) != nullptr;
}

/* The shared key set of the Display and Config sections (CONFIG_ParseDisplayKey). */
static const char *const s_displayKeys[] = {
    "WindowMode", "FullscreenX", "FullscreenY", "WindowedX",    "WindowedY",       "ForceOverrideResolution",
    "DefaultWindowIsBorderless", "DeadZone",    "EnableCheats", "AchievementsKey", "LogLevel",
};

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

namespace {

/* The keys whose values the game writes, in the order a new file has them. The Input
 * keys are not among them: a binding is the player's as written (start-up may give a key
 * to another action, which is not the player's choice to keep). */
enum WrittenKey {
    KEY_WINDOW_MODE,
    KEY_FULLSCREEN_X,
    KEY_FULLSCREEN_Y,
    KEY_WINDOWED_X,
    KEY_WINDOWED_Y,
    KEY_FORCE_OVERRIDE,
    KEY_BORDERLESS,
    KEY_DEAD_ZONE,
    KEY_LOG_LEVEL,
    KEY_ENABLE_CHEATS,
    KEY_ACHIEVEMENTS,
    KEY_SAMPLE_RATE,
    KEY_FRAME_SIZE,
    WRITTEN_KEYS
};

/* The sections a key the file lacks is added to. */
enum AddedSection { ADDED_DISPLAY, ADDED_CONFIG, ADDED_SECTIONS, ADDED_NONE = ADDED_SECTIONS };
const char *const s_addedSections[ADDED_SECTIONS] = {"Display", "Config"};

const struct {
    const char *key;
    int32_t GameConfig::*field; /* null for the dead zone and the achievements key */
    AddedSection added;         /* where the game adds it when the file lacks it: the
                                   player's own keys are written only where the file has them */
} s_writtenKeys[WRITTEN_KEYS] = {
    {"WindowMode", &GameConfig::windowMode, ADDED_DISPLAY},
    {"FullscreenX", &GameConfig::fullscreenX, ADDED_DISPLAY},
    {"FullscreenY", &GameConfig::fullscreenY, ADDED_DISPLAY},
    {"WindowedX", &GameConfig::windowedX, ADDED_DISPLAY},
    {"WindowedY", &GameConfig::windowedY, ADDED_DISPLAY},
    {"ForceOverrideResolution", &GameConfig::forceOverrideResolution, ADDED_DISPLAY},
    {"DefaultWindowIsBorderless", &GameConfig::defaultWindowIsBorderless, ADDED_DISPLAY},
    {"DeadZone", nullptr, ADDED_CONFIG},
    {"LogLevel", &GameConfig::logLevel, ADDED_CONFIG},
    {"EnableCheats", &GameConfig::cheatsEnabled, ADDED_NONE},
    {"AchievementsKey", nullptr, ADDED_NONE},
    {"SampleRate", &GameConfig::sampleRate, ADDED_NONE},
    {"FrameSize", &GameConfig::frameSize, ADDED_NONE},
};

/* The written key of a canonical key name, or -1. */
int writtenKey(const char *key)
{
    for (int k = 0; k < WRITTEN_KEYS; k++)
        if (strcmp(key, s_writtenKeys[k].key) == 0)
            return k;
    return -1;
}

/* Key k's value as the game writes it. */
std::string writtenValue(int k, const GameConfig *config)
{
    char text[32];
    if (k == KEY_DEAD_ZONE)
        snprintf(text, sizeof text, "%0.5f", (double)config->deadZone);
    else if (k == KEY_ACHIEVEMENTS)
        snprintf(text, sizeof text, "%08X", (unsigned)config->achievementsKey);
    else if (k == KEY_BORDERLESS)
        snprintf(text, sizeof text, "%d", config->defaultWindowIsBorderless & 0xff);
    else
        snprintf(text, sizeof text, "%d", (int)(config->*s_writtenKeys[k].field));
    return text;
}

/* Whether text, read as key k's value, gives the value the record holds. */
bool readsAs(int k, const std::string &text, const GameConfig *config)
{
    if (k == KEY_DEAD_ZONE) {
        float number;
        return parseFraction(text.c_str(), &number) && number == config->deadZone;
    }
    if (k == KEY_ACHIEVEMENTS) {
        uint32_t key;
        return parseHexKey(text.c_str(), &key) && key == config->achievementsKey;
    }
    int32_t number;
    return parseInteger(text.c_str(), &number) && number == config->*s_writtenKeys[k].field;
}

/* Where a value of the game's stands in the file: on the last line of its key whose
 * value the reading took (a value that is no number, or on a line longer than the parser
 * reads, is not taken), which is the line a later reading takes it from. */
struct ValuePlace {
    bool found;
    size_t start, end; /* the value's bytes; an empty value: where one goes */
    size_t next;       /* where the line after it begins */
    size_t length;     /* the line as the parser sees it (up to a NUL byte) */
    /* Where a line added after it would stand, to a person, under another header (an
     * indented one, read as more of a key's value): the header of the section it is read
     * in, as the game spells it, which such a line opens with; null elsewhere. */
    const char *opens;
};

/* The player's file as read, which the writer edits: every byte of it stays where it is
 * but the values the game uses otherwise, and what the file lacks is added where the
 * reading takes it. */
struct ConfigDocument {
    std::string text;
    ValuePlace values[WRITTEN_KEYS];
    /* Where a key of the section the file lacks goes: after the last line that is not
     * blank before the section's last line in the file where a key added there leaves
     * that line as it reads (a key, a header, the line in error or the end, not an
     * indented line, which would become more of its value); kNowhere where there is none. */
    size_t sectionEnd[ADDED_SECTIONS];
    /* Whether the keys added there would stand, to a person, under another header: the
     * last line above the place that looks like a header is an indented one of another
     * name, which the reading took as more of a key's value. They then open with their
     * section's header, so that they stand under the header they are read in whatever
     * the player later does to that indented line. */
    bool sectionOpens[ADDED_SECTIONS];
    /* Where a section the file lacks goes: the end, or before the line in error the
     * reading stopped at (or, when that line would be read as more of an added key's
     * value, before the last header that reads as it does wherever it stands); kNowhere
     * where there is no such place. */
    size_t tail;
    /* What a write refused for its size has said of its cause (CAUSE_* bits): each cause
     * is said once for the file as read, not at every write of the run. */
    unsigned saidTooLarge;
};

/* Why the game would make the player's file larger. */
enum GrowthCause {
    CAUSE_ADDED = 1u << 0,   /* keys or sections the file lacks */
    CAUSE_CHANGED = 1u << 1, /* a value the game writes longer than the file gives it */
};

const size_t kNowhere = std::string::npos;

/* The section whose place a key of section that the file lacks goes to: its own, or,
 * where it has none and no section can be added, the other one, whose keys are read
 * alike. */
AddedSection placeSection(const ConfigDocument &document, AddedSection section)
{
    if (document.sectionEnd[section] != kNowhere || document.tail != kNowhere)
        return section;
    return section == ADDED_DISPLAY ? ADDED_CONFIG : ADDED_DISPLAY;
}

/* Where a key of section that the file lacks goes: the place of placeSection; kNowhere
 * for a section of its own added at the document's tail. */
size_t addedPlace(const ConfigDocument &document, AddedSection section)
{
    return document.sectionEnd[placeSection(document, section)];
}

} // namespace

/* The documents by handle (GameConfig::fileText), and the one each record's last
 * CONFIG_Load made: a record read again, or set to its defaults, drops the one it had.
 * Handles are never used twice, so a copy of a record whose document was dropped holds
 * none. */
static std::unordered_map<uint32_t, ConfigDocument> s_documents;
static std::unordered_map<const GameConfig *, uint32_t> s_documentOf;
static uint32_t s_nextDocument = 1;

static void documentRelease(const GameConfig *config)
{
    auto owned = s_documentOf.find(config);
    if (owned == s_documentOf.end())
        return;
    s_documents.erase(owned->second);
    s_documentOf.erase(owned);
}

static void documentsReset(void)
{
    s_documents.clear();
    s_documentOf.clear();
}

static ConfigDocument *documentFind(const GameConfig *config)
{
    if (!config->fileText)
        return nullptr;
    auto found = s_documents.find(config->fileText);
    return found == s_documents.end() ? nullptr : &found->second;
}

/* ---------------------------------------------------------------------------------- */
/* Reading                                                                            */
/* ---------------------------------------------------------------------------------- */

/* The file whole: what the game writes back is the player's bytes. Read at its size in
 * one go where the file tells it, then to its end; false for one past
 * CONFIG_FILE_SIZE_MAX, which is not read. */
static bool readWhole(vx_file *file, std::string *text)
{
    size_t size = 0;
    if (VxFileSize(file, &size) == 0 && size > 0) {
        if (size > CONFIG_FILE_SIZE_MAX)
            return false;
        text->resize(size);
        size_t got = VxFileRead(&(*text)[0], 1, size, file);
        text->resize(got);
        if (got < size)
            return true;
    }
    char block[4096];
    for (size_t got; (got = VxFileRead(block, 1, sizeof block, file)) > 0;) {
        if (text->size() + got > CONFIG_FILE_SIZE_MAX) {
            text->clear();
            return false;
        }
        text->append(block, got);
    }
    return true;
}

/* The line of text that begins at *at: its bytes [*start, *end), *at moved to the next.
 * LF, CR LF and a lone CR each end a line (a file saved with CR line ends is read line by
 * line). False at the end. */
static bool nextLine(const std::string &text, size_t *at, size_t *start, size_t *end)
{
    if (*at >= text.size())
        return false;
    const char *bytes = text.data();
    size_t stop = *at, size = text.size();
    while (stop < size && bytes[stop] != '\n' && bytes[stop] != '\r')
        stop++;
    *start = *at;
    *end = stop;
    *at = stop == size ? size : stop + (bytes[stop] == '\r' && stop + 1 < size && bytes[stop + 1] == '\n' ? 2 : 1);
    return true;
}

/* The line end the lines the game adds at `at` (the start of a line, or the end) take:
 * that of the line before, so that a lone CR is never followed by the LF of a line of the
 * player's and read as one line end with it; at the top, or after a last line without
 * one, that of the file's first line (CR LF for a file of one line). */
static std::string lineEndAt(const std::string &text, size_t at)
{
    if (at >= 2 && text.compare(at - 2, 2, "\r\n") == 0)
        return "\r\n";
    if (at >= 1 && (text[at - 1] == '\n' || text[at - 1] == '\r'))
        return text.substr(at - 1, 1);
    size_t next = 0, start, end;
    if (!nextLine(text, &next, &start, &end) || end == text.size())
        return "\r\n";
    return text.substr(end, next - end);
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

bool byteOrderMark(const char *line, int number)
{
    return number == 1 && strncmp(line, "\xEF\xBB\xBF", 3) == 0;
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
 * order of tests, so that where the game edits and adds is found as the values are read:
 * a comment first, then a line that begins with white space after a key, which continues
 * that key's value whatever it holds (an indented "[Mods]" too), then a header, then a
 * key. afterKey: a key has been read since the last header (an empty name is no key).
 * number: the line's number (the first may begin with a byte-order mark). For a header,
 * *section is the name it opens. */
LineKind classifyLine(const char *line, int number, bool afterKey, std::string *section)
{
    const char *start = line;
    if (byteOrderMark(line, number))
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

struct ParseState {
    ConfigDocument document; /* the file, and what the reading finds in it */
    GameConfig *config;
    std::map<size_t, ReadText> texts; /* what each field was read from */
    int said[SAID_KINDS];
    int lines;
    size_t at; /* where the next line begins */
    /* The line the parser is on: where it begins, where the next begins, its length as
     * the parser sees it (up to a NUL byte, however long), whether the parser was handed
     * only its start, and whether it reads as it does wherever it stands (it does not
     * begin with white space, which after a key would make it more of the key's value,
     * nor with the first line's byte-order mark). */
    size_t lineStart, lineNext, lineLength;
    bool cut;
    bool movable;
    LineKind kind;   /* what the line is to the parser */
    bool afterKey;   /* a key was read since the last header: an indented line continues it */
    /* The first line in error (the parser is then fed no more), or 0; whether it was
     * longer than the parser reads, its length, where it begins, and whether it moves. */
    int errorLine;
    bool errorCut;
    size_t errorLength, errorStart;
    bool errorMovable;
    /* The section the reader is in (none before the first header): which of those a key
     * is added to, and where the line after its last line that is not blank begins. */
    bool inSection;
    AddedSection section;
    size_t sectionLast;
    /* Where the last header that reads as it does wherever it stands begins (kNowhere:
     * none yet). */
    size_t movableHeader;
    /* The name of the section's header, and whether the last line since it that looks
     * like a header to a person is an indented one of another name (read as more of a
     * key's value): a line the game adds there would seem to stand in that section. */
    std::string sectionName;
    bool underOther;
    /* The key an indented line continues: its name as the parser gave it, and its line. */
    std::string keyName;
    int keyLine;
    /* The last key's section and name as the parser gave them, and what they are. */
    std::string lastSection, lastName;
    bool lastKnown;
    const char *lastKey;
    int lastWritten;
};

/* A place where a key could go in the section the reader is in: after its last line that
 * is not blank so far, before a line that begins a key, a header or the line in error (or
 * the end); nextMovable: that line reads as it does after a key. The section's last such
 * place in the file is where the keys it lacks go. */
void endSection(ParseState *state, bool nextMovable)
{
    if (state->inSection && state->section != ADDED_NONE && nextMovable) {
        state->document.sectionEnd[state->section] = state->sectionLast;
        state->document.sectionOpens[state->section] = state->underOther;
    }
}

void markError(ParseState *state)
{
    state->errorLine = state->lines;
    state->errorCut = state->cut;
    state->errorLength = state->lineLength;
    state->errorStart = state->lineStart;
    state->errorMovable = state->movable;
}

/* Where the value that line gives stands, as the parser takes it: after the key's
 * separator up to an inline comment, or (a further value) all of the line after its
 * indent, an inline comment too (this parser does not look for one there); without the
 * blanks around it. */
void notePlace(ParseState *state, int key, bool continuation)
{
    const char *line = state->document.text.data() + state->lineStart;
    const char *end = line + state->lineLength, *from = line;
    if (!continuation && byteOrderMark(line, state->lines))
        from += 3;
    while (from < end && whiteSpace(*from))
        from++;
    if (!continuation)
        from = findCharsOrComment(from, end, "=:") + 1;
    const char *stop = continuation ? end : findCharsOrComment(from, end, nullptr);
    const char *first = from, *last = stop;
    while (first < stop && whiteSpace(*first))
        first++;
    while (last > first && whiteSpace(last[-1]))
        last--;
    if (first == last)
        first = last = from;
    ValuePlace &place = state->document.values[key];
    place.found = true;
    place.start = state->lineStart + (size_t)(first - line);
    place.end = state->lineStart + (size_t)(last - line);
    place.next = state->lineNext;
    place.length = state->lineLength;
    place.opens = state->underOther ? gameSection(state->sectionName.c_str()) : nullptr;
}

/* The parser's line source. The parser reads at most num - 1 characters of a line: it
 * is handed that much of a longer one. Each line is read as the parser reads it, and
 * where the game may add to the file is noted here. After the first line in error the
 * parser is fed no more: nothing from there on is used. */
char *streamReader(char *str, int num, void *stream)
{
    ParseState *state = (ParseState *)stream;
    if (state->errorLine || !str || num <= 0)
        return NULL;
    const std::string &text = state->document.text;
    size_t start, end;
    if (!nextLine(text, &state->at, &start, &end))
        return NULL;
    state->lines++;
    state->lineStart = start;
    state->lineNext = state->at;
    const char *nul = (const char *)memchr(text.data() + start, '\0', end - start);
    state->lineLength = nul ? (size_t)(nul - (text.data() + start)) : end - start;
    size_t length = state->lineLength < (size_t)num - 1 ? state->lineLength : (size_t)num - 1;
    memcpy(str, text.data() + start, length);
    str[length] = '\0';
    state->cut = length < state->lineLength;
    state->movable = !(length > 0 && whiteSpace(str[0])) && !byteOrderMark(str, state->lines);
    if (nul)
        say(SAID_NUL,
            "config.ini line %d: a NUL byte after %zu characters ends the line's text; what follows it on the line "
            "is not read.",
            state->lines, state->lineLength);
    std::string name;
    state->kind = classifyLine(str, state->lines, state->afterKey, &name);
    switch (state->kind) {
    case LINE_HEADER: {
        endSection(state, state->movable);
        state->afterKey = false;
        state->inSection = true;
        state->section = SDL_strcasecmp(name.c_str(), "Display") == 0  ? ADDED_DISPLAY
                         : SDL_strcasecmp(name.c_str(), "Config") == 0 ? ADDED_CONFIG
                                                                       : ADDED_NONE;
        if (state->movable)
            state->movableHeader = start;
        state->sectionLast = state->lineNext;
        state->sectionName = name;
        state->underOther = false;
        if (!knownSection(name.c_str()))
            say(SAID_NOT_A_SECTION,
                "config.ini line %d: [%s] is not a section of this game; its keys are kept as they stand and not used.",
                state->lines, name.c_str());
        break;
    }
    case LINE_BAD_HEADER:
    case LINE_NO_SEPARATOR:
        markError(state);
        break;
    case LINE_CONTINUATION:
        if (classifyLine(str, state->lines, false, &name) == LINE_HEADER) {
            say(SAID_INDENTED_HEADER,
                "config.ini line %d: [%s] begins with white space after a key, so it is read as more of that key's "
                "value (%s, line %d), not as a section.",
                state->lines, name.c_str(), state->keyName.c_str(), state->keyLine);
            /* To a person the lines under it are in that section: what the game adds
             * below it opens with the header it is read under. */
            state->underOther = SDL_strcasecmp(name.c_str(), state->sectionName.c_str()) != 0;
        }
        state->sectionLast = state->lineNext;
        break;
    case LINE_KEY:
        /* A key added before a line that reads as it does wherever it stands leaves it
         * as it reads: where a section that ends in a line which would not (an indented
         * line in error) still takes the keys it lacks. */
        endSection(state, state->movable);
        state->sectionLast = state->lineNext;
        break;
    case LINE_COMMENT:
        state->sectionLast = state->lineNext;
        break;
    case LINE_BLANK:
        break;
    }
    return str;
}

/* The parser's callback: each key of the game's sections is applied as it is read (the
 * parser is fed nothing past the first line in error), and where the value of a key the
 * game writes stands is noted. A key or section the game does not know stays in the file
 * as it stands. */
int queueKey(void *user, const char *section, const char *name, const char *value)
{
    ParseState *state = (ParseState *)user;
    /* A key before the first section belongs nowhere: the file is not one this game
     * wrote or reads. Any named section's keys are read (or kept). */
    if (!section || !*section) {
        markError(state);
        /* A section added before it would take it for one of its keys (a header of no
         * name, "[]", opens no section): what is added goes before that header. */
        state->errorMovable = false;
        return 0;
    }
    const bool continuation = state->kind == LINE_CONTINUATION;
    if (!continuation) {
        state->afterKey = *name != '\0';
        state->keyName = name;
        state->keyLine = state->lines;
    }
    /* A file of one key over and over asks the same of every line. */
    if (state->lastSection != section || state->lastName != name) {
        state->lastSection = section;
        state->lastName = name;
        state->lastKnown = knownSection(section);
        state->lastKey = state->lastKnown ? canonicalKey(section, name) : nullptr;
        state->lastWritten = state->lastKey ? writtenKey(state->lastKey) : -1;
    }
    if (!state->lastKnown)
        return 1;
    s_readLine = state->lines;
    s_readCutLength = state->cut ? state->lineLength : 0;
    s_readContinued = CONTINUED_NONE;
    if (continuation) {
        std::string header;
        const LineKind looks = classifyLine(value, 0, false, &header);
        s_readContinued = looks == LINE_KEY ? CONTINUED_KEY : looks == LINE_HEADER ? CONTINUED_HEADER : CONTINUED_TEXT;
        s_readContinuedKey = state->keyName;
        s_readContinuedLine = state->keyLine;
    }
    if (state->lastKey) {
        s_readTaken = false;
        CONFIG_IniHandler(state->config, section, name, value);
        /* The value in use stands on the last line it was taken from: a line whose value
         * is not used (no number, an inline '#', an indented header read as more of the
         * value) gave nothing, and the file read back already gives the value in use
         * without it. */
        if (state->lastWritten >= 0 && s_readTaken)
            notePlace(state, state->lastWritten, continuation);
    } else if (!continuation) {
        /* Another version's setting, or a mistyped one: kept for the player, not used.
         * A key is reported once (not at each of its continuation lines). */
        say(SAID_NOT_A_KEY, "config.ini line %d: %s is not a key of [%s]; it is kept as it stands and not used.",
            state->lines, name, section);
    } else if (s_readContinued == CONTINUED_KEY) {
        /* An indented key after that one is more of its value: the player meant a key. */
        sayIndentedKey(value, "it is not used");
    }
    s_readLine = 0;
    s_readCutLength = 0;
    s_readContinued = CONTINUED_NONE;
    return 1;
}

/* Where the reading ended: the section it was in ends, and the place of a section the
 * file lacks is found. False when something the file lacks has nowhere to go. */
bool endReading(ParseState *state)
{
    ConfigDocument &document = state->document;
    if (!state->errorLine) {
        endSection(state, true);
        document.tail = document.text.size();
    } else {
        endSection(state, state->errorMovable);
        /* Before the line in error, which reads as it did after what is added; or, when it
         * would be read as more of an added key's value, before the last header that
         * reads as it did. A line in error above the first section leaves nowhere (a
         * section added before it would take it for one of its keys), and so does one
         * whose file has no such header; neither file gave anything of its own. */
        if (!state->inSection)
            document.tail = kNowhere;
        else if (state->errorMovable)
            document.tail = state->errorStart;
        else
            document.tail = state->movableHeader;
    }
    if (document.tail != kNowhere)
        return true;
    for (int k = 0; k < WRITTEN_KEYS; k++)
        if (s_writtenKeys[k].added != ADDED_NONE && !document.values[k].found &&
            addedPlace(document, s_writtenKeys[k].added) == kNowhere)
            return false;
    return true;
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
    if (!readWhole(file, &state.document.text)) {
        VxLog(VX_LOG_WARNING, "CONFIG",
              "config.ini is larger than %u MB; it is not read, and will be kept aside before a new file is written.",
              (unsigned)(CONFIG_FILE_SIZE_MAX >> 20));
        config->fileFlags |= CONFIG_FILE_DAMAGED;
        return -1;
    }
    for (size_t &end : state.document.sectionEnd)
        end = kNowhere;
    state.document.tail = kNowhere;
    state.movableHeader = kNowhere;
    state.config = config;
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
    const bool placed = endReading(&state);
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
    }
    if (!placed) {
        /* Whatever the game added would change how the player's lines read: the file is
         * kept aside as it stands and a new one written. */
        VxLog(VX_LOG_WARNING, "CONFIG",
              "config.ini: the settings it lacks cannot be added where they are read without changing how line %d "
              "reads; the file will be kept aside before a new one is written.",
              state.errorLine);
        config->fileFlags |= CONFIG_FILE_DAMAGED;
    } else if (!state.document.text.empty()) {
        config->fileText = s_nextDocument++;
        s_documents[config->fileText] = std::move(state.document);
        s_documentOf[config] = config->fileText;
    }
    return error != 0 ? -1 : 0;
}

/* ---------------------------------------------------------------------------------- */
/* Writing                                                                            */
/* ---------------------------------------------------------------------------------- */

/* The explanatory comments a new file has in its Display section, in order. */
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

/* A file of the game's own, where there is none of the player's. */
static std::string newText(const GameConfig *config)
{
    std::string out;
    auto key = [&](int k) { out += std::string(s_writtenKeys[k].key) + "=" + writtenValue(k, config) + "\r\n"; };
    auto comment = [&](int n) { out += std::string(s_gameComments[n]) + "\r\n"; };
    out += "[Display]\r\n";
    comment(0);
    key(KEY_WINDOW_MODE);
    comment(1);
    comment(2);
    for (int k = KEY_FULLSCREEN_X; k <= KEY_WINDOWED_Y; k++)
        key(k);
    for (int n = 3; n <= 6; n++)
        comment(n);
    key(KEY_FORCE_OVERRIDE);
    comment(7);
    key(KEY_BORDERLESS);
    out += "[Config]\r\n";
    key(KEY_DEAD_ZONE);
    key(KEY_LOG_LEVEL);
    out += "\r\n";
    return out;
}

namespace {

/* An edit of the player's file: [at, until) replaced by text, a value (order 0) or an
 * insertion of lines; those at one place go in order: a value moved after its line, keys
 * at a section's end, sections. An insertion that would stand, to a person, under
 * another header opens with the header of the section it is read in (header). */
struct Edit {
    size_t at, until;
    int order;
    std::string text;
    const char *header;
    int key; /* the written key whose value or line it is; -1 for sections */
};

} // namespace

/* The player's file with the values the game uses otherwise written in place, and what
 * it lacks added where it is read: the edits, in the file's order. */
static std::vector<Edit> editsOf(const ConfigDocument &document, const GameConfig *config)
{
    const std::string &text = document.text;
    std::vector<Edit> edits;
    std::string lacking[ADDED_SECTIONS];
    for (int k = 0; k < WRITTEN_KEYS; k++) {
        const ValuePlace &place = document.values[k];
        const std::string value = writtenValue(k, config);
        auto line = [&](size_t at) { return std::string(s_writtenKeys[k].key) + "=" + value + lineEndAt(text, at); };
        if (place.found) {
            if (readsAs(k, text.substr(place.start, place.end - place.start), config))
                continue;
            if (place.length - (place.end - place.start) + value.size() < CONFIG_MAX_LINE)
                edits.push_back({place.start, place.end, 0, value, nullptr, k});
            else /* longer than the parser reads: on a line of its own after it, read last */
                edits.push_back(
                    {place.next, place.next, 1, line(place.next), place.opens, k});
        } else if (s_writtenKeys[k].added != ADDED_NONE) {
            const AddedSection section = placeSection(document, s_writtenKeys[k].added);
            const size_t at = document.sectionEnd[section];
            if (at != kNowhere)
                edits.push_back(
                    {at, at, 2, line(at), document.sectionOpens[section] ? s_addedSections[section] : nullptr, k});
            else
                lacking[section] += line(document.tail);
        }
    }
    for (int section = 0; section < ADDED_SECTIONS; section++)
        if (!lacking[section].empty() && document.tail != kNowhere)
            edits.push_back({document.tail, document.tail, 3,
                             "[" + std::string(s_addedSections[section]) + "]" + lineEndAt(text, document.tail) +
                                 lacking[section],
                             nullptr, -1});
    std::stable_sort(edits.begin(), edits.end(),
                     [](const Edit &a, const Edit &b) { return a.at != b.at ? a.at < b.at : a.order < b.order; });
    /* One header opens the lines added together at a place for its section. */
    size_t openAt = kNowhere;
    const char *opened = nullptr;
    for (Edit &edit : edits) {
        if (edit.order == 0)
            continue;
        if (edit.header && !(edit.at == openAt && opened && strcmp(opened, edit.header) == 0))
            edit.text = "[" + std::string(edit.header) + "]" + lineEndAt(text, edit.at) + edit.text;
        openAt = edit.at;
        opened = edit.header;
    }
    return edits;
}

/* Validates, then hands the file's text to put(bytes, count) piece by piece, in order:
 * the player's file as edited, or a new one. A large file is written from the bytes read,
 * never copied whole. */
template <typename Put> static void putText(GameConfig *config, Put put)
{
    CONFIG_Validate(config);
    const ConfigDocument *document = documentFind(config);
    if (!document) {
        const std::string text = newText(config);
        put(text.data(), text.size());
        return;
    }
    const std::string &text = document->text;
    size_t copied = 0;
    bool ended = text.empty() || text.back() == '\n' || text.back() == '\r';
    for (const Edit &edit : editsOf(*document, config)) {
        put(text.data() + copied, edit.at - copied);
        /* A last line without a line end gets one before a line added after it. */
        if (edit.order > 0 && edit.at == text.size() && !ended) {
            const std::string end = lineEndAt(text, text.size());
            put(end.data(), end.size());
            ended = true;
        }
        put(edit.text.data(), edit.text.size());
        copied = edit.until;
    }
    put(text.data() + copied, text.size() - copied);
}

/* What makes the player's file larger as the game writes it (CAUSE_* bits), and the
 * values written longer than the file gives them ("DeadZone=1.5 as 1.00000, ..."); for a
 * record putText has validated. */
static unsigned growthOf(const ConfigDocument &document, const GameConfig *config, std::string *changed)
{
    unsigned cause = 0;
    for (const Edit &edit : editsOf(document, config)) {
        const ValuePlace *place = edit.key >= 0 ? &document.values[edit.key] : nullptr;
        if (edit.order >= 2) {
            cause |= CAUSE_ADDED;
        } else if (place && (edit.order == 1 || edit.text.size() > edit.until - edit.at)) {
            /* A value moved to a line of its own (it would not fit its line) grows the
             * file by that line. */
            cause |= CAUSE_CHANGED;
            if (!changed->empty())
                *changed += ", ";
            *changed += std::string(s_writtenKeys[edit.key].key) + "=" +
                        document.text.substr(place->start, place->end - place->start) + " as " +
                        writtenValue(edit.key, config);
        }
    }
    return cause;
}

void CONFIG_Write(vx_file *file, GameConfig *config)
{
    if (!file || !config)
        return;
    putText(config, [&](const char *bytes, size_t count) {
        if (count)
            VxFileWrite(bytes, 1, count, file);
    });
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
    /* The game reads back no file past CONFIG_FILE_SIZE_MAX: it would keep such a file
     * aside at the next start and play with its defaults. A file that what the game adds
     * would push past it is left as it stands, with the values it gives. */
    size_t size = 0;
    putText(config, [&](const char *, size_t count) { size += count; });
    if (size > CONFIG_FILE_SIZE_MAX) {
        /* Said once a run for each cause: every save of the options meets the same file. */
        ConfigDocument *document = documentFind(config);
        std::string changed;
        const unsigned cause = document ? growthOf(*document, config, &changed) : 0;
        if (!document || !cause || (cause & ~document->saidTooLarge)) {
            std::string with = cause & CAUSE_ADDED ? "the settings it lacks" : "";
            if (cause & CAUSE_CHANGED)
                with += std::string(with.empty() ? "" : " and ") + "the values the game uses in place of the file's (" +
                        changed + ")";
            if (with.empty())
                with = "what the game writes";
            VxLog(VX_LOG_ERROR, "CONFIG",
                  "%s is not written: with %s it would be %zu bytes, larger than the %u MB the game reads; it is left "
                  "as it stands.",
                  path, with.c_str(), size, (unsigned)(CONFIG_FILE_SIZE_MAX >> 20));
            if (document)
                document->saidTooLarge |= cause;
        }
        return -1;
    }
    if (config->fileFlags & CONFIG_FILE_DAMAGED) {
        /* The player's file could not be read, or nothing could be added to it: it is
         * copied aside before a new file is written over it, and every copy kept aside
         * stays (each is a file of the player's: the game's own is never kept aside). The
         * file itself stays where it is read until the new one replaces it in one rename,
         * so that a start after a kill at any step finds the one or the other. */
        writeStep("keep aside");
        std::string kept;
        if (!KeepAsideCopy(path, INT_MAX, &kept)) {
            VxLog(VX_LOG_ERROR, "CONFIG", "%s did not read whole and could not be kept aside (%s); it is not written over.",
                  path, strerror(errno));
            return -1;
        }
        if (!kept.empty())
            VxLog(VX_LOG_WARNING, "CONFIG", "%s did not read whole; it was kept as %s.", path, kept.c_str());
        config->fileFlags &= ~CONFIG_FILE_DAMAGED;
    }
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
    putText(config, [&](const char *bytes, size_t count) {
        if (!cause && count && fwrite(bytes, 1, count, fp) != count)
            cause = errno ? errno : EIO;
    });
    if (!cause && fflush(fp) != 0)
        cause = errno ? errno : EIO;
    writeStep("fsync");
    if (int closing = WriteAndCloseFile(fp, "", 0); closing && !cause)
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
