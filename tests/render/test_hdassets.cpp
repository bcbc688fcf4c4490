/*
 * test_hdassets.cpp -- the high-definition asset manager without a GPU: its tables with a
 * counting fake asset (generations, get-or-load, flush order, variants, stale handles),
 * the preload thread (blocking requests, ignored requests, the one-time level set-up, the
 * done flag, the join at destruction), and the links and path rules on the sample game's
 * generated remaster tree, with a damaged twin of each file kind.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <string.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "formats/animset.h"
#include "formats/levelmap.h"
#include "formats/modelset.h"
#include "render/hdassetlink.h"
#include "render/hdassets.h"
#include "render/hdsweep.h"
#include "render/renderer.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "tools/mkhdmesh/hdmeshwrite.h"

namespace {

std::string ReadAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/* A fake asset: a number, 0 being the null asset. */
typedef intptr_t Fake;

struct Ledger {
    std::vector<std::string> loads;   /* "name/variant" */
    std::vector<std::string> unloads; /* "table:asset" */
    Fake next = 1;
};

template <uint32_t V>
void Fakes(AssetTable<Fake, V> &table, Ledger &ledger, const std::string &tag)
{
    table.load = [&ledger](const char *name, uint32_t variant) {
        ledger.loads.push_back(std::string(name) + "/" + std::to_string(variant));
        return std::string(name) == "missing" ? Fake(0) : ledger.next++;
    };
    table.unload = [&ledger, tag](Fake &f) { ledger.unloads.push_back(tag + ":" + std::to_string(f)); };
}

TEST(AssetTableTest, GetOrLoadFindsLowerGenerationsAndLoadsHigherOnesAgain)
{
    Ledger ledger;
    AssetTable<Fake, 2> table;
    Fakes(table, ledger, "t");

    AssetHandle a = table.GetOrLoad("rock", 1);
    EXPECT_EQ(AssetHandleGeneration(a), 1u);
    EXPECT_EQ(AssetHandleSlot(a), 0u);
    EXPECT_EQ(table.GetOrLoad("rock", 1), a) << "same generation: same handle";
    EXPECT_EQ(table.GetOrLoad("rock", 2), a) << "a higher generation finds it in 1";
    EXPECT_EQ(ledger.loads, (std::vector<std::string>{"rock/0", "rock/1"})) << "loaded once, both variants";

    AssetHandle b = table.GetOrLoad("rock", 0);
    EXPECT_EQ(AssetHandleGeneration(b), 0u) << "generation 0 does not see generation 1: a second copy";
    EXPECT_EQ(table.GetOrLoad("rock", 1), b) << "now generation 0's copy is found first";
    EXPECT_EQ(ledger.loads.size(), 4u);

    /* Variants sit at the same slot; a second name gets the next slot. */
    AssetHandle c = table.GetOrLoad("sand", 1);
    EXPECT_EQ(AssetHandleSlot(c), 1u);
    ASSERT_NE(table.Get(c, 0), nullptr);
    ASSERT_NE(table.Get(c, 1), nullptr);
    EXPECT_EQ(*table.Get(c, 1), *table.Get(c, 0) + 1) << "variant 1 loaded right after variant 0";
    EXPECT_EQ(table.Get(c, 2), nullptr) << "no third variant";

    /* A null asset is kept under its name and not retried. */
    AssetHandle m = table.GetOrLoad("missing", 1);
    EXPECT_EQ(*table.Get(m, 0), 0);
    table.GetOrLoad("missing", 1);
    EXPECT_EQ(std::count(ledger.loads.begin(), ledger.loads.end(), "missing/0"), 1);

    CaptureLogs();
    EXPECT_EQ(table.GetOrLoad("rock", 3), ASSET_HANDLE_NONE);
    EXPECT_EQ(CountLog("generation 3", 1), 1);
    ReleaseLogs();
}

TEST(AssetTableTest, FlushUnloadsInOrderSkipsNullsAndRefusesStaleHandles)
{
    Ledger ledger;
    AssetTable<Fake, 2> table;
    Fakes(table, ledger, "t");
    AssetHandle keep = table.GetOrLoad("keep", 0);   /* 1, 2 */
    AssetHandle gone = table.GetOrLoad("gone", 1);   /* 3, 4 */
    table.GetOrLoad("missing", 1);                   /* nulls */
    table.GetOrLoad("also", 1);                      /* 5, 6 */

    table.Flush(1);
    EXPECT_EQ(ledger.unloads, (std::vector<std::string>{"t:3", "t:5", "t:4", "t:6"}))
        << "variant 0 in order, then variant 1; null assets are not unloaded";
    EXPECT_EQ(table.Get(gone), nullptr) << "a handle into a flushed generation is refused";
    ASSERT_NE(table.Get(keep), nullptr);
    EXPECT_EQ(*table.Get(keep), 1);

    AssetHandle again = table.GetOrLoad("gone", 1);
    EXPECT_EQ(AssetHandleSlot(again), 0u) << "the first load after a flush takes slot 0";
    EXPECT_EQ(ledger.loads.back(), "gone/1");
}

/* Each table of a manager with fakes that log "table:generation" on unload. */
struct FakeManager {
    HDAssetManager m;
    std::vector<std::string> unloads;
    template <typename T, uint32_t V>
    void Wire(AssetTable<T, V> &table, const char *tag)
    {
        table.load = [](const char *, uint32_t) {
            T t{};
            memset((void *)&t, 0xA5, sizeof t); /* anything but the null asset */
            return t;
        };
        table.unload = [this, tag](T &) { unloads.push_back(tag); };
    }
    FakeManager()
    {
        Wire(m.atlases, "atlases");
        Wire(m.skies, "skies");
        Wire(m.volumes, "volumes");
        Wire(m.objects, "objects");
        Wire(m.maps, "maps");
        Wire(m.morphs, "morphs");
        Wire(m.sparseMorphs, "sparseMorphs");
        Wire(m.palettes, "palettes");
    }
    ~FakeManager()
    {
        /* The fake assets are not real pointers: forget them without unloading. */
        for (int g = 0; g < ASSET_GENERATIONS; ++g) {
            m.atlases.generations[g] = {};
            m.skies.generations[g] = {};
            m.volumes.generations[g] = {};
            m.objects.generations[g] = {};
            m.maps.generations[g] = {};
            m.morphs.generations[g] = {};
            m.sparseMorphs.generations[g] = {};
            m.palettes.generations[g] = {};
        }
    }
};

TEST(HDAssetManagerTest, FlushGoesTableByTableFromTheTopGenerationDownToFrom)
{
    FakeManager f;
    for (uint32_t g = 0; g < 3; ++g) {
        std::string n = "g" + std::to_string(g);
        f.m.skies.GetOrLoad(n.c_str(), g);
        f.m.atlases.GetOrLoad(n.c_str(), g);
        f.m.palettes.GetOrLoad(n.c_str(), g);
        f.m.volumes.GetOrLoad(n.c_str(), g);
    }
    f.m.FlushGenerations(3);
    EXPECT_TRUE(f.unloads.empty()) << "from 3: nothing";

    f.m.FlushGenerations(1);
    /* Two-variant tables unload both variants of a slot. */
    EXPECT_EQ(f.unloads, (std::vector<std::string>{"atlases", "atlases", "atlases", "atlases", "skies", "skies",
                                                   "skies", "skies", "volumes", "volumes", "palettes", "palettes"}));
    EXPECT_EQ(f.m.atlases.Count(0), 1u);
    EXPECT_EQ(f.m.atlases.Count(1), 0u);
    EXPECT_EQ(f.m.atlases.Count(2), 0u);
}

/* A level reload fills the flushed generation's slots again from slot 0. A handle the
 * previous level left in a record names the same slot; its stamp tells it from the new
 * handle, so it is refused instead of naming the next level's asset. Generation 0 keeps
 * its handles through the reload. */
TEST(HDAssetManagerTest, AHandleKeptFromBeforeALevelReloadIsRefused)
{
    FakeManager f;
    f.m.levels[10].objects = {"rock"};
    f.m.levels[10].maps = {"mp010_00"};
    f.m.levels[11].objects = {"tree"};
    f.m.levels[11].maps = {"mp011_00"};
    AssetHandle front = f.m.objects.GetOrLoad("title", ASSET_GENERATION_STARTUP);
    f.m.LoadLevel(10);
    ModelSet rockSet{};
    rockSet.hdModel = f.m.objects.GetOrLoad("rock", ASSET_GENERATION_LEVEL);
    AssetHandle oldVolume = f.m.volumes.GetOrLoad("mp010_00", ASSET_GENERATION_LEVEL);
    ASSERT_NE(f.m.objects.Get(rockSet.hdModel), nullptr);

    for (int reload = 1; reload <= 3; ++reload) {
        SCOPED_TRACE(reload);
        f.m.FlushGenerations(ASSET_GENERATION_LEVEL);
        f.m.LoadLevel(reload % 2 ? 11 : 10);
        const char *object = reload % 2 ? "tree" : "rock";
        AssetHandle now = f.m.objects.GetOrLoad(object, ASSET_GENERATION_LEVEL);
        EXPECT_EQ(AssetHandleSlot(now), AssetHandleSlot(rockSet.hdModel)) << "the same slot, filled again";
        EXPECT_EQ(AssetHandleGeneration(now), (uint32_t)ASSET_GENERATION_LEVEL);
        EXPECT_NE(now, rockSet.hdModel);
        EXPECT_EQ(f.m.objects.Get(rockSet.hdModel, 0), nullptr) << "the old level's handle";
        EXPECT_EQ(f.m.objects.Get(rockSet.hdModel, 1), nullptr);
        EXPECT_EQ(f.m.volumes.Get(oldVolume), nullptr);
        EXPECT_NE(f.m.objects.Get(now), nullptr) << "the new handle";
        EXPECT_EQ(f.m.objects.Get(front), f.m.objects.Get(AssetHandleMake(ASSET_GENERATION_STARTUP, 0)))
            << "generation 0 keeps its handles";
        EXPECT_NE(f.m.objects.Get(front), nullptr);
    }
    /* The draw list's way in: a model set still holding the old handle draws nothing. */
    HDAssetManager *before = g_hdAssets;
    g_hdAssets = &f.m;
    EXPECT_EQ(HDAssetsObjectModel(&rockSet, 0), nullptr);
    rockSet.hdModel = f.m.objects.GetOrLoad("rock", ASSET_GENERATION_LEVEL);
    EXPECT_NE(HDAssetsObjectModel(&rockSet, 0), nullptr) << "relinked after the reload";
    g_hdAssets = before;
}

/* ---- the preload thread ---- */

std::string g_remaster;

const char *TestPath(int index)
{
    static const char *const names[] = {"", "", "", "", "textures", "models", "maps", "anims",
                                        "skies", "atlases", "lighting", "palettes"};
    static std::string paths[12];
    if (index == HDASSETS_PATH_REMASTER)
        return g_remaster.c_str();
    if (index < HDASSETS_PATH_TEXTURES || index > HDASSETS_PATH_PALETTES)
        return nullptr;
    paths[index] = g_remaster + "/" + names[index];
    return paths[index].c_str();
}

std::atomic<int> g_setups;
void CountSetup()
{
    g_setups++;
}

/* A gate the fake object load waits at, so a test holds a preload in the middle. */
struct Gate {
    SDL_sem *entered = SDL_CreateSemaphore(0);
    SDL_sem *release = SDL_CreateSemaphore(0);
    ~Gate()
    {
        SDL_DestroySemaphore(entered);
        SDL_DestroySemaphore(release);
    }
};

class PreloadThreadTest : public VxLibraryFileTest {
protected:
    void SetUp() override
    {
        VxLibraryFileTest::SetUp();
        g_remaster = dir_;
        writeFile("preload.json", R"({"0": {"objects": ["boot"]}, "5": {"objects": ["held", "after"]},
                                      "6": {"objects": ["six"]}})");
        HDAssetsGameLink link = {};
        link.path = TestPath;
        HDAssetsSetGameLink(&link);
        g_setups = 0;
        HDAssetsSetLevelSetup(CountSetup);
        ASSERT_NE(HDAssetManagerCreate(), nullptr);
        g_hdAssets->objects.load = [this](const char *name, uint32_t variant) -> HDModel * {
            if (variant == 0) {
                std::lock_guard<std::mutex> lock(mutex);
                loaded.push_back(name);
            }
            if (std::string(name) == "held" && variant == 0) {
                SDL_SemPost(gate.entered);
                SDL_SemWait(gate.release);
            }
            return nullptr;
        };
    }
    void TearDown() override
    {
        HDAssetManagerDestroy();
        HDAssetsSetLevelSetup(nullptr);
        HDAssetsSetGameLink(nullptr);
        VxLibraryFileTest::TearDown();
    }
    /* Polls until the preload reports done (the loading state's way). */
    void WaitDone()
    {
        for (int i = 0; i < 100000 && !HDAssetsIsPreloadDone(); ++i)
            SDL_Delay(1);
        ASSERT_TRUE(HDAssetsIsPreloadDone());
    }
    std::vector<std::string> Loaded()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return loaded;
    }
    Gate gate;
    std::mutex mutex;
    std::vector<std::string> loaded;
};

TEST_F(PreloadThreadTest, DoneFlagFollowsRequestsAndTheStartupSetUpRunsOnce)
{
    EXPECT_FALSE(HDAssetsIsPreloadDone()) << "nothing preloaded yet";
    HDAssetsRequestPreload(-1);
    EXPECT_FALSE(HDAssetsIsPreloadDone());
    EXPECT_FALSE(HDAssetsIsStartupPreload());

    HDAssetsRequestPreload(0);
    WaitDone();
    EXPECT_EQ(g_setups.load(), 1);
    EXPECT_FALSE(HDAssetsIsStartupPreload()) << "no request pending any more";
    HDAssetsRequestPreload(0);
    WaitDone();
    EXPECT_EQ(g_setups.load(), 1) << "the level GPU set-up runs once";
    EXPECT_EQ(Loaded(), (std::vector<std::string>{"boot"})) << "the second preload finds it loaded";
    ASSERT_NE(g_hdAssets->objects.Get(AssetHandleMake(0, 0)), nullptr) << "level 0 loads into generation 0";

    HDAssetsRequestPreload(-3);
    EXPECT_TRUE(HDAssetsIsPreloadDone()) << "a negative request is ignored";

    HDAssetsRequestPreload(42); /* absent from preload.json: nothing to load, still done */
    WaitDone();
    EXPECT_EQ(Loaded().size(), 1u);
}

TEST_F(PreloadThreadTest, ARequestDuringALoadWaitsForItToEnd)
{
    HDAssetsRequestPreload(5);
    SDL_SemWait(gate.entered); /* the thread is inside the load of "held" */
    EXPECT_FALSE(HDAssetsIsPreloadDone());
    EXPECT_EQ(SDL_TryLockMutex(g_hdAssets->requestMutex), SDL_MUTEX_TIMEDOUT)
        << "the request lock is held for the whole load, so a request waits";

    std::atomic<bool> returned{false};
    std::vector<std::string> seenAtReturn;
    std::thread requester([&] {
        HDAssetsRequestPreload(6);
        seenAtReturn = Loaded();
        returned = true;
    });
    SDL_SemPost(gate.release);
    requester.join();
    EXPECT_TRUE(returned.load());
    ASSERT_GE(seenAtReturn.size(), 2u) << "the request returned only after level 5's load ended";
    EXPECT_EQ(seenAtReturn[0], "held");
    EXPECT_EQ(seenAtReturn[1], "after");
    WaitDone();
    EXPECT_EQ(Loaded(), (std::vector<std::string>{"held", "after", "six"}));
    EXPECT_EQ(g_hdAssets->objects.Count(1), 3u) << "other levels load into generation 1";
}

TEST_F(PreloadThreadTest, DestroyJoinsTheThreadWhetherIdleOrLoading)
{
    HDAssetManagerDestroy();
    EXPECT_EQ(g_hdAssets, nullptr);
    EXPECT_FALSE(HDAssetsIsStartupPreload());
    EXPECT_TRUE(HDAssetsIsPreloadDone()) << "no manager: nothing to wait for";

    /* Again, with a load running when destruction begins: the asset in hand is finished
     * and the rest of the level is left, so a quit waits for one asset, not a level. The
     * asset is held until the stop has been asked for (a hang guard of 10 s where it never
     * is). */
    ASSERT_NE(HDAssetManagerCreate(), nullptr);
    g_hdAssets->objects.load = [this](const char *name, uint32_t variant) -> HDModel * {
        if (variant == 0) {
            std::lock_guard<std::mutex> lock(mutex);
            loaded.push_back(name);
        }
        if (std::string(name) == "held" && variant == 0) {
            SDL_SemPost(gate.entered);
            SDL_SemWait(gate.release);
        }
        return nullptr;
    };
    HDAssetsRequestPreload(5);
    SDL_SemWait(gate.entered);
    HDAssetManager *m = g_hdAssets;
    std::thread releaser([&] {
        for (int i = 0; i < 10000 && !m->stopRequested; i++)
            SDL_Delay(1);
        SDL_SemPost(gate.release);
    });
    HDAssetManagerDestroy();
    releaser.join();
    EXPECT_EQ(g_hdAssets, nullptr);
    EXPECT_EQ(Loaded(), (std::vector<std::string>{"held"})) << "the load went on past the stop";
}

TEST_F(PreloadThreadTest, ABrokenPreloadJsonIsLoggedAndLoadsNothing)
{
    HDAssetManagerDestroy();
    struct Case {
        const char *text;
        const char *logged;
    } cases[] = {
        {"{\"0\": {\"objects\": [\"boot\"]", "does not parse"},
        {"[1, 2]", "not a JSON object"},
        {"{\"0\": {\"objects\": \"boot\"}}", "is not a list"},
        {"{\"0\": {\"objects\": [7, \"boot\"]}}", "is not a name"},
        {"{\"0\": 12}", "is not an object"},
    };
    for (const Case &c : cases) {
        CaptureLogs();
        std::unordered_map<int32_t, PreloadLists> levels;
        writeFile("preload.json", c.text);
        HDAssetsReadPreloadJson(path("preload.json").c_str(), &levels);
        EXPECT_EQ(CountLog(c.logged, 1), 1) << c.text;
        for (auto &l : levels)
            for (const std::string &n : l.second.objects)
                EXPECT_EQ(n, "boot") << c.text;
        ReleaseLogs();
    }
    /* A manager over a broken file still preloads (nothing) and reports done. */
    writeFile("preload.json", "{nope");
    CaptureLogs();
    ASSERT_NE(HDAssetManagerCreate(), nullptr);
    EXPECT_TRUE(g_hdAssets->levels.empty());
    HDAssetsRequestPreload(0);
    WaitDone();
    ReleaseLogs();
}

/* Texts nested n deep: open brackets alone, closed ones, objects, and arrays inside a
 * list the reader wants. */
std::vector<std::pair<std::string, std::string>> DeepTexts(size_t n)
{
    return {
        {"open '['", std::string(n, '[')},
        {"closed '[' ']'", std::string(n, '[') + std::string(n, ']')},
        {"objects", [n] {
             std::string t;
             for (size_t i = 0; i < n; i++)
                 t += "{\"a\":";
             return t + "1" + std::string(n, '}');
         }()},
        {"inside a level's list", "{\"0\": {\"objects\": " + std::string(n, '[') + std::string(n, ']') + "}}"},
    };
}

/* 200,000 nested brackets in preload.json, read as the manager's creation reads it at
 * start-up: refused with one line naming the depth, no lists, and the manager still
 * preloads (nothing) and reports done. */
TEST_F(PreloadThreadTest, ADeeplyNestedPreloadJsonIsRefusedWithALine)
{
    HDAssetManagerDestroy();
    for (const auto &[what, text] : DeepTexts(200000)) {
        SCOPED_TRACE(what);
        writeFile("preload.json", text);
        CaptureLogs();
        ASSERT_NE(HDAssetManagerCreate(), nullptr);
        EXPECT_EQ(CountLog("preload.json\" does not parse (nested deeper than 256 at byte ", 1), 1);
        EXPECT_TRUE(g_hdAssets->levels.empty());
        HDAssetsRequestPreload(0);
        WaitDone();
        HDAssetManagerDestroy();
        ReleaseLogs();
    }
}

/* ---- links and paths on the sample game's remaster tree ---- */

int32_t g_theme = -1;
int32_t TestTheme()
{
    return g_theme;
}
std::vector<ModelSet *> g_permanent;
uint32_t PermanentCount()
{
    return (uint32_t)g_permanent.size();
}
ModelSet *PermanentSet(uint32_t i)
{
    return g_permanent[i];
}

class HDLinkTest : public VxLibraryFileTest {
protected:
    void SetUp() override
    {
        VxLibraryFileTest::SetUp();
        g_remaster = TestGameDir() + "/remaster";
        g_theme = -1;
        g_permanent.clear();
        HDAssetsGameLink link = {};
        link.path = TestPath;
        link.levelTheme = TestTheme;
        link.permanentModelSetCount = PermanentCount;
        link.permanentModelSet = PermanentSet;
        HDAssetsSetGameLink(&link);
        CaptureLogs();
        ASSERT_NE(HDAssetManagerCreate(), nullptr);
    }
    void TearDown() override
    {
        ReleaseLogs();
        HDAssetManagerDestroy();
        HDAssetsSetGameLink(nullptr);
        VxLibraryFileTest::TearDown();
    }
    std::string ObjectName(AssetHandle h)
    {
        for (auto &e : g_hdAssets->objects.generations[AssetHandleGeneration(h) % 3].names)
            if (e.second == h)
                return e.first;
        return "";
    }
};

TEST_F(HDLinkTest, BaseNamesAndUnsafeNames)
{
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"frontend/tarqc.mod", "tarqc"},   {"OBJECTS\\Sub\\Gate.Old.MOD", "gate.old"},
        {"TARQ", "tarq"},                  {"a/b\\c", "c"},
        {"", ""},                          {"dir.v2/file", "file"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HDAssetsBaseName(c.in), c.out) << c.in;

    for (const char *bad : {"..", "x..y", "a/b", "a\\b", "C:x", ""}) {
        EXPECT_FALSE(HDAssetsNameIsSafe(bad, "test")) << bad;
        EXPECT_EQ(HDAssetsObjectPath(bad, 0), "") << bad;
        AssetHandle h = g_hdAssets->objects.GetOrLoad(bad, 1);
        EXPECT_EQ(*g_hdAssets->objects.Get(h, 0), nullptr) << "refused, stored as missing: " << bad;
    }
    EXPECT_GE(CountLog("is refused", 1), 6);
}

TEST_F(HDLinkTest, ModelSetsLinkThemedVariantsAndRelinkWhenTheThemeChanges)
{
    ModelSet crystal = {}, hero = {};
    HDAssetsLinkModel("OBJECTS/CRYSTAL1.MOD", &crystal, 0);
    EXPECT_EQ(crystal.linkedTheme, -1) << "before any level: the plain model";
    EXPECT_EQ(ObjectName(crystal.hdModel), "crystal1");
    EXPECT_STREQ(crystal.baseName, "OBJECTS/CRYSTAL1.MOD");
    HDAssetsLinkModel("TARQ.MOD", &hero, 0);
    g_permanent = {&crystal, &hero};

    g_theme = 3; /* desert: the crystal has a themed file, the hero has none */
    HDAssetsRelinkModels();
    EXPECT_EQ(crystal.linkedTheme, 3);
    EXPECT_EQ(ObjectName(crystal.hdModel), "crystal1-desert");
    EXPECT_EQ(AssetHandleGeneration(crystal.hdModel), 0u) << "relinked in its own generation";
    EXPECT_EQ(hero.linkedTheme, -1);
    EXPECT_EQ(ObjectName(hero.hdModel), "tarq");

    g_theme = 1; /* water: no themed crystal */
    HDAssetsRelinkModels();
    EXPECT_EQ(crystal.linkedTheme, -1);
    EXPECT_EQ(ObjectName(crystal.hdModel), "crystal1");

    /* A themed name is built whole, however long: never cut into another name. */
    ModelSet longName = {};
    std::string name(70, 'q');
    HDAssetsLinkModel(name.c_str(), &longName, 1);
    EXPECT_EQ(ObjectName(longName.hdModel), name);
    EXPECT_EQ(strlen(longName.baseName), 63u) << "the record keeps 63 characters";
    EXPECT_EQ(CountLog("", 1), 0);
}

TEST_F(HDLinkTest, MeshQualityPicksHdOrMidForTheSecondVariant)
{
    for (int quality : {1, 0}) {
        g_hdAssets->meshQuality = quality;
        EXPECT_NE(HDAssetsObjectPath("tarq", 1).find(quality == 1 ? "/hd/tarq.kmod" : "/mid/tarq.kmod"),
                  std::string::npos);
        EXPECT_NE(HDAssetsObjectPath("tarq", 0).find("/original/"), std::string::npos);
        EXPECT_NE(HDAssetsMapPath("mp010_00", 1).find(quality == 1 ? "/hd/" : "/mid/"), std::string::npos);
        AssetHandle h = g_hdAssets->objects.GetOrLoad("tarq", 1);
        EXPECT_NE(*g_hdAssets->objects.Get(h, 1), nullptr) << "tarq has both an hd and a mid variant";
        AssetHandle gate = g_hdAssets->objects.GetOrLoad("gate", 1);
        EXPECT_EQ(*g_hdAssets->objects.Get(gate, 1) == nullptr, quality == 0) << "the gate has no mid variant";
        g_hdAssets->FlushGenerations(1);
    }
    /* Only the collision model keeps a CPU copy of its original variant. */
    g_hdAssets->meshQuality = 1;
    AssetHandle door = g_hdAssets->objects.GetOrLoad("doorcol", 1);
    ASSERT_NE(*g_hdAssets->objects.Get(door, 0), nullptr);
    ASSERT_NE(*g_hdAssets->objects.Get(door, 1), nullptr);
    EXPECT_FALSE((*g_hdAssets->objects.Get(door, 0))->parts[0].cpuPositions.empty());
    EXPECT_TRUE((*g_hdAssets->objects.Get(door, 1))->parts[0].cpuPositions.empty());
    ModelSet set = {};
    HDAssetsLinkModel("doorcol.mod", &set, 1);
    const HDSweepModel *sweep = HDAssetsGetSweepModel(&set);
    ASSERT_NE(sweep, nullptr);
    EXPECT_EQ(sweep->parts[0].indexCount, 36u);
    ModelSet gateSet = {};
    HDAssetsLinkModel("gate.mod", &gateSet, 1);
    EXPECT_EQ(HDAssetsGetSweepModel(&gateSet), nullptr) << "no CPU copy, nothing for the sweep";
}

TEST_F(HDLinkTest, MapsLinkTheirModelVolumeAndPalette)
{
    LevelMap map = {};
    HDAssetsLinkMap("maps/MP010_00.MAP", &map, 1);
    HDModel *model = *g_hdAssets->maps.Get(map.hdMapModel, 0);
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->parts[0].cpuPositions.empty()) << "the original map keeps its CPU copy";
    /* Built from the legacy pieces where the game places them, in render units: cells
     * 8..13 across x and 8..9 across z, each piece a cell wide around its cell. */
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    const std::vector<float> &p = model->parts[0].cpuPositions;
    for (size_t i = 0; i < p.size(); ++i) {
        lo[i % 3] = std::min(lo[i % 3], p[i]);
        hi[i % 3] = std::max(hi[i % 3], p[i]);
    }
    EXPECT_FLOAT_EQ(lo[0], 7.5f);
    EXPECT_FLOAT_EQ(hi[0], 13.5f);
    EXPECT_FLOAT_EQ(lo[2], 7.5f);
    EXPECT_FLOAT_EQ(hi[2], 9.5f);
    EXPECT_FLOAT_EQ(lo[1], 0.0f);
    EXPECT_NE(HDAssetsGetMapSweepPart(&map), nullptr);
    ASSERT_NE(*g_hdAssets->maps.Get(map.hdMapModel, 1), nullptr);
    VolumeInfo *volume = *g_hdAssets->volumes.Get(map.hdVolume);
    ASSERT_NE(volume, nullptr);
    EXPECT_FLOAT_EQ(volume->center[0], 9.5f); /* render units */
    EXPECT_EQ(volume->resolution[2], 8u);
    EXPECT_FLOAT_EQ(volume->brightnessScale, 1.25f);
    EXPECT_EQ(g_hdAssets->palettes.generations[1].names.count("MP010_00"), 1u) << "palettes by upper-case name";
    EXPECT_NE(HDAssetsPalettePath("MP010_00").find("/MP010_00.DDS"), std::string::npos);
    EXPECT_NE(HDAssetsPalettePath("MP010_01").find("/TARQ.DDS"), std::string::npos) << "no own palette";

    /* The second room has no volume folder: a zeroed volume, not a missing one. */
    LevelMap room = {};
    HDAssetsLinkMap("MP010_01.MAP", &room, 1);
    VolumeInfo *none = *g_hdAssets->volumes.Get(room.hdVolume);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->resolution[0], 0u);
    EXPECT_EQ(none->brightnessScale, 0.0f) << "zeroed: the file's default of 1 is not the record's";
    EXPECT_EQ(none->textures[0], nullptr);

    /* Animations: a set without frames gets no morph. */
    AnimSet anim = {};
    anim.hdMorph = ASSET_HANDLE_NONE;
    HDAssetsLinkMorph("anims/gate.ANI", &anim, 1);
    EXPECT_EQ(anim.hdMorph, ASSET_HANDLE_NONE);
    anim.frameCount = 4;
    anim.offsetsPerFrame = 4;
    HDAssetsLinkMorph("anims/gate.ANI", &anim, 1);
    ASSERT_NE(g_hdAssets->morphs.Get(anim.hdMorph), nullptr);
    EXPECT_NE(*g_hdAssets->morphs.Get(anim.hdMorph), nullptr);
    EXPECT_EQ(CountLog("", 1), 0);
}

/* The follow camera sweeps against the map's sweep part, which lives in views that any
 * unload forgets (a level's end cut-scene unloads the level's generation while the level
 * still draws its last frame): the installed part goes with them, and the map, still
 * loaded after an unload of a higher generation, gives a fresh one. */
TEST_F(HDLinkTest, AnUnloadTakesTheInstalledMapSweepPartWithIt)
{
    LevelMap map = {};
    HDAssetsLinkMap("maps/MP010_00.MAP", &map, 1);
    for (int generation : {2, 1}) {
        SCOPED_TRACE(generation);
        const HDSweepPart *part = HDAssetsGetMapSweepPart(&map);
        ASSERT_NE(part, nullptr);
        RendererSetLevelMapModel(part);
        HDAssetsUnloadLevel(generation);
        EXPECT_EQ(RendererGetLevelMapModel(), nullptr);
    }
    RendererSetLevelMapModel(nullptr);
}

TEST_F(HDLinkTest, VolumeInfoDefaultsAndDamagedFiles)
{
    struct Case {
        const char *text;
        bool ok;
        float scale, offset;
    } cases[] = {
        {R"({"center": {"x": 1, "y": 2, "z": 3}, "resolution": {"x": 4, "y": 4, "z": 4}})", true, 1.0f, 0.0f},
        {R"({"brightnessScale": 2.5, "brightnessOffset": -1})", true, 2.5f, -1.0f},
        {R"({"center": {"x": 1)", false, 0, 0},
        {R"([1, 2, 3])", false, 0, 0},
        {R"({"resolution": {"x": -4}})", false, 0, 0},
        {R"({"center": "middle"})", false, 0, 0},
        {R"({"brightnessScale": "bright"})", false, 0, 0},
    };
    for (const Case &c : cases) {
        writeFile("volume_info.json", c.text);
        VolumeInfo info;
        bool ok = HDAssetsReadVolumeInfo(path("volume_info.json").c_str(), &info);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (ok) {
            EXPECT_FLOAT_EQ(info.brightnessScale, c.scale) << c.text;
            EXPECT_FLOAT_EQ(info.brightnessOffset, c.offset) << c.text;
        }
    }
    EXPECT_EQ(CountLog("", 1), 5);
}

/* A copy of the remaster tree's files in the test folder, with one damaged. */
TEST_F(HDLinkTest, DamagedAssetFilesAreLoggedAndMissing)
{
    std::string real = g_remaster;
    g_remaster = dir_;
    std::string good = ReadAll(real + "/models/original/gate.kmod");
    for (const std::string &kind : {std::string("magic"), std::string("truncate"), std::string("index-range")}) {
        std::string bad, error;
        ASSERT_TRUE(HDMESH_CorruptKmod(good, kind, &bad, &error)) << error;
        system(("mkdir -p " + dir_ + "/models/original " + dir_ + "/maps/original").c_str());
        writeFile("models/original/broken_" + kind + ".kmod", bad);
        writeFile("maps/original/broken_" + kind + ".kmod", bad);
        AssetHandle h = g_hdAssets->objects.GetOrLoad(("broken_" + kind).c_str(), 1);
        EXPECT_EQ(*g_hdAssets->objects.Get(h, 0), nullptr) << kind;
        LevelMap map = {};
        HDAssetsLinkMap(("broken_" + kind + ".MAP").c_str(), &map, 1);
        EXPECT_EQ(*g_hdAssets->maps.Get(map.hdMapModel, 0), nullptr) << kind;
    }
    EXPECT_GE(CountLog("", 1), 6);

    /* A damaged volume_info.json: the volume is missing (null), logged. */
    system(("mkdir -p " + dir_ + "/lighting/wreck").c_str());
    writeFile("lighting/wreck/volume_info.json", "{\"center\": ");
    int before = CountLog("", 1);
    AssetHandle v = g_hdAssets->volumes.GetOrLoad("wreck", 1);
    EXPECT_EQ(*g_hdAssets->volumes.Get(v), nullptr);
    EXPECT_EQ(CountLog("", 1), before + 1);

    /* Damaged morphs. */
    system(("mkdir -p " + dir_ + "/anims").c_str());
    std::string kmor = ReadAll(real + "/anims/bird.kmor");
    writeFile("anims/cut.kmor", kmor.substr(0, kmor.size() / 2));
    std::string kmos = ReadAll(real + "/anims/crawler.kmos");
    writeFile("anims/cut.kmos", kmos.substr(0, kmos.size() - 3));
    EXPECT_EQ(*g_hdAssets->morphs.Get(g_hdAssets->morphs.GetOrLoad("cut", 1)), nullptr);
    EXPECT_EQ(*g_hdAssets->sparseMorphs.Get(g_hdAssets->sparseMorphs.GetOrLoad("cut", 1)), nullptr);
    EXPECT_EQ(CountLog("", 1), before + 3);

    /* 200,000 nested brackets: refused with its line, the volume missing. */
    int deep = 0;
    for (const auto &[what, text] : DeepTexts(200000)) {
        SCOPED_TRACE(what);
        const std::string name = "deep" + std::to_string(deep++);
        system(("mkdir -p " + dir_ + "/lighting/" + name).c_str());
        writeFile("lighting/" + name + "/volume_info.json", text);
        before = CountLog("", 1);
        v = g_hdAssets->volumes.GetOrLoad(name.c_str(), 1);
        EXPECT_EQ(*g_hdAssets->volumes.Get(v), nullptr);
        EXPECT_EQ(CountLog("", 1), before + 1);
        EXPECT_EQ(CountLog("volume_info.json\" does not parse (nested deeper than 256 at byte ", 1), deep);
    }
}

} // namespace
