/*
 * Text menus: selection by up and down with the repeat timer, wrap-around, the callbacks'
 * reasons, accepting a callback, a state number or 0, left and right, the rules while a
 * fade runs or the menu is locked, the accept held until every input is released, and
 * menus made after others staying reachable.
 */
#include <string>
#include <vector>

#include "source/csource/app/input2.h"
#include "tests/source/csource/world/scene_test_support.h"

namespace {

using namespace scenetest;

std::vector<std::pair<int, int>> &Calls()
{
    static std::vector<std::pair<int, int>> calls;
    return calls;
}

int Item0(int reason)
{
    Calls().push_back({0, reason});
    return 100 + reason;
}

int Item1(int reason)
{
    Calls().push_back({1, reason});
    return 0;
}

class MenuTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        SCENE_CreateRoot();
        g_input = INPUT2_Create();
        ASSERT_NE(g_input, nullptr);
        Calls().clear();
    }
    void TearDown() override
    {
        INPUT2_Destroy(g_input);
        g_input = nullptr;
        SceneTest::TearDown();
    }
    /* Holds exactly the named navigation inputs (and releases the others). */
    void Hold(std::initializer_list<SDL_Scancode> keys)
    {
        for (SDL_Scancode k : {SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT,
                               SDL_SCANCODE_RETURN}) {
            bool down = false;
            for (SDL_Scancode h : keys)
                down = down || h == k;
            SDL_Event e;
            SDL_zero(e);
            e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.scancode = k;
            INPUT2_HandleEvent(g_input, &e);
        }
    }
    /* Frames of 1/30 s with the inputs held. */
    void Frames(int n, std::initializer_list<SDL_Scancode> keys)
    {
        Hold(keys);
        for (int i = 0; i < n; i++)
            MENU_Update(1.0f / 30.0f);
    }
    TextMenu *ThreeItems()
    {
        const MenuItemDef items[] = {{"~PLAY", MENU_CALLBACK(Item0)},
                                     {"~OPTIONS", MENU_CALLBACK(Item1)},
                                     {"~QUIT", 0},
                                     {nullptr, 0}};
        return MENU_Create(items, 0, 2, 0.5f, 0.8f);
    }
};

TEST_F(MenuTest, SelectOnAFreshMenu)
{
    const MenuItemDef items[] = {{"~GAME", GS_GAME}, {"~BACK", MENU_CALLBACK(Item0)}, {nullptr, 0}};
    TextMenu *m = MENU_Create(items, 0, 0, 0.5f, 0.8f);
    ASSERT_EQ(m->count, 2);
    EXPECT_EQ(MENU_GetSelected(), -1) << "no active menu yet";
    EXPECT_EQ(MENU_Select(m, 0), GS_GAME) << "a state number is returned";
    EXPECT_TRUE(Calls().empty()) << "no deselect callback on a fresh menu";
    EXPECT_EQ(m->items[0].text->scale, 0.8f) << "the selected scale at once";
    EXPECT_EQ(MENU_Select(m, 1), 100 + MENU_REASON_SELECTED) << "a callback's answer";
    EXPECT_EQ(m->items[0].text->target_scale, 0.5f);
    EXPECT_EQ(m->items[1].text->target_scale, 0.8f);
    EXPECT_EQ(MENU_GetSelected(), 1);
    /* Lines stand at first_y - k. */
    EXPECT_LT(m->items[1].text->actor->t.t.mat.m[3][1], m->items[0].text->actor->t.t.mat.m[3][1]);
}

TEST_F(MenuTest, HoldingDownMovesEveryTwentyTicks)
{
    TextMenu *m = ThreeItems();
    MENU_Select(m, 0);
    Calls().clear();
    std::vector<int> seen;
    for (int i = 0; i < 70; i++) {
        Frames(1, {SDL_SCANCODE_DOWN});
        if (seen.empty() || seen.back() != m->selected)
            seen.push_back(m->selected);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1})) << "0 -> 1 at once, then every 20 ticks, wrapping";
    EXPECT_EQ(Calls()[0], (std::pair<int, int>{0, MENU_REASON_DESELECTED}));
    EXPECT_EQ(Calls()[1], (std::pair<int, int>{1, MENU_REASON_SELECTED}));
}

TEST_F(MenuTest, RulesAsATable)
{
    struct Step {
        const char *what;
        std::initializer_list<SDL_Scancode> keys;
        int frames;
        int selected;
        std::vector<std::pair<int, int>> calls;
        int state;  /* requested game state, GS_MAX for none */
        float timer;
    };
    TextMenu *m = ThreeItems();
    MENU_Select(m, 0);
    Calls().clear();
    const Step steps[] = {
        {"up from the first wraps to the last", {SDL_SCANCODE_UP}, 1, 2, {{0, 2}}, GS_MAX, 20.0f},
        {"released at 20: cleared within 20/300 s", {}, 3, 2, {}, GS_MAX, 0.0f},
        {"up and down: up wins", {SDL_SCANCODE_UP, SDL_SCANCODE_DOWN}, 1, 1, {{1, 1}}, GS_MAX, 20.0f},
        {"released", {}, 3, 1, {}, GS_MAX, 0.0f},
        {"right on a callback", {SDL_SCANCODE_RIGHT}, 1, 1, {{1, MENU_REASON_RIGHT}}, GS_MAX, 10.0f},
        {"released", {}, 3, 1, {}, GS_MAX, 0.0f},
        {"accept on a callback", {SDL_SCANCODE_RETURN}, 1, 1, {{1, MENU_REASON_ACCEPTED}}, GS_MAX, -1.0f},
        {"accept held: nothing more", {SDL_SCANCODE_RETURN}, 5, 1, {}, GS_MAX, -1.0f},
        {"down while the accept holds", {SDL_SCANCODE_DOWN}, 3, 1, {}, GS_MAX, -1.0f},
        {"all released", {}, 1, 1, {}, GS_MAX, 0.0f},
        {"down to the item of value 0", {SDL_SCANCODE_DOWN}, 1, 2, {{1, 2}}, GS_MAX, 20.0f},
        {"released", {}, 3, 2, {}, GS_MAX, 0.0f},
        {"accept on 0 is refused", {SDL_SCANCODE_RETURN}, 1, 2, {}, GS_MAX, -1.0f},
        {"released", {}, 3, 2, {}, GS_MAX, 0.0f},
        {"left on an item without a callback", {SDL_SCANCODE_LEFT}, 1, 2, {}, GS_MAX, 0.0f},
    };
    for (const Step &s : steps) {
        Calls().clear();
        Frames(s.frames, s.keys);
        EXPECT_EQ(m->selected, s.selected) << s.what;
        EXPECT_EQ(Calls(), s.calls) << s.what;
        EXPECT_EQ(GetRequestedGameState(), s.state) << s.what;
        EXPECT_FLOAT_EQ(MenuRepeatTimer, s.timer) << s.what;
        EXPECT_EQ(MENU_AcceptHeld(), s.timer < 0) << s.what;
    }
}

TEST_F(MenuTest, AcceptingAStateNumber)
{
    const MenuItemDef items[] = {{"~GAME", GS_GAME}, {nullptr, 0}};
    TextMenu *m = MENU_Create(items, 0, 0, 0.5f, 0.8f);
    MENU_Select(m, 0);
    Frames(1, {SDL_SCANCODE_RETURN});
    EXPECT_EQ(GetFinalRequestedState(), GS_GAME);
}

TEST_F(MenuTest, NothingWhileAFadeRunsOrLocked)
{
    TextMenu *m = ThreeItems();
    MENU_Select(m, 0);
    FADE_Start(FADE_OUT_BLACK);
    MenuRepeatTimer = 5.0f;
    Frames(3, {SDL_SCANCODE_DOWN});
    EXPECT_EQ(m->selected, 0) << "a fade runs";
    EXPECT_FLOAT_EQ(MenuRepeatTimer, 2.0f) << "but the timer runs down";
    FADE_Start(FADE_CANCEL);
    MENU_Lock(m);
    Frames(5, {SDL_SCANCODE_DOWN});
    EXPECT_EQ(m->selected, 0) << "locked";
    MENU_Unlock(m);
    Frames(1, {SDL_SCANCODE_DOWN});
    EXPECT_EQ(m->selected, 1);
    /* A state switch sets the timer so a held key waits. */
    MENU_ResetRepeat();
    Frames(19, {SDL_SCANCODE_DOWN});
    EXPECT_EQ(m->selected, 1);
    Frames(2, {SDL_SCANCODE_DOWN});
    EXPECT_EQ(m->selected, 2);
}

TEST_F(MenuTest, DestroyingMenus)
{
    TextMenu *first = ThreeItems();
    TextMenu *second = ThreeItems();
    MENU_Select(first, 0);
    Calls().clear();
    EXPECT_EQ(MenuList, second);
    EXPECT_EQ(second->next, first) << "earlier menus stay in the list";
    MENU_SetItemText(second, 2, "~LEAVE", 0);
    EXPECT_NE(second->items[2].text, nullptr);
    TEXT_DestroyAll(); /* menus first, then the texts */
    EXPECT_EQ(MenuList, nullptr);
    EXPECT_EQ(ActiveMenu, nullptr);
    EXPECT_EQ(TextList, nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::pair<int, int>>{{0, MENU_REASON_DESELECTED}}))
        << "the active menu's selected item hears it is deselected";
    EXPECT_EQ(MENU_GetSelected(), -1);
}

} // namespace
