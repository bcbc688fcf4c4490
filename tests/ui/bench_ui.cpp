/*
 * The CPU time of the UI root's per-frame step (the active screen's update, the
 * context's update and layout, and the geometry of the draw) for each screen of the
 * sample game, headless at 1920 by 1080, against a budget of 0.5 ms a frame. The title
 * and pause menus keep a selected item breathing (a restyle every frame). Run by hand
 * from the build folder, not a test: bench_ui [google benchmark options].
 */
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <memory>

#include "tests/ui/ui_fake_game.h"
#include "ui/screens/ingamecontroller.h"
#include "ui/tarquiroot.h"
#include "ui/uicontroller.h"

namespace {

std::unique_ptr<TarqUIRoot> g_root;

TarqUIRoot &Root()
{
    if (!g_root) {
        FakeGame::Install(std::string(TARQ_GAME_DIR) + "/remaster");
        g_root = std::make_unique<TarqUIRoot>(nullptr);
        g_root->CreateScreens();
    }
    return *g_root;
}

void BM_RenderScreen(benchmark::State &state)
{
    TarqUIRoot &root = Root();
    const int screen = int(state.range(0));
    root.SwitchScreen(screen);
    if (screen == UI_SCREEN_GAME)
        root.GetInGame()->SetActiveMenu(INGAME_MENU_PAUSE);
    /* Focus on the first menu item: the idle cycle restyles it from now on. */
    for (int frame = 0; frame < 4; frame++)
        root.Render(1.f / 60.f);
    for (auto _ : state)
        root.Render(1.f / 60.f);
    state.counters["budget_ms"] = 0.5;
}

/* The level's frame: the heads-up display over the game, no menu open, its values held. */
void BM_RenderHeadsUpDisplay(benchmark::State &state)
{
    TarqUIRoot &root = Root();
    root.SwitchScreen(UI_SCREEN_GAME);
    root.GetInGame()->SetActiveMenu(INGAME_MENU_OVERLAY);
    for (int frame = 0; frame < 4; frame++)
        root.Render(1.f / 60.f);
    for (auto _ : state)
        root.Render(1.f / 60.f);
    state.counters["budget_ms"] = 0.5;
}

BENCHMARK(BM_RenderHeadsUpDisplay)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_RenderScreen)
    ->ArgName("screen")
    ->Arg(UI_SCREEN_MAIN_MENU)
    ->Arg(UI_SCREEN_GAME)
    ->Arg(UI_SCREEN_BONUS_CONTENT)
    ->Arg(UI_SCREEN_LOADING)
    ->Arg(UI_SCREEN_CONTINUE)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_root.reset();
    UI_SetGameLink(nullptr);
    return 0;
}
