/*
 * film_island_fake.h -- what the loading, film and level-select screens' tests add to
 * the menu tests' fake game: the film player's next state, pause, resume and skip with
 * the "logo films seen" flag; the island selection, its progress words, jigsaw pieces,
 * moves and level names; game-state requests and global saves. And a fixture with the
 * UI root on the sample game's documents.
 */
#pragma once

#include <SDL.h>

#include <RmlUi/Core.h>
#include <RmlUi/Core/ElementDocument.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/ui/ui_fake_game.h"
#include "ui/tarqui.h"
#include "ui/tarquiroot.h"
#include "ui/uicontroller.h"

struct FilmIslandFake {
    int filmNext = 7;
    int logoSeen = 0;
    int pauses = 0, resumes = 0, skips = 0;
    int islandIndex = 0;
    unsigned words[60] = {};
    int pieces[8] = {};
    int prevTarget = -1, nextTarget = -1;
    std::vector<std::string> moves; /* "prev", "next" */
    int currentLevel = -1;
    std::map<int, std::string> names;
    std::vector<int> states; /* requested game states */
    int saves = 0;

    static FilmIslandFake &Get()
    {
        static FilmIslandFake fake;
        return fake;
    }
    /* Installs the menu tests' fake game with these entries added. */
    static FilmIslandFake &Install(const std::string &root)
    {
        FakeGame::Install(root);
        Get() = FilmIslandFake();
        UIGameLink link = UI_GetGameLink();
        link.setGameState = [](int s) { Get().states.push_back(s); };
        link.saveGlobalData = [] { Get().saves++; return 1; };
        link.filmNextState = [] { return Get().filmNext; };
        link.pauseFilm = [] { Get().pauses++; };
        link.resumeFilm = [] { Get().resumes++; };
        link.skipFilm = [] { Get().skips++; };
        link.logoFilmsSeen = [] { return Get().logoSeen; };
        link.islandIndex = [] { return Get().islandIndex; };
        link.islandLevelNumber = [](int i) { return i >= 0 && i < 45 ? Level(i) : -1; };
        link.setCurrentLevel = [](int level) { Get().currentLevel = level; };
        link.levelProgressWord = [](int i) { return i >= 0 && i < 60 ? Get().words[i] : 0u; };
        link.jigsawPiece = [](int n) { return n >= 0 && n < 8 ? Get().pieces[n] : 0; };
        link.islandPrev = [] { Get().moves.push_back("prev"); };
        link.islandNext = [] { Get().moves.push_back("next"); };
        link.islandPrevTarget = [] { return Get().prevTarget; };
        link.islandNextTarget = [] { return Get().nextTarget; };
        link.mapName = [](int level) -> const char * {
            auto it = Get().names.find(level);
            return it == Get().names.end() ? nullptr : it->second.c_str();
        };
        UI_SetGameLink(&link);
        return Get();
    }
    /* The island's level of a position: ten per island in the order 0, 1, 2, 3, 8, 4, 5,
     * 6, 7, 9 of its levels; the last island's five in order. */
    static int Level(int i)
    {
        static const int order[10] = {0, 1, 2, 3, 8, 4, 5, 6, 7, 9};
        return i >= 40 ? 50 + (i - 40) : 10 * (i / 10) + 10 + order[i % 10];
    }
};

/* The UI root without a window on the sample game's documents, with the fake above. */
class FilmIslandScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string remaster = TestGameDir() + "/remaster";
        if (!std::filesystem::exists(remaster + "/ui/level_select.rml"))
            GTEST_SKIP() << "the game folder is not built";
        fake = &FilmIslandFake::Install(remaster);
        ui = std::make_unique<TarqUI>(nullptr);
        root = ui->GetRoot();
        ASSERT_NE(root->GetContext(), nullptr);
    }
    void TearDown() override
    {
        ui.reset();
        UI_SetGameLink(nullptr);
    }
    /* Shows a screen and lets its input settle, as a player would meet it. */
    void Show(int screen)
    {
        root->SwitchScreen(screen);
        for (int i = 0; i < UI_INPUT_SETTLE_FRAMES; i++)
            root->Render(0.f);
    }
    void Key(int key)
    {
        root->GetContext()->ProcessKeyDown(Rml::Input::KeyIdentifier(key), 0);
        root->GetContext()->ProcessKeyUp(Rml::Input::KeyIdentifier(key), 0);
    }
    Rml::Element *Element(UIController *screen, const char *id)
    {
        return screen && screen->GetDocument() ? screen->GetDocument()->GetElementById(id) : nullptr;
    }
    std::vector<std::pair<std::string, int>> &Sounds() { return FakeGame::Get().sounds; }

    FilmIslandFake *fake = nullptr;
    std::unique_ptr<TarqUI> ui;
    TarqUIRoot *root = nullptr;
};
