/*
 * config.cpp -- reading, validating and writing `config.ini`.
 */
#include "source/csource/app/config.h"

#include <SDL.h>
#include <errno.h>
#include <stddef.h>
#include <ini.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "source/csource/app/input2.h"
#include "source/csource/app/savemanager.h"
#include "vorlex/core/fw/vxdiag.h"

GameConfig g_GameConfig;

void CONFIG_Reset(void)
{
    g_GameConfig = GameConfig{};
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
 * when none is set, the display's own is chosen at start. */
static void windowSize(int32_t *size)
{
    if (*size < 0 || *size > CONFIG_WINDOW_SIZE_MAX)
        *size = 0;
}

void CONFIG_Validate(GameConfig *config)
{
    if (!config)
        return;
    windowSize(&config->fullscreenX);
    windowSize(&config->fullscreenY);
    windowSize(&config->windowedX);
    windowSize(&config->windowedY);
    config->defaultWindowIsBorderless = flag(config->defaultWindowIsBorderless);
    if ((uint32_t)config->windowMode > 2)
        config->windowMode = 1;
    if (config->forceOverrideResolution == 1) {
        int32_t w = config->windowMode == 1 ? config->fullscreenX : config->windowedX;
        int32_t h = config->windowMode == 1 ? config->fullscreenY : config->windowedY;
        if (w <= 0 || h <= 0)
            config->forceOverrideResolution = 0;
    }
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

/* ---------------------------------------------------------------------------------- */
/* Reading                                                                            */
/* ---------------------------------------------------------------------------------- */

void CONFIG_ParseDisplayKey(GameConfig *config, const char *name, const char *value)
{
    if (!config || !name || !value)
        return;
    if (SDL_strcasecmp(name, "WindowMode") == 0)
        config->windowMode = atoi(value);
    else if (SDL_strcasecmp(name, "FullscreenX") == 0)
        config->fullscreenX = atoi(value);
    else if (SDL_strcasecmp(name, "FullscreenY") == 0)
        config->fullscreenY = atoi(value);
    else if (SDL_strcasecmp(name, "WindowedX") == 0)
        config->windowedX = atoi(value);
    else if (SDL_strcasecmp(name, "WindowedY") == 0)
        config->windowedY = atoi(value);
    else if (SDL_strcasecmp(name, "ForceOverrideResolution") == 0)
        config->forceOverrideResolution = atoi(value);
    else if (SDL_strcasecmp(name, "DefaultWindowIsBorderless") == 0)
        config->defaultWindowIsBorderless = atoi(value) != 0;
    else if (SDL_strcasecmp(name, "DeadZone") == 0)
        config->deadZone = (float)atof(value);
    else if (SDL_strcasecmp(name, "EnableCheats") == 0) {
        config->cheatsEnabled = atoi(value);
        config->fileKeys |= CONFIG_FILE_ENABLE_CHEATS;
    } else if (SDL_strcasecmp(name, "AchievementsKey") == 0) {
        /* Eight hexadecimal digits, the first key byte first; anything else keeps the
         * default. */
        char *end = NULL;
        unsigned long key = strtoul(value, &end, 16);
        if (end && end != value && *end == '\0' && strlen(value) <= 8)
            config->achievementsKey = (uint32_t)key;
        else
            VxLog(VX_LOG_WARNING, "CONFIG", "config.ini: AchievementsKey=%s is not a hexadecimal key of at most eight digits; %08X is used.",
                  value, (unsigned)config->achievementsKey);
        config->fileKeys |= CONFIG_FILE_ACHIEVEMENTS_KEY;
    } else if (SDL_strcasecmp(name, "LogLevel") == 0)
        config->logLevel = atoi(value);
}

static void parseInputKey(GameConfig *config, int n, const char *value)
{
    int key = INPUT2_KeyFromName(value);
    config->fileKeys |= CONFIG_FILE_INPUT_SECTION | CONFIG_FILE_INPUT_KEY(n);
    SDL_strlcpy(config->inputText[n], value, sizeof config->inputText[n]);
    if (key == INPUT2_KEY_NONE && SDL_strcasecmp(value, "KEY_NONE") != 0) {
        VxLog(VX_LOG_WARNING, "CONFIG", "Unknown key \"%s\" for %s: left unbound.", value,
              CONFIG_InputKeyNames[n]);
    } else if (key >= INPUT2_FIRST_PAD_BUTTON) {
        VxLog(VX_LOG_WARNING, "CONFIG", "Key \"%s\" for %s is not a keyboard key: left unbound.",
              value, CONFIG_InputKeyNames[n]);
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
            config->sampleRate = atoi(value);
            config->fileKeys |= CONFIG_FILE_AUDIO_SECTION | CONFIG_FILE_SAMPLE_RATE;
        } else if (SDL_strcasecmp(name, "FrameSize") == 0) {
            config->frameSize = atoi(value);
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

/* Whether the game reads name in section (a known one). */
static int knownKey(const char *section, const char *name)
{
    if (SDL_strcasecmp(section, "Audio") == 0)
        return SDL_strcasecmp(name, "SampleRate") == 0 || SDL_strcasecmp(name, "FrameSize") == 0;
    if (SDL_strcasecmp(section, "Input") == 0) {
        for (int n = 0; n < CONFIG_INPUT_KEYS; n++)
            if (SDL_strcasecmp(name, CONFIG_InputKeyNames[n]) == 0)
                return 1;
        return 0;
    }
    for (const char *key : s_displayKeys)
        if (SDL_strcasecmp(name, key) == 0)
            return 1;
    return 0;
}

/* One line of the file: LF, CR LF and a lone CR all end a line (a file saved with CR
 * line ends is read line by line, not as one line cut at the buffer). A line longer
 * than the buffer is cut there and the rest of it skipped, never read as a line of its
 * own. A read error ends the file. skipLf carries a CR at the end of one line over to
 * the next call, whose first LF then belongs to that CR. */
static char *readConfigLine(char *buffer, int size, vx_file *file, int *skipLf)
{
    if (!buffer || size <= 0 || !file)
        return NULL;
    buffer[0] = '\0';
    int n = 0, c = EOF, cut = 0, any = 0;
    while ((c = VxFileGetChar(file)) != EOF && c >= 0) {
        if (*skipLf) {
            *skipLf = 0;
            if (c == '\n')
                continue;
        }
        any = 1;
        if (c == '\n')
            break;
        if (c == '\r') {
            *skipLf = 1;
            break;
        }
        if (n < size - 1)
            buffer[n++] = (char)c;
        else
            cut = 1;
    }
    buffer[n] = '\0';
    if (!any)
        return NULL;
    if (cut)
        VxLog(VX_LOG_WARNING, "CONFIG", "A line longer than %d characters was cut.", size - 1);
    return buffer;
}

char *CONFIG_ReadLine(char *buffer, int size, vx_file *file)
{
    int skipLf = 0;
    return readConfigLine(buffer, size, file, &skipLf);
}

namespace {

/* One key as the parser gave it, applied (or kept) only once the first line in error is
 * known; raw is its line as the file holds it. */
struct PendingKey {
    int line, sectionLine;
    std::string section, name, value, raw;
};

struct ParseState {
    vx_file *file;
    int lines;
    int refused;
    std::vector<PendingKey> keys;
    int skipLf;
    std::string raw;  /* the line the parser is on, before it cuts it up */
    int sectionLine;  /* the line of the last section header */
};

char *streamReader(char *str, int num, void *stream)
{
    ParseState *state = (ParseState *)stream;
    /* A refused key is the first error when no line before it was in error: nothing
     * after it is needed. */
    if (state->refused)
        return NULL;
    char *line = readConfigLine(str, num, state->file, &state->skipLf);
    if (line) {
        state->lines++;
        state->raw = line;
        const char *start = line + strspn(line, " \t");
        if (*start == '[' || (state->lines == 1 && strncmp(start, "\xEF\xBB\xBF[", 4) == 0))
            state->sectionLine = state->lines;
    }
    return line;
}

int queueKey(void *user, const char *section, const char *name, const char *value)
{
    ParseState *state = (ParseState *)user;
    /* A key before the first section belongs nowhere: the file is not one this game
     * wrote or reads. Any named section's keys are read (or kept). */
    if (!section || !*section) {
        state->refused = 1;
        return 0;
    }
    state->keys.push_back(PendingKey{state->lines, state->sectionLine, section, name, value, state->raw});
    return 1;
}

/* Keeps a line of a section or key the game does not know, to be written back. */
void keepLine(GameConfig *config, const PendingKey &key)
{
    size_t need = key.section.size() + 1 + key.raw.size() + 1;
    if (config->keptLength + need > sizeof config->keptLines) {
        /* Not lost: the file is kept aside whole before it is written over. */
        if (!(config->fileKeys & CONFIG_FILE_DAMAGED))
            VxLog(VX_LOG_WARNING, "CONFIG",
                  "config.ini line %d: more unknown lines than can be kept; the file will be kept aside "
                  "before it is written over.",
                  key.line);
        config->fileKeys |= CONFIG_FILE_DAMAGED;
        return;
    }
    char *at = config->keptLines + config->keptLength;
    memcpy(at, key.section.c_str(), key.section.size() + 1);
    memcpy(at + key.section.size() + 1, key.raw.c_str(), key.raw.size() + 1);
    config->keptLength += (uint32_t)need;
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
    {"EnableCheats", offsetof(GameConfig, cheatsEnabled)},
    {"LogLevel", offsetof(GameConfig, logLevel)},
    {"SampleRate", offsetof(GameConfig, sampleRate)},
    {"FrameSize", offsetof(GameConfig, frameSize)},
};

void validateAndReport(GameConfig *config)
{
    int32_t before[sizeof s_checkedKeys / sizeof s_checkedKeys[0]];
    for (size_t i = 0; i < sizeof s_checkedKeys / sizeof s_checkedKeys[0]; i++)
        memcpy(&before[i], (const char *)config + s_checkedKeys[i].offset, sizeof before[i]);
    float deadZone = config->deadZone;
    CONFIG_Validate(config);
    for (size_t i = 0; i < sizeof s_checkedKeys / sizeof s_checkedKeys[0]; i++) {
        int32_t after;
        memcpy(&after, (const char *)config + s_checkedKeys[i].offset, sizeof after);
        if (after != before[i])
            VxLog(VX_LOG_WARNING, "CONFIG", "config.ini: %s=%d is out of range; %d is used.", s_checkedKeys[i].key,
                  (int)before[i], (int)after);
    }
    if (!(deadZone == config->deadZone))
        VxLog(VX_LOG_WARNING, "CONFIG", "config.ini: DeadZone=%g is out of range; %g is used.", (double)deadZone,
              (double)config->deadZone);
}

} // namespace

int CONFIG_Load(vx_file *file, GameConfig *config)
{
    if (!config)
        return -1;
    CONFIG_SetDefaults(config);
    if (!file)
        return -1;
    ParseState state{file, 0, 0, {}, 0, {}, 0};
    int error = ini_parse_stream(streamReader, &state, queueKey, &state);
    const PendingKey *previous = nullptr;
    for (const PendingKey &key : state.keys) {
        if (error > 0 && key.line >= error)
            break;
        const char *section = key.section.c_str(), *name = key.name.c_str();
        if (knownSection(section) && knownKey(section, name)) {
            CONFIG_IniHandler(config, section, name, key.value.c_str());
        } else {
            /* Another version's setting, or a mistyped one: kept for the player, not used.
             * A section is reported at its first key, a key once (not at each of its
             * continuation lines). */
            bool sameSection = previous && previous->section == key.section;
            if (!knownSection(section)) {
                if (!sameSection)
                    VxLog(VX_LOG_WARNING, "CONFIG",
                          "config.ini line %d: [%s] is not a section of this game; its keys are kept as they "
                          "stand and not used.",
                          key.sectionLine, section);
            } else if (!(sameSection && previous->name == key.name)) {
                VxLog(VX_LOG_WARNING, "CONFIG",
                      "config.ini line %d: %s is not a key of [%s]; it is kept as it stands and not used.", key.line,
                      name, section);
            }
            keepLine(config, key);
        }
        previous = &key;
    }
    /* The values read before an error are used for this run: they are validated too. */
    validateAndReport(config);
    if (error != 0) {
        if (error > 0)
            VxLog(VX_LOG_WARNING, "CONFIG", "config.ini: error on line %d; the lines from there on are ignored.",
                  error);
        return -1;
    }
    return 0;
}

/* ---------------------------------------------------------------------------------- */
/* Writing                                                                            */
/* ---------------------------------------------------------------------------------- */

static void appendf(std::string &out, const char *format, ...) __attribute__((format(printf, 2, 3)));
static void appendf(std::string &out, const char *format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n > 0)
        out.append(line, (size_t)n < sizeof line ? (size_t)n : sizeof line - 1);
}

/* The kept lines of section (a known one: written inside its own), or with section
 * null those of every unknown section, each under its header. */
static void appendKept(std::string &out, const GameConfig *config, const char *section)
{
    const char *previous = nullptr;
    for (uint32_t at = 0; at < config->keptLength && at < sizeof config->keptLines;) {
        const char *name = config->keptLines + at;
        const char *line = name + strlen(name) + 1;
        at += (uint32_t)(strlen(name) + 1 + strlen(line) + 1);
        if (section ? SDL_strcasecmp(name, section) != 0 : knownSection(name))
            continue;
        if (!section && (!previous || strcmp(previous, name) != 0)) {
            if (previous)
                out += "\r\n";
            out += "[";
            out += name;
            out += "]\r\n";
        }
        previous = name;
        out += line;
        out += "\r\n";
    }
    if (!section && previous)
        out += "\r\n";
}

static bool hasKept(const GameConfig *config, const char *section)
{
    for (uint32_t at = 0; at < config->keptLength && at < sizeof config->keptLines;) {
        const char *name = config->keptLines + at;
        if (SDL_strcasecmp(name, section) == 0)
            return true;
        at += (uint32_t)(strlen(name) + 1);
        at += (uint32_t)(strlen(config->keptLines + at) + 1);
    }
    return false;
}

static std::string configText(GameConfig *config)
{
    CONFIG_Validate(config);
    std::string out;
    out += "[Display]\r\n";
    out += "# WindowMode: Windowed=0, Fullscreen=1, Borderless Windowed=2.\r\n";
    appendf(out, "WindowMode=%d\r\n", config->windowMode);
    out += "# Resolution: Stores separate  settings for fullscreen and windowed modes.\r\n";
    out += "# If given resolution not supported will reset to default (unless ForceOverrideResolution=1).\r\n";
    appendf(out, "FullscreenX=%d\r\n", config->fullscreenX);
    appendf(out, "FullscreenY=%d\r\n", config->fullscreenY);
    appendf(out, "WindowedX=%d\r\n", config->windowedX);
    appendf(out, "WindowedY=%d\r\n", config->windowedY);
    out += "# Force Override: \r\n";
    out += "#      Windowed: Will add this resolution to list of allowed.\r\n";
    out += "#      Fullscreen: Will find nearest supported.\r\n";
    out += "#      Borderless Windowed: Does nothing.\r\n";
    appendf(out, "ForceOverrideResolution=%d\r\n", config->forceOverrideResolution);
    out += "# Default to Borderless: ALT-ENTER switches between fullscreen and borderless.\r\n";
    appendf(out, "DefaultWindowIsBorderless=%d\r\n", config->defaultWindowIsBorderless & 0xff);
    appendKept(out, config, "Display");
    out += "[Config]\r\n";
    appendf(out, "DeadZone=%0.5f\r\n", (double)config->deadZone);
    appendf(out, "LogLevel=%d\r\n", config->logLevel);
    /* The keys below are the player's: written only when the file had them, with the
     * values the game uses. */
    if (config->fileKeys & CONFIG_FILE_ENABLE_CHEATS)
        appendf(out, "EnableCheats=%d\r\n", config->cheatsEnabled);
    if (config->fileKeys & CONFIG_FILE_ACHIEVEMENTS_KEY)
        appendf(out, "AchievementsKey=%08X\r\n", config->achievementsKey);
    appendKept(out, config, "Config");
    out += "\r\n";

    if ((config->fileKeys & CONFIG_FILE_AUDIO_SECTION) || hasKept(config, "Audio")) {
        out += "[Audio]\r\n";
        if (config->fileKeys & CONFIG_FILE_SAMPLE_RATE)
            appendf(out, "SampleRate=%d\r\n", config->sampleRate);
        if (config->fileKeys & CONFIG_FILE_FRAME_SIZE)
            appendf(out, "FrameSize=%d\r\n", config->frameSize);
        appendKept(out, config, "Audio");
        out += "\r\n";
    }
    if ((config->fileKeys & CONFIG_FILE_INPUT_SECTION) || hasKept(config, "Input")) {
        out += "[Input]\r\n";
        /* As the player wrote them: start-up may give a key to another action, which is
         * not the player's choice to keep. */
        for (int n = 0; n < CONFIG_INPUT_KEYS; n++)
            if (config->fileKeys & CONFIG_FILE_INPUT_KEY(n))
                appendf(out, "%s=%s\r\n", CONFIG_InputKeyNames[n], config->inputText[n]);
        appendKept(out, config, "Input");
        out += "\r\n";
    }
    appendKept(out, config, nullptr);
    return out;
}

void CONFIG_Write(vx_file *file, GameConfig *config)
{
    if (!file || !config)
        return;
    std::string text = configText(config);
    VxFileWrite(text.data(), 1, text.size(), file);
}

int CONFIG_WriteFile(const char *path, GameConfig *config)
{
    if (!path || !config)
        return -1;
    if (config->fileKeys & CONFIG_FILE_DAMAGED) {
        /* The player's file did not read whole: what it held past the error is only in
         * it, so it is kept aside before the settings are written over it. */
        std::string kept;
        if (!KeepAsideFile(path, SAVE_KEPT_ASIDE_MAX, &kept)) {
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
    FILE *fp = VxHostFileOpen(temp.c_str(), "wb");
    if (!fp) {
        VxLog(VX_LOG_ERROR, "CONFIG", "Error writing %s: %s", path, strerror(errno));
        return -1;
    }
    int ok = fwrite(text.data(), 1, text.size(), fp) == text.size();
    ok = fflush(fp) == 0 && ok;
    ok = fsync(fileno(fp)) == 0 && ok;
    ok = fclose(fp) == 0 && ok;
    if (!ok || rename(temp.c_str(), path) != 0) {
        VxLog(VX_LOG_ERROR, "CONFIG", "Error writing %s: %s", path, strerror(errno));
        remove(temp.c_str());
        return -1;
    }
    /* The rename reaches the disk only with its folder. */
    if (!SyncFolderOf(path))
        VxLog(VX_LOG_WARNING, "CONFIG", "The folder of %s could not be flushed.", path);
    return 0;
}
