/*
 * uilink.h -- what the menu interface needs of the game, and the UI folder's paths.
 *
 * The UI sits below the game: it never calls the game by name. The game installs a
 * UIGameLink at start-up with its path joiner and its language look-up; the UI's system
 * interface translates texts through it and the file interface finds every UI file under
 * the UI folder, the platform path "remaster" followed by "ui" beside the executable.
 * The screens set what the game reads of them through it too: the camera-invert options,
 * the pause, and a cut-scene skip.
 * Without a link no token is translated and no file is found.
 *
 * Platform services: none of its own (the game's, through the link).
 */
#pragma once

#include <SDL.h>
#include <stddef.h>

#include <string>
#include <vector>

struct TarqDatabase;
struct OptionBlock;
struct GameConfig;

/* The game's numbers the UI passes through the link, as the UI's own copies; the
 * game's wiring checks each against the game's value when it is compiled. */

/* Screen ids: the game-state numbers, which the screens also ask for and read. */
enum UIScreenId {
    UI_SCREEN_LOGOS = 0,
    UI_SCREEN_FMV = 1,
    UI_SCREEN_DEMO = 2,
    UI_SCREEN_MAIN_MENU = 3,
    UI_SCREEN_BONUS_CONTENT = 4,
    UI_SCREEN_GAME = 5,
    UI_SCREEN_CREDITS = 6,
    UI_SCREEN_INTRO = 7,
    UI_SCREEN_ISLAND = 8,
    UI_SCREEN_CONTINUE = 9,
    UI_SCREEN_DEAD = 10,
    UI_SCREEN_LOADING = 11,
    UI_SCREEN_NONE = 12
};

/* The platform's named paths the UI joins through makePath2. */
#define UI_PATH_GAMEDIR 0  /* the game folder */
#define UI_PATH_REMASTER 3 /* the remaster folder, home of the "ui" folder */

/* The screen fade to black the screens start on leaving play. */
#define UI_FADE_OUT_BLACK 8

/* One control the game reads, for the controls screen: the database token (without
 * '#') of what it does, and the names of its keyboard keys and its pad inputs as
 * config.ini writes them ("KEY_SPACE", "GP1_BTN_A", "AXIS_GP1_LT"), several separated by
 * spaces, keys pressed together joined by '+' ("KEY_ALT+KEY_ENTER"); empty: none. A row
 * of the menus (and of what acts everywhere) is listed apart from the play's. */
struct UIControlBinding {
    std::string action;
    std::string key;
    std::string pad;
    bool menu = false;
};

/* What the UI asks of the game; every entry may be null. Copied when installed. */
typedef struct UIGameLink {
    /* The platform's named path (PLATFORM_PATH_*) with two parts joined to it, in a
     * string valid until the next join; null when there is none (PLATFORM_MakePath2 on
     * the game's platform context). */
    char *(*makePath2)(int index, const char *part1, const char *part2);
    /* The text of a counted token (no '#') in the current language, valid until the next
     * look-up; null when the handle is null, the token empty or unknown. */
    const char *(*lookupToken)(struct TarqDatabase *db, const char *token, size_t length);
    /* The option block's camera-invert byte of an axis (UI_CAMERA_AXIS_*), which the
     * controls screen shows and toggles; the follow steering applies it to the right stick. */
    int (*cameraInvert)(int axis);
    void (*setCameraInvert)(int axis, int invert);
    /* Holds the game (non-zero) while the pause menu or the continue screen is shown,
     * releases it (0) when they close. */
    void (*setGamePaused)(int paused);
    /* The player skips the running cut-scene (intro, game over, in-game action). */
    void (*requestCutsceneSkip)(void);
    /* Requests a game state (SetGameState; GS_* numbers) and writes the option block
     * and config.ini (SAVE_SaveGlobalData; 0 when both were written, -1 when either
     * write failed). */
    void (*setGameState)(int state);
    int (*saveGlobalData)(void);
    /* The film player: the state after the running film list (GetFMVNextState), its
     * pause, resume and skip, and the option block's "logo films once seen" flag. */
    int (*filmNextState)(void);
    void (*pauseFilm)(void);
    void (*resumeFilm)(void);
    void (*skipFilm)(void);
    int (*logoFilmsSeen)(void);
    /* The island map's selection: the selected position (0..44), the level number of a
     * position (-1 outside 0..44), the current level number's setter, a position's
     * progress word (bit 15 done, bits 0..14 creatures), a jigsaw piece's flag (0..7),
     * the two moves with their own sounds, and where each move would go (-1: refused). */
    int (*islandIndex)(void);
    int (*islandLevelNumber)(int index);
    void (*setCurrentLevel)(int level);
    unsigned (*levelProgressWord)(int index);
    int (*jigsawPiece)(int piece);
    void (*islandPrev)(void);
    void (*islandNext)(void);
    int (*islandPrevTarget)(void);
    int (*islandNextTarget)(void);
    /* Non-zero while the progress of the game in play could not be written to its save
     * slot (ProgressNotSaved), and that slot save tried again when it is still due
     * (SaveProgressIfDue). */
    int (*progressNotSaved)(void);
    void (*saveProgressIfDue)(void);
    /* The level name of a level number in the game database (null when it has none). */
    const char *(*mapName)(int level);
    /* Non-zero when the game has the map a level number starts on, so it can be played. */
    int (*levelPlayable)(int level);
    /* The game database whose texts the menus show (null: texts stay as written). */
    struct TarqDatabase *(*database)(void);
    /* The input context's predicate of a UI action (UI_ACTION_*): non-zero while held
     * (INPUT2_NavUp and its siblings). */
    int (*uiActionDown)(int action);
    /* Clears the bindings of a UI action at the input context (INPUT2_ClearNavUp and its
     * siblings), so that the game does not act on the same press. */
    void (*uiActionConsume)(int action);
    /* The current game state (GS_*) and the play pause flag (GamePaused). */
    int (*gameState)(void);
    int (*gamePaused)(void);
    /* Plays an interface sound preloaded under that name ("SELECT", "BON_BEEP", ...) at a
     * volume of 0..127 (AUDIO_PlayUI with the name's slot). */
    void (*playUISound)(const char *name, int volume);
    /* The debug overlay's hide-game-UI flag (non-zero: the menus neither draw nor take
     * events), the configuration's EnableCheats, and the overlay's master switch. */
    int (*hideGameUI)(void);
    int (*cheatsEnabled)(void);
    void (*setDebugUIEnabled)(int enabled);
    /* The simple screens' calls: where the credits return to (0 title menu, 1 island
     * map, else the title screen's options), restore the lives and level counters
     * (LEVEL_RestartWorld), have the next island map start a new game, and start a
     * screen fade of a kind (FADE_Start). */
    int (*creditsReturnMode)(void);
    void (*restartWorld)(void);
    void (*setNewGamePending)(int pending);
    void (*startFade)(int kind);
    /* The game-speed factor every frame time is scaled by (the debug overlay's). */
    void (*setGameSpeed)(float factor);
    /* The settings the debug options edit that the game owns, each as one byte: the
     * pseudo-localisation switch and the language index (its low-order byte). */
    unsigned char *(*pseudoLocalisation)(void);
    unsigned char *(*languageIndex)(void);
    /* Texts of every token containing text, in every language (TARQDB_FindTokens). */
    std::vector<std::string> (*findTokens)(const char *text);
    /* Every control the game binds now, in the order the controls screen lists them. */
    std::vector<UIControlBinding> (*controlBindings)(void);

    /* The option sub-screens. The live option block and config record (null: the
     * sub-screens work on a zeroed record of their own; the global save is saveGlobalData
     * above); the volume setters (AUDIO_Set*,
     * which store the level in the option block); the display setters that apply a
     * selection (OptionsSet*, which validate and push a size-changed event); the display
     * of the game window (0 without one); and the standard window sizes, largest first,
     * with their count. */
    struct OptionBlock *(*optionBlock)(void);
    struct GameConfig *(*gameConfig)(void);
    void (*setMusicVolume)(int volume);
    void (*setEffectsVolume)(int volume);
    void (*setAmbientVolume)(int volume);
    void (*setWindowMode)(int mode);
    void (*setResolution)(int width, int height);
    void (*setDisplayMode)(const SDL_DisplayMode *mode);
    void (*setVSync)(int on);
    void (*setMSAA)(int samples);
    void (*setAO)(int mode);
    void (*setMeshQuality)(int quality);
    int (*windowDisplay)(void);
    const SDL_DisplayMode *(*standardWindowSizes)(int *count);

    /* The password panel: the decoder (15 symbols 1..4 and a terminating 0: 1 a progress
     * code applied to the live progress, 2 a secret code, else rejected); clearing the
     * live progress's achievements flag; the slots (SAVE_SaveSlot of a slot, SAVE_LoadSlot
     * of the current one: 0, or -1). */
    int (*decodePassword)(const unsigned char *code);
    void (*disableAchievements)(void);
    int (*saveSlot)(int slot);
    int (*loadSlot)(void);
} UIGameLink;

#define UI_CAMERA_AXIS_X 0
#define UI_CAMERA_AXIS_Y 1

/* Installs the game link (copied); null removes it. */
void UI_SetGameLink(const UIGameLink *link);
/* The installed link (all entries null when none is installed). */
const UIGameLink &UI_GetGameLink(void);

namespace UI {

/* The UI folder joined with name (the UI folder itself for an empty name); empty when
 * the game has installed no path joiner. name is taken as it stands: callers that pass
 * outside text keep it inside the folder first (UI_ContainPath). */
std::string GetAssetPath(const std::string &name);

} // namespace UI

/* A path handed to the UI's file interface made relative to the UI folder and never
 * leaving it: '\' counts as '/', empty and "." segments go, ".." climbs one folder.
 * False (nothing written to out) for an empty path, an absolute path, a drive name
 * ("C:"), a NUL character, or ".." climbing above the UI folder. */
bool UI_ContainPath(const std::string &path, std::string &out);
