/*
 * gameinput.h -- the game's controls: the fifteen logical keys and six logical axes as
 * actions of the input context, their default and configured bindings, and once per
 * 30 Hz tick the 32-bit pad word ("held", "pressed", "released") with the two sticks as
 * 16.16 magnitudes and 12-bit angles, classically or, in the remaster pad type,
 * steering relative to the camera. Also the replay of the 2,400-word demo recordings,
 * four two-frame button states for the camera and the list of default display modes.
 *
 * Nothing here allocates after set-up; nothing fails: a refused registration leaves its
 * action null and its output 0.
 *
 * Platform services, all in one place: the input context (input2.h); the GameConfig
 * (dead zone, pad type, configured keys); the Vorlex file functions for ".DEM" files
 * (through whatever file-system table the caller installed); SDL2's display-mode record.
 * What the pad reader needs of the game world (state, level style, tick count, the
 * player and the camera) comes through the PadGameLink installed by the game; without
 * it the reader behaves as in a level with no player.
 */
#pragma once

#include <SDL.h>
#include <stdint.h>

#include <vector>

#include "source/csource/app/input2.h"
#include "source/csource/app/padword.h"

/* Logical keys, in table order (the `Input` keys of config.ini follow the same order). */
enum LogicalKey {
    LKEY_MOVE_FORWARDS,
    LKEY_MOVE_BACKWARDS,
    LKEY_ROTATE_LEFT,
    LKEY_ROTATE_RIGHT,
    LKEY_SIDESTEP_LEFT,
    LKEY_SIDESTEP_RIGHT,
    LKEY_TAIL_SWIPE,
    LKEY_JUMP,
    LKEY_CHANGE_DIRECTION,
    LKEY_CAMERA_CONTROL,
    LKEY_CAMERA_UP,
    LKEY_CAMERA_DOWN,
    LKEY_CAMERA_RESET,
    LKEY_START,
    LKEY_SELECT,
    LKEY_COUNT
};

enum LogicalAxis { LAXIS_LX, LAXIS_LY, LAXIS_RX, LAXIS_RY, LAXIS_LT, LAXIS_RT, LAXIS_COUNT };

enum PadType { PAD_NORMAL, PAD_ANALOGUE, PAD_COMBINED, PAD_REMASTER };

/* Pad word bits; an action with two bits sets both. */
#define PAD_FORWARD 0x10001u
#define PAD_BACKWARD 0x40002u
#define PAD_TURN_LEFT 0x20004u
#define PAD_TURN_RIGHT 0x80008u
#define PAD_JUMP 0x800010u
#define PAD_SWIM_STROKE 0x10u
#define PAD_SIDESTEP_LEFT 0x80u
#define PAD_SIDESTEP_RIGHT 0x100u
#define PAD_START 0x200u
#define PAD_SELECT 0x400u
#define PAD_TAIL_SWIPE 0x400800u
#define PAD_CHANGE_DIRECTION 0x201000u
/* Single bits of the two-bit actions that the steering tests on their own. */
#define PAD_JUMP_LOW 0x10u                 /* the low bit of PAD_JUMP (the swim stroke's) */
#define PAD_JUMP_HIGH 0x800000u            /* the high bit of PAD_JUMP */
#define PAD_CHANGE_DIRECTION_LOW 0x1000u   /* the low bit of PAD_CHANGE_DIRECTION */
#define PAD_FORWARD_BACKWARD 0x50003u      /* both bits of forward and of backward */

/* What the pad reader reads and sets of the player; the strat system owns the meanings. */
#define PAD_PLAYER_HANGING 0x1000u         /* player's second flags word: hanging; thresholds widen */
#define PAD_PLAYER_STATE_NO_STROKE 1598    /* PlayerState that never swims a stroke */
#define PAD_PLAYER_STATE_SWIM_JUMP 1615    /* PlayerState from which a jump sets the animation below */
#define PAD_PLAYER_ANIM_SWIM_JUMP 23       /* the player's animation set by that jump */
#define PAD_PLAYER_CONTROL_MOVE 25         /* PlayerControl word cleared with the move flag */
#define PAD_TURN_TO_STICK_FACTOR 2         /* the factor the steering turns to the stick with */

/* Level styles of the swimming levels, and the ticks at their start that read no stick. */
#define PAD_SWIM_STYLE_A 1
#define PAD_SWIM_STYLE_B 11
#define PAD_SWIM_START_TICKS 40

#define DEMO_WORDS 2400
#define DEMO_BYTES (DEMO_WORDS * 4)
#define DEMO_END 0xFFFFFFFFu

/* What the pad reader reads and sets in the game world; every entry may be null. */
typedef struct PadGameLink {
    int (*isDemoState)(void);        /* the current game state is GS_DEMO */
    int (*levelStyle)(void);         /* the current level map's style, -1 without a map */
    uint32_t (*levelTickCount)(void);/* ticks since the level started */
    void *(*player)(void);           /* the player's strat, null when none */
    uint32_t (*playerFlags2)(void *player);
    int (*playerYaw)(void *player);  /* 12-bit, read as signed 16-bit */
    int (*cameraYaw)(void);          /* 12-bit, read as signed 16-bit */
    void (*turnToStick)(void *player, int factor); /* may OR turn bits into g_PadHeld */
    void (*setPlayerAnim)(void *player, int anim);
    int32_t *playerState;
    /* The hero's animation control bytes: the swim-stroke flag (set here when a stroke
     * starts), the turn-to-stick and the four-way flags (read only). */
    uint8_t *swimStrokeFlag;
    uint8_t *turnToStickFlag;
    uint8_t *fourWayFlag;
    int32_t *playerMoveFlag;
    int32_t *playerControl;          /* word 25 is cleared with the move flag */
} PadGameLink;

/* Two bytes: this tick and the one before. */
typedef struct ButtonState {
    uint8_t current;
    uint8_t previous;
} ButtonState;

/* Game-input state read by the game logic and the cameras (the pad word itself:
 * padword.h). */
extern int32_t g_PadDigital;    /* 1 when the last direction came from keys or the d-pad */
extern float g_PadTrigger;      /* right minus left trigger, past the dead zone */
extern int32_t g_LeftStickMagnitude, g_RightStickMagnitude; /* 16.16, 0..65536 */
extern int32_t g_LeftStickAngle, g_RightStickAngle;         /* 12-bit, -1024..3072 */
extern int32_t g_PadType;
extern uint32_t g_DemoBuffer[DEMO_WORDS];
extern uint32_t g_DemoLength;   /* pad words read from the last demo file */
extern int g_LogicalKeys[LKEY_COUNT];     /* outputs of the logical-key actions */
extern float g_LogicalAxes[LAXIS_COUNT];  /* outputs of the logical-axis actions */
extern Input2Action *g_LogicalKeyActions[LKEY_COUNT];
extern Input2AxisAction *g_LogicalAxisActions[LAXIS_COUNT];
extern ButtonState g_CameraResetButton, g_CameraDownButton, g_CameraUpButton, g_SelectButton;

/* Action names of the logical keys and axes ("LKEY_MOVE_FORWARDS", "LAXIS_LX"). */
extern const char *const LogicalKeyTokens[LKEY_COUNT];
extern const char *const LogicalAxisNames[LAXIS_COUNT];

/* Installs the game link (copied); null removes it. */
void PAD_SetGameLink(const PadGameLink *link);
/* The link in force (all null when none is installed). */
const PadGameLink *PAD_GetGameLink(void);
/* Every game-input value above back to its program-start value (pad type PAD_REMASTER,
 * no actions, empty demo), and no game link. */
void PAD_Reset(void);

/* Registers the actions, binds the defaults and then the configured keys (a key of 0
 * leaves the keyboard slot empty); copies the pad type. */
void SetupInputBindings(Input2Context *input);
void SetDefaultBindings(void);   /* keyboard slot 0, pad slots 1..4, the axes */
void ResetDefaultBindings(void); /* SetDefaultBindings again */
/* The keyboard key and pad 1's button (INPUT2 key ids, 0 when none) that logical key k
 * answers to now; before the bindings are set up, the ones they will get: the configured
 * key and the default button. Both 0 for k outside 0..LKEY_COUNT-1. */
void GetLogicalKeyBinding(int k, int *key, int *padButton);
void ReadPad(uint32_t tick);     /* fills the game-input state for this tick */
uint32_t BuildPadBits(void);     /* the held word from the actions and sticks */
float ApplyDeadZone(float value);/* sign x max(0, (|v| - dz) / (1 - dz)) */

void ClearButtonState(ButtonState *state);
void UpdateButtonState(ButtonState *state, int down);
int GetButtonState(const ButtonState *state);
int ButtonJustPressed(const ButtonState *state);
int ButtonJustReleased(const ButtonState *state);
void ClearButtonStates(void);
int IsSidestepLeftHeld(void);
int IsSidestepRightHeld(void);
int SelectJustPressed(void);

/* Reads a ".DEM" recording (at most 2,400 little-endian words) into the demo buffer,
 * which is first filled with 0xFF; 0, or -1 when the file does not open (the length is
 * then unchanged). */
int PAD_LoadDemo(const char *name);

/* The 14 display modes offered when the system lists none, largest first. */
const std::vector<SDL_DisplayMode> &GetDefaultDisplayModes(void);
