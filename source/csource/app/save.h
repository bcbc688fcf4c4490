/*
 * save.h -- the save file: three progress slots and the option block, in one 910-byte
 * blob "game.sav" (or the signed-in user's name) in the save folder.
 *
 * Layout of the file: the FNV-1 64 hash of the rest (8 bytes), the version text "0.11",
 * 4 reserved bytes, three slots of 270 bytes (a 68-byte description line and the
 * 202-byte progress block), 8 reserved bytes and the 76-byte option block. The save
 * layer works on the 898-byte payload after the version: slot i at 4 + 270 x i, the
 * option block at 822.
 *
 * A player's file that cannot be read (corrupt, unreadable, another version or size) is
 * kept aside under a new name (logged) before any default is written over its place; it
 * is never deleted. The option block is the live store of the player options and is
 * filled with its defaults before anything runs.
 *
 * Platform services, all in one place: SaveManager (the save folder and its blobs),
 * the game database's texts (GetDbText) for the slot descriptions, config.ini (written
 * with the global data), the platform layer's error box when the manager cannot start, the
 * levelled log (category "SAVE"). The game's progress globals are reached through the
 * SaveGameLink installed by the game (absent entries are skipped).
 */
#pragma once

#include <stddef.h>
#include <stdint.h>

#define SAVE_FILE_SIZE 910
#define SAVE_CONTENT_SIZE 902 /* version and payload */
#define SAVE_PAYLOAD_SIZE 898
#define SAVE_VERSION "0.11"
#define SAVE_SLOTS 3
#define SAVE_SLOT_SIZE 270
#define SAVE_DESCRIPTION_SIZE 68
#define SAVE_PROGRESS_SIZE 202
#define SAVE_OPTIONS_OFFSET 822 /* in the payload */
#define SAVE_OPTIONS_SIZE 76
#define SAVE_LEVEL_WORDS 45      /* level-progress words counted by the percentage */
#define SAVE_OPTION_VOLUME_MAX 16 /* the option block's volumes are 0..16 */

/* Slot i as the screens number it ("Slot 1" is slot 0): every line that names a slot
 * uses this. */
#define SAVE_SLOT_SHOWN(i) ((i) + 1)

/* Payload offsets of slot i's description and progress block. */
#define SAVE_SLOT_OFFSET(i) (4 + SAVE_SLOT_SIZE * (i))
#define SAVE_SLOT_PROGRESS_OFFSET(i) (SAVE_SLOT_OFFSET(i) + SAVE_DESCRIPTION_SIZE)

/* Byte offsets inside the 202-byte progress block. */
#define PROGRESS_WORLD 0
#define PROGRESS_SUBLEVEL 4
#define PROGRESS_INDEX 8
#define PROGRESS_JIGSAW 12
#define PROGRESS_PERCENT 16
#define PROGRESS_LIVES 20
#define PROGRESS_ACHIEVEMENTS 24
#define PROGRESS_LEVEL_WORDS 25 /* u16 per level, bit 15 completed, low bits creatures */
#define PROGRESS_OPEN_FLAGS 185 /* low bytes of player-control words 8..15 */
#define PROGRESS_SECRETS_UNLOCKED 193 /* secrets unlocked by their codes, bits 0..4 */
#define PROGRESS_CODE_FLAGS 197 /* the secrets switched on, bits 0..4, folded from the code flags */

#pragma pack(push, 1)
typedef struct OptionBlock {
    uint8_t currentSlot;       /* 0..2 */
    uint8_t canSkipPublisher;  /* publisher logos were shown once */
    uint8_t effectsVolume;     /* 0..16 */
    uint8_t musicMode;
    uint8_t musicVolume;       /* 0..16 */
    uint8_t ambienceVolume;    /* 0..16 */
    uint8_t vsync;
    uint16_t refreshRate;      /* Hz */
    uint8_t msaaSamples;
    uint8_t aoLevel;
    uint8_t meshQuality;
    uint8_t debugUnlocked;
    uint8_t renderMode;
    uint8_t modelMode;
    uint8_t textureMode;
    uint8_t lightingMode;
    uint8_t displayMode;
    uint8_t reserved;
    uint8_t invertX;
    uint8_t invertY;
    uint8_t noHit[9];          /* one per boss level */
    uint32_t noKill[5];        /* progress indices, 100 = free */
    uint32_t noCollect[5];     /* the same */
    uint8_t desertChallenge[6];
} OptionBlock;
#pragma pack(pop)

static_assert(sizeof(OptionBlock) == SAVE_OPTIONS_SIZE, "the option block is 76 bytes");

/* The live option block, holding its defaults from program start. */
extern OptionBlock g_OptionBlock;
/* The defaults. */
extern const OptionBlock OptionBlockDefaults;

/* The game's block of code flags, and the one each secret stands for: bit k of the
 * progress block's secret masks is code flag SaveSecretCodeFlag[k]. The third flag, the
 * all-levels code, is no secret and never folded. */
#define SAVE_CODE_FLAGS 6
#define SAVE_SECRETS 5
extern const int SaveSecretCodeFlag[SAVE_SECRETS];

/* What the save layer reads and writes of the game; null entries are skipped. */
typedef struct SaveGameLink {
    uint8_t *progress;        /* the live 202-byte progress block */
    int32_t *world;           /* world (level) number */
    int32_t *subLevel;
    int32_t *progressIndex;
    int32_t *lives;
    int32_t *playerControl;   /* words 0..15: jigsaw pieces, then further flags */
    int32_t *codeFlags;       /* the game's SAVE_CODE_FLAGS flags */
    const char *(*levelLabel)(int level); /* "%d:%s" label of a level number */
    void (*newGame)(void);    /* a new game's world, sub-level, lives and progress */
} SaveGameLink;

/* Installs the link (copied); null removes it. */
void SAVE_SetGameLink(const SaveGameLink *link);
/* The link in force (all null when none is installed). */
const SaveGameLink *SAVE_GetGameLink(void);
/* The option block's defaults, no link and the default paths, as at program start. */
void SAVE_Reset(void);
/* Where the save file and config.ini live (only the save path's file name is used). */
void SAVE_SetPaths(const char *savePath, const char *configPath);

/* The default 898-byte payload. */
void SAVE_DefaultPayload(uint8_t *payload);
/* The blob name of a path (".*\b([\w\s]+\.\w+)$"), or false ("Invalid file path."). */
int SAVE_BlobName(const char *path, char *name, size_t size);

int SAVE_Init(void);      /* starts the SaveManager; 0, or -1 after an error box */
int SAVE_Shutdown(void);  /* 0, or -1 after an error box */
/* The payload of the file into the buffer: the buffer, or null. A file of another
 * version or size is kept aside and the defaults are returned. Every value read is
 * checked against its range: an impossible one (a current slot past the last, a slot's
 * lives, world, level index, sub-level, completion or a level word's creature count out
 * of the game's) is replaced by its default, with a logged line. A slot's world and
 * level index are checked against each other too: when they name different levels the
 * earlier place is used for both, with a line. */
uint8_t *SAVE_ReadFile(const char *path, void *platform, uint8_t *payload);
int SAVE_WriteFile(const char *path, void *platform, const uint8_t *payload); /* 0, or -1 */
/* config.ini at path from the live settings (g_GameConfig); 0, or -1. */
int SAVE_WriteConfig(const char *path);
/* Start-up asks for the save file and config.ini to be written several times over (the
 * option block read back, the display chosen, the settings, the films seen); each write
 * is a flush and a rename that a kill may land in. From SAVE_HoldWrites until
 * SAVE_ReleaseWrites the writes of both files are only noted (the save file's reads
 * return what it will hold), and the release makes each asked-for write once. */
void SAVE_HoldWrites(void);
int SAVE_WritesHeld(void);
int SAVE_ReleaseWrites(void); /* 0, or -1 when a write failed */
int SAVE_LoadGlobalData(void);  /* option block from the file; 0, or -1 */
/* The option block into the save file and config.ini, each file's result apart: the
 * SAVE_GLOBAL_* bits of the files that were not written (0 when both were), each logged
 * as what it holds (config.ini as settings); the other file is still written. The save
 * file also holds the current slot, which a new game's progress is saved under; a caller
 * that reports progress reads that bit alone. */
#define SAVE_GLOBAL_FILE_FAILED 0x1   /* the save file was not written */
#define SAVE_GLOBAL_CONFIG_FAILED 0x2 /* config.ini was not written */
int SAVE_SaveGlobalDataParts(void);
/* The same, for a caller to whom both files are settings: 0 when both were written, -1
 * when either failed. */
int SAVE_SaveGlobalData(void);
/* The live progress into slot 0..2; 0, or -1. Without a save file yet the other slots
 * hold their defaults and the file is written; a file that is there and cannot be read
 * is not. A write that fails says its cause (a folder that takes no new file, say). */
int SAVE_SaveSlot(int slot);
/* A progress block the game kept (not the live one, which is neither read nor changed)
 * into slot 0..2, as SAVE_SaveSlot stores it; 0, or -1. */
int SAVE_SaveSlotProgress(int slot, const uint8_t *progress);
/* The option block's current slot into the game; 0, or -1. A slot that holds no game
 * (never stored, or deleted: its world is 0) gives a new game's progress. */
int SAVE_LoadSlot(void);
int SAVE_GetProgressPercent(void); /* completion percentage of the live progress */

/* Level number reached in a progress block (0 after the last level). */
int SAVE_ReachedLevel(const uint8_t *progress);

/* Formats a slot description from a template that comes from the database. Only the
 * conversions that fit the fixed arguments in their order are expanded (%s for texts,
 * %d %i %u %x %X for numbers, with flags, width and precision); anything else is copied
 * as it stands. Never reads an argument that is not there. Returns the length. */
typedef struct SaveTemplateArg {
    const char *text; /* a text argument, or null for a number */
    int number;
} SaveTemplateArg;
int SAVE_FormatTemplate(char *out, size_t size, const char *format, const SaveTemplateArg *args, int count);
