/*
 * config.h -- the player's settings file `config.ini` and the GameConfig record.
 *
 * The record is filled with defaults, overlaid by the file at start-up, validated, and
 * written back whenever the options change. The file is parsed by inih's stream parser
 * fed by our own line source, which reads each line whole however long: the parser sees
 * at most CONFIG_MAX_LINE - 1 characters of it, and the value of a known key on a longer
 * line is not used. Nothing on or after the first line in error is applied.
 *
 * The file is the player's: it is written back as it was read, every line in its place
 * and order, byte for byte, with only the values the game uses otherwise replaced where
 * the reading took them (the last line of each key whose value was used: a line whose
 * value is not used, no number, is never written over), and the keys of `Display` and
 * `Config` the file lacks added at the end of their section (a section it lacks at the
 * file's end); where what is added would stand, to a person, under an indented header of
 * another section (which the parser reads as more of a key's value), it opens with its
 * own section's header. A line in error stays, with the lines after it (they are not
 * read); what is added goes before it, where it is read. Numbers are written as the game
 * uses them (a rate out of range is written clamped, as it plays); a key binding, a key
 * or section the game does not know, a comment are left as they stand, and the `Audio`
 * keys, `EnableCheats` and `AchievementsKey` are written only where the file has them. So
 * a second start writes the same bytes as the first, and the values read back are the
 * values the game used. Where there is no file of the player's, a new one is written: CR
 * LF line ends, the display comments, the `Display` and `Config` sections.
 *
 * A section or key this game does not know is not an error: it is reported and stays as
 * it stands. Every line is read once, as the parser reads it: a line that begins with
 * white space after a key is more of that key's value, whatever it holds. A line that
 * gives no value is said with why, in the player's terms, where the way it is written is
 * the cause (a '#' after a value: a remark there begins with ';' after a blank; an
 * indented key after a key: more of that key's value). A line the parser cannot read ('['
 * without ']', no '=' or ':', a key before the first section) is an error. A file that
 * cannot be read, one past CONFIG_FILE_SIZE_MAX, and one the game could add nothing to
 * without changing how one of its lines reads (its reading stops before its first
 * section) are kept aside before a new one is written over them; the game's own file
 * never is. A problem met again and again is said CONFIG_SAID_PER_KIND times per kind,
 * then counted.
 *
 * Platform services, all in one place: the Vorlex file functions (the caller opens the
 * file through the installed file-system table; CONFIG_WriteFile opens, renames and
 * removes through the host's C library), inih (`ini_parse_stream`), the levelled log
 * (category "CONFIG").
 */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vorlex/core/fw/vxfile.h"

#define CONFIG_INPUT_KEYS 15
#define CONFIG_MAX_LINE 200 /* longest line the parser sees, terminator included */

#define CONFIG_DEFAULT_ACHIEVEMENTS_KEY 0x4B656C76u /* "Kelv" */
/* A bit of GameConfig::fileFlags: the player's file could not be read, or nothing can be
 * added to it; it is kept aside before a new file is written. */
#define CONFIG_FILE_DAMAGED 0x1u

#define CONFIG_WINDOW_SIZE_MAX 16384 /* SDL refuses a larger window */
/* The smallest window the menus are laid out for (the smallest size the display panel
 * offers): a smaller one overprints their rows, and is taken only when forced
 * (ForceOverrideResolution=1). */
#define CONFIG_WINDOW_WIDTH_MIN 640
#define CONFIG_WINDOW_HEIGHT_MIN 360
#define CONFIG_FRAME_SIZE_MAX 65535  /* SDL's audio buffer size is 16 bits */
#define CONFIG_SAID_PER_KIND 10      /* lines said of one kind of problem in a file, then counted */
/* The largest file read: the game holds the player's file to write it back (a larger one
 * is kept aside, and a new file written). */
#define CONFIG_FILE_SIZE_MAX ((size_t)256 << 20)

typedef struct GameConfig {
    int32_t fullscreenX;               /* FullscreenX */
    int32_t fullscreenY;               /* FullscreenY */
    int32_t windowedX;                 /* WindowedX */
    int32_t windowedY;                 /* WindowedY */
    int32_t defaultWindowIsBorderless; /* DefaultWindowIsBorderless, 0 or 1 */
    int32_t windowMode;                /* WindowMode: 0 windowed, 1 fullscreen, 2 borderless */
    int32_t forceOverrideResolution;   /* ForceOverrideResolution, 0 or 1 */
    /* Material-quality settings: copied as one 16-byte block to and from the live ones. */
    int32_t lightingComplexity;        /* 1..3 */
    int32_t mapInterpolation;          /* 0 or 1 */
    int32_t mipInterpolation;          /* 0 or 1 */
    int32_t texelCentreMapping;        /* 0 or 1 */
    int32_t musicEnabled;              /* 0 or 1 */
    int32_t keepVolumeOnFocus;         /* keep the master volume on focus changes */
    float deadZone;                    /* DeadZone, 0..1 */
    int32_t cheatsEnabled;             /* EnableCheats, 0 or 1 */
    int32_t logLevel;                  /* LogLevel, 0..5 */
    uint32_t achievementsKey;          /* AchievementsKey: the achievements file's scrambling key */
    int32_t padType;                   /* PAD_NORMAL .. PAD_REMASTER */
    int32_t soundFlag;                 /* 0 or 1 */
    int32_t sampleRate;                /* SampleRate, Hz */
    int32_t frameSize;                 /* FrameSize, samples */
    uint32_t inputKeys[CONFIG_INPUT_KEYS]; /* Input section: keyboard key ids, 0 = unbound */

    /* Not part of the settings: what the player's file was, so that a rewrite keeps it
     * as it was read. */
    uint32_t fileFlags; /* CONFIG_FILE_DAMAGED */
    /* The handle of the file as CONFIG_Load read it, which the writer edits (0: none, a
     * new file is written). A copy of the record holds the same file until the record
     * it was copied from is read again or set to its defaults. */
    uint32_t fileText;
} GameConfig;

/* The process-wide record. */
extern GameConfig g_GameConfig;
/* Empties the record, as at program start (before CONFIG_SetDefaults), forgets every file
 * read, and removes the write-step hook. */
void CONFIG_Reset(void);

/* The `Input` key names, in logical-key order ("MoveForwards" .. "Select"). */
extern const char *const CONFIG_InputKeyNames[CONFIG_INPUT_KEYS];
/* The default keyboard key of each logical key. */
extern const uint32_t CONFIG_DefaultInputKeys[CONFIG_INPUT_KEYS];

/* Fills the defaults and validates; the record holds no file. */
void CONFIG_SetDefaults(GameConfig *config);
/* Defaults, then the open file, which the record then holds for the writer; 0, or -1
 * when a line is in error (the values of the lines before it stay). The record is
 * validated in both cases, and each value the validation changed is logged with the
 * text the file gave and why it is not used (out of its range, or not going with
 * another value). A number past the range of its field
 * reads as out of range, never wrapped; a value that is not a number alone (no digits,
 * or text after them) leaves the field as it was, with a line, as does a value on a
 * line longer than the parser reads; a key given again replaces the earlier value,
 * with a line. */
int CONFIG_Load(vx_file *file, GameConfig *config);
/* Clamps every field into its allowed range, in table order, then makes the fields that
 * depend on each other agree (a forced size needs a size; a windowed or borderless
 * window mode sets which window Alt+Return returns to). */
void CONFIG_Validate(GameConfig *config);
/* Validates and writes the file text (the file the record holds, edited, or a new one);
 * nothing for a null file. */
void CONFIG_Write(vx_file *file, GameConfig *config);
/* Writes the file at path through a temporary file renamed over it, then flushes the
 * folder; 0, or -1 (logged, naming the file that failed: the temporary one or the one
 * it replaces). A file marked CONFIG_FILE_DAMAGED is first copied aside as
 * "config.ini.bad" (then .bad-2, ...: no copy kept aside is removed, and none is made
 * again of a file the newest copy holds already) and stays in place until the rename
 * replaces it; when it cannot be copied, it is not written over (-1). A file the game
 * would make larger than CONFIG_FILE_SIZE_MAX, which it would not read back, is not
 * written at all (-1, logged with the cause once for the file as read, however many
 * writes meet it): the player's file stays as it stands. */
int CONFIG_WriteFile(const char *path, GameConfig *config);
/* Called with the name of each step of CONFIG_WriteFile just before it is taken ("keep
 * aside", "open", "write", "fsync", "rename"), so that a test can stop the process there;
 * null (the default, and after CONFIG_Reset) for none. */
typedef void (*ConfigWriteStepHook)(const char *step);
void CONFIG_SetWriteStepHook(ConfigWriteStepHook hook);
/* The parser's callback: applies one key of a known section; 0 for an unknown one
 * (CONFIG_Load leaves those keys in the file instead of applying them). */
int CONFIG_IniHandler(void *config, const char *section, const char *name, const char *value);
/* The shared key set of the `Display` and `Config` sections; unknown keys are ignored. */
void CONFIG_ParseDisplayKey(GameConfig *config, const char *name, const char *value);
