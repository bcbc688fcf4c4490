/*
 * achievements.h -- achievements over the store kit: twenty achievement ids, each with a
 * float statistic named by the id followed by "Stat", unlocked when the statistic
 * reaches the id's threshold from the achievements configuration file "kelvoch".
 *
 * The game reports through ACHIEVEMENTS_IncrementAchievement and its siblings; at the end
 * of every level ACHIEVEMENTS_EvaluateLevelEnd derives nine kinds of values from the
 * progress and the level's tracking flags and records the level as completed.
 * AchievementManager holds the store session: sign-in (LoadGOGConfig, with the client
 * credentials of "GalaxyConfig.json"), the statistics request and the set and get
 * operations. Without the store, its credentials or a configuration file that matches
 * the game database's digest, every report is refused with a logged error and the game
 * goes on unchanged.
 *
 * "kelvoch" is stored scrambled: byte i is the JSON text's byte i XOR byte i mod 4 of a
 * four-byte key. The key is the setting AchievementsKey of config.ini's [Config] (eight
 * hexadecimal digits, first key byte first), "4B656C76" when absent. The client secret
 * is used only for the sign-in: it is never logged or kept by the game.
 *
 * Both files are read from the game's folder (ACHIEVEMENTS_SetGameFolder).
 *
 * Messages go to SDL's error log. Main thread only; the store's callbacks arrive inside
 * its ProcessData, which is called only while a sign-in or statistics request waits
 * (at most 5 s each).
 *
 * Platform services, all in one place: the store kit (platform/storekit), the game
 * database's digest check, the option block (noHit, noKill, noCollect), the live progress
 * block, SDL's performance counter and log.
 */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

struct TarqDatabase;

#define ACHIEVEMENTS_CONFIG_FILE "kelvoch"
#define ACHIEVEMENTS_GALAXY_CONFIG "GalaxyConfig.json"
#define ACHIEVEMENTS_DEFAULT_KEY 0x4B656C76u /* "Kelv" */
#define ACHIEVEMENTS_WAIT_NS 4999999999ull   /* the longest wait for a store answer */

/* The running level's record for the level-end achievements: set by the strat system
 * (the collectables, a creature taken back, a foe's death, a boss losing health or
 * defeated), read by ACHIEVEMENTS_EvaluateLevelEnd, cleared by it and by the island's
 * entry before the next level. */
typedef struct LevelAchievementFlagsRecord {
    int32_t killed;    /* an enemy was killed */
    int32_t collected; /* something was collected */
    int32_t hit;       /* the hero was hit */
    int32_t creatures; /* creatures collected in the level, 0..6 */
} LevelAchievementFlagsRecord;
extern LevelAchievementFlagsRecord LevelAchievementFlags;

/* A record of the local store "achievements.dat" (80 bytes, consecutive in the blob). */
#define ACHIEVEMENTS_LOCAL_BLOB "achievements.dat"
#define ACHIEVEMENT_NAME_SIZE 64 /* NUL-terminated: at most 63 characters */
typedef struct AchievementRecord {
    char name[ACHIEVEMENT_NAME_SIZE];
    double value;
    uint8_t unlocked;
    uint8_t padding[7];
} AchievementRecord;
static_assert(sizeof(AchievementRecord) == 80, "the blob's record size");

class AchievementManager {
public:
    /* Loads the configuration, signs in, requests the user's statistics; true when ready
     * (and stays so). */
    static bool Initialize();
    /* Shuts the store down, forgets the user; true. */
    static bool Shutdown();
    /* The statistic id + "Stat" of the signed-in user; 0 when not initialised. */
    static double GetAchievementValue(const char *id);
    /* Sets the statistic, unlocks at the threshold, stores; false when not initialised or
     * the id has no threshold in the configuration. */
    static bool SetAchievementValue(const char *id, double value);
    static bool IncrementAchievementValue(const char *id, double delta);
    /* Stores the statistics and achievements; false when not initialised. */
    static bool WriteAchievements();
    /* The configuration file's raw bytes (empty with a logged line when it cannot be read). */
    static std::vector<uint8_t> ReadConfigFile();
    /* Reads, unscrambles and parses the configuration; false on any failure. */
    static bool LoadConfig();
    /* XOR with the scrambling key (scrambles and unscrambles alike). */
    static void ScrambleBytes(uint8_t *bytes, size_t count);
    static bool IsInitialized();

    /* The local store, a back end without the store kit: the records of
     * "achievements.dat" in the save manager's folder. InitializeLocal initialises the
     * save manager (unless it is already), loads the configuration, reads the records,
     * adds a zeroed one for every configured id without one and writes them back; true
     * when written. While the local store is in use WriteAchievements writes the
     * records. A blob that exists but does not read whole is kept aside before the
     * first write, never overwritten. */
    static bool InitializeLocal();
    static bool ShutdownLocal();
    /* The records of the blob; false (no records, logged) when it is missing, empty or
     * not a whole number of records. */
    static bool ReadAchievements();
    /* A zeroed record for every configuration member that has none (exact name). */
    static void MergeConfig();
    /* (id, value): false without a record or a threshold; an unlocked record stays as it
     * is; at or above the threshold the value is the threshold and it is unlocked. */
    static bool SetAchievementValueLocal(const char *id, double value);
    /* Writes the records as the blob name; false (logged) when there are none or the
     * write fails. */
    static bool WriteBlobDataFromType(const char *name, const std::vector<AchievementRecord> &records);
    static const std::vector<AchievementRecord> &LocalRecords();
};

/* The folder "kelvoch" and "GalaxyConfig.json" are read from: the game's own (the
 * executable's), so that a game started from any working folder finds them. Until it is
 * set (and after ACHIEVEMENTS_Reset) the names are used as they stand. */
void ACHIEVEMENTS_SetGameFolder(const char *folder);
/* Signs in to the store; true when a user is signed in. */
bool LoadGOGConfig(void);
/* The signed-in user's id, 0 when none. */
uint64_t ACHIEVEMENTS_UserId(void);

/* Checks the configuration file against the database digest and initialises the manager. */
void ACHIEVEMENTS_Init(struct TarqDatabase *db);
void ACHIEVEMENTS_Shutdown(void);
/* Reports; nothing while the progress block's achievements byte is 0. */
void ACHIEVEMENTS_IncrementAchievement(const char *id, double delta);
void ACHIEVEMENTS_SetAchievement(const char *id, double value);
void ACHIEVEMENTS_WriteAchievements(void);
/* Clears the level's three tracking flags and its creature count (the level start). */
void ACHIEVEMENTS_ResetLevelFlags(void);
/* The level-end rules; returns the progress index. */
int ACHIEVEMENTS_EvaluateLevelEnd(void);
/* The scrambling key in force (the setting's value). */
void ACHIEVEMENTS_SetKey(uint32_t key);
uint32_t ACHIEVEMENTS_GetKey(void);
/* Tests: the longest wait for a store answer, in nanoseconds. */
void ACHIEVEMENTS_SetWaitLimit(uint64_t ns);
/* Back to program start (the store kit shut down, nothing signed in). */
void ACHIEVEMENTS_Reset(void);
