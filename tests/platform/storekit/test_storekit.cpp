/*
 * The store kit stand-in: offline by default, scripted answers delivered only from
 * ProcessData, statistics kept in the local file across sessions, the call log without
 * the client secret.
 */
#include <stdio.h>

#include <string>

#include "platform/storekit/storekit.h"
#include "tests/support/test_support.h"

namespace {

struct Auth : galaxy::api::IAuthListener {
    int success = 0, failure = 0, lost = 0;
    void OnAuthSuccess() override { success++; }
    void OnAuthFailure(galaxy::api::FailureReason) override { failure++; }
    void OnAuthLost() override { lost++; }
};

struct Store : galaxy::api::IStatsAndAchievementsStoreListener {
    int success = 0, failure = 0;
    void OnUserStatsAndAchievementsStoreSuccess() override { success++; }
    void OnUserStatsAndAchievementsStoreFailure(galaxy::api::FailureReason) override { failure++; }
};

class StoreKit : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        StoreKitReset();
    }
    void TearDown() override
    {
        StoreKitReset();
        TempDirTest::TearDown();
    }
    void init()
    {
        galaxy::api::InitOptions options;
        options.clientID = "77";
        options.clientSecret = "hidden-secret";
        galaxy::api::Init(options);
    }
};

TEST_F(StoreKit, OfflineByDefaultAndAnswersOnlyFromProcessData)
{
    init();
    Auth auth;
    galaxy::api::User()->SignInGalaxy(&auth);
    EXPECT_EQ(auth.failure, 0) << "nothing before ProcessData";
    galaxy::api::ProcessData();
    EXPECT_EQ(auth.failure, 1);
    EXPECT_EQ(galaxy::api::User()->GetGalaxyID(), 0u);
    /* Without a user nothing is kept and a store fails. */
    galaxy::api::Stats()->SetStatFloat("aStat", 2.0f);
    Store store;
    galaxy::api::Stats()->StoreStatsAndAchievements(&store);
    galaxy::api::ProcessData();
    EXPECT_EQ(store.failure, 1);
    for (const std::string &line : StoreKitCalls())
        EXPECT_EQ(line.find("hidden-secret"), std::string::npos) << line;
    EXPECT_EQ(StoreKitCalls().front(), "Init 77");
}

TEST_F(StoreKit, ScriptedOutcomesAndTheLocalFile)
{
    StoreKitSetDataFolder(dir_);
    struct {
        StoreKitOutcome outcome;
        int success, failure, lost;
    } cases[] = {{STOREKIT_SUCCESS, 1, 0, 0}, {STOREKIT_FAILURE, 0, 1, 0}, {STOREKIT_LOST, 0, 0, 1},
                 {STOREKIT_NO_ANSWER, 0, 0, 0}};
    for (auto c : cases) {
        init();
        StoreKitScript(c.outcome, STOREKIT_SUCCESS, STOREKIT_SUCCESS);
        Auth auth;
        galaxy::api::User()->SignInGalaxy(&auth);
        galaxy::api::ProcessData();
        EXPECT_EQ(auth.success, c.success);
        EXPECT_EQ(auth.failure, c.failure);
        EXPECT_EQ(auth.lost, c.lost);
        EXPECT_EQ(galaxy::api::User()->GetGalaxyID(), c.success ? STOREKIT_USER_ID : 0u);
        galaxy::api::Shutdown();
    }

    init();
    StoreKitScript(STOREKIT_SUCCESS, STOREKIT_SUCCESS, STOREKIT_SUCCESS);
    Auth auth;
    galaxy::api::User()->SignInGalaxy(&auth);
    galaxy::api::ProcessData();
    galaxy::api::Stats()->SetStatFloat("collectSixStat", 2.5f);
    galaxy::api::Stats()->SetAchievement("collectSix");
    Store store;
    galaxy::api::Stats()->StoreStatsAndAchievements(&store);
    galaxy::api::ProcessData();
    EXPECT_EQ(store.success, 1);
    galaxy::api::Shutdown();

    /* The next session reads it back; the file holds no secret. */
    init();
    galaxy::api::User()->SignInGalaxy(&auth);
    galaxy::api::ProcessData();
    EXPECT_EQ(galaxy::api::Stats()->GetStatFloat("collectSixStat", STOREKIT_USER_ID), 2.5f);
    EXPECT_TRUE(StoreKitIsUnlocked("collectSix"));
    FILE *f = fopen(path("storekit.dat").c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buffer[512] = {};
    size_t n = fread(buffer, 1, sizeof buffer - 1, f);
    fclose(f);
    EXPECT_EQ(std::string(buffer, n).find("hidden"), std::string::npos);
}

} // namespace
