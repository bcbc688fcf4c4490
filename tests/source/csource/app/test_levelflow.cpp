/*
 * The sample game's first level played through the game's own states, headless: the
 * main loop's frame driver and state switch over the built game folder, a scripted pad
 * turning the hero round and running it along the crystal trail. The level end ends the
 * sub-level once the third crystal is held, the tally counts the crystals into the total,
 * the level statistics are accepted through the in-game screen's own action and play goes
 * on to the island, which writes the save slot and starts the next level's achievement
 * record afresh.
 */
#include <stddef.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/renderer.h"
#include "source/csource/app/achievements.h"
#include "source/csource/app/appwiring.h"
#include "source/csource/app/gameinput.h"
#include "source/csource/app/gameproc.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/app/input2.h"
#include "source/csource/app/onefile.h"
#include "source/csource/app/save.h"
#include "source/csource/app/savemanager.h"
#include "source/csource/app/tarqdb.h"
#include "source/csource/sound/gamesound.h"
#include "source/csource/strat/filelist.h"
#include "source/csource/strat/gameplay.h"
#include "source/csource/strat/levelend.h"
#include "source/csource/strat/strat.h"
#include "source/csource/strat/stratglobals.h"
#include "source/csource/strat/strattick.h"
#include "source/csource/strat/stratvm.h"
#include "source/csource/strat/tally.h"
#include "source/csource/world/cutframes.h"
#include "source/csource/world/cutscene.h"
#include "source/csource/world/fade.h"
#include "source/csource/world/level.h"
#include "formats/levelmap.h"
#include "source/csource/world/levelstate.h"
#include "formats/modelset.h"
#include "tests/source/csource/world/scene_test_support.h"
#include "ui/screens/ingamecontroller.h"
#include "ui/screens/levelselectcontroller.h"
#include "ui/tarqui.h"
#include "ui/uilink.h"
#include "ui/tarquiroot.h"
#include "video/fmv.h"

namespace {

using namespace worldtest;
using namespace scenetest;

int g_tallyStarts;
int g_levelEnds;
std::vector<int> g_transitionAtTally;
std::vector<std::pair<int, int>> g_tallySounds; /* (sound, volume) */

void recordTallySound(int sound, int volume)
{
    g_tallySounds.push_back({sound, volume});
}

void countTally(void)
{
    g_tallyStarts++;
    g_transitionAtTally.push_back(LevelTransition);
    TALLY_Start();
}

int countLevelEnd(void)
{
    g_levelEnds++;
    return ACHIEVEMENTS_EvaluateLevelEnd();
}

class LevelFlow : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenSampleDatabase());
        /* The game's one-time set-up: the strat directory, the world's calls of the strat
         * tick (collision, doors), the scene root. */
        Wad().overrides[STRAT_WAD_CONTEXT] = BuildDir() + "/strats";
        GameInit();
        WorldMark = WORLD_GameMark();
        FMV_StopPlayer();
        APP_InstallLayerLinks();
        /* The screens with their documents, looked up in the game folder's remaster
         * tree. */
        static UIGameLink link;
        link = UI_GetGameLink();
        link.makePath2 = [](int, const char *part1, const char *part2) -> char * {
            static std::string path;
            path = GameDir() + "/remaster/" + part1 + "/" + part2;
            return path.data();
        };
        UI_SetGameLink(&link);
        g_tarqUI = CreateTarqUI(nullptr);
        /* The save module linked to the game's progress as at start-up, its file in the
         * test's preference folder. */
        APP_SaveInit();
        ASSERT_TRUE(SaveManager::IsInitialized());
        savePath_ = SaveManager::BlobPath("game.sav");
        SAVE_SetPaths(savePath_.c_str(), (dir_ + "/config.ini").c_str());
        /* A first start: no save file yet, so the start-up writes the defaults. */
        APP_LoadGlobalData();
        APP_SaveGlobalData();
        g_tallyStarts = g_levelEnds = 0;
        g_transitionAtTally.clear();
        g_tallySounds.clear();
        Tally.playSound = recordTallySound;
        StratLevel.tallyStart = countTally;
        StratLevel.evaluateLevelEnd = countLevelEnd;
    }
    void TearDown() override
    {
        LEVEL_Stop();
        FILE_Reset();
        DestroyTarqUI(g_tarqUI);
        g_tarqUI = nullptr;
        SAVE_Shutdown();
        SceneTest::TearDown();
    }
    /* One pass of the main loop: the frame with its ticks, the drawing (which steps the
     * fades), the state switch; the state after it. */
    static int MainLoopPass(float *accumulator)
    {
        *accumulator += 1.0f / 30.0f;
        GameFrame(1, 1.0f / 30.0f, accumulator);
        if (IsCutsceneActive())
            SCENE_RenderCutsceneFrame();
        else
            SCENE_RenderFrame();
        UpdateGameState();
        return GetGameState();
    }
    /* The cut-scenes' frames come through the one-file reader, from the game folder. */
    static void UseGameFolderFiles()
    {
        static OneFileServices services = {};
        services.dataPath = [](const char *name) {
            static std::string full;
            full = GameDir() + "/gdata/" + name;
            return full.c_str();
        };
        FILE_SetServices(&services);
    }
    static std::string logText()
    {
        std::string out;
        for (auto &l : CapturedLog())
            out += std::to_string(l.level) + " " + l.category + ": " + l.text + "\n";
        return out;
    }
    /* Slot 1 at a level with three lives, as the island saved it before starting the
     * level. */
    static void PlayFromSlotOne(int index, int world)
    {
        g_OptionBlock.currentSlot = 1;
        CurrentLevelIndex = index;
        g_levelNumber = world;
        ProgressSetI32(&g_progress, PROGRESSBLOCK_LEVEL_INDEX, index);
        ProgressSetI32(&g_progress, PROGRESSBLOCK_WORLD, world);
        g_subLevel = 0;
        lives = 3;
    }
    /* Slots 1 (the one played) and 0 of the save file. */
    bool ReadSlots(ProgressBlock *played, ProgressBlock *other) const
    {
        uint8_t payload[SAVE_PAYLOAD_SIZE];
        if (!SAVE_ReadFile(savePath_.c_str(), NULL, payload))
            return false;
        memcpy(played->bytes, payload + SAVE_SLOT_PROGRESS_OFFSET(1), sizeof played->bytes);
        memcpy(other->bytes, payload + SAVE_SLOT_PROGRESS_OFFSET(0), sizeof other->bytes);
        return true;
    }
    std::string savePath_;
};

/* A level of the island played from its start: the hero is turned to face the level's
 * crystal trail (west), then walks along it. */
struct TrailLevel {
    int index;           /* the level index the slot starts at */
    int world;           /* its world */
    int crystals;        /* on the trail, which the level end asks for */
    int nextWorld;       /* the world of the next level index */
    int firstCountFrame; /* frames from the tally's start to its first crystal counted */
};

class TrailFlow : public LevelFlow, public ::testing::WithParamInterface<TrailLevel> {};

TEST_P(TrailFlow, TheHeroCollectsTheCrystalsTheLevelEndsAndTheIslandSavesTheSlot)
{
    const TrailLevel &level = GetParam();
    /* Slot 1 at the level, as the island saved it before starting the level. */
    PlayFromSlotOne(level.index, level.world);
    crystalCount = crystalTotal = 0;
    g_worldReload = 1;
    g_PadType = PAD_NORMAL;
    /* What an earlier level left in the achievement record: marks this level never makes
     * (a kill, a hit) that only the island's own reset clears. */
    LevelAchievementFlags = {1, 0, 1, 0};
    SetGameState(GS_GAME);

    std::vector<int> states;
    std::vector<int> transitions;
    Strat *hero = nullptr;
    bool facingTrail = false;
    int lastCrystalFrame = -1, tallyFrame = -1, acceptFrame = -1, leftPlayFrame = -1;
    int crystalsAtTally = -1;
    float accumulator = 0.0f;
    for (int frame = 0; frame < 1500; frame++) {
        /* The scripted pad: the hero turns left until it faces west, then runs along the
         * trail; once the level statistics show it lets go. */
        if (GetGameState() == GS_GAME && PlayerStrat) {
            hero = PlayerStrat;
            int off = ((hero->pose.angle[1] - 3072 + 2048) & 4095) - 2048;
            if (!facingTrail && off > -48 && off < 48)
                facingTrail = true;
        }
        bool walking = hero && !g_tallyStarts;
        g_LogicalKeys[LKEY_ROTATE_LEFT] = walking && !facingTrail;
        g_LogicalKeys[LKEY_MOVE_FORWARDS] = walking && facingTrail;
        /* The statistics panel: the player accepts once every crystal is counted. */
        if (g_tallyStarts && acceptFrame < 0 && crystalCount == 0 && !TALLY_IsIdle()) {
            InGameUIController *screen = g_tarqUI->GetRoot()->GetInGame();
            ASSERT_NE(screen, nullptr);
            ASSERT_EQ(screen->GetActiveMenu(), INGAME_MENU_STATS);
            EXPECT_TRUE(screen->HandleAction(UI_ACTION_ACCEPT));
            acceptFrame = frame;
        }
        const int state = MainLoopPass(&accumulator);
        if (states.empty() || states.back() != state) {
            if (!states.empty() && states.back() == GS_GAME)
                leftPlayFrame = frame;
            states.push_back(state);
        }
        if (transitions.empty() || transitions.back() != LevelTransition)
            transitions.push_back(LevelTransition);
        if (lastCrystalFrame < 0 && crystalCount == level.crystals)
            lastCrystalFrame = frame;
        if (g_tallyStarts && tallyFrame < 0) {
            tallyFrame = frame;
            crystalsAtTally = crystalCount;
        }
        if (state == GS_ISLAND && !FADE_IsRunning())
            break;
    }

    std::string seen;
    for (int st : states)
        seen += std::to_string(st) + " ";
    ASSERT_NE(hero, nullptr) << "the hero never appeared; states " << seen << "\n" << logText();
    ASSERT_GE(lastCrystalFrame, 0) << "the hero held " << crystalCount << " crystals at x "
                                   << hero->pose.pos[0] / 4096.0;
    /* The level end waited for every crystal of the trail, then ended the sub-level once,
     * on the tick the last was counted. */
    ASSERT_EQ(g_tallyStarts, 1) << logText();
    EXPECT_EQ(crystalsAtTally, level.crystals);
    EXPECT_LE(tallyFrame - lastCrystalFrame, 1);
    EXPECT_EQ(g_levelEnds, 1);
    EXPECT_EQ(g_transitionAtTally, (std::vector<int>{LEVEL_TRANSITION_NONE}));
    /* The tally moved the crystals into the total, each with its "CRYS", no life. */
    EXPECT_EQ(crystalTotal, level.crystals);
    EXPECT_EQ(g_tallySounds,
              (std::vector<std::pair<int, int>>(level.crystals, {TALLY_SOUND_CRYS, TALLY_SOUND_VOLUME})));
    /* Play waited at the statistics until they were accepted, then went through the
     * loading state to the island. */
    ASSERT_GT(acceptFrame, tallyFrame + level.firstCountFrame);
    EXPECT_GT(leftPlayFrame, acceptFrame);
    EXPECT_EQ(states, (std::vector<int>{GS_LOADING, GS_GAME, GS_LOADING, GS_ISLAND})) << seen << "\n" << logText();
    EXPECT_EQ(transitions,
              (std::vector<int>{LEVEL_TRANSITION_NONE, LEVEL_TRANSITION_NEXT, LEVEL_TRANSITION_NONE}));
    EXPECT_TRUE(TALLY_IsIdle());
    /* On to the next level of the table. */
    EXPECT_EQ(CurrentLevelIndex, level.index + 1);
    EXPECT_EQ(g_levelNumber, level.nextWorld);
    EXPECT_EQ(g_subLevel, 0);
    EXPECT_EQ(lives, 3);
    /* The island cleared the record for the next level, the earlier level's marks and the
     * crystals collected here alike. */
    EXPECT_EQ(LevelAchievementFlags.hit | LevelAchievementFlags.killed | LevelAchievementFlags.collected |
                  LevelAchievementFlags.creatures,
              0);

    /* The island wrote the slot: the new position, the lives and the level done. */
    ProgressBlock slot, other;
    ASSERT_TRUE(ReadSlots(&slot, &other));
    EXPECT_EQ(ProgressGetI32(&slot, PROGRESSBLOCK_WORLD), level.nextWorld);
    EXPECT_EQ(ProgressGetI32(&slot, PROGRESSBLOCK_SUBLEVEL), 0);
    EXPECT_EQ(ProgressGetI32(&slot, PROGRESSBLOCK_LEVEL_INDEX), level.index + 1);
    EXPECT_EQ(ProgressGetI32(&slot, PROGRESSBLOCK_LIVES), 3);
    EXPECT_TRUE(ProgressGetLevelWord(&slot, level.index) & PROGRESS_WORD_DONE);
    /* The other slots stay empty. */
    EXPECT_EQ(ProgressGetI32(&other, PROGRESSBLOCK_LEVEL_INDEX), 0);
    EXPECT_EQ(ProgressGetLevelWord(&other, level.index), 0);
}

/* The first level (its hero starts facing east, so it turns round first, and the first
 * crystal counts 106 frames after the tally starts) and the third, Bramble Rise, whose
 * hero starts facing its trail of six. */
INSTANTIATE_TEST_SUITE_P(IslandLevels, TrailFlow,
                         ::testing::Values(TrailLevel{0, 10, 3, 11, 105}, TrailLevel{2, 12, 6, 13, 105}),
                         [](const ::testing::TestParamInfo<TrailLevel> &info) {
                             return "World" + std::to_string(info.param.world);
                         });

/* The intro through the game's own states: on every frame of the scene the draw list the
 * renderer is handed holds one request per figure of the frame shown, the cut-scene
 * player's own appends, which the frame driver does not build over. */
TEST_F(LevelFlow, TheIntrosFramesReachTheRendererWithTheirFigures)
{
    UseGameFolderFiles();
    SetGameState(GS_INTRO);
    float accumulator = 0.0f;
    int sceneFrames = 0, withFigures = 0;
    bool seenIntro = false;
    for (int frame = 0; frame < 400; frame++) {
        accumulator += 1.0f / 30.0f;
        GameFrame(1, 1.0f / 30.0f, &accumulator);
        if (GetGameState() == GS_INTRO && CUTSCENE_DrawsScene()) {
            const CutsceneFrame &shown = CUTSCENE_ShownFrame();
            SCOPED_TRACE(frame);
            EXPECT_EQ(RendererDrawItemCount(), (int)(shown.objectCount + shown.blockCount));
            sceneFrames++;
            withFigures += shown.objectCount + shown.blockCount >= 2;
        }
        if (IsCutsceneActive())
            SCENE_RenderCutsceneFrame();
        else
            SCENE_RenderFrame();
        UpdateGameState();
        seenIntro = seenIntro || GetGameState() == GS_INTRO;
        if (seenIntro && GetGameState() != GS_INTRO)
            break;
    }
    ASSERT_TRUE(seenIntro) << logText();
    EXPECT_GT(sceneFrames, 20);
    EXPECT_EQ(withFigures, sceneFrames) << "the sample intro's two figures stand in every frame";
}

/* The first boss's lair from the island: its entrance cut-scene plays before the lair's
 * mouth loads; the hero walks west through the mouth's door into the tunnel and through
 * the tunnel's door into the arena, where the boss trackers find Zudivu and the in-game
 * screen shows its panel with three pits. The boss takes a blow only when the hero comes
 * down on it attacking (a stomp) while it stands winded after a charge, and its charge
 * brakes short of the spot the hero held: the hero stands its ground at the arena's door
 * and, by the jump key, jumps each time the boss stands winded, which lands on it. Each
 * blow marks one more pit; the third fells it, its fall ends the level, its end
 * cut-scene plays and play goes on to the island, the slot saved past the boss. */
TEST_F(LevelFlow, TheLairsDoorsLeadToZudivuWhomThreeStompsFellAndWhoseFallEndsTheLevel)
{
    UseGameFolderFiles();
    PlayFromSlotOne(3, 13);
    crystalCount = crystalTotal = 0;
    g_worldReload = 1;
    g_bossIntroSeen = 0;
    g_PadType = PAD_NORMAL;
    SetGameState(GS_GAME);

    /* The screens are made at the first loading state. */
    InGameUIController *screen = nullptr;
    Rml::ElementDocument *doc = nullptr;
    auto pits = [&] {
        std::string marks;
        for (int i = 0; i < 3; i++) {
            Rml::Element *pit = doc->GetElementById("pit-" + std::to_string(i));
            marks += !pit ? '-' : pit->IsClassSet("onhit") ? 'x' : '.';
        }
        return marks;
    };

    std::vector<int> cutscenes, subLevels, states;
    std::vector<std::string> pitMarks;
    bool panelAtStart = false, nameAtStart = false;
    int stances = 0, jumps = 0, jumpFrames = 0, lastGuard = 0;
    float accumulator = 0.0f;
    for (int frame = 0; frame < 4000; frame++) {
        const bool playing = GetGameState() == GS_GAME && g_cutsceneId == CUTSCENE_NONE && PlayerStrat &&
                             LevelTransition == LEVEL_TRANSITION_NONE;
        Strat *hero = playing ? PlayerStrat : nullptr;
        Strat *boss = nullptr;
        for (Strat *s = StratActiveList; hero && s; s = s->next)
            if (!strcmp(s->name, "Zudivu"))
                boss = s;
        /* Through the mouth and the tunnel the hero walks west, as it faces on arrival. */
        g_LogicalKeys[LKEY_MOVE_FORWARDS] = hero && g_subLevel < 2;
        if (hero && (subLevels.empty() || subLevels.back() != g_subLevel))
            subLevels.push_back(g_subLevel);
        /* In the arena it stands where it arrived, and jumps each time the boss stands
         * winded: the jump key held a few frames (jump control: a short jump). */
        const int guard = boss && boss->vars ? boss->vars[5] >> 16 : 0;
        if (guard == 1 && lastGuard != 1) {
            stances++;
            jumps++;
            jumpFrames = 8;
        }
        lastGuard = guard;
        g_LogicalKeys[LKEY_JUMP] = hero && jumpFrames > 0;
        if (jumpFrames > 0)
            jumpFrames--;
        const int state = MainLoopPass(&accumulator);
        if (states.empty() || states.back() != state)
            states.push_back(state);
        if (!screen && (screen = g_tarqUI->GetRoot()->GetInGame()) != nullptr) {
            doc = screen->GetDocument();
            ASSERT_NE(doc, nullptr);
        }
        if (g_cutsceneId >= 0 && (cutscenes.empty() || cutscenes.back() != g_cutsceneId))
            cutscenes.push_back(g_cutsceneId);
        if (!screen)
            continue;
        if (screen->GetCurrentBoss() && pitMarks.empty()) {
            Rml::Element *panel = doc->GetElementById("panel-boss");
            panelAtStart = panel && panel->IsClassSet("onscreen");
            nameAtStart = screen->GetBossModel().GetNameToken() == "#IngameBossNameTooty";
        }
        /* The pits from the fight's start while the panel's document shows them (the
         * island's screen has none). */
        if (screen->GetCurrentBoss() || !pitMarks.empty()) {
            const std::string marks = pits();
            if (marks != "---" && (pitMarks.empty() || pitMarks.back() != marks))
                pitMarks.push_back(marks);
        }
        if (state == GS_ISLAND)
            break;
    }

    std::vector<std::string> bossLines;
    for (auto &l : CapturedLog())
        if (l.category == "TARQ" && l.text.rfind("BOSS ", 0) == 0)
            bossLines.push_back(l.text);
    std::string seen;
    for (int st : states)
        seen += std::to_string(st) + " ";
    /* The entrance before the level, the fall after it. */
    EXPECT_EQ(cutscenes, (std::vector<int>{8, 17})) << seen;
    /* The mouth, the tunnel, the arena, each once. */
    EXPECT_EQ(subLevels, (std::vector<int>{0, 1, 2})) << logText();
    /* The panel showed the boss with three whole pits, then one lost per blow. */
    EXPECT_TRUE(panelAtStart);
    EXPECT_TRUE(nameAtStart);
    EXPECT_EQ(pitMarks, (std::vector<std::string>{"...", "..x", ".xx", "xxx"}));
    EXPECT_EQ(bossLines, (std::vector<std::string>{"BOSS START Zudivu...", "BOSS HP CHANGE Zudivu... 3 -> 2",
                                                   "BOSS HP CHANGE Zudivu... 2 -> 1",
                                                   "BOSS HP CHANGE Zudivu... 1 -> 0", "BOSS DEFEAT Zudivu!!!"}))
        << logText();
    /* Three rounds, each ended by a stomp; the scripted hero holds no crystals, so a
     * touch of the charge would have killed it: braking short, it never reached it. */
    EXPECT_EQ(stances, 3) << "every jump on the winded boss was a blow";
    EXPECT_EQ(jumps, 3);
    EXPECT_EQ(logText().find("hurt: its crystals scatter"), std::string::npos) << logText();
    EXPECT_EQ(logText().find("Level restarted at its door"), std::string::npos) << logText();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetCurrentBoss(), nullptr);
    /* The level's end leads past the island's secret level (too few creatures rescued) to
     * the next island, whose map the sample does not have: play goes on on the first
     * island, at its last level that a player can play (the lair itself: the demos' room
     * of Lantern Fen before it is no level), with a logged line, and the slot is written
     * there, so that loading it does not lead to the missing island again. */
    ASSERT_EQ(GetGameState(), GS_ISLAND) << seen << "\n" << logText();
    EXPECT_NE(logText().find("The island of level 20 is not in this game; play goes on on the island of level 13."),
              std::string::npos)
        << logText();
    EXPECT_EQ(CurrentLevelIndex, 3);
    EXPECT_EQ(lives, 3);
    ProgressBlock slot, other;
    ASSERT_TRUE(ReadSlots(&slot, &other));
    EXPECT_EQ(ProgressGetI32(&slot, PROGRESSBLOCK_LEVEL_INDEX), 3);
    /* The island stays: no bounce to the main menu. */
    for (int frame = 0; frame < 60; frame++)
        MainLoopPass(&accumulator);
    EXPECT_EQ(GetGameState(), GS_ISLAND) << logText();
    EXPECT_EQ(logText().find("island map of world"), std::string::npos) << logText();
}

/* A hurt hero blinks and cannot be hurt for two seconds, but it still attacks coming
 * down: in Zudivu's arena, holding crystals, it walks at the boss, is hurt by its touch
 * (the crystals scatter) and stops; the boss, its charge at the spot right in front of
 * it braking at once, stands winded there, and the hero, still blinking, jumps where it
 * stands: the blow counts, and the touches of the boss while it blinked did not kill it. */
TEST_F(LevelFlow, AHurtBlinkingHeroStillStompsTheWindedZudivu)
{
    UseGameFolderFiles();
    g_OptionBlock.currentSlot = 1;
    CurrentLevelIndex = 3;
    g_levelNumber = 13;
    ProgressSetI32(&g_progress, PROGRESSBLOCK_LEVEL_INDEX, 3);
    ProgressSetI32(&g_progress, PROGRESSBLOCK_WORLD, 13);
    g_subLevel = 2;
    lives = 3;
    crystalCount = crystalTotal = 0;
    g_worldReload = 1;
    g_bossIntroSeen = 1;
    g_PadType = PAD_NORMAL;
    SetGameState(GS_GAME);

    enum { ARRIVING, WALKING, STOPPED, JUMPED } phase = ARRIVING;
    int jumpFrames = 0;
    bool blinkingAtTheBlow = false, hurtSeen = false;
    float accumulator = 0.0f;
    for (int frame = 0; frame < 2000; frame++) {
        const bool playing = GetGameState() == GS_GAME && g_cutsceneId == CUTSCENE_NONE && PlayerStrat &&
                             LevelTransition == LEVEL_TRANSITION_NONE;
        Strat *hero = playing ? PlayerStrat : nullptr;
        Strat *boss = nullptr;
        for (Strat *s = StratActiveList; hero && s; s = s->next)
            if (!strcmp(s->name, "Zudivu"))
                boss = s;
        if (phase == ARRIVING && hero && boss) {
            crystalCount = 5; /* picked up in the mouth and the tunnel */
            phase = WALKING;
        }
        const bool blinking = hero && (hero->flags & STRAT_F_NO_PLAYER_COLLISION);
        if (phase == WALKING && blinking) {
            hurtSeen = true;
            phase = STOPPED;
        }
        if (phase == STOPPED && boss && boss->vars && (boss->vars[5] >> 16) == 1) {
            phase = JUMPED;
            jumpFrames = 8;
        }
        g_LogicalKeys[LKEY_MOVE_FORWARDS] = phase == WALKING;
        g_LogicalKeys[LKEY_JUMP] = jumpFrames > 0;
        if (jumpFrames > 0)
            jumpFrames--;
        const size_t logged = CapturedLog().size();
        MainLoopPass(&accumulator);
        for (size_t i = logged; i < CapturedLog().size(); i++)
            if (CapturedLog()[i].text.rfind("BOSS HP CHANGE Zudivu... 3 -> 2", 0) == 0) {
                blinkingAtTheBlow = PlayerStrat && (PlayerStrat->flags & STRAT_F_NO_PLAYER_COLLISION);
                frame = 2000;
            }
    }
    g_LogicalKeys[LKEY_MOVE_FORWARDS] = g_LogicalKeys[LKEY_JUMP] = 0;
    EXPECT_TRUE(hurtSeen) << logText();
    EXPECT_EQ(crystalCount, 0) << "the hurt scattered the crystals";
    EXPECT_NE(logText().find("hurt: its crystals scatter"), std::string::npos) << logText();
    EXPECT_NE(logText().find("BOSS HP CHANGE Zudivu... 3 -> 2"), std::string::npos) << logText();
    EXPECT_TRUE(blinkingAtTheBlow) << "the blow came while the hero still blinked";
    EXPECT_EQ(logText().find("Level restarted at its door"), std::string::npos) << logText();
}

/* A slot saved at a position on an island the game has no map of (past the first boss,
 * by a build that went on to the missing second island, or from a password) is played on
 * from the last island before it that has its map, at the last level before it that the
 * level select lets a player start (the sample's is the lair, position 3: the demos' room
 * at Lantern Fen, position 7, is none),
 * where the slot's next save puts it; a position on an island that exists is left as it
 * is. */
/* Every room of the sample sets the hero down on floor: started at each sub-level as a
 * door or a restart starts it, the hero left alone neither falls nor dies. A room whose
 * start door had no floor in front of it killed the arriving hero at every restart. */
TEST_F(LevelFlow, EveryRoomSetsTheArrivingHeroDownOnFloor)
{
    const struct {
        int index, world, subLevel;
    } rooms[] = {{0, 10, 0}, {0, 10, 1}, {1, 11, 0}, {2, 12, 0}, {3, 13, 0}, {3, 13, 1}, {3, 13, 2}};
    g_OptionBlock.currentSlot = 1;
    g_PadType = PAD_NORMAL;
    g_bossIntroSeen = 1;
    float accumulator = 0.0f;
    for (const auto &room : rooms) {
        SCOPED_TRACE(std::to_string(room.world) + "." + std::to_string(room.subLevel));
        LEVEL_Stop();
        CapturedLog().clear();
        CurrentLevelIndex = room.index;
        g_levelNumber = room.world;
        g_subLevel = room.subLevel;
        lives = 3;
        crystalCount = 0;
        g_worldReload = 1;
        SetGameState(GS_GAME);
        /* Until the hero stands in play, then two seconds of play with no key held. */
        Strat *hero = nullptr;
        int arrivalY = 0, drift = 0, played = -1;
        for (int frame = 0; frame < 2000 && played < 60; frame++) {
            MainLoopPass(&accumulator);
            const bool playing = GetGameState() == GS_GAME && g_cutsceneId == CUTSCENE_NONE && PlayerStrat &&
                                 LevelTransition == LEVEL_TRANSITION_NONE;
            if (!playing)
                continue;
            if (!hero) {
                hero = PlayerStrat;
                arrivalY = hero->pose.pos[1];
            }
            drift = std::max(drift, std::abs(PlayerStrat->pose.pos[1] - arrivalY));
            played++;
        }
        ASSERT_NE(hero, nullptr) << logText();
        EXPECT_EQ(played, 60) << logText();
        EXPECT_EQ(logText().find("dies"), std::string::npos) << logText();
        EXPECT_EQ(lives, 3);
        EXPECT_EQ(g_subLevel, room.subLevel);
        /* A fall takes it units away within the two seconds; settling onto the floor is a
         * few hundredths. */
        EXPECT_LT(drift, 4096 / 4) << "the hero moved " << drift / 4096.0 << " units up or down";
    }
}

/* A level done while the disk refuses the save (a folder stands where the save's
 * temporary file is written): the island's slot save fails, with a line naming the save
 * file, and the island shows the player that the progress could not be saved while play
 * goes on with the progress in memory. */
class RefusedSave : public LevelFlow {
protected:
    void SetUp() override
    {
        LevelFlow::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        CaptureSdlLog();
    }
    void TearDown() override
    {
        ReleaseLogs();
        LevelFlow::TearDown();
    }
    /* Main-loop passes until the state is reached and its fade has ended. */
    int passUntil(int wanted)
    {
        int state = -1;
        for (int frame = 0; frame < 600 && (state != wanted || FADE_IsRunning()); frame++)
            state = MainLoopPass(&accumulator_);
        return state;
    }
    static std::string fileBytes(const std::string &file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    /* The first level played from slot 1 and ended with the save refused: on the island. */
    void EndTheFirstLevelOnARefusingDisk()
    {
        PlayFromSlotOne(0, 10);
        g_worldReload = 1;
        SetGameState(GS_GAME);
        ASSERT_EQ(passUntil(GS_GAME), GS_GAME) << logText();
        before_ = fileBytes(savePath_);
        ASSERT_FALSE(before_.empty());
        std::filesystem::create_directories(savePath_ + ".tmp/inner");
        CapturedLog().clear();
        /* The level's end, as its program makes it: the level done, on to the next. */
        ProgressSetLevelWord(&g_progress, 0, PROGRESS_WORD_DONE | 2);
        ASSERT_TRUE(STRAT_AdvanceLevel());
        LevelTransition = LEVEL_TRANSITION_NEXT;
        ASSERT_EQ(passUntil(GS_ISLAND), GS_ISLAND) << logText();
        island_ = dynamic_cast<LevelSelectUIController *>(g_tarqUI->GetRoot()->GetScreen(UI_SCREEN_ISLAND));
        ASSERT_NE(island_, nullptr);
    }
    /* The island's line, in the option panels' style under the level, as drawn now. */
    bool lineShown()
    {
        island_->Update(0.0f);
        island_->GetContext()->Update();
        Rml::Element *line = island_->GetDocument()->GetElementById("level-select-not-saved");
        return island_->IsVisible() && line && line->IsVisible() && line->IsClassSet("option-not-saved") &&
               line->GetParentNode() == island_->GetDocument()->GetElementById("level-select-panel");
    }
    float accumulator_ = 0.0f;
    std::string before_;
    LevelSelectUIController *island_ = nullptr;
};

/* Once the disk takes it, the island's next save (as it hides to start the next level)
 * writes the slot and the line goes. */
TEST_F(RefusedSave, TheIslandSaysItAndTheNextSaveWritesTheSlot)
{
    ASSERT_NO_FATAL_FAILURE(EndTheFirstLevelOnARefusingDisk());
    EXPECT_EQ(CountLog("Error saving slot 2: " + savePath_ + " was not written: " + savePath_ + ".tmp: Is a directory.", VX_LOG_ERROR, "SAVE"), 1)
        << logText();
    EXPECT_EQ(CountLog("Error saving global data."), 0) << logText();
    EXPECT_EQ(fileBytes(savePath_), before_) << "the file stays as it was";
    /* The progress stays in play: the level done, the island at the next level. */
    EXPECT_EQ(CurrentLevelIndex, 1);
    EXPECT_EQ(ProgressGetLevelWord(&g_progress, 0), PROGRESS_WORD_DONE | 2);
    EXPECT_TRUE(ProgressNotSaved());
    EXPECT_TRUE(lineShown());
    Rml::Element *line = island_->GetDocument()->GetElementById("level-select-not-saved");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetInnerRML(), "Progress could not be saved");

    std::filesystem::remove_all(savePath_ + ".tmp");
    CapturedLog().clear();
    SetGameState(GS_GAME);
    ASSERT_EQ(passUntil(GS_GAME), GS_GAME) << logText();
    EXPECT_FALSE(ProgressNotSaved());
    EXPECT_EQ(CountLog("The progress is saved to slot 2 after all."), 1) << logText();
    ProgressBlock slot, other;
    ASSERT_TRUE(ReadSlots(&slot, &other));
    EXPECT_EQ(ProgressGetI32(&slot, PROGRESSBLOCK_LEVEL_INDEX), 1);
    EXPECT_EQ(ProgressGetI32(&slot, PROGRESSBLOCK_WORLD), 11);
    EXPECT_EQ(ProgressGetLevelWord(&slot, 0), PROGRESS_WORD_DONE | 2);
    EXPECT_EQ(ProgressGetI32(&other, PROGRESSBLOCK_LEVEL_INDEX), 0);
    EXPECT_FALSE(lineShown());
}

/* The player leaves to the title while the disk still refuses (the island's hiding tries
 * once more), and starts a new game there: the progress that could not be saved is given
 * up, and the new game's island does not write it over the slot now that the disk would
 * take it. */
TEST_F(RefusedSave, ANewGameGivesUpTheProgressThatCouldNotBeSaved)
{
    ASSERT_NO_FATAL_FAILURE(EndTheFirstLevelOnARefusingDisk());
    ASSERT_TRUE(ProgressNotSaved());
    CapturedLog().clear();
    SetGameState(GS_MAIN_MENU);
    ASSERT_EQ(passUntil(GS_MAIN_MENU), GS_MAIN_MENU) << logText();
    EXPECT_EQ(CountLog("Error saving slot 2: " + savePath_ + " was not written: " + savePath_ + ".tmp: Is a directory.", VX_LOG_ERROR, "SAVE"), 1)
        << "the island's hiding tried again\n"
        << logText();
    EXPECT_TRUE(ProgressNotSaved());

    std::filesystem::remove_all(savePath_ + ".tmp");
    CapturedLog().clear();
    g_resetProgress = 1; /* the title's New Game */
    SetGameState(GS_ISLAND);
    ASSERT_EQ(passUntil(GS_ISLAND), GS_ISLAND) << logText();
    EXPECT_EQ(CountLog("A new game starts: the progress that could not be saved is given up."), 1) << logText();
    EXPECT_FALSE(ProgressNotSaved());
    EXPECT_FALSE(lineShown());
    ProgressBlock slot, other;
    ASSERT_TRUE(ReadSlots(&slot, &other));
    EXPECT_EQ(ProgressGetI32(&slot, PROGRESSBLOCK_LEVEL_INDEX), 0);
    EXPECT_EQ(ProgressGetLevelWord(&slot, 0), 0) << "the slot holds no progress of the game given up";
}

/* The player quits with the progress not saved. While the disk still refuses, the quit
 * tries once more and says that the slot keeps what it held; once the disk takes it, the
 * quit writes the progress that could not be saved: the game's, even when the title's
 * slot panel has put another slot's progress in the live block since. */
TEST_F(RefusedSave, AQuitTriesOnceMoreToSaveTheProgress)
{
    ASSERT_NO_FATAL_FAILURE(EndTheFirstLevelOnARefusingDisk());
    ASSERT_TRUE(ProgressNotSaved());
    CapturedLog().clear();
    SaveProgressAtQuit();
    EXPECT_EQ(CountLog("At quit: the progress could not be saved to slot 2 either; the slot keeps what it held."), 1)
        << logText();
    EXPECT_EQ(fileBytes(savePath_), before_);

    ProgressBlock slot, other;
    ASSERT_TRUE(ReadSlots(&slot, &other));
    memcpy(g_progress.bytes, other.bytes, sizeof g_progress.bytes); /* the panel shows the other slot */
    std::filesystem::remove_all(savePath_ + ".tmp");
    CapturedLog().clear();
    SaveProgressAtQuit();
    EXPECT_EQ(CountLog("At quit: the progress that could not be saved is saved to slot 2."), 1) << logText();
    EXPECT_FALSE(ProgressNotSaved());
    ASSERT_TRUE(ReadSlots(&slot, &other));
    EXPECT_EQ(ProgressGetI32(&slot, PROGRESSBLOCK_LEVEL_INDEX), 1);
    EXPECT_EQ(ProgressGetLevelWord(&slot, 0), PROGRESS_WORD_DONE | 2);
    EXPECT_EQ(ProgressGetI32(&other, PROGRESSBLOCK_LEVEL_INDEX), 0);
    /* Nothing left to try: a second quit writes nothing. */
    const std::string written = fileBytes(savePath_);
    CapturedLog().clear();
    SaveProgressAtQuit();
    EXPECT_EQ(CountLog("At quit"), 0) << logText();
    EXPECT_EQ(fileBytes(savePath_), written);
}

/* A new game started while the disk refuses every save: its first save (on its island)
 * fails, and the island says so at once, in the line a refused slot save shows, not only
 * once a level is over. Once the disk takes the island's next save (as it hides for the
 * level), the line goes. */
TEST_F(RefusedSave, ANewGameWhoseFirstSaveFailsSaysSoOnItsIsland)
{
    SetGameState(GS_MAIN_MENU);
    ASSERT_EQ(passUntil(GS_MAIN_MENU), GS_MAIN_MENU) << logText();
    std::filesystem::create_directories(savePath_ + ".tmp/inner");
    CapturedLog().clear();
    g_OptionBlock.currentSlot = 1;
    g_resetProgress = 1; /* the title's New Game */
    SetGameState(GS_ISLAND);
    ASSERT_EQ(passUntil(GS_ISLAND), GS_ISLAND) << logText();
    island_ = dynamic_cast<LevelSelectUIController *>(g_tarqUI->GetRoot()->GetScreen(UI_SCREEN_ISLAND));
    ASSERT_NE(island_, nullptr);
    EXPECT_EQ(CountLog("The new game's first save failed"), 1) << logText();
    EXPECT_TRUE(ProgressNotSaved());
    EXPECT_TRUE(lineShown());

    std::filesystem::remove_all(savePath_ + ".tmp");
    CapturedLog().clear();
    SetGameState(GS_GAME);
    ASSERT_EQ(passUntil(GS_GAME), GS_GAME) << logText();
    EXPECT_FALSE(ProgressNotSaved());
    EXPECT_FALSE(lineShown());
}

/* A new game while only config.ini is refused (a folder stands where its temporary file
 * is written) and the save folder takes the save file: the new game's save file is
 * written, and nothing speaks of its progress: no first save failed, no line on its
 * island, nothing tried again at quit. The settings not written are said as settings, in
 * the option panels' words. */
TEST_F(RefusedSave, ANewGameWithOnlyItsSettingsRefusedSaysNothingOfProgress)
{
    SetGameState(GS_MAIN_MENU);
    ASSERT_EQ(passUntil(GS_MAIN_MENU), GS_MAIN_MENU) << logText();
    const std::string config = dir_ + "/config.ini";
    std::filesystem::create_directories(config + ".tmp/inner");
    ASSERT_EQ(fileBytes(savePath_)[12 + SAVE_OPTIONS_OFFSET + offsetof(OptionBlock, currentSlot)], 0);
    CapturedLog().clear();
    /* The title's New Game in slot 2: the live progress reset, the global save, the
     * island. */
    g_OptionBlock.currentSlot = 1;
    g_resetProgress = 1;
    EXPECT_NE(SaveGlobalData(), 0) << "config.ini was not written";
    SetGameState(GS_ISLAND);
    ASSERT_EQ(passUntil(GS_ISLAND), GS_ISLAND) << logText();
    island_ = dynamic_cast<LevelSelectUIController *>(g_tarqUI->GetRoot()->GetScreen(UI_SCREEN_ISLAND));
    ASSERT_NE(island_, nullptr);
    EXPECT_GE(CountLog("Settings could not be saved: " + config + " was not written.", VX_LOG_ERROR, "SAVE"), 1)
        << logText();
    EXPECT_EQ(CountLog("The new game's first save failed"), 0) << logText();
    EXPECT_EQ(CountLog("Error saving global data."), 0) << logText();
    EXPECT_FALSE(ProgressNotSaved());
    EXPECT_FALSE(lineShown());
    const std::string file = fileBytes(savePath_);
    ASSERT_EQ(file.size(), (size_t)SAVE_FILE_SIZE);
    EXPECT_EQ(file[12 + SAVE_OPTIONS_OFFSET + offsetof(OptionBlock, currentSlot)], 1)
        << "the new game's save is written";

    CapturedLog().clear();
    SaveProgressAtQuit();
    EXPECT_EQ(CountLog("At quit"), 0) << logText();
    EXPECT_EQ(fileBytes(savePath_), file);
}

/* A new game whose first save fails while the disk refuses both files of the global save,
 * and then the save folder mended while config.ini stays refused. Each save that can
 * write the new game's save finds its progress saved once the save file is written,
 * whatever became of config.ini: the save after a level when no slot save is due,
 * Alt+Enter's global save (the one the main loop's window key makes), and the quit's
 * retry. The island's line goes, nothing is left for the quit to try, and the settings
 * not written are still said as settings. */
TEST_F(RefusedSave, ANewGameIsSavedOnceTheSaveFolderTakesItWhileItsSettingsStayRefused)
{
    const std::string config = dir_ + "/config.ini";
    const size_t slotByte = 12 + SAVE_OPTIONS_OFFSET + offsetof(OptionBlock, currentSlot);
    const struct {
        const char *what;
        void (*save)(void);
        const char *said; /* the line that says the new game's save is written, if any */
    } cases[] = {
        {"the save after a level, no slot save due", [] { EXPECT_EQ(SaveProgress(), 0) << "the progress is saved"; },
         nullptr},
        {"Alt+Enter's global save", APP_SaveGlobalData, nullptr},
        {"the quit's retry", SaveProgressAtQuit, "At quit: the new game's save is written."},
    };
    int slot = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        /* Each case a new game of another slot than the file holds. */
        slot = (slot + 1) % 3;
        SetGameState(GS_MAIN_MENU);
        ASSERT_EQ(passUntil(GS_MAIN_MENU), GS_MAIN_MENU) << logText();
        std::filesystem::create_directories(config + ".tmp/inner");
        std::filesystem::create_directories(savePath_ + ".tmp/inner");
        const std::string before = fileBytes(savePath_);
        ASSERT_EQ(before.size(), (size_t)SAVE_FILE_SIZE);
        ASSERT_NE(before[slotByte], slot);
        CapturedLog().clear();
        g_OptionBlock.currentSlot = (uint8_t)slot;
        g_resetProgress = 1; /* the title's New Game */
        SetGameState(GS_ISLAND);
        ASSERT_EQ(passUntil(GS_ISLAND), GS_ISLAND) << logText();
        island_ = dynamic_cast<LevelSelectUIController *>(g_tarqUI->GetRoot()->GetScreen(UI_SCREEN_ISLAND));
        ASSERT_NE(island_, nullptr);
        ASSERT_EQ(CountLog("The new game's first save failed"), 1) << logText();
        ASSERT_TRUE(ProgressNotSaved());
        ASSERT_TRUE(lineShown());
        ASSERT_EQ(fileBytes(savePath_), before);
        ASSERT_EQ(g_slotSaveDue, 0);

        std::filesystem::remove_all(savePath_ + ".tmp");
        CapturedLog().clear();
        c.save();
        EXPECT_EQ(CountLog("Settings could not be saved: " + config + " was not written.", VX_LOG_ERROR, "SAVE"), 1)
            << logText();
        EXPECT_EQ(CountLog("Error saving global data."), 0) << logText();
        EXPECT_EQ(CountLog("could not be written either"), 0) << logText();
        if (c.said) {
            EXPECT_EQ(CountLog(c.said), 1) << logText();
        }
        EXPECT_EQ(fileBytes(savePath_)[slotByte], slot) << "the new game's save is written";
        EXPECT_FALSE(ProgressNotSaved());
        EXPECT_FALSE(lineShown());
        CapturedLog().clear();
        SaveProgressAtQuit();
        EXPECT_EQ(CountLog("At quit"), 0) << "nothing is left to try\n" << logText();
        std::filesystem::remove_all(config + ".tmp");
    }
}

TEST_F(LevelFlow, AnIslandWithoutItsMapSendsPlayBackToTheLastIslandThatHasOne)
{
    UseGameFolderFiles();
    g_OptionBlock.currentSlot = 1;
    const struct {
        int index, expected;
        bool logged;
    } cases[] = {{10, 3, true}, {19, 3, true}, {2, 2, false}, {8, 8, false}};
    float accumulator = 0.0f;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        SetGameState(GS_MAIN_MENU);
        for (int frame = 0; frame < 4000 && GetGameState() != GS_MAIN_MENU; frame++)
            MainLoopPass(&accumulator);
        ASSERT_EQ(GetGameState(), GS_MAIN_MENU) << logText();
        /* The slot loaded from the title: its position, no new game pending. */
        CapturedLog().clear();
        CurrentLevelIndex = c.index;
        g_resetProgress = 0;
        lives = 3;
        SetGameState(GS_ISLAND);
        int state = -1;
        for (int frame = 0; frame < 400 && state != GS_ISLAND; frame++)
            state = MainLoopPass(&accumulator);
        for (int frame = 0; frame < 30; frame++)
            state = MainLoopPass(&accumulator);
        EXPECT_EQ(state, GS_ISLAND) << logText();
        EXPECT_EQ(CurrentLevelIndex, c.expected);
        EXPECT_EQ(logText().find("is not in this game") != std::string::npos, c.logged) << logText();
        EXPECT_EQ(logText().find("island map of world"), std::string::npos) << logText();
    }
}

} // namespace
