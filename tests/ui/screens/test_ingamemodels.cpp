/*
 * The in-game document's four data models on the UI library's fakes: the pickups' live
 * getters and per-frame change marks, the menu model's marks, the boss model's table,
 * ownership and health bar, and the secrets rows.
 */
#include <RmlUi/Core.h>
#include <RmlUi/Core/ElementDocument.h>

#include "tests/platform/rml/support/rml_test_support.h"
#include "tests/ui/ui_fake_game.h"
#include "ui/screens/ingamelink.h"
#include "ui/screens/ingamemodels.h"

namespace {

struct Counters {
    int32_t count = 0, total = 0, plimms = 0, lives = 0, key = 0, little = 0, bonus = 0;
    int32_t jigsaw[8] = {};
    uint32_t unlocked = 0, on = 0;
};
Counters g_c;

class Boss : public IngameBoss {
public:
    explicit Boss(int id_) : id(id_) {}
    int GetBossId() const override { return id; }
    const char *GetName(size_t *length) const override
    {
        *length = 6;
        return "Ridozov and more"; /* counted: only the first six characters */
    }
    int32_t GetValue() const override { return 1; }
    int32_t GetMaxValue() const override { return 3; }
    int id;
};

class InGameModels : public RmlTest::RmlTest {
protected:
    void SetUp() override
    {
        RmlTest::RmlTest::SetUp();
        FakeGame::Install();
        g_c = Counters();
        IngameGameLink l = {};
        l.pickupCount = &g_c.count;
        l.pickupTotal = &g_c.total;
        l.plimmCount = &g_c.plimms;
        l.playerLives = &g_c.lives;
        l.keyCollected = &g_c.key;
        l.littleKeyCollected = &g_c.little;
        l.bonusLetters = &g_c.bonus;
        l.jigsawPieces = g_c.jigsaw;
        l.secretsUnlocked = [] { return g_c.unlocked; };
        l.secretsOn = [] { return g_c.on; };
        UI_SetIngameLink(&l);
    }
    void TearDown() override
    {
        UI_SetIngameLink(nullptr);
        UI_SetGameLink(nullptr);
        RmlTest::RmlTest::TearDown();
    }
    std::string Text(Rml::ElementDocument *doc, const char *id) { return doc->GetElementById(id)->GetInnerRML(); }
};

TEST_F(InGameModels, PickupsReadTheGameLiveAndMarkOnlyWhatChanged)
{
    PickupsUIModel model(context, PICKUPS_MODEL_NAME);
    Rml::ElementDocument *doc =
        LoadShown("p.rml", "", "<div data-model='pickups'><p id='l'>{{player_lives}}</p><p id='o'>{{bonus_o}}</p>"
                               "<p id='j'>{{jigsaw_count}}</p><p id='k'>{{key_collected}}</p></div>");
    ASSERT_NE(doc, nullptr);
    /* Spare lives: the one played is not shown. */
    for (auto [lives, shown] : {std::pair{0, "0"}, {1, "0"}, {5, "4"}}) {
        g_c.lives = lives;
        model.GetModelHandle().DirtyVariable("player_lives");
        context->Update();
        EXPECT_EQ(Text(doc, "l"), shown) << lives;
    }
    context->Update();
    /* Nothing changed: nothing marked. */
    model.Update(0.f);
    model.Update(0.f);
    context->Update();
    model.Update(0.f);
    EXPECT_FALSE(model.IsPickupCountDirty() || model.IsPlayerLivesDirty() || model.IsPlimmCountDirty() ||
                 model.IsBonusDirty());
    /* The letter O is bit 1: the variable holds 2, and every letter is marked. */
    g_c.bonus = 2;
    model.Update(0.f);
    EXPECT_TRUE(model.IsBonusDirty());
    EXPECT_FALSE(model.IsPickupCountDirty());
    context->Update();
    EXPECT_EQ(Text(doc, "o"), "2");
    /* A counter that changes and changes back between two updates is not reported. */
    g_c.count = 4;
    g_c.count = 0;
    model.Update(0.f);
    EXPECT_FALSE(model.IsPickupCountDirty());
    g_c.count = 4;
    g_c.plimms = 1;
    model.Update(0.f);
    EXPECT_TRUE(model.IsPickupCountDirty());
    EXPECT_TRUE(model.IsPlimmCountDirty());
    EXPECT_FALSE(model.IsPlayerLivesDirty());
    context->Update();
    /* A jigsaw piece shows only once everything is marked. */
    g_c.jigsaw[2] = 1;
    g_c.jigsaw[7] = 9;
    model.Update(0.f);
    context->Update();
    EXPECT_EQ(Text(doc, "j"), "0");
    model.GetModelHandle().DirtyAllVariables();
    context->Update();
    EXPECT_EQ(Text(doc, "j"), "2");
    /* The visibility setters mark on every call, also for the same value. */
    model.SetPlimmCountVisible(true);
    EXPECT_TRUE(model.GetModelHandle().IsVariableDirty("plimm_count_visible"));
}

TEST_F(InGameModels, TheMenuModelMarksOnEveryCall)
{
    IngameUIModel model(context, INGAME_MODEL_NAME);
    EXPECT_EQ(model.GetActiveMenu(), 4);
    EXPECT_FALSE(model.IsPanelVisible());
    context->Update();
    model.SetActiveMenu(4);
    EXPECT_TRUE(model.GetModelHandle().IsVariableDirty("active_menu"));
    EXPECT_TRUE(model.GetModelHandle().IsVariableDirty("game_paused"));
    Rml::ElementDocument *doc = LoadShown("m.rml", "", "<div data-model='ui_ingame'><p id='s'>{{secrets_unlocked}}</p></div>");
    ASSERT_NE(doc, nullptr);
    g_c.unlocked = 0x10; /* any one secret, switched on or not */
    model.GetModelHandle().DirtyVariable("secrets_unlocked");
    context->Update();
    EXPECT_EQ(Text(doc, "s"), "true");
}

TEST_F(InGameModels, TheBossModelKeepsItsFirstBossAndFillsItsBar)
{
    BossUIModel model(context, BOSS_MODEL_NAME);
    Boss ice(3), other(1), unknown(11);
    model.SetBoss(&ice);
    EXPECT_EQ(model.GetIconPath(), "boss/skitta_icon.tga");
    EXPECT_EQ(model.GetNameToken(), "#IngameBossNameSkitta");
    context->Update();
    model.SetBoss(&other); /* another boss while one is shown: nothing */
    EXPECT_EQ(model.GetBoss(), &ice);
    EXPECT_FALSE(model.GetModelHandle().IsVariableDirty("boss_active"));
    model.SetBoss(&ice);
    EXPECT_TRUE(model.GetModelHandle().IsVariableDirty("boss_icon"));
    struct Case {
        uint32_t filled;
        int32_t cells;
        std::vector<int32_t> bar;
    } cases[] = {{3, 7, {1, 1, 1, 0, 0, 0, 0}}, {2, 3, {1, 1, 0}}, {9, 2, {1, 1}}, {0, 0, {}}};
    for (const Case &c : cases) {
        model.SetHealthBar(c.filled, c.cells);
        EXPECT_EQ(model.GetHealthBar(), c.bar) << c.filled << " of " << c.cells;
    }
    model.SetBoss(nullptr);
    model.SetBoss(nullptr); /* with no boss: the bar emptied and everything marked again */
    EXPECT_TRUE(model.GetModelHandle().IsVariableDirty("boss_health_bar"));
    EXPECT_TRUE(model.GetHealthBar().empty());
    /* An id above 10: no portrait and no name, but a boss with its strat's name. */
    model.SetBoss(&unknown);
    EXPECT_EQ(model.GetIconPath(), "");
    EXPECT_EQ(model.GetNameToken(), "");
    Rml::ElementDocument *doc = LoadShown(
        "b.rml", "", "<div data-model='boss'><p id='a'>{{boss_active}}</p><p id='n'>{{boss_strat_name}}</p></div>");
    ASSERT_NE(doc, nullptr);
    context->Update();
    EXPECT_EQ(Text(doc, "a"), "true");
    EXPECT_EQ(Text(doc, "n"), "Ridozo");
}

TEST_F(InGameModels, SecretsRowsFollowTheMasks)
{
    SecretsUIModel model(context, SECRETS_MODEL_NAME);
    EXPECT_EQ(model.GetFirstEnabled(), -1);
    g_c.unlocked = 20 | 0x40; /* bits 2 and 4; bit 6 is no secret */
    g_c.on = 4 | 0x80;
    model.Refresh();
    std::vector<std::pair<int, int>> rows;
    for (const auto &r : model.GetSecrets())
        rows.emplace_back(r.enabled, r.on);
    EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}, {1, 1}, {0, 0}, {1, 0}}));
    EXPECT_EQ(model.GetFirstEnabled(), 2);
    context->Update();
    for (int index : {5, -1}) {
        EXPECT_FALSE(model.IsSecretOn(index));
        model.SetSecretOn(index, true);
        EXPECT_FALSE(model.GetModelHandle().IsVariableDirty("secrets")) << index;
    }
    model.SetSecretOn(0, true); /* not unlocked: the model does not check */
    EXPECT_TRUE(model.IsSecretOn(0));
}

/* A model whose name the context already has is logged and leaves the first one alone. */
TEST_F(InGameModels, ATakenNameLeavesTheFirstModel)
{
    auto first = std::make_unique<SecretsUIModel>(context, "secrets");
    {
        SecretsUIModel second(context, "secrets");
        EXPECT_FALSE(second.GetModelHandle());
    }
    EXPECT_TRUE(context->GetDataModel("secrets"));
}

} // namespace
