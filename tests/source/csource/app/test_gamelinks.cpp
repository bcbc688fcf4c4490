/*
 * The tables of calls through which the lower layers (renderer, films, UI, sound, the
 * legacy camera, the pad reader, the save file, the world loaders, the strat tick)
 * reach the game, as the game's start-up installs them. A null entry is a call that
 * silently never happens in the running game while the tests, which install their own
 * fakes, still pass; so every entry must be filled. Then the pad reader through the
 * game's own link: the turn toward the stick and the hang rule reach the hero.
 */
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "audio/sound.h"
#include "source/csource/app/appwiring.h"
#include "source/csource/app/gameinput.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/app/achievements.h"
#include "source/csource/sound/gamesound.h"
#include "source/csource/strat/collect.h"
#include "source/csource/strat/levelend.h"
#include "source/csource/strat/player.h"
#include "source/csource/strat/stratglobals.h"
#include "source/csource/world/levelstate.h"
#include "source/csource/strat/specfx.h"
#include "source/csource/strat/strattick.h"
#include "source/csource/strat/stratvm.h"
#include "source/csource/strat/tally.h"
#include "source/csource/world/worldservices.h"
#include "tests/source/csource/game_test_support.h"

namespace {

/* The byte offsets of the table's null entries; every entry of these tables is a
 * pointer (a call or a record of the game). */
template <typename T>
std::vector<size_t> NullEntries(const T &table, const std::vector<size_t> &notYet = {})
{
    static_assert(sizeof(T) % sizeof(void *) == 0, "a table of pointers");
    std::vector<size_t> nulls;
    for (size_t at = 0; at < sizeof(T); at += sizeof(void *)) {
        uintptr_t word;
        memcpy(&word, reinterpret_cast<const char *>(&table) + at, sizeof word);
        bool allowed = false;
        for (size_t n : notYet)
            allowed |= n == at;
        if (!word && !allowed)
            nulls.push_back(at);
    }
    return nulls;
}

const std::vector<size_t> kNone;

class GameLinks : public GameFileTest {};

TEST_F(GameLinks, EveryTableTheGameInstallsIsFull)
{
    AppGameLinks links;
    APP_BuildGameLinks(&links);
    EXPECT_EQ(NullEntries(links.render), kNone) << "RendererGameLink";
    EXPECT_EQ(NullEntries(links.film), kNone) << "FilmGameLink";
    EXPECT_EQ(NullEntries(links.ui), kNone) << "UIGameLink";
    EXPECT_EQ(NullEntries(links.camera), kNone) << "CameraGameLink";
    EXPECT_EQ(NullEntries(links.pad), kNone) << "PadGameLink";
    EXPECT_EQ(NullEntries(links.save), kNone) << "SaveGameLink";
    EXPECT_EQ(NullEntries(links.hd), kNone) << "HDAssetsGameLink";
    IngameGameLink ingame;
    APP_BuildIngameLink(&ingame);
    /* The game keeps no boss-hit flag for its level-end checks yet. */
    EXPECT_EQ(NullEntries(ingame, {offsetof(IngameGameLink, setLevelKillFlag)}), kNone) << "IngameGameLink";

    SoundGameLink sound;
    AUDIO_BuildGameLink(&sound);
    EXPECT_EQ(NullEntries(sound), kNone) << "SoundGameLink";

    /* The strat system's tables: the world calls as the game sets them up, the others as
     * the game starts with them. */
    GameInstallStratCalls();
    EXPECT_EQ(NullEntries(StratWorld), kNone) << "StratWorld";
    EXPECT_EQ(NullEntries(StratPanel), kNone) << "StratPanel";
    EXPECT_EQ(NullEntries(StratLevel), kNone) << "StratLevel";
    EXPECT_EQ(NullEntries(StratSound), kNone) << "StratSound";
    EXPECT_EQ(NullEntries(Specfx), kNone) << "Specfx";
    EXPECT_EQ(NullEntries(Tally), kNone) << "Tally";

    /* The world loaders' services: the platform layer's, then the links to the
     * high-definition assets the layer links add. */
    WORLD_UsePlatform();
    APP_InstallLayerLinks();
    EXPECT_EQ(NullEntries(*WORLD_GetServices()), kNone)
        << "WorldServices";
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

/* The secrets switched from the in-game screen: the mask goes into the progress block,
 * secret k sets the entered-code flag and the secret mode of bit k (as the fixed codes do
 * and as the save slot folds them back), and switching the no-collision mode off gives
 * the hero its collision back at once. */
TEST_F(GameLinks, SwitchedSecretsSetTheModesAndTheHerosCollision)
{
    IngameGameLink link;
    APP_BuildIngameLink(&link);
    Strat hero = {};
    PlayerStrat = &hero;
    hero.flags = STRAT_F_NO_PLAYER_COLLISION;
    link.setSecretsOn(0x9);
    EXPECT_EQ(link.secretsOn(), 0x9u);
    EXPECT_EQ(SecretModeFlags[0], 1);
    EXPECT_EQ(EnteredCodeFlags[0], 1);
    EXPECT_EQ(EnteredCodeFlags[4], 1) << "secret 3 is the fifth code flag";
    EXPECT_EQ(EnteredCodeFlags[3], 0);
    EXPECT_NE(hero.flags & STRAT_F_NO_PLAYER_COLLISION, 0u) << "kept while the mode is on";
    link.setSecretsOn(0x8);
    EXPECT_EQ(ProgressGetI32(&g_progress, PROGRESSBLOCK_ACTIVE), 0x8);
    EXPECT_EQ(SecretModeFlags[0], 0);
    EXPECT_EQ(EnteredCodeFlags[0], 0);
    EXPECT_EQ(SecretModeFlags[3], 1);
    EXPECT_EQ(hero.flags & STRAT_F_NO_PLAYER_COLLISION, 0u);
    /* All five on: every code flag but the third, the all-levels code. */
    link.setSecretsOn(0x1F);
    for (int f = 0; f < CODE_FLAG_COUNT; f++)
        EXPECT_EQ(EnteredCodeFlags[f], f == CODE_FLAG_ALL_LEVELS ? 0 : 1) << "flag " << f;
    PlayerStrat = nullptr;
    link.setSecretsOn(0); /* no hero: nothing to give back */
    EXPECT_EQ(SecretModeFlags[3], 0);
}

/* A boss hit, reported by the in-game screen, marks the running level's achievement record
 * as a level with a kill, so the level end does not count it among the no-kill levels. */
TEST_F(GameLinks, ABossHitMarksTheLevelAsOneWithAKill)
{
    IngameGameLink link;
    APP_BuildIngameLink(&link);
    LevelAchievementFlags = LevelAchievementFlagsRecord{};
    link.setLevelKillFlag();
    EXPECT_EQ(LevelAchievementFlags.killed, 1);
    EXPECT_EQ(LevelAchievementFlags.hit | LevelAchievementFlags.collected | LevelAchievementFlags.creatures, 0);
}

} // namespace
