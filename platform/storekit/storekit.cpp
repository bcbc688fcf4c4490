/*
 * storekit.cpp -- the store kit's session: credentials, scripted answers queued for
 * ProcessData, statistics and unlocks in memory and in the local file.
 */
#include "platform/storekit/storekit.h"

#include <stdio.h>

#include <functional>
#include <map>
#include <set>

namespace {

const char *const kDataFile = "storekit.dat";

struct KitState {
    bool initialised = false;
    std::string clientId;
    std::string clientSecret; /* held for the session only */
    StoreKitOutcome signIn = STOREKIT_OFFLINE;
    StoreKitOutcome request = STOREKIT_FAILURE;
    StoreKitOutcome store = STOREKIT_FAILURE;
    galaxy::api::GalaxyID user = 0;
    std::string folder;
    std::map<std::string, float> stats;
    std::set<std::string> unlocked;
    std::vector<std::function<void()>> pending;
    std::vector<std::string> calls;
};

KitState &Kit()
{
    static KitState s;
    return s;
}

void record(const std::string &line)
{
    Kit().calls.push_back(line);
}

std::string data_path()
{
    return Kit().folder.empty() ? std::string() : Kit().folder + "/" + kDataFile;
}

/* The local file: "S <value> <name>" and "A <name>" lines. A line that does not read
 * is skipped. */
void load_local()
{
    std::string path = data_path();
    if (path.empty())
        return;
    FILE *f = fopen(path.c_str(), "r");
    if (!f)
        return;
    char line[256];
    while (fgets(line, sizeof line, f)) {
        char name[200];
        float value;
        if (sscanf(line, "S %f %199s", &value, name) == 2)
            Kit().stats[name] = value;
        else if (sscanf(line, "A %199s", name) == 1)
            Kit().unlocked.insert(name);
    }
    fclose(f);
}

bool save_local()
{
    std::string path = data_path();
    if (path.empty())
        return true;
    std::string temp = path + ".tmp";
    FILE *f = fopen(temp.c_str(), "w");
    if (!f)
        return false;
    bool ok = true;
    for (const auto &[name, value] : Kit().stats)
        ok = ok && fprintf(f, "S %.9g %s\n", value, name.c_str()) > 0;
    for (const std::string &name : Kit().unlocked)
        ok = ok && fprintf(f, "A %s\n", name.c_str()) > 0;
    ok = fclose(f) == 0 && ok;
    /* Replaced whole, so a failed write never leaves half a file. */
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
        remove(temp.c_str());
        return false;
    }
    return true;
}

/* Names are single words in the file. */
bool valid_name(const char *name)
{
    if (!name || !*name)
        return false;
    for (const char *p = name; *p; p++)
        if (*p <= ' ' || *p == 0x7F)
            return false;
    return true;
}

class KitUser : public galaxy::api::IUser {
public:
    void SignInGalaxy(galaxy::api::IAuthListener *listener) override
    {
        record("SignIn");
        if (!listener)
            return;
        if (!Kit().initialised) {
            Kit().pending.push_back(
                [listener] { listener->OnAuthFailure(galaxy::api::FAILURE_REASON_GALAXY_NOT_INITIALIZED); });
            return;
        }
        switch (Kit().signIn) {
        case STOREKIT_SUCCESS:
            Kit().pending.push_back([listener] {
                Kit().user = STOREKIT_USER_ID;
                listener->OnAuthSuccess();
            });
            break;
        case STOREKIT_LOST:
            Kit().pending.push_back([listener] {
                Kit().user = 0;
                listener->OnAuthLost();
            });
            break;
        case STOREKIT_NO_ANSWER: break;
        case STOREKIT_FAILURE:
            Kit().pending.push_back(
                [listener] { listener->OnAuthFailure(galaxy::api::FAILURE_REASON_CONNECTION_FAILURE); });
            break;
        default:
            Kit().pending.push_back(
                [listener] { listener->OnAuthFailure(galaxy::api::FAILURE_REASON_GALAXY_SERVICE_NOT_AVAILABLE); });
            break;
        }
    }
    galaxy::api::GalaxyID GetGalaxyID() override { return Kit().user; }
};

class KitStats : public galaxy::api::IStats {
public:
    void RequestUserStatsAndAchievements(galaxy::api::GalaxyID userID,
                                         galaxy::api::IUserStatsAndAchievementsRetrieveListener *listener) override
    {
        record("RequestUserStatsAndAchievements");
        if (!listener)
            return;
        bool known = userID != 0 && userID == Kit().user;
        StoreKitOutcome outcome = known ? Kit().request : STOREKIT_FAILURE;
        if (outcome == STOREKIT_SUCCESS)
            Kit().pending.push_back([listener, userID] { listener->OnUserStatsAndAchievementsRetrieveSuccess(userID); });
        else if (outcome != STOREKIT_NO_ANSWER)
            Kit().pending.push_back([listener, userID] {
                listener->OnUserStatsAndAchievementsRetrieveFailure(userID, galaxy::api::FAILURE_REASON_UNDEFINED);
            });
    }
    float GetStatFloat(const char *name, galaxy::api::GalaxyID userID) override
    {
        record(std::string("GetStatFloat ") + (name ? name : ""));
        if (!name || userID == 0 || userID != Kit().user)
            return 0.0f;
        auto it = Kit().stats.find(name);
        return it == Kit().stats.end() ? 0.0f : it->second;
    }
    void SetStatFloat(const char *name, float value) override
    {
        char text[64];
        snprintf(text, sizeof text, " %.9g", value);
        record(std::string("SetStatFloat ") + (name ? name : "") + text);
        if (valid_name(name) && Kit().user != 0)
            Kit().stats[name] = value;
    }
    void SetAchievement(const char *name) override
    {
        record(std::string("SetAchievement ") + (name ? name : ""));
        if (valid_name(name) && Kit().user != 0)
            Kit().unlocked.insert(name);
    }
    void StoreStatsAndAchievements(galaxy::api::IStatsAndAchievementsStoreListener *listener) override
    {
        record("StoreStatsAndAchievements");
        StoreKitOutcome outcome = Kit().user != 0 ? Kit().store : STOREKIT_FAILURE;
        if (outcome == STOREKIT_SUCCESS && !save_local())
            outcome = STOREKIT_FAILURE;
        if (!listener || outcome == STOREKIT_NO_ANSWER)
            return;
        if (outcome == STOREKIT_SUCCESS)
            Kit().pending.push_back([listener] { listener->OnUserStatsAndAchievementsStoreSuccess(); });
        else
            Kit().pending.push_back(
                [listener] { listener->OnUserStatsAndAchievementsStoreFailure(galaxy::api::FAILURE_REASON_UNDEFINED); });
    }
};

KitUser s_user;
KitStats s_stats;

} // namespace

namespace galaxy {
namespace api {

void Init(const InitOptions &options)
{
    record(std::string("Init ") + (options.clientID ? options.clientID : "(none)"));
    if (!options.clientID || !*options.clientID || !options.clientSecret || !*options.clientSecret)
        return;
    Kit().clientId = options.clientID;
    Kit().clientSecret = options.clientSecret;
    Kit().initialised = true;
    Kit().stats.clear();
    Kit().unlocked.clear();
    load_local();
}

IUser *User()
{
    return &s_user;
}

IStats *Stats()
{
    return &s_stats;
}

void ProcessData()
{
    /* Callbacks may queue more; each pass delivers what was pending when it began. */
    std::vector<std::function<void()>> now;
    now.swap(Kit().pending);
    for (auto &call : now)
        call();
}

void Shutdown()
{
    record("Shutdown");
    Kit().initialised = false;
    Kit().user = 0;
    Kit().clientSecret.clear();
    Kit().pending.clear();
}

} // namespace api
} // namespace galaxy

void StoreKitScript(StoreKitOutcome signIn, StoreKitOutcome request, StoreKitOutcome store)
{
    Kit().signIn = signIn;
    Kit().request = request;
    Kit().store = store;
}

void StoreKitSetDataFolder(const std::string &folder)
{
    Kit().folder = folder;
}

const std::vector<std::string> &StoreKitCalls()
{
    return Kit().calls;
}

bool StoreKitIsUnlocked(const std::string &name)
{
    return Kit().unlocked.count(name) != 0;
}

void StoreKitReset()
{
    Kit() = KitState();
}
