/*
 * achievements.cpp -- the achievement manager over the store kit, the configuration
 * file, the reports and the level-end rules.
 */
#include "source/csource/app/achievements.h"

#include <SDL.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <rapidjson/document.h>

#include "formats/jsonparse.h"
#include "platform/storekit/storekit.h"
#include "source/csource/app/save.h"
#include "source/csource/app/savemanager.h"
#include "source/csource/app/tarqdb.h"
#include "source/csource/strat/strat.h"
#include "source/csource/world/levelstate.h"

#define LOG_ERROR(...) SDL_LogError(SDL_LOG_CATEGORY_ERROR, __VA_ARGS__)
/* What follows from a condition already said once (a report while achievements are off). */
#define LOG_QUIET(...) SDL_LogDebug(SDL_LOG_CATEGORY_APPLICATION, __VA_ARGS__)

#define NO_KILL_SLOTS 5
#define NO_KILL_FREE 56    /* a noKill slot holding 56 or more is free */
#define NO_COLLECT_FREE 55 /* a noCollect slot holding 55 or more is free */
#define NO_HIT_FLAGS 9
#define LEVEL_WORDS_COUNTED 50
#define CREATURES_ALL 6
#define CONFIG_FILE_MAX (1u << 20) /* bytes; both files are a few hundred, no real one nears this */

LevelAchievementFlagsRecord LevelAchievementFlags;

namespace {

uint32_t s_key = ACHIEVEMENTS_DEFAULT_KEY;
uint64_t s_waitLimit = ACHIEVEMENTS_WAIT_NS;
uint64_t s_userId;
bool s_initialised;
rapidjson::Document s_config;
/* The game's folder, where the configuration and the credentials lie; empty: the names
 * as they stand. */
std::string s_folder;

/* The full path of one of the game's files. */
std::string in_game_folder(const char *name)
{
    return s_folder.empty() ? std::string(name) : s_folder + "/" + name;
}

class GOGAuthListener : public galaxy::api::IAuthListener {
public:
    bool done = false, failed = false;
    void OnAuthSuccess() override
    {
        s_userId = galaxy::api::User() ? galaxy::api::User()->GetGalaxyID() : 0;
        done = true;
    }
    void OnAuthFailure(galaxy::api::FailureReason reason) override
    {
        /* The game plays the same without the store: a sign-in that does not happen is
         * said once, with what it means for the run. An offline store is the usual case
         * here; any other refusal is worth a warning. */
        if (reason == galaxy::api::FAILURE_REASON_GALAXY_SERVICE_NOT_AVAILABLE)
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                        "Store: offline (sign-in answered %X); achievements are off for this run.", (unsigned)reason);
        else
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
                        "Store: the sign-in failed with %X; achievements are off for this run.", (unsigned)reason);
        done = failed = true;
    }
    void OnAuthLost() override
    {
        LOG_ERROR("AchievementManager: GOG Auth lost.");
        done = true;
    }
};

class GOGStatsListener : public galaxy::api::IUserStatsAndAchievementsRetrieveListener,
                         public galaxy::api::IStatsAndAchievementsStoreListener {
public:
    bool done = false, failed = false;
    void OnUserStatsAndAchievementsRetrieveSuccess(galaxy::api::GalaxyID) override { done = true; }
    void OnUserStatsAndAchievementsRetrieveFailure(galaxy::api::GalaxyID, galaxy::api::FailureReason reason) override
    {
        LOG_ERROR("GOGListener::OnUserStatsAndAchievementsRetrieveFailure Failed with %X.", (unsigned)reason);
        done = failed = true;
    }
    void OnUserStatsAndAchievementsStoreSuccess() override { done = true; }
    void OnUserStatsAndAchievementsStoreFailure(galaxy::api::FailureReason reason) override
    {
        LOG_ERROR("GOGListener::OnUserStatsAndAchievementsStoreFailure Failed with %X.", (unsigned)reason);
        done = true;
    }
};

GOGAuthListener s_auth;
GOGStatsListener s_stats;

/* The local store's state. */
struct LocalStore {
    bool inUse;
    bool damaged; /* the blob is there but did not read whole: kept aside before a write */
    std::vector<AchievementRecord> records;
};
LocalStore s_local;

/* A whole file; false when it does not open or read. Only a
 * plain file of at most CONFIG_FILE_MAX bytes is read (logged otherwise): a FIFO would
 * hold the start-up for ever and a device such as /dev/zero never ends. The open does
 * not block, so a FIFO is seen for what it is before anything waits on it. */
bool read_whole(const char *name, std::vector<uint8_t> &out, bool *opened)
{
    out.clear();
    *opened = false;
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        LOG_ERROR("AchievementManager: %s is not a file.", name);
        close(fd);
        return false;
    }
    *opened = true;
    if (st.st_size > (off_t)CONFIG_FILE_MAX) {
        LOG_ERROR("AchievementManager: %s is larger than %u bytes.", name, CONFIG_FILE_MAX);
        close(fd);
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE *f = fdopen(fd, "rb");
    if (!f) {
        close(fd);
        return false;
    }
    /* The size may still grow while read: the bound holds on what is read, too. */
    uint8_t buffer[4096];
    size_t n;
    bool ok = true;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) {
        if (out.size() + n > CONFIG_FILE_MAX) {
            LOG_ERROR("AchievementManager: %s is larger than %u bytes.", name, CONFIG_FILE_MAX);
            ok = false;
            break;
        }
        out.insert(out.end(), buffer, buffer + n);
    }
    ok = ok && !ferror(f);
    fclose(f);
    if (!ok)
        out.clear();
    return ok && !out.empty();
}

/* Past a UTF-8 byte-order mark, each of its bytes skipped when present in order. */
size_t skip_bom(const std::vector<uint8_t> &bytes)
{
    size_t i = 0;
    static const uint8_t bom[3] = {0xEF, 0xBB, 0xBF};
    for (uint8_t b : bom)
        if (i < bytes.size() && bytes[i] == b)
            i++;
    return i;
}

/* Calls ProcessData until *done, at most the wait limit; false when it ran out. */
bool wait_for(const bool *done)
{
    uint64_t start = SDL_GetPerformanceCounter();
    uint64_t frequency = SDL_GetPerformanceFrequency();
    while (!*done) {
        galaxy::api::ProcessData();
        if (*done)
            break;
        uint64_t elapsed = SDL_GetPerformanceCounter() - start;
        uint64_t ns = (uint64_t)((double)elapsed * 1e9 / (double)frequency);
        if (ns > s_waitLimit)
            return false;
        SDL_Delay(1);
    }
    return true;
}

bool enabled()
{
    return g_progress.bytes[PROGRESSBLOCK_ACHIEVEMENTS] != 0;
}

/* Puts index into the first free slot unless it stands in one; the number of slots
 * holding a level. */
int count_slot(uint32_t slots[NO_KILL_SLOTS], uint32_t index, uint32_t freeFrom)
{
    bool present = false;
    for (int i = 0; i < NO_KILL_SLOTS; i++)
        present = present || slots[i] == index;
    if (!present)
        for (int i = 0; i < NO_KILL_SLOTS; i++)
            if (slots[i] >= freeFrom) {
                slots[i] = index;
                break;
            }
    int n = 0;
    for (int i = 0; i < NO_KILL_SLOTS; i++)
        n += slots[i] < freeFrom;
    return n;
}

} // namespace

bool AchievementManager::IsInitialized()
{
    return s_initialised;
}

void AchievementManager::ScrambleBytes(uint8_t *bytes, size_t count)
{
    for (size_t i = 0; i < count; i++)
        bytes[i] ^= (uint8_t)(s_key >> (24 - 8 * (i % 4)));
}

std::vector<uint8_t> AchievementManager::ReadConfigFile()
{
    std::vector<uint8_t> bytes;
    bool opened;
    if (!read_whole(in_game_folder(ACHIEVEMENTS_CONFIG_FILE).c_str(), bytes, &opened)) {
        if (!opened)
            LOG_ERROR("AchievementManager::Initialize: Failed to open config file.");
        else
            LOG_ERROR("AchievementManager::Initialize: Config read failed.");
        bytes.clear();
    }
    return bytes;
}

bool AchievementManager::LoadConfig()
{
    std::vector<uint8_t> bytes = ReadConfigFile();
    if (bytes.empty())
        return false;
    ScrambleBytes(bytes.data(), bytes.size());
    size_t start = skip_bom(bytes);
    std::string text(bytes.begin() + (long)start, bytes.end());
    if (!JSON_ParseText(text.c_str(), text.size(), &s_config, nullptr) || !s_config.IsObject()) {
        LOG_ERROR("AchievementManager::Initialize: Config JSON parse failed.");
        s_config.SetNull();
        return false;
    }
    return true;
}

bool LoadGOGConfig(void)
{
    if (s_userId != 0)
        return true;
    if (s_auth.done && s_auth.failed)
        return false;
    std::vector<uint8_t> bytes;
    bool opened;
    if (!read_whole(in_game_folder(ACHIEVEMENTS_GALAXY_CONFIG).c_str(), bytes, &opened)) {
        LOG_ERROR(opened ? "LoadGOGConfig: GalaxyConfig.json read failed."
                         : "LoadGOGConfig: Failed to open GalaxyConfig.json.");
        return false;
    }
    size_t start = skip_bom(bytes);
    std::string text(bytes.begin() + (long)start, bytes.end());
    rapidjson::Document doc;
    if (!JSON_ParseText(text.c_str(), text.size(), &doc, nullptr) || !doc.IsObject()) {
        LOG_ERROR("LoadGOGConfig: GalaxyConfig.json JSON parse failed.");
        return false;
    }
    if (!doc.HasMember("client_id") || !doc["client_id"].IsString()) {
        LOG_ERROR("LoadGOGConfig: GalaxyConfig.json missing client_id.");
        return false;
    }
    if (!doc.HasMember("client_secret") || !doc["client_secret"].IsString()) {
        LOG_ERROR("LoadGOGConfig: GalaxyConfig.json missing client_secret.");
        return false;
    }
    s_auth.done = s_auth.failed = false;
    galaxy::api::InitOptions options;
    options.clientID = doc["client_id"].GetString();
    options.clientSecret = doc["client_secret"].GetString();
    /* The store's own files lie beside its credentials. */
    const std::string folder = s_folder.empty() ? std::string(".") : s_folder;
    options.configFilePath = folder.c_str();
    galaxy::api::Init(options);
    /* The parsed text held the secret: it goes with the document here. */
    doc.SetNull();
    if (galaxy::api::User())
        galaxy::api::User()->SignInGalaxy(&s_auth);
    if (!wait_for(&s_auth.done))
        return false;
    /* A lost sign-in ends the wait without a user: that is a failure, not a success. */
    return !s_auth.failed && s_userId != 0;
}

uint64_t ACHIEVEMENTS_UserId(void)
{
    return s_userId;
}

bool AchievementManager::Initialize()
{
    if (s_initialised)
        return true;
    if (!LoadConfig())
        return false;
    if (!LoadGOGConfig())
        return false;
    s_stats.done = s_stats.failed = false;
    if (galaxy::api::Stats())
        galaxy::api::Stats()->RequestUserStatsAndAchievements(s_userId, &s_stats);
    if (!wait_for(&s_stats.done))
        return false;
    s_initialised = !s_stats.failed;
    return s_initialised;
}

bool AchievementManager::Shutdown()
{
    galaxy::api::Shutdown();
    s_userId = 0;
    return true;
}

double AchievementManager::GetAchievementValue(const char *id)
{
    if (!s_initialised) {
        LOG_QUIET("AchievementManager::GetAchievementValue: Achievements not initialized.");
        return 0.0;
    }
    std::string stat = std::string(id ? id : "") + "Stat";
    return galaxy::api::Stats()->GetStatFloat(stat.c_str(), s_userId);
}

bool AchievementManager::SetAchievementValue(const char *id, double value)
{
    if (!s_initialised) {
        LOG_QUIET("AchievementManager::SetAchievementValue: Achievements not initialized.");
        return false;
    }
    if (!id)
        return false;
    std::string stat = std::string(id) + "Stat";
    galaxy::api::Stats()->SetStatFloat(stat.c_str(), (float)value);
    if (!s_config.IsObject() || !s_config.HasMember(id) || !s_config[id].IsObject())
        return false;
    const rapidjson::Value &entry = s_config[id];
    if (!entry.HasMember("threshold") || !entry["threshold"].IsNumber())
        return false;
    if (value >= entry["threshold"].GetDouble())
        galaxy::api::Stats()->SetAchievement(id);
    galaxy::api::Stats()->StoreStatsAndAchievements(&s_stats);
    return true;
}

bool AchievementManager::IncrementAchievementValue(const char *id, double delta)
{
    return SetAchievementValue(id, GetAchievementValue(id) + delta);
}

bool AchievementManager::WriteAchievements()
{
    if (s_local.inUse) {
        if (WriteBlobDataFromType(ACHIEVEMENTS_LOCAL_BLOB, s_local.records))
            return true;
        LOG_ERROR("AchievementManager::Initialize: Failed to update blob.");
        return false;
    }
    if (!s_initialised)
        return false;
    galaxy::api::Stats()->StoreStatsAndAchievements(&s_stats);
    return true;
}

void ACHIEVEMENTS_SetKey(uint32_t key)
{
    s_key = key;
}

uint32_t ACHIEVEMENTS_GetKey(void)
{
    return s_key;
}

void ACHIEVEMENTS_SetWaitLimit(uint64_t ns)
{
    s_waitLimit = ns;
}

void ACHIEVEMENTS_Init(TarqDatabase *db)
{
    std::vector<uint8_t> bytes = AchievementManager::ReadConfigFile();
    if (!TARQDB_CheckAchievementHash(db, std::vector<uint8_t>(bytes))) {
        LOG_ERROR("Error initializing AchievementManager: Invalid achievements file.");
        return;
    }
    if (AchievementManager::Initialize())
        return;
    /* A refused sign-in has said so, with its consequence, already. */
    if (s_auth.done && s_auth.failed)
        LOG_QUIET("AchievementManager: not initialised, the store did not sign in.");
    else
        LOG_ERROR("Error initializing AchievementManager.");
}

/* A report refused because achievements are off for the run (the start said why): not
 * a fault of its own. */
static bool off_for_the_run(void)
{
    return !AchievementManager::IsInitialized() && !s_local.inUse;
}

void ACHIEVEMENTS_Shutdown(void)
{
    if (!AchievementManager::Shutdown())
        LOG_ERROR("Error shutting down AchievementManager.");
}

void ACHIEVEMENTS_IncrementAchievement(const char *id, double delta)
{
    if (!enabled())
        return;
    if (AchievementManager::IncrementAchievementValue(id, delta))
        return;
    if (off_for_the_run())
        LOG_QUIET("ACHIEVEMENTS_IncrementAchievement: %s not reported, achievements are off.", id ? id : "(null)");
    else
        LOG_ERROR("ACHIEVEMENTS_IncrementAchievement: Increment Achievement failed.");
}

void ACHIEVEMENTS_SetAchievement(const char *id, double value)
{
    if (!enabled())
        return;
    if (AchievementManager::SetAchievementValue(id, value))
        return;
    if (off_for_the_run())
        LOG_QUIET("ACHIEVEMENTS_SetAchievement: %s not reported, achievements are off.", id ? id : "(null)");
    else
        LOG_ERROR("ACHIEVEMENTS_IncrementAchievement: Increment Achievement failed.");
}

void ACHIEVEMENTS_WriteAchievements(void)
{
    if (!enabled())
        return;
    if (AchievementManager::WriteAchievements())
        return;
    if (off_for_the_run())
        LOG_QUIET("ACHIEVEMENTS_WriteAchievements: nothing to write, achievements are off.");
    else
        LOG_ERROR("ACHIEVEMENTS_WriteAchievements: failed.");
}

void ACHIEVEMENTS_ResetLevelFlags(void)
{
    /* The creature count starts again with the flags: kept, it would carry one level's
     * rescues into the next level's word and its "collectSix". */
    LevelAchievementFlags = LevelAchievementFlagsRecord{};
}

int ACHIEVEMENTS_EvaluateLevelEnd(void)
{
    int P = ProgressGetI32(&g_progress, PROGRESSBLOCK_LEVEL_INDEX);
    int L = ProgressGetI32(&g_progress, PROGRESSBLOCK_WORLD);
    int n = LevelAchievementFlags.creatures;
    bool inProgress = P >= 0 && P < PROGRESSBLOCK_LEVEL_WORD_COUNT;
    if (enabled()) {
        if (n == CREATURES_ALL)
            ACHIEVEMENTS_IncrementAchievement("collectSix", 1.0);
        int total = 0;
        for (int i = 0; i < LEVEL_WORDS_COUNTED; i++)
            total += ProgressGetLevelWord(&g_progress, i) & 0xFF;
        int here = inProgress ? ProgressGetLevelWord(&g_progress, P) & 0xFF : 0;
        if (n > here)
            total += n - here;
        ACHIEVEMENTS_SetAchievement("allPlimms", total);
        if (!LevelAchievementFlags.killed) {
            uint32_t slots[NO_KILL_SLOTS];
            memcpy(slots, g_OptionBlock.noKill, sizeof slots);
            int count = count_slot(slots, (uint32_t)P, NO_KILL_FREE);
            memcpy(g_OptionBlock.noKill, slots, sizeof slots);
            ACHIEVEMENTS_SetAchievement("noKill", count);
        }
        if (!LevelAchievementFlags.collected) {
            uint32_t slots[NO_KILL_SLOTS];
            memcpy(slots, g_OptionBlock.noCollect, sizeof slots);
            int count = count_slot(slots, (uint32_t)P, NO_COLLECT_FREE);
            memcpy(g_OptionBlock.noCollect, slots, sizeof slots);
            ACHIEVEMENTS_SetAchievement("noCollect", count);
        }
        if (!LevelAchievementFlags.hit) {
            int b = -1;
            if (L >= 50 && L <= 59 && L % 10 == 4)
                b = 8;
            else if (L % 10 == 3)
                b = 2 * (L / 10) - 2;
            else if (L % 10 == 7)
                b = 2 * (L / 10) - 1;
            if (b >= 0 && b <= 8) {
                g_OptionBlock.noHit[b] = 1;
                int count = 0;
                for (int i = 0; i < NO_HIT_FLAGS; i++)
                    count += g_OptionBlock.noHit[i] != 0;
                ACHIEVEMENTS_SetAchievement("noHit", count);
            }
        }
        if (P == 32 && n == CREATURES_ALL)
            ACHIEVEMENTS_IncrementAchievement("partyGames", 1.0);
        static const struct {
            int index;
            const char *id;
        } bosses[] = {{3, "beatWobbul"}, {8, "beatVededo"},  {13, "beatGrubbin"}, {18, "beatSkitta"},
                      {23, "beatRaruzev"}, {28, "beatCactus"}, {33, "beatVedudi"},  {38, "beatZudoz"},
                      {44, "beatSentinel"}};
        for (auto boss : bosses)
            if (P == boss.index)
                ACHIEVEMENTS_IncrementAchievement(boss.id, 1.0);
        ACHIEVEMENTS_ResetLevelFlags();
    }
    if (P >= 0 && P <= 38 && (P % 10 == 3 || P % 10 == 8)) {
        ProgressSetLevelWord(&g_progress, P + 1, PROGRESS_WORD_DONE);
    } else if (P >= 0 && P <= 44) {
        vx_uint16 want = (vx_uint16)((n & 0xFF) | PROGRESS_WORD_DONE | (P == 40 ? PROGRESS_WORD_WORLD5 : 0));
        vx_uint16 have = ProgressGetLevelWord(&g_progress, P);
        if (want > have)
            ProgressSetLevelWord(&g_progress, P, want);
    }
    return P;
}

void ACHIEVEMENTS_SetGameFolder(const char *folder)
{
    s_folder = folder ? folder : "";
    while (s_folder.size() > 1 && s_folder.back() == '/')
        s_folder.pop_back();
}

void ACHIEVEMENTS_Reset(void)
{
    galaxy::api::Shutdown();
    s_folder.clear();
    StoreKitReset();
    s_userId = 0;
    s_initialised = false;
    s_auth.done = s_auth.failed = false;
    s_stats.done = s_stats.failed = false;
    s_config.SetNull();
    s_local = LocalStore{};
    s_key = ACHIEVEMENTS_DEFAULT_KEY;
    s_waitLimit = ACHIEVEMENTS_WAIT_NS;
    LevelAchievementFlags = LevelAchievementFlagsRecord{};
}

/* ---- the local store ------------------------------------------------------------------ */

#define LOG_CATEGORY_BLOB_MISSING 4 /* the missing blob's line goes to SDL's category 4 */

bool AchievementManager::ReadAchievements()
{
    s_local.records.clear();
    BlobStatus status = BlobStatus::Ok;
    std::vector<uint8_t> blob = SaveManager::ReadBlob(ACHIEVEMENTS_LOCAL_BLOB, &status);
    s_local.damaged = status == BlobStatus::Corrupt || status == BlobStatus::Unreadable;
    if (blob.empty()) {
        SDL_LogError(LOG_CATEGORY_BLOB_MISSING, "AchievementManager::ReadAchievements: Failed to load blob.");
        return false;
    }
    if (blob.size() % sizeof(AchievementRecord) != 0) {
        LOG_ERROR("AchievementManager::ReadAchievements: Blob does not map to specified data type.");
        s_local.damaged = true;
        return false;
    }
    s_local.records.resize(blob.size() / sizeof(AchievementRecord));
    memcpy(s_local.records.data(), blob.data(), blob.size());
    /* A name from the file that fills its field is cut to 63 characters, so that no
     * look-up reads past the record. */
    for (AchievementRecord &r : s_local.records)
        r.name[ACHIEVEMENT_NAME_SIZE - 1] = '\0';
    return true;
}

static AchievementRecord *find_record(const char *id)
{
    for (AchievementRecord &r : s_local.records)
        if (strcmp(r.name, id) == 0)
            return &r;
    return nullptr;
}

void AchievementManager::MergeConfig()
{
    if (!s_config.IsObject())
        return;
    for (auto m = s_config.MemberBegin(); m != s_config.MemberEnd(); ++m) {
        const char *id = m->name.GetString();
        if (m->name.GetStringLength() >= ACHIEVEMENT_NAME_SIZE || find_record(id))
            continue;
        AchievementRecord r = {};
        memcpy(r.name, id, m->name.GetStringLength());
        s_local.records.push_back(r);
    }
}

bool AchievementManager::WriteBlobDataFromType(const char *name, const std::vector<AchievementRecord> &records)
{
    if (records.empty()) {
        LOG_ERROR("AchievementManager::WriteBlobDataFromType: Invalid input data.");
        return false;
    }
    /* A damaged blob is the player's: it is kept aside (or, failing that, protected)
     * before the first write replaces it. */
    if (s_local.damaged) {
        SaveManager::KeepAsideBlob(name);
        s_local.damaged = false;
    }
    return SaveManager::WriteBlob(name, reinterpret_cast<const uint8_t *>(records.data()),
                                  records.size() * sizeof(AchievementRecord));
}

bool AchievementManager::InitializeLocal()
{
    if (!SaveManager::IsInitialized() && !SaveManager::Initialize())
        return false;
    if (!LoadConfig())
        return false;
    ReadAchievements();
    MergeConfig();
    s_local.inUse = true;
    return WriteAchievements();
}

bool AchievementManager::SetAchievementValueLocal(const char *id, double value)
{
    AchievementRecord *r = id ? find_record(id) : nullptr;
    if (!r)
        return false;
    if (r->unlocked)
        return true;
    if (!s_config.IsObject() || !s_config.HasMember(id) || !s_config[id].IsObject())
        return false;
    const rapidjson::Value &entry = s_config[id];
    if (!entry.HasMember("threshold") || !entry["threshold"].IsNumber())
        return false;
    const double threshold = entry["threshold"].GetDouble();
    r->value = value;
    if (value >= threshold) {
        r->value = threshold;
        r->unlocked = 1;
    }
    return true;
}

bool AchievementManager::ShutdownLocal()
{
    s_local.inUse = false;
    return SaveManager::Shutdown();
}

const std::vector<AchievementRecord> &AchievementManager::LocalRecords()
{
    return s_local.records;
}
