/*
 * save.cpp -- the save file layer over SaveManager.
 */
#include "source/csource/app/save.h"

#include <SDL.h>
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "source/csource/app/config.h"
#include "source/csource/app/platformlayer.h"
#include "source/csource/app/savemanager.h"
#include "source/csource/app/tarqdb.h"
#include "source/csource/strat/collect.h"
#include "source/csource/strat/progress.h"
#include "source/csource/world/levelstate.h"
#include "vorlex/core/fw/vxdiag.h"

#define CAT "SAVE"

const OptionBlock OptionBlockDefaults = {
    0,                                 /* current slot */
    0,                                 /* publisher logos may be skipped */
    11,                                /* effects volume */
    0,                                 /* music mode */
    11,                                /* music volume */
    11,                                /* ambience volume */
    1,                                 /* vertical sync */
    60,                                /* refresh rate */
    2,                                 /* MSAA samples */
    2,                                 /* ambient occlusion */
    1,                                 /* mesh quality */
    0,                                 /* debug unlocked */
    1,                                 /* render mode */
    1,                                 /* model mode */
    1,                                 /* texture mode */
    1,                                 /* lighting mode */
    0,                                 /* display mode */
    0,                                 /* reserved */
    0,                                 /* invert x */
    0,                                 /* invert y */
    {0, 0, 0, 0, 0, 0, 0, 0, 0},       /* noHit */
    {100, 100, 100, 100, 100},         /* noKill */
    {100, 100, 100, 100, 100},         /* noCollect */
    {0, 0, 0, 0, 0, 0},                /* desertChallenge */
};

OptionBlock g_OptionBlock = OptionBlockDefaults;

/* Secret 0 the first flag, 1 the fourth, 2 the second, 3 the fifth, 4 the sixth. */
const int SaveSecretCodeFlag[SAVE_SECRETS] = {0, 3, 1, 4, 5};

static SaveGameLink s_link;
static std::string s_savePath = "game.sav";
static std::string s_configPath;

/* The writes held back during start-up (SAVE_HoldWrites): whether each file's write was
 * asked for, and the save file's payload as it was last written. */
static struct {
    bool on;
    bool save, config;
    uint8_t payload[SAVE_PAYLOAD_SIZE];
    std::string configPath;
} s_held;

/* Whether the run has said that there is no save file yet (said once, until a read finds
 * one again). */
static bool s_missingSaid;

/* Why the last write of the save file failed, as the manager found it. */
static BlobWriteError s_writeError;

void SAVE_Reset(void)
{
    g_OptionBlock = OptionBlockDefaults;
    s_link = SaveGameLink{};
    s_savePath = "game.sav";
    s_configPath.clear();
    s_held.on = s_held.save = s_held.config = false;
    s_missingSaid = false;
    s_writeError = BlobWriteError{};
}

void SAVE_SetGameLink(const SaveGameLink *link)
{
    if (link)
        s_link = *link;
    else
        memset(&s_link, 0, sizeof s_link);
}

const SaveGameLink *SAVE_GetGameLink(void)
{
    return &s_link;
}

void SAVE_SetPaths(const char *savePath, const char *configPath)
{
    s_savePath = savePath ? savePath : "";
    s_configPath = configPath ? configPath : "";
}

/* ---------------------------------------------------------------------------------- */
/* Little-endian fields of the progress block                                         */
/* ---------------------------------------------------------------------------------- */

static int32_t get32(const uint8_t *p)
{
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

static void put32(uint8_t *p, int32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = (uint8_t)((uint32_t)v >> (8 * i));
}

static uint16_t levelWord(const uint8_t *progress, int i)
{
    const uint8_t *p = progress + PROGRESS_LEVEL_WORDS + 2 * i;
    return (uint16_t)(p[0] | p[1] << 8);
}

void SAVE_DefaultPayload(uint8_t *payload)
{
    if (!payload)
        return;
    memset(payload, 0, SAVE_PAYLOAD_SIZE);
    for (int i = 0; i < SAVE_SLOTS; i++)
        payload[SAVE_SLOT_PROGRESS_OFFSET(i) + PROGRESS_ACHIEVEMENTS] = 1;
    memcpy(payload + SAVE_OPTIONS_OFFSET, &OptionBlockDefaults, SAVE_OPTIONS_SIZE);
}

int SAVE_BlobName(const char *path, char *name, size_t size)
{
    if (!path || !name || size == 0)
        return 0;
    static const std::regex pattern(R"(.*\b([\w\s]+\.\w+)$)", std::regex::ECMAScript);
    std::cmatch match;
    if (!std::regex_match(path, match, pattern) || match[1].length() >= (long)size) {
        VxLog(VX_LOG_ERROR, CAT, "Invalid file path.");
        return 0;
    }
    memcpy(name, match[1].first, (size_t)match[1].length());
    name[match[1].length()] = '\0';
    return 1;
}

/* ---------------------------------------------------------------------------------- */
/* Manager start and stop                                                             */
/* ---------------------------------------------------------------------------------- */

static void errorBox(const char *text)
{
    PLATFORM_FatalError(NULL, "ERROR", text);
}

int SAVE_Init(void)
{
    if (!SaveManager::Initialize()) {
        errorBox("Error initializing SaveManager.");
        return -1;
    }
    return 0;
}

int SAVE_Shutdown(void)
{
    if (!SaveManager::Shutdown()) {
        errorBox("Error shutting down SaveManager.");
        return -1;
    }
    return 0;
}

/* ---------------------------------------------------------------------------------- */
/* Values read from the file                                                          */
/* ---------------------------------------------------------------------------------- */

/* A file whose hash is valid can still hold values the game cannot use (written by
 * another build, or edited by hand): a current slot past the last locks the save
 * panel, negative lives never reach the continue screen, a world or index outside the
 * level order sends the game where no level is. Each such value is replaced by its
 * default, with a line saying so, and the rest of the file is used as it stands. */

#define OPTION_MSAA_MAX 16 /* as the MSAA setter takes it */

/* The option-block bytes with a plain range 0..max. */
static const struct {
    const char *name;
    size_t offset;
    uint8_t max;
} s_optionBytes[] = {
    {"publisher logos seen", offsetof(OptionBlock, canSkipPublisher), 1},
    {"effects volume", offsetof(OptionBlock, effectsVolume), SAVE_OPTION_VOLUME_MAX},
    {"music volume", offsetof(OptionBlock, musicVolume), SAVE_OPTION_VOLUME_MAX},
    {"ambience volume", offsetof(OptionBlock, ambienceVolume), SAVE_OPTION_VOLUME_MAX},
    {"vertical sync", offsetof(OptionBlock, vsync), 1},
    {"ambient occlusion", offsetof(OptionBlock, aoLevel), 2},         /* off, half, full */
    {"mesh quality", offsetof(OptionBlock, meshQuality), 1},
    {"debug menus unlocked", offsetof(OptionBlock, debugUnlocked), 1},
    {"render mode", offsetof(OptionBlock, renderMode), 2},            /* classic, remastered, custom */
    {"model mode", offsetof(OptionBlock, modelMode), 1},
    {"texture mode", offsetof(OptionBlock, textureMode), 2},
    {"lighting mode", offsetof(OptionBlock, lightingMode), 1},
    {"display mode", offsetof(OptionBlock, displayMode), 2},          /* plain, CRT, VGA */
    {"invert x", offsetof(OptionBlock, invertX), 1},
    {"invert y", offsetof(OptionBlock, invertY), 1},
};

static void replaced(const char *what, long value, long by)
{
    VxLog(VX_LOG_WARNING, CAT, "The save file's %s %ld is impossible: %ld is used.", what, value, by);
}

/* The option block with every impossible value replaced by its default. The music mode
 * (checked against the database's modes by the sound module), the refresh rate (a rate
 * the display does not offer is replaced when the display is chosen), the reserved byte
 * and the achievement slots (any value at or past the free mark is free) take any value. */
static void checkOptions(OptionBlock *block)
{
    uint8_t *bytes = (uint8_t *)block;
    const uint8_t *defaults = (const uint8_t *)&OptionBlockDefaults;
    /* Named as the slot panel numbers its slots. */
    if (block->currentSlot >= SAVE_SLOTS) {
        replaced("current slot", SAVE_SLOT_SHOWN(block->currentSlot), SAVE_SLOT_SHOWN(OptionBlockDefaults.currentSlot));
        block->currentSlot = OptionBlockDefaults.currentSlot;
    }
    for (const auto &field : s_optionBytes) {
        if (bytes[field.offset] > field.max) {
            replaced(field.name, bytes[field.offset], defaults[field.offset]);
            bytes[field.offset] = defaults[field.offset];
        }
    }
    /* One sample, or an even count up to the largest (0 is taken as the default at start). */
    uint8_t samples = block->msaaSamples;
    if (samples > OPTION_MSAA_MAX || (samples != 1 && samples % 2 != 0)) {
        replaced("MSAA sample count", samples, OptionBlockDefaults.msaaSamples);
        block->msaaSamples = OptionBlockDefaults.msaaSamples;
    }
    for (size_t i = 0; i < sizeof block->noHit; i++)
        if (block->noHit[i] > 1) {
            replaced("no-hit flag", block->noHit[i], 0);
            block->noHit[i] = 0;
        }
    for (size_t i = 0; i < sizeof block->desertChallenge; i++)
        if (block->desertChallenge[i] > 1) {
            replaced("challenge flag", block->desertChallenge[i], 0);
            block->desertChallenge[i] = 0;
        }
}

static int levelOrder(int index);
static int percentOf(const uint8_t *progress, int pieces);
static int piecesOf(const uint8_t *progress);

/* The level index of level in the level order, or -1 when it is none of its levels. */
static int orderIndexOf(int32_t level)
{
    for (int i = 0; i < SAVE_LEVEL_WORDS; i++)
        if (levelOrder(i) == level)
            return i;
    return -1;
}

#define SAVE_PROGRESS_WORDS 80  /* level words stored in a progress block */
#define SAVE_CREATURES_MAX 6    /* creatures rescued in one level */
#define SAVE_PERCENT_MAX 100     /* completion is a percentage */

/* A level word's creature count: bits 0..14, but from the fifth island's first word on
 * bit 14 is the world-open flag that the all-pieces rule and the all-levels code set. */
static uint16_t creatureBits(int word)
{
    return word >= PROGRESS_ALL_PIECES_WORD ? (uint16_t)(LEVEL_WORD_CREATURES & ~LEVEL_WORD_ALL_PIECES)
                                            : (uint16_t)LEVEL_WORD_CREATURES;
}

/* The slot's level words and completion. A creature count past six is shown as it stands
 * ("32767 / 6") and counted into the completion, so it goes to 0, the done bit and the
 * world-open flag kept; a completion outside 0..100 is worked out again from the slot's
 * own words and pieces, as a save would have written it. */
static void checkSlotProgress(int slot, uint8_t *progress)
{
    char what[48];
    for (int i = 0; i < SAVE_PROGRESS_WORDS; i++) {
        uint8_t *p = progress + PROGRESS_LEVEL_WORDS + 2 * i;
        const uint16_t w = (uint16_t)(p[0] | p[1] << 8);
        const uint16_t creatures = w & creatureBits(i);
        if (creatures > SAVE_CREATURES_MAX) {
            snprintf(what, sizeof what, "slot %d level %d creature count", SAVE_SLOT_SHOWN(slot), i);
            replaced(what, creatures, 0);
            const uint16_t kept = (uint16_t)(w & ~creatureBits(i));
            p[0] = (uint8_t)kept;
            p[1] = (uint8_t)(kept >> 8);
        }
    }
    const int32_t percent = get32(progress + PROGRESS_PERCENT);
    if (percent < 0 || percent > SAVE_PERCENT_MAX) {
        const int32_t worked = percentOf(progress, piecesOf(progress));
        snprintf(what, sizeof what, "slot %d completion", SAVE_SLOT_SHOWN(slot));
        replaced(what, percent, worked);
        put32(progress + PROGRESS_PERCENT, worked);
    }
}

/* The secrets of a slot: a secret is on only where its code unlocked it, and only the
 * game's five can be unlocked. A secret on without its unlock would play on with no
 * Secrets row in the pause menu to turn it off; an unlock past the five would show that
 * row with nothing in it. */
static void checkSlotSecrets(int slot, uint8_t *progress)
{
    const uint32_t defined = (1u << SAVE_SECRETS) - 1u;
    const uint32_t unlocked = (uint32_t)get32(progress + PROGRESS_SECRETS_UNLOCKED);
    if (unlocked & ~defined) {
        VxLog(VX_LOG_WARNING, CAT,
              "The save file's slot %d unlocks secrets 0x%x that the game does not have: 0x%x is used.",
              SAVE_SLOT_SHOWN(slot),
              (unsigned)unlocked, (unsigned)(unlocked & defined));
        put32(progress + PROGRESS_SECRETS_UNLOCKED, (int32_t)(unlocked & defined));
    }
    const uint32_t on = (uint32_t)get32(progress + PROGRESS_CODE_FLAGS);
    if (on & ~(unlocked & defined)) {
        VxLog(VX_LOG_WARNING, CAT,
              "The save file's slot %d has secrets 0x%x on that are not unlocked (0x%x): 0x%x is used.",
              SAVE_SLOT_SHOWN(slot),
              (unsigned)on, (unsigned)(unlocked & defined), (unsigned)(on & unlocked & defined));
        put32(progress + PROGRESS_CODE_FLAGS, (int32_t)(on & unlocked & defined));
    }
}

/* A stored slot's place and lives; a slot that holds no game (world 0) is left as it is,
 * since its loading gives a new game's. The place is two fields that must agree: the
 * slot panel shows the world, and Continue resumes at the level index (the island takes
 * its level from the order table). A field out of range is taken from the other; when
 * both are in range but name different levels, neither can be trusted over the other
 * and the earlier of the two places is used: from there the island walks forward over
 * every level the slot's words mark done, whereas the later one may be a level the
 * progress never opened. */
static void checkSlot(int slot, uint8_t *progress)
{
    checkSlotProgress(slot, progress);
    checkSlotSecrets(slot, progress);
    int32_t world = get32(progress + PROGRESS_WORLD);
    if (world == 0)
        return;
    char what[48];
    int32_t index = get32(progress + PROGRESS_INDEX);
    const bool indexValid = index >= 0 && index < SAVE_LEVEL_WORDS;
    const int worldIndex = orderIndexOf(world);
    if (!indexValid) {
        const int32_t by = worldIndex >= 0 ? worldIndex : 0;
        snprintf(what, sizeof what, "slot %d level index", SAVE_SLOT_SHOWN(slot));
        replaced(what, index, by);
        index = by;
        put32(progress + PROGRESS_INDEX, index);
    }
    if (worldIndex < 0) {
        /* The level the slot's index stands for. */
        snprintf(what, sizeof what, "slot %d world", SAVE_SLOT_SHOWN(slot));
        replaced(what, world, levelOrder(index));
        put32(progress + PROGRESS_WORLD, levelOrder(index));
    } else if (worldIndex != index) {
        const int32_t earlier = worldIndex < index ? worldIndex : index;
        VxLog(VX_LOG_WARNING, CAT,
              "The save file's slot %d world %d and level index %d name different levels: level index %d "
              "(world %d) is used.",
              SAVE_SLOT_SHOWN(slot), world, index, earlier, levelOrder(earlier));
        put32(progress + PROGRESS_INDEX, earlier);
        put32(progress + PROGRESS_WORLD, levelOrder(earlier));
    }
    int32_t subLevel = get32(progress + PROGRESS_SUBLEVEL);
    if (subLevel < 0 || subLevel >= LEVEL_MAP_SLOTS) {
        snprintf(what, sizeof what, "slot %d sub-level", SAVE_SLOT_SHOWN(slot));
        replaced(what, subLevel, 0);
        put32(progress + PROGRESS_SUBLEVEL, 0);
    }
    int32_t lives = get32(progress + PROGRESS_LIVES);
    if (lives < 1 || lives > COLLECT_LIVES_MAX) {
        snprintf(what, sizeof what, "slot %d lives", SAVE_SLOT_SHOWN(slot));
        replaced(what, lives, PROGRESS_START_LIVES);
        put32(progress + PROGRESS_LIVES, PROGRESS_START_LIVES);
    }
}

/* Every value of a payload read from the file, checked in place. */
static void checkPayload(uint8_t *payload)
{
    OptionBlock block;
    memcpy(&block, payload + SAVE_OPTIONS_OFFSET, SAVE_OPTIONS_SIZE);
    checkOptions(&block);
    memcpy(payload + SAVE_OPTIONS_OFFSET, &block, SAVE_OPTIONS_SIZE);
    for (int slot = 0; slot < SAVE_SLOTS; slot++)
        checkSlot(slot, payload + SAVE_SLOT_PROGRESS_OFFSET(slot));
}

/* ---------------------------------------------------------------------------------- */
/* File                                                                               */
/* ---------------------------------------------------------------------------------- */

static void keepAside(const char *name)
{
    std::string kept;
    if (SaveManager::KeepAsideBlob(name, &kept))
        VxLog(VX_LOG_ERROR, CAT, "The unreadable save file was kept as %s.", kept.c_str());
    else
        VxLog(VX_LOG_ERROR, CAT, "The unreadable save file could not be kept aside; it will not be overwritten.");
}

/* The save file as the player finds it on the disk (its blob's path), for a line that
 * names it; the path as given when it names no blob. */
static std::string savePathForLog(void)
{
    char name[256];
    if (!SAVE_BlobName(s_savePath.c_str(), name, sizeof name))
        return s_savePath;
    return SaveManager::IsInitialized() ? SaveManager::BlobPath(name) : std::string(name);
}

/* The cause of the last failed write of the save file, as the player can act on it: a
 * folder that takes no new file is named as such; anything else is the file the write
 * failed on and the system's reason. Empty when the manager refused the write itself
 * (it has said why). */
static std::string writeCause(void)
{
    const BlobWriteError &e = s_writeError;
    if (!e.cause)
        return "";
    size_t slash = e.path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : e.path.substr(0, slash);
    if ((e.cause == EACCES || e.cause == EPERM || e.cause == EROFS) && access(folder.c_str(), W_OK) != 0)
        return "the folder " + folder + " cannot be written";
    return e.path + ": " + strerror(e.cause);
}

/* Whether name is the blob of the save file. */
static bool isSaveBlob(const char *name)
{
    char own[256];
    return SAVE_BlobName(s_savePath.c_str(), own, sizeof own) && strcmp(own, name) == 0;
}

/* SAVE_ReadFile with the blob's status: Missing when there is no file yet. */
static uint8_t *readSave(const char *path, uint8_t *payload, BlobStatus *statusOut)
{
    *statusOut = BlobStatus::Unreadable;
    if (!path || !payload)
        return NULL;
    char name[256];
    if (!SAVE_BlobName(path, name, sizeof name))
        return NULL;
    if (s_held.on && s_held.save && isSaveBlob(name)) {
        /* What the file will hold once the held write is made. */
        memcpy(payload, s_held.payload, SAVE_PAYLOAD_SIZE);
        return payload;
    }
    BlobStatus &status = *statusOut;
    std::vector<uint8_t> content = SaveManager::ReadBlob(name, &status);
    if (content.empty() && status == BlobStatus::Missing) {
        /* A first start: nothing is wrong, and the first save writes the file. */
        if (!s_missingSaid)
            VxLog(VX_LOG_INFO, CAT, "No save file yet: the defaults stand in until the first save writes %s.", name);
        s_missingSaid = true;
        return NULL;
    }
    if (content.empty()) {
        VxLog(VX_LOG_ERROR, CAT, "Error loading save file.");
        /* The player's file stays on the disk under another name: the defaults that the
         * caller writes next must not replace it. */
        if (status == BlobStatus::Corrupt || status == BlobStatus::Unreadable)
            keepAside(name);
        return NULL;
    }
    if (content.size() != SAVE_CONTENT_SIZE || memcmp(content.data(), SAVE_VERSION, 4) != 0) {
        VxLog(VX_LOG_ERROR, CAT, "Error loading save file, invalid save version.");
        keepAside(name);
        content.assign(SAVE_CONTENT_SIZE, 0);
        memcpy(content.data(), SAVE_VERSION, 4);
        SAVE_DefaultPayload(content.data() + 4);
    }
    memcpy(payload, content.data() + 4, SAVE_PAYLOAD_SIZE);
    checkPayload(payload);
    s_missingSaid = false;
    return payload;
}

uint8_t *SAVE_ReadFile(const char *path, void *platform, uint8_t *payload)
{
    (void)platform; /* only the path's file name is used */
    BlobStatus status;
    return readSave(path, payload, &status);
}

/* The payload into the blob, now. */
static int writeBlob(const char *name, const uint8_t *payload)
{
    uint8_t content[SAVE_CONTENT_SIZE];
    memcpy(content, SAVE_VERSION, 4);
    memcpy(content + 4, payload, SAVE_PAYLOAD_SIZE);
    if (!SaveManager::WriteBlob(name, content, sizeof content, &s_writeError)) {
        VxLog(VX_LOG_ERROR, CAT, "Error writing save file.");
        return -1;
    }
    return 0;
}

int SAVE_WriteFile(const char *path, void *platform, const uint8_t *payload)
{
    (void)platform;
    if (!path || !payload)
        return -1;
    char name[256];
    if (!SAVE_BlobName(path, name, sizeof name))
        return -1;
    if (s_held.on && isSaveBlob(name)) {
        memcpy(s_held.payload, payload, SAVE_PAYLOAD_SIZE);
        s_held.save = true;
        return 0;
    }
    return writeBlob(name, payload);
}

int SAVE_WriteConfig(const char *path)
{
    if (!path || !*path)
        return -1;
    if (s_held.on) {
        s_held.configPath = path;
        s_held.config = true;
        return 0;
    }
    return CONFIG_WriteFile(path, &g_GameConfig);
}

void SAVE_HoldWrites(void)
{
    s_held.on = true;
}

int SAVE_WritesHeld(void)
{
    return s_held.on;
}

int SAVE_ReleaseWrites(void)
{
    if (!s_held.on)
        return 0;
    s_held.on = false;
    int result = 0;
    char name[256];
    if (s_held.save && (!SAVE_BlobName(s_savePath.c_str(), name, sizeof name) || writeBlob(name, s_held.payload) != 0))
        result = -1;
    if (s_held.config && SAVE_WriteConfig(s_held.configPath.c_str()) != 0)
        result = -1;
    s_held.save = s_held.config = false;
    return result;
}

int SAVE_LoadGlobalData(void)
{
    uint8_t payload[SAVE_PAYLOAD_SIZE];
    SAVE_DefaultPayload(payload);
    if (!SAVE_ReadFile(s_savePath.c_str(), NULL, payload))
        return -1;
    /* Checked by the reader: what is written back is what the game now uses. */
    memcpy(&g_OptionBlock, payload + SAVE_OPTIONS_OFFSET, SAVE_OPTIONS_SIZE);
    if (SAVE_WriteFile(s_savePath.c_str(), NULL, payload) != 0) {
        VxLog(VX_LOG_ERROR, CAT, "Error saving global data.");
        return -1;
    }
    return 0;
}

int SAVE_SaveGlobalDataParts(void)
{
    uint8_t payload[SAVE_PAYLOAD_SIZE];
    SAVE_DefaultPayload(payload);
    BlobStatus status;
    if (!readSave(s_savePath.c_str(), payload, &status)) {
        /* No file yet was said by the read; anything else is a fault. */
        if (status != BlobStatus::Missing)
            VxLog(VX_LOG_ERROR, CAT, "Save file not found.");
        SAVE_DefaultPayload(payload);
    }
    memcpy(payload + SAVE_OPTIONS_OFFSET, &g_OptionBlock, SAVE_OPTIONS_SIZE);
    int failed = 0;
    /* A config.ini that could not be written is reported, and the save file is still
     * written: the two are independent, and config.ini holds settings only, so it is
     * said in the words the option panels use, never as a save of the progress. */
    if (!s_configPath.empty() && SAVE_WriteConfig(s_configPath.c_str()) != 0) {
        VxLog(VX_LOG_ERROR, CAT, "Settings could not be saved: %s was not written.", s_configPath.c_str());
        failed |= SAVE_GLOBAL_CONFIG_FAILED;
    }
    if (SAVE_WriteFile(s_savePath.c_str(), NULL, payload) != 0) {
        VxLog(VX_LOG_ERROR, CAT, "Error saving global data.");
        failed |= SAVE_GLOBAL_FILE_FAILED;
    }
    return failed;
}

int SAVE_SaveGlobalData(void)
{
    return SAVE_SaveGlobalDataParts() != 0 ? -1 : 0;
}

/* ---------------------------------------------------------------------------------- */
/* Slots                                                                              */
/* ---------------------------------------------------------------------------------- */

static int jigsawFlagsSet(void)
{
    int count = 0;
    if (s_link.playerControl) {
        for (int k = 0; k < 8; k++)
            count += s_link.playerControl[k] != 0;
    } else if (s_link.progress) {
        count = piecesOf(s_link.progress);
    }
    return count;
}

/* The jigsaw pieces packed in a progress block. */
static int piecesOf(const uint8_t *progress)
{
    int count = 0;
    const int32_t packed = get32(progress + PROGRESS_JIGSAW);
    for (int k = 0; k < 8; k++)
        count += (packed >> (7 - k)) & 1;
    return count;
}

/* The completion percentage of a progress block's level words with pieces jigsaw pieces. */
static int percentOf(const uint8_t *progress, int pieces)
{
    float sum = 0.0f;
    for (int i = 0; i < SAVE_LEVEL_WORDS; i++) {
        uint16_t w = levelWord(progress, i);
        if ((w & 0x8000) && i % 10 < 8)
            sum += 1.0f;
        uint16_t creatures = w & 0x7fff;
        if (creatures >= 1 && creatures <= 6)
            sum += (float)creatures * 0.38194445f;
    }
    sum += (float)pieces;
    return (int)floorf(sum);
}

int SAVE_GetProgressPercent(void)
{
    if (!s_link.progress)
        return 0;
    return percentOf(s_link.progress, jigsawFlagsSet());
}

/* Level order of the islands, then the last world, then 0 beyond the end. */
static int levelOrder(int index)
{
    static const uint8_t inWorld[10] = {0, 1, 2, 3, 8, 4, 5, 6, 7, 9};
    if (index < 0 || index >= 45)
        return 0;
    if (index >= 40)
        return 50 + (index - 40);
    return 10 * (index / 10 + 1) + inWorld[index % 10];
}

int SAVE_ReachedLevel(const uint8_t *progress)
{
    if (!progress)
        return 0;
    int reached = 0;
    int open40 = (levelWord(progress, 40) & 0x4000) != 0;
    for (int i = 0; i < 45; i++) {
        if (i == 39 && !open40)
            break;
        if (levelWord(progress, i) & 0x8000) {
            reached = i + 1;
            if (i >= 43)
                break;
        }
    }
    return levelOrder(reached);
}

static void refreshProgress(void)
{
    uint8_t *p = s_link.progress;
    if (!p)
        return;
    if (s_link.world)
        put32(p + PROGRESS_WORLD, *s_link.world);
    if (s_link.subLevel)
        put32(p + PROGRESS_SUBLEVEL, *s_link.subLevel);
    if (s_link.progressIndex)
        put32(p + PROGRESS_INDEX, *s_link.progressIndex);
    if (s_link.lives)
        put32(p + PROGRESS_LIVES, *s_link.lives);
    if (s_link.playerControl) {
        int32_t packed = 0;
        for (int k = 0; k < 8; k++)
            if (s_link.playerControl[k])
                packed |= 1 << (7 - k);
        put32(p + PROGRESS_JIGSAW, packed);
        for (int k = 0; k < 8; k++)
            p[PROGRESS_OPEN_FLAGS + k] = (uint8_t)s_link.playerControl[8 + k];
    }
    if (s_link.codeFlags) {
        /* Only an unlocked secret is stored as on, as the reader takes a slot: a flag
         * switched on without its code (by the debug overlay) lasts for the run. */
        const int32_t unlocked = get32(p + PROGRESS_SECRETS_UNLOCKED);
        int32_t packed = 0;
        for (int k = 0; k < SAVE_SECRETS; k++)
            if (s_link.codeFlags[SaveSecretCodeFlag[k]] && (unlocked >> k & 1))
                packed |= 1 << k;
        put32(p + PROGRESS_CODE_FLAGS, packed);
    }
    put32(p + PROGRESS_PERCENT, SAVE_GetProgressPercent());
}

/* The progress block (null: the one the file holds) into the slot, with its description
 * line and the option block; 0, or -1. */
static int storeSlot(int slot, const uint8_t *from)
{
    uint8_t payload[SAVE_PAYLOAD_SIZE];
    SAVE_DefaultPayload(payload);
    BlobStatus status;
    if (!readSave(s_savePath.c_str(), payload, &status)) {
        /* No file yet is no read failure: the defaults stand in for the other slots (the
         * payload still holds them) and this save writes the file. A file that is there
         * and could not be read stays unwritten. */
        if (status != BlobStatus::Missing) {
            VxLog(VX_LOG_ERROR, CAT, "Error saving slot %d: %s could not be read.", SAVE_SLOT_SHOWN(slot),
                  savePathForLog().c_str());
            return -1;
        }
    }
    uint8_t *progress = payload + SAVE_SLOT_PROGRESS_OFFSET(slot);
    if (from)
        memcpy(progress, from, SAVE_PROGRESS_SIZE);

    int level = SAVE_ReachedLevel(progress);
    const char *label = s_link.levelLabel ? s_link.levelLabel(level) : NULL;
    char labelText[32];
    SDL_strlcpy(labelText, label ? label : "", sizeof labelText);

    /* Each database text is copied before the next look-up replaces it. */
    char format[65];
    SDL_strlcpy(format, GetDbText("GameName"), sizeof format);
    int32_t lives = get32(progress + PROGRESS_LIVES);
    char lifeText[32];
    SDL_strlcpy(lifeText, GetDbText(lives == 2 ? "Life" : "Lives"), sizeof lifeText);
    int pieces = piecesOf(progress);
    const SaveTemplateArg args[6] = {
        {labelText, 0}, {NULL, lives - 1}, {lifeText, 0},
        {NULL, pieces}, {pieces == 1 ? "" : "s", 0}, {NULL, get32(progress + PROGRESS_PERCENT)},
    };
    char description[SAVE_DESCRIPTION_SIZE];
    SAVE_FormatTemplate(description, sizeof description, format, args, 6);
    memset(payload + SAVE_SLOT_OFFSET(slot), 0, SAVE_DESCRIPTION_SIZE);
    memcpy(payload + SAVE_SLOT_OFFSET(slot), description, strlen(description) + 1);

    memcpy(payload + SAVE_OPTIONS_OFFSET, &g_OptionBlock, SAVE_OPTIONS_SIZE);
    if (SAVE_WriteFile(s_savePath.c_str(), NULL, payload) != 0) {
        const std::string cause = writeCause();
        VxLog(VX_LOG_ERROR, CAT, "Error saving slot %d: %s was not written%s%s.", SAVE_SLOT_SHOWN(slot),
              savePathForLog().c_str(), cause.empty() ? "" : ": ", cause.c_str());
        return -1;
    }
    return 0;
}

/* Whether slot is one of the file's; an error line when not. */
static bool slotInRange(int slot)
{
    if (slot >= 0 && slot < SAVE_SLOTS)
        return true;
    VxLog(VX_LOG_ERROR, CAT, "Error saving slot %d: the game has slots 1 to %d.", SAVE_SLOT_SHOWN(slot), SAVE_SLOTS);
    return false;
}

int SAVE_SaveSlot(int slot)
{
    if (!slotInRange(slot))
        return -1;
    refreshProgress();
    return storeSlot(slot, s_link.progress);
}

int SAVE_SaveSlotProgress(int slot, const uint8_t *progress)
{
    if (!slotInRange(slot) || !progress)
        return -1;
    return storeSlot(slot, progress);
}

int SAVE_LoadSlot(void)
{
    uint8_t payload[SAVE_PAYLOAD_SIZE];
    SAVE_DefaultPayload(payload);
    if (!SAVE_ReadFile(s_savePath.c_str(), NULL, payload))
        return -1;
    int slot = g_OptionBlock.currentSlot;
    if (slot >= SAVE_SLOTS) {
        VxLog(VX_LOG_ERROR, CAT, "Invalid save slot %d.", SAVE_SLOT_SHOWN(slot));
        return -1;
    }
    const uint8_t *saved = payload + SAVE_SLOT_PROGRESS_OFFSET(slot);
    uint8_t *p = s_link.progress;
    if (!p)
        return 0;
    if (get32(saved + PROGRESS_WORLD) == 0) {
        /* Every game's progress is in a world (10 and on); a slot never stored, or
         * deleted, holds zeros, and its zero lives would start the level with none. */
        VxLog(VX_LOG_INFO, CAT, "Slot %d holds no game: a new game's progress is loaded.", SAVE_SLOT_SHOWN(slot));
        memset(p, 0, SAVE_PROGRESS_SIZE);
        p[PROGRESS_ACHIEVEMENTS] = 1;
        if (s_link.newGame)
            s_link.newGame();
        if (s_link.codeFlags)
            for (int k = 0; k < SAVE_SECRETS; k++)
                s_link.codeFlags[SaveSecretCodeFlag[k]] = 0;
        refreshProgress();
        return 0;
    }
    memcpy(p, saved, SAVE_PROGRESS_SIZE);
    if (s_link.world)
        *s_link.world = get32(p + PROGRESS_WORLD);
    if (s_link.subLevel)
        *s_link.subLevel = get32(p + PROGRESS_SUBLEVEL);
    if (s_link.progressIndex)
        *s_link.progressIndex = get32(p + PROGRESS_INDEX);
    if (s_link.lives)
        *s_link.lives = get32(p + PROGRESS_LIVES);
    if (s_link.playerControl) {
        int32_t packed = get32(p + PROGRESS_JIGSAW);
        for (int k = 0; k < 8; k++)
            s_link.playerControl[k] = (packed >> (7 - k)) & 1;
        for (int k = 0; k < 8; k++)
            s_link.playerControl[8 + k] = p[PROGRESS_OPEN_FLAGS + k];
    }
    if (s_link.codeFlags) {
        int32_t packed = get32(p + PROGRESS_CODE_FLAGS);
        for (int k = 0; k < SAVE_SECRETS; k++)
            s_link.codeFlags[SaveSecretCodeFlag[k]] = (packed >> k) & 1;
    }
    return 0;
}

/* ---------------------------------------------------------------------------------- */
/* Description template                                                               */
/* ---------------------------------------------------------------------------------- */

int SAVE_FormatTemplate(char *out, size_t size, const char *format, const SaveTemplateArg *args, int count)
{
    if (!out || size == 0)
        return 0;
    std::string text;
    int next = 0;
    const char *p = format ? format : "";
    while (*p) {
        if (*p != '%') {
            text += *p++;
            continue;
        }
        if (p[1] == '%') {
            text += '%';
            p += 2;
            continue;
        }
        /* %[flags][width][.precision]conversion, nothing more. */
        const char *start = p++;
        while (*p && strchr("-+ 0#", *p))
            p++;
        for (int digits = 0; *p >= '0' && *p <= '9' && digits < 3; digits++)
            p++;
        if (*p == '.') {
            p++;
            for (int digits = 0; *p >= '0' && *p <= '9' && digits < 3; digits++)
                p++;
        }
        char conversion = *p;
        int isText = conversion == 's';
        int isNumber = conversion && strchr("diuxX", conversion);
        if (!isText && !isNumber) {
            /* Not a conversion these arguments can fill: copied as it stands. */
            text.append(start, (size_t)(p - start));
            continue;
        }
        p++;
        std::string conversionText(start, (size_t)(p - start));
        if (next >= count || (isText != (args[next].text != NULL))) {
            text += conversionText;
            continue;
        }
        char piece[128];
        if (isText)
            snprintf(piece, sizeof piece, conversionText.c_str(), args[next].text);
        else
            snprintf(piece, sizeof piece, conversionText.c_str(), args[next].number);
        next++;
        text += piece;
    }
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    memcpy(out, text.data(), n);
    out[n] = '\0';
    return (int)n;
}
