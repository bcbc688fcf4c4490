/*
 * The tables of calls through which the lower layers (renderer, films, UI, sound, the
 * legacy camera, the pad reader, the save file, the world loaders, the strat tick)
 * reach the game, as the game's start-up installs them, read back from each subsystem. A
 * null entry, or a table never installed, is a call that silently never happens in the
 * running game while the tests, which install their own fakes, still pass; so every
 * entry must be filled where it is used. Then the pad reader through the
 * game's own link: the turn toward the stick and the hang rule reach the hero.
 */
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/sound.h"
#include "audio/soundint.h"
#include "render/debugui.h"
#include "render/hdassets.h"
#include "render/renderer.h"
#include "source/csource/app/appwiring.h"
#include "source/csource/app/gameinput.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/app/menulink.h"
#include "source/csource/app/achievements.h"
#include "source/csource/app/save.h"
#include "source/csource/sound/gamesound.h"
#include "source/csource/strat/boss.h"
#include "source/csource/strat/collect.h"
#include "source/csource/strat/levelend.h"
#include "source/csource/strat/player.h"
#include "source/csource/strat/progress.h"
#include "source/csource/strat/stratglobals.h"
#include "source/csource/world/interp.h"
#include "source/csource/world/level.h"
#include "source/csource/world/levelstate.h"
#include "source/csource/strat/specfx.h"
#include "source/csource/strat/strattick.h"
#include "source/csource/strat/stratvm.h"
#include "source/csource/strat/tally.h"
#include "source/csource/world/camera.h"
#include "formats/worldservices.h"
#include "ui/screens/bonuslink.h"
#include "ui/screens/frontendlink.h"
#include "ui/screens/ingamelink.h"
#include "ui/uilink.h"
#include "video/fmv.h"
#include "tests/source/csource/game_test_support.h"
#include "source/csource/app/worldwiring.h"

namespace {

/* The byte offsets of the table's null entries (or, with filled, of the others); every
 * entry of these tables is a pointer (a call or a record of the game). */
template <typename T>
std::vector<size_t> EntriesThat(const T &table, bool filled)
{
    static_assert(sizeof(T) % sizeof(void *) == 0, "a table of pointers");
    std::vector<size_t> found;
    for (size_t at = 0; at < sizeof(T); at += sizeof(void *)) {
        uintptr_t word;
        memcpy(&word, reinterpret_cast<const char *>(&table) + at, sizeof word);
        if ((word != 0) == filled)
            found.push_back(at);
    }
    return found;
}

/* The null entries, but for those allowed to be null as yet. */
template <typename T>
std::vector<size_t> NullEntries(const T &table, const std::vector<size_t> &notYet = {})
{
    std::vector<size_t> nulls = EntriesThat(table, false);
    std::erase_if(nulls, [&](size_t at) { return std::find(notYet.begin(), notYet.end(), at) != notYet.end(); });
    return nulls;
}

template <typename T>
std::vector<size_t> FilledEntries(const T &table)
{
    return EntriesThat(table, true);
}

const std::vector<size_t> kNone;

class GameLinks : public GameFileTest {};

/* The links as the game's start-up installs them, in the order its main function does:
 * the world loaders' platform services, the layers' links, the save file's, the input
 * context's, the sound module's (its start installs it, whether or not a device opens)
 * and the strat system's calls. */
void InstallAsTheStartUpDoes()
{
    WORLD_UsePlatform();
    APP_InstallLayerLinks();
    APP_SaveInit();
    APP_CreateInput();
    AUDIO_Init();
    GameInstallStratCalls();
}

/* Each subsystem's own table after the start-up's installation, read back from the
 * subsystem: a table built but never handed over is as empty here as in the game. */
TEST_F(GameLinks, EveryTableTheGameInstallsIsFull)
{
    InstallAsTheStartUpDoes();
    EXPECT_EQ(NullEntries(RendererGetGameLink()), kNone) << "RendererGameLink";
    EXPECT_EQ(NullEntries(HDAssetsGetGameLink()), kNone) << "HDAssetsGameLink";
    EXPECT_EQ(NullEntries(FMV_GetGameLink()), kNone) << "FilmGameLink";
    EXPECT_EQ(NullEntries(UI_GetGameLink()), kNone) << "UIGameLink";
    EXPECT_EQ(NullEntries(FRONTEND_GetGameLink()), kNone) << "FrontendGameLink";
    EXPECT_EQ(NullEntries(BONUS_GetGameLink()), kNone) << "BonusGameLink";
    /* The build's dirty mark is a number, 0 for clean sources. */
    EXPECT_EQ(NullEntries(DebugUIGetGameLink(), {offsetof(DebugUIGameLink, dirty)}), kNone) << "DebugUIGameLink";
    EXPECT_EQ(NullEntries(*CAMERA_GetGameLink()), kNone) << "CameraGameLink";
    EXPECT_EQ(NullEntries(*PAD_GetGameLink()), kNone) << "PadGameLink";
    EXPECT_EQ(NullEntries(*SAVE_GetGameLink()), kNone) << "SaveGameLink";
    EXPECT_EQ(NullEntries(UI_GetIngameLink()), kNone) << "IngameGameLink";
    EXPECT_EQ(NullEntries(*SOUND_GetGameLink()), kNone) << "SoundGameLink";
    EXPECT_EQ(NullEntries(*MENULINK_Get()), kNone) << "MenuLink";

    /* The strat system's tables: the world calls as the game sets them up, the others as
     * the game starts with them. */
    EXPECT_EQ(NullEntries(StratWorld), kNone) << "StratWorld";
    EXPECT_EQ(NullEntries(StratPanel), kNone) << "StratPanel";
    EXPECT_EQ(NullEntries(StratLevel), kNone) << "StratLevel";
    EXPECT_EQ(NullEntries(StratSound), kNone) << "StratSound";
    EXPECT_EQ(NullEntries(Specfx), kNone) << "Specfx";
    EXPECT_EQ(NullEntries(Tally), kNone) << "Tally";

    /* The world loaders' services: the platform layer's and the links to the
     * high-definition assets. */
    EXPECT_EQ(NullEntries(*WORLD_GetServices()), kNone) << "WorldServices";

    AUDIO_Shutdown();
    APP_DestroyInput();
    APP_SaveShutdown();
}

/* The wiring's reset takes back every table it gave the layers below, whatever else
 * the game's full reset does: a layer left linked goes on calling into a game whose state
 * was reset under it (the menus taking the input's keys among it). */
TEST_F(GameLinks, TheWiringResetLeavesNoLayerLinked)
{
    InstallAsTheStartUpDoes();
    AUDIO_Shutdown();
    APP_SaveShutdown();
    ASSERT_NE(g_input, nullptr);
    APP_ResetWiring();
    EXPECT_EQ(g_input, nullptr);
    EXPECT_EQ(FilledEntries(RendererGetGameLink()), kNone) << "RendererGameLink";
    EXPECT_EQ(FilledEntries(HDAssetsGetGameLink()), kNone) << "HDAssetsGameLink";
    EXPECT_EQ(FilledEntries(DebugUIGetGameLink()), kNone) << "DebugUIGameLink";
    EXPECT_EQ(FilledEntries(BONUS_GetGameLink()), kNone) << "BonusGameLink";
    EXPECT_EQ(FilledEntries(FMV_GetGameLink()), kNone) << "FilmGameLink";
    EXPECT_EQ(FilledEntries(UI_GetGameLink()), kNone) << "UIGameLink";
    EXPECT_EQ(FilledEntries(FRONTEND_GetGameLink()), kNone) << "FrontendGameLink";
    EXPECT_EQ(FilledEntries(UI_GetIngameLink()), kNone) << "IngameGameLink";
    EXPECT_EQ(FilledEntries(*MENULINK_Get()), kNone) << "MenuLink";
}

/* The interpolation nodes' moves reach the debug overlay's lines through the game's
 * wiring, as the overlay's "Collisions" switch has them: a jump's line wide and red, an
 * ordinary move's narrow and green, nothing with the switch off. */
TEST_F(GameLinks, InterpolationMovesAreDebugLinesWhileCollisionsAreShown)
{
    APP_InstallLayerLinks();
    ASSERT_NE(InterpDebugLine, nullptr);
    DebugUIReset();
    APP_InstallDebugUILink();
    DebugUI *ui = DebugUICreate(nullptr);
    ASSERT_NE(ui, nullptr);
    InterpNode node = {};
    INTERP_ResetNode(&node);
    const InterpVec3 start{0, 0, 0}, step{0.1f, 0, 0}, jump{10.0f, 0, 0}, one{1, 1, 1};
    INTERP_SetNode(&node, &start, &start, &one, INTERP_TICK);
    g_debugShowCollisions = 0;
    INTERP_SetNode(&node, &step, &start, &one, INTERP_TICK);
    EXPECT_EQ(DebugLineCount(), 0) << "switch off";
    g_debugShowCollisions = 1;
    INTERP_SetNode(&node, &step, &start, &one, INTERP_TICK); /* no move: still a line */
    INTERP_SetNode(&node, &jump, &start, &one, INTERP_TICK);
    ASSERT_EQ(DebugLineCount(), 2);
    const DebugLine *lines = DebugLines();
    EXPECT_EQ(lines[0].colour, 0xFF00FF40u);
    EXPECT_EQ(lines[0].w[2], 1u) << "width";
    EXPECT_EQ(lines[1].colour, 0xFF0040FFu);
    EXPECT_EQ(lines[1].w[2], 2u);
    EXPECT_EQ(lines[1].from[0], 0.1f);
    EXPECT_EQ(lines[1].to[0], 10.0f);
    g_debugShowCollisions = 0;
    DebugUIReset();
    INTERP_ResetSettings();
}

/* The pad reader with the game's link: in the camera-relative mode a hero whose
 * animation turns it to the stick is turned by the pad builder (shift 2), with the turn
 * bit in the held word; a hanging hero held by a door jump is let go. */
TEST_F(GameLinks, ThePadReaderReachesTheHero)
{
    AppGameLinks links;
    APP_BuildGameLinks(&links);
    PAD_SetGameLink(&links.pad);
    Strat hero = {};
    PlayerStrat = &hero;

    g_PadType = PAD_REMASTER;
    g_PadDigital = 0;
    HeroAnimState.groupA = 1; /* an animation that turns the hero to the stick */
    g_LeftStickMagnitude = 65536;
    g_LeftStickAngle = 1024; /* a quarter turn left of the camera, which looks along 0 */
    hero.pose.angle[1] = 0;
    BuildPadBits();
    EXPECT_EQ(hero.pose.angle[1], 1024 >> 2);
    EXPECT_EQ(g_PadHeld & (PLAYER_PAD_LEFT | PLAYER_PAD_RIGHT), PLAYER_PAD_LEFT);

    /* The hang rule, past the pad builder: the door jump's tick and the holds cleared. */
    hero.flags2 = PAD_PLAYER_HANGING;
    PlayerPauseCount = 1;
    PlayerControl[PC_DOOR_JUMP] = 7;
    ReadPad(0);
    EXPECT_EQ(PlayerPauseCount, 0);
    EXPECT_EQ(PlayerControl[PC_DOOR_JUMP], 0);
    PlayerStrat = nullptr;
}

/* The in-game screen hears the boss hub through the wiring's relay, in the hub's order:
 * each tracker reaches it as one view of its own, the same object on every event and
 * read live from the tracker, a null tracker as null. Once removed it hears nothing more,
 * and a second removal is harmless. */
TEST_F(GameLinks, TheInGameScreenHearsTheBossHubThroughItsOwnListener)
{
    struct Heard : IngameBossListener {
        std::vector<std::string> events;
        std::vector<IngameBoss *> bosses;
        void Add(std::string event, IngameBoss *boss)
        {
            events.push_back(std::move(event));
            bosses.push_back(boss);
        }
        void OnBossStart(IngameBoss *boss, int world, int subLevel) override
        {
            Add("start " + std::to_string(world) + "." + std::to_string(subLevel), boss);
        }
        void OnBossHealthChanged(IngameBoss *boss, uint32_t from, uint32_t to) override
        {
            Add("health " + std::to_string(from) + "->" + std::to_string(to), boss);
        }
        void OnBossDefeated(IngameBoss *boss) override { Add("defeated", boss); }
        void OnBossChanged(IngameBoss *boss) override { Add("changed", boss); }
    } heard;
    IngameGameLink link;
    APP_BuildIngameLink(&link);
    link.addBossListener(&heard);
    BossTracker *first = BOSS_Hub().GetTracker(2), *second = BOSS_Hub().GetTracker(5);
    ASSERT_TRUE(first && second);
    BOSS_Hub().OnBossStart(first, 13, 2);
    BOSS_Hub().OnBossHealthChanged(first, 3, 2);
    BOSS_Hub().OnBossChanged(nullptr);
    BOSS_Hub().OnBossChanged(second);
    BOSS_Hub().OnBossDefeated(first);
    EXPECT_EQ(heard.events,
              (std::vector<std::string>{"start 13.2", "health 3->2", "changed", "changed", "defeated"}));
    ASSERT_EQ(heard.bosses.size(), 5u);
    IngameBoss *a = heard.bosses[0], *b = heard.bosses[3];
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(heard.bosses, (std::vector<IngameBoss *>{a, a, nullptr, b, a}));
    for (auto [view, tracker] : {std::pair{a, first}, std::pair{b, second}}) {
        EXPECT_EQ(view->GetBossId(), tracker->GetBossId());
        EXPECT_EQ(view->GetValue(), tracker->GetValue());
        EXPECT_EQ(view->GetMaxValue(), tracker->GetMaxValue());
        size_t viewLength = 99, trackerLength = 0;
        const char *name = view->GetName(&viewLength);
        EXPECT_EQ(name, tracker->GetName(&trackerLength));
        EXPECT_EQ(viewLength, trackerLength);
    }

    link.removeBossListener(&heard);
    BOSS_Hub().OnBossDefeated(first);
    EXPECT_EQ(heard.events.size(), 5u) << "a removed screen hears nothing";
    link.removeBossListener(&heard);
}

/* The secrets switched from the in-game screen: the mask goes into the progress block,
 * secret k switches the entered-code flag SaveSecretCodeFlag[k], which is the secret mode
 * of bit k (as the fixed codes set them and as the save slot folds them back), and
 * switching the no-collision mode off gives the hero its collision back at once. */
TEST_F(GameLinks, SwitchedSecretsSetTheModesAndTheHerosCollision)
{
    IngameGameLink link;
    APP_BuildIngameLink(&link);
    Strat hero = {};
    PlayerStrat = &hero;
    hero.flags = STRAT_F_NO_PLAYER_COLLISION;
    link.setSecretsOn(0x9);
    EXPECT_EQ(link.secretsOn(), 0x9u);
    EXPECT_TRUE(STRAT_SecretModeOn(SECRET_MODE_NO_COLLISION));
    EXPECT_EQ(EnteredCodeFlags[CODE_FLAG_INVULNERABLE], 1);
    EXPECT_EQ(EnteredCodeFlags[CODE_FLAG_ALL_KEYS], 1) << "secret 3 is the fifth code flag";
    EXPECT_EQ(EnteredCodeFlags[CODE_FLAG_INFINITE_LIVES], 0);
    EXPECT_NE(hero.flags & STRAT_F_NO_PLAYER_COLLISION, 0u) << "kept while the mode is on";
    link.setSecretsOn(0x8);
    EXPECT_EQ(ProgressGetI32(&g_progress, PROGRESSBLOCK_ACTIVE), 0x8);
    EXPECT_FALSE(STRAT_SecretModeOn(SECRET_MODE_NO_COLLISION));
    EXPECT_EQ(EnteredCodeFlags[CODE_FLAG_INVULNERABLE], 0);
    EXPECT_TRUE(STRAT_SecretModeOn(0x8));
    EXPECT_EQ(hero.flags & STRAT_F_NO_PLAYER_COLLISION, 0u);
    /* All five on: every code flag but the third, the all-levels code. */
    link.setSecretsOn(0x1F);
    for (int f = 0; f < CODE_FLAG_COUNT; f++)
        EXPECT_EQ(EnteredCodeFlags[f], f == CODE_FLAG_ALL_LEVELS ? 0 : 1) << "flag " << f;
    PlayerStrat = nullptr;
    link.setSecretsOn(0); /* no hero: nothing to give back */
    EXPECT_FALSE(STRAT_SecretModeOn(0x8));
}

/* The secrets a slot was saved with come back into play when a later run of the game
 * loads it: secret 0 keeps the hero's collision off in the strat tick (so no touch hurts
 * it) as it did before the save, and secret 3 holds the keys. */
TEST_F(GameLinks, ALoadedSlotBringsItsSecretModesBackIntoPlay)
{
    auto openSave = [this] {
        SAVE_SetPaths(path("game.sav").c_str(), path("config.ini").c_str());
        AppGameLinks links;
        APP_BuildGameLinks(&links);
        SAVE_SetGameLink(&links.save);
        ASSERT_EQ(SAVE_Init(), 0);
    };
    ASSERT_NO_FATAL_FAILURE(openSave());
    ASSERT_EQ(SAVE_SaveGlobalData(), 0);
    IngameGameLink link;
    APP_BuildIngameLink(&link);
    LEVEL_NewGame();
    ProgressSetI32(&g_progress, PROGRESSBLOCK_UNLOCKED, 0x9); /* their codes entered */
    link.setSecretsOn(0x9); /* secrets 0 and 3 */
    ASSERT_EQ(link.saveCurrentSlot(), 0);
    SAVE_Shutdown();

    GAME_ResetAll(); /* a new run of the game */
    ASSERT_FALSE(STRAT_SecretModeOn(SECRET_MODE_NO_COLLISION));
    ASSERT_NO_FATAL_FAILURE(openSave());
    APP_BuildIngameLink(&link);
    ASSERT_EQ(SAVE_LoadSlot(), 0);
    EXPECT_EQ(link.secretsOn(), 0x9u);
    for (int k = 0; k < SECRET_MODE_COUNT; k++)
        EXPECT_EQ(STRAT_SecretModeOn(1u << k), k == 0 || k == 3) << "secret " << k;
    EXPECT_EQ(EnteredCodeFlags[CODE_FLAG_ALL_KEYS], 1);

    Strat hero = {};
    PlayerStrat = &hero;
    stProcessStrategies();
    EXPECT_NE(hero.flags & STRAT_F_NO_PLAYER_COLLISION, 0u) << "the hero's collision stays off";
    PlayerStrat = nullptr;
    SAVE_Shutdown();
}

} // namespace
