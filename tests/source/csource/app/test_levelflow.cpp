/*
 * The sample game's first level played through the game's own states, headless: the
 * main loop's frame driver and state switch over the built game folder, a scripted pad
 * turning the hero round and running it along the crystal trail. The level end ends the
 * sub-level once the third crystal is held, the tally counts the crystals into the total,
 * the level statistics are accepted through the in-game screen's own action and play goes
 * on to the island, which writes the save slot and starts the next level's achievement
 * record afresh.
 */
#include <string.h>

#include <algorithm>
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
#include "source/csource/world/levelmap.h"
#include "source/csource/world/levelstate.h"
#include "source/csource/world/modelset.h"
#include "tests/source/csource/world/scene_test_support.h"
#include "ui/screens/ingamecontroller.h"
#include "ui/tarqui.h"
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
        DestroyTarqUI(g_tarqUI);
        g_tarqUI = nullptr;
        SAVE_Shutdown();
        SceneTest::TearDown();
    }
    static std::string logText()
    {
        std::string out;
        for (auto &l : CapturedLog())
            out += std::to_string(l.level) + " " + l.category + ": " + l.text + "\n";
        return out;
    }
    std::string savePath_;
};

TEST_F(LevelFlow, TheHeroCollectsTheCrystalsTheLevelEndsAndTheIslandSavesTheSlot)
{
    /* A new game in slot 1 at the first level. */
    g_OptionBlock.currentSlot = 1;
    CurrentLevelIndex = 0;
    g_levelNumber = 10;
    g_subLevel = 0;
    lives = 3;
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
    int thirdCrystalFrame = -1, tallyFrame = -1, acceptFrame = -1, leftPlayFrame = -1;
    int crystalsAtTally = -1;
    float accumulator = 0.0f;
    for (int frame = 0; frame < 1200; frame++) {
        /* The scripted pad: the hero starts east of the crystal trail facing east, so it
         * turns left until it faces west, then runs along the trail; once the level
         * statistics show it lets go. */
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
        accumulator += 1.0f / 30.0f;
        /* One pass of the main loop: the frame with its ticks, the drawing (which steps
         * the fades), the state switch. */
        GameFrame(1, 1.0f / 30.0f, &accumulator);
        if (IsCutsceneActive())
            SCENE_RenderCutsceneFrame();
        else
            SCENE_RenderFrame();
        UpdateGameState();
        int state = GetGameState();
        if (states.empty() || states.back() != state) {
            if (!states.empty() && states.back() == GS_GAME)
                leftPlayFrame = frame;
            states.push_back(state);
        }
        if (transitions.empty() || transitions.back() != LevelTransition)
            transitions.push_back(LevelTransition);
        if (thirdCrystalFrame < 0 && crystalCount == 3)
            thirdCrystalFrame = frame;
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
    ASSERT_GE(thirdCrystalFrame, 0) << "the hero held " << crystalCount << " crystals at x "
                                    << hero->pose.pos[0] / 4096.0;
    /* The level end waited for all three crystals, then ended the sub-level once, on the
     * tick the third was counted. */
    ASSERT_EQ(g_tallyStarts, 1) << logText();
    EXPECT_EQ(crystalsAtTally, 3);
    EXPECT_LE(tallyFrame - thirdCrystalFrame, 1);
    EXPECT_EQ(g_levelEnds, 1);
    EXPECT_EQ(g_transitionAtTally, (std::vector<int>{LEVEL_TRANSITION_NONE}));
    /* The tally moved the three into the total, each with its "CRYS", no life. */
    EXPECT_EQ(crystalTotal, 3);
    EXPECT_EQ(g_tallySounds, (std::vector<std::pair<int, int>>(3, {TALLY_SOUND_CRYS, TALLY_SOUND_VOLUME})));
    /* Play waited at the statistics until they were accepted (the first crystal counts
     * 106 frames after the start), then went through the loading state to the island. */
    ASSERT_GT(acceptFrame, tallyFrame + 105);
    EXPECT_GT(leftPlayFrame, acceptFrame);
    EXPECT_EQ(states, (std::vector<int>{GS_LOADING, GS_GAME, GS_LOADING, GS_ISLAND})) << seen << "\n" << logText();
    EXPECT_EQ(transitions,
              (std::vector<int>{LEVEL_TRANSITION_NONE, LEVEL_TRANSITION_NEXT, LEVEL_TRANSITION_NONE}));
    EXPECT_TRUE(TALLY_IsIdle());
    /* On to the next level of the table. */
    EXPECT_EQ(CurrentLevelIndex, 1);
    EXPECT_EQ(g_levelNumber, 11);
    EXPECT_EQ(g_subLevel, 0);
    EXPECT_EQ(lives, 3);
    /* The island cleared the record for the next level, the earlier level's marks and the
     * crystals collected here alike. */
    EXPECT_EQ(LevelAchievementFlags.hit | LevelAchievementFlags.killed | LevelAchievementFlags.collected |
                  LevelAchievementFlags.creatures,
              0);

    /* The island wrote the slot: the new position, the lives and the first level done. */
    uint8_t payload[SAVE_PAYLOAD_SIZE];
    ASSERT_TRUE(SAVE_ReadFile(savePath_.c_str(), NULL, payload)) << savePath_;
    ProgressBlock slot;
    memcpy(slot.bytes, payload + SAVE_SLOT_PROGRESS_OFFSET(1), sizeof slot.bytes);
    EXPECT_EQ(ProgressGetI32(&slot, PROGRESSBLOCK_WORLD), 11);
    EXPECT_EQ(ProgressGetI32(&slot, PROGRESSBLOCK_SUBLEVEL), 0);
    EXPECT_EQ(ProgressGetI32(&slot, PROGRESSBLOCK_LEVEL_INDEX), 1);
    EXPECT_EQ(ProgressGetI32(&slot, PROGRESSBLOCK_LIVES), 3);
    EXPECT_TRUE(ProgressGetLevelWord(&slot, 0) & PROGRESS_WORD_DONE);
    /* The other slots stay empty. */
    ProgressBlock other;
    memcpy(other.bytes, payload + SAVE_SLOT_PROGRESS_OFFSET(0), sizeof other.bytes);
    EXPECT_EQ(ProgressGetI32(&other, PROGRESSBLOCK_LEVEL_INDEX), 0);
    EXPECT_EQ(ProgressGetLevelWord(&other, 0), 0);
}

/* The intro through the game's own states: on every frame of the scene the draw list the
 * renderer is handed holds one request per figure of the frame shown, the cut-scene
 * player's own appends, which the frame driver does not build over. */
TEST_F(LevelFlow, TheIntrosFramesReachTheRendererWithTheirFigures)
{
    /* The scene's frames come through the one-file reader, from the game folder. */
    OneFileServices services = {};
    services.dataPath = [](const char *name) {
        static std::string full;
        full = GameDir() + "/gdata/" + name;
        return full.c_str();
    };
    FILE_SetServices(&services);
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
    FILE_Reset();
    ASSERT_TRUE(seenIntro) << logText();
    EXPECT_GT(sceneFrames, 20);
    EXPECT_EQ(withFigures, sceneFrames) << "the sample intro's two figures stand in every frame";
}

} // namespace
