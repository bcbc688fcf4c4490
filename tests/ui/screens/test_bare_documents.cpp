/*
 * The loading, film and level-select screens on documents that lack every element they
 * look up, and with no document at all: each operation runs and changes only the screen's
 * own state, never reaching for a missing element.
 */
#include <unistd.h>

#include <fstream>

#include "tests/ui/screens/film_island_fake.h"
#include "ui/screens/fmvcontroller.h"
#include "ui/screens/levelselectcontroller.h"
#include "ui/screens/loadingcontroller.h"

namespace {

class BareDocuments : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() /
                 ("tarq-bare-" + std::to_string(getpid()) + (GetParam() ? "-empty" : "-none"));
        std::filesystem::create_directories(folder / "ui");
        /* With the parameter set the documents exist but hold nothing the screens look
         * up; otherwise there are no documents at all. */
        if (GetParam())
            for (const char *name : {"loading.rml", "fmv.rml", "level_select.rml"})
                std::ofstream(folder / "ui" / name) << "<rml><head></head><body><p>bare</p></body></rml>";
        fake = &FilmIslandFake::Install(folder.string());
        ui = std::make_unique<TarqUI>(nullptr);
        root = ui->GetRoot();
        ASSERT_NE(root->GetContext(), nullptr);
        root->CreateScreens();
    }
    void TearDown() override
    {
        ui.reset();
        UI_SetGameLink(nullptr);
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
    FilmIslandFake *fake = nullptr;
    std::unique_ptr<TarqUI> ui;
    TarqUIRoot *root = nullptr;
};

TEST_P(BareDocuments, EveryOperationRunsWithoutItsElements)
{
    auto *loading = dynamic_cast<LoadingUIController *>(root->GetScreen(UI_SCREEN_LOADING));
    auto *fmv = root->GetFMV();
    auto *select = dynamic_cast<LevelSelectUIController *>(root->GetScreen(UI_SCREEN_ISLAND));
    ASSERT_TRUE(loading && fmv && select);
    EXPECT_EQ(loading->GetDocument() != nullptr, GetParam());

    root->SwitchScreen(UI_SCREEN_LOADING);
    root->Render(1.5f);
    EXPECT_TRUE(loading->IsIconShown());
    EXPECT_TRUE(loading->HandleAction(UI_ACTION_BACK));

    fake->filmNext = UI_SCREEN_BONUS_CONTENT;
    fake->logoSeen = 1;
    root->SwitchScreen(UI_SCREEN_FMV);
    root->Render(4.f);
    EXPECT_FALSE(fmv->IsPromptVisible());
    fmv->OnFocusLost();
    fmv->SetPromptVisible(true);
    EXPECT_TRUE(fmv->HandleAction(UI_ACTION_BACK));
    /* The skip is set up when a document loads: without one the back action does nothing. */
    EXPECT_EQ(fake->skips, GetParam() ? 1 : 0);

    fake->islandIndex = 3;
    root->SwitchScreen(UI_SCREEN_ISLAND);
    EXPECT_EQ(select->GetLevelData().sublevel_name, "B1");
    root->GetContext()->ProcessKeyDown(Rml::Input::KI_LEFT, 0);
    EXPECT_TRUE(select->HandleAction(UI_ACTION_BACK));
    EXPECT_EQ(fake->states, GetParam() ? std::vector<int>{UI_SCREEN_MAIN_MENU} : std::vector<int>{});
    const int saves = fake->saves;
    root->SwitchScreen(UI_SCREEN_LOADING);
    EXPECT_EQ(fake->saves, saves + 1) << "hiding saves whatever the document";
}

INSTANTIATE_TEST_SUITE_P(EmptyOrMissing, BareDocuments, ::testing::Bool());

} // namespace
