/*
 * storekit.h -- our own stand-in for the store's SDK, with exactly the calls the game's
 * achievement code makes: Init with the client credentials, the user interface (sign-in
 * with a listener, the signed-in user's id), the statistics interface (request a user's
 * statistics and achievements, float statistics, unlock, store), ProcessData, which
 * delivers the listeners' callbacks, and Shutdown.
 *
 * There is no store here. The kit is offline by default: a sign-in fails cleanly (the
 * auth listener hears a failure) and the game goes on. With a scripted outcome
 * (StoreKitScript) the kit answers as a store would: sign-in, statistics request and
 * store each succeed, fail, lose the sign-in or never answer. Statistics and unlocked
 * achievements are kept in a local file ("storekit.dat" in the folder given to
 * StoreKitSetDataFolder, the game's preference folder), read at Init and written by a
 * successful store, so the achievement code runs end to end.
 *
 * Every call is recorded in a call log (StoreKitCalls) for tests. The client secret is
 * kept only for the session: it is never logged, recorded or written to a file.
 *
 * Callbacks arrive only inside ProcessData, on the caller's thread. Main thread only.
 */
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace galaxy {
namespace api {

typedef uint64_t GalaxyID;

/* Failure reasons handed to the listeners. */
enum FailureReason {
    FAILURE_REASON_UNDEFINED = 0,
    FAILURE_REASON_GALAXY_SERVICE_NOT_AVAILABLE = 1,
    FAILURE_REASON_GALAXY_NOT_INITIALIZED = 2,
    FAILURE_REASON_CONNECTION_FAILURE = 3,
};

struct InitOptions {
    const char *clientID = nullptr;
    const char *clientSecret = nullptr;
    const char *configFilePath = nullptr;
};

class IAuthListener {
public:
    virtual ~IAuthListener() = default;
    virtual void OnAuthSuccess() = 0;
    virtual void OnAuthFailure(FailureReason reason) = 0;
    virtual void OnAuthLost() = 0;
};

class IUserStatsAndAchievementsRetrieveListener {
public:
    virtual ~IUserStatsAndAchievementsRetrieveListener() = default;
    virtual void OnUserStatsAndAchievementsRetrieveSuccess(GalaxyID userID) = 0;
    virtual void OnUserStatsAndAchievementsRetrieveFailure(GalaxyID userID, FailureReason reason) = 0;
};

class IStatsAndAchievementsStoreListener {
public:
    virtual ~IStatsAndAchievementsStoreListener() = default;
    virtual void OnUserStatsAndAchievementsStoreSuccess() = 0;
    virtual void OnUserStatsAndAchievementsStoreFailure(FailureReason reason) = 0;
};

class IUser {
public:
    virtual ~IUser() = default;
    /* Signs in; the listener hears the outcome from ProcessData. */
    virtual void SignInGalaxy(IAuthListener *listener) = 0;
    /* The signed-in user's id; 0 when nobody is signed in. */
    virtual GalaxyID GetGalaxyID() = 0;
};

class IStats {
public:
    virtual ~IStats() = default;
    virtual void RequestUserStatsAndAchievements(GalaxyID userID, IUserStatsAndAchievementsRetrieveListener *listener) = 0;
    /* 0 for a statistic never set. */
    virtual float GetStatFloat(const char *name, GalaxyID userID) = 0;
    virtual void SetStatFloat(const char *name, float value) = 0;
    virtual void SetAchievement(const char *name) = 0;
    virtual void StoreStatsAndAchievements(IStatsAndAchievementsStoreListener *listener) = 0;
};

/* Starts the kit with the client credentials (both required). */
void Init(const InitOptions &options);
/* Null before Init and after Shutdown. */
IUser *User();
IStats *Stats();
/* Delivers the listeners' pending callbacks. */
void ProcessData();
void Shutdown();

} // namespace api
} // namespace galaxy

/* How the kit answers a request. */
enum StoreKitOutcome {
    STOREKIT_OFFLINE = 0, /* sign-in: a failure, the service is not available */
    STOREKIT_SUCCESS,
    STOREKIT_FAILURE,
    STOREKIT_LOST,        /* sign-in: the sign-in is lost (neither success nor failure) */
    STOREKIT_NO_ANSWER,   /* the listener never hears anything */
};

/* The outcomes of the sign-in, the statistics request and the store (all offline /
 * failing by default). A successful sign-in gives the user id StoreKitUserId. */
void StoreKitScript(StoreKitOutcome signIn, StoreKitOutcome request, StoreKitOutcome store);
#define STOREKIT_USER_ID 0x0100000012345678ull
/* The folder of the local statistics file ("" for none: nothing is kept). */
void StoreKitSetDataFolder(const std::string &folder);
/* The calls made since the last reset, one line each (never a secret). */
const std::vector<std::string> &StoreKitCalls();
/* Unlocked achievements of the session. */
bool StoreKitIsUnlocked(const std::string &name);
/* Back to program start: not initialised, offline, no calls, no folder. */
void StoreKitReset();
