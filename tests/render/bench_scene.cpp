/*
 * bench_scene.cpp -- CPU time of one frame's scene work: building the draw list from the
 * render feed, culling and sorting it, filling the lights, per-item and sky constants, for
 * a level of the sample game's size and for a synthetic level of 2,048 items, against a
 * budget of a tenth of a 240 Hz frame. The feed is laid out once: filling it is the
 * game's work, not the renderer's. Run by hand (not a test):
 *   build/tests/render/bench_scene
 * Compare the CPU column with the budget printed in the header (0.42 ms).
 */
#include <benchmark/benchmark.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "formats/levelmap.h"
#include "formats/modelset.h"
#include "render/hdmodel.h"
#include "render/renderer.h"
#include "render/scene.h"
#include "tests/render/linked_model.h"

namespace {

const double kBudgetSeconds = 1.0 / 240.0 / 10.0;

RendererFrameView g_view;
const RenderFeed *g_feed;
uint32_t g_digests[2]; /* of the last prepared frame: 64 items, 2,048 items */

void FrameView(RendererFrameView *v)
{
    *v = g_view;
}

const RenderFeed *Feed(float)
{
    return g_feed;
}

struct Level {
    HDModel model;
    LinkedObjectModel link{&model};
    SetModel setModels[2] = {};
    ModelSet set = {};
    std::vector<RenderFeedItem> items;
    RenderFeed feed = {};
    std::vector<MapLight> lights;
    LevelMap map = {};

    /* n / 2 objects of two parts on a grid ahead of the camera, twelve map lights. */
    explicit Level(int n)
    {
        for (int p = 0; p < 2; p++) {
            HDModelPart part;
            SubMeshRecord r{};
            for (int k = 0; k < 3; k++) {
                r.boundsMin[k] = -0.5f;
                r.boundsMax[k] = 0.5f;
            }
            part.subMeshes.push_back(r);
            model.parts.push_back(std::move(part));
        }
        set.modelCount = 2;
        set.models = setModels;
        set.hdModel = link.handle;
        items.resize((size_t)n / 2);
        for (size_t i = 0; i < items.size(); i++) {
            RenderFeedItem &s = items[i];
            memset(&s, 0, sizeof s);
            s.modelSet = &set;
            for (int k = 0; k < 3; k++)
                s.body.scale[k] = 1.0f;
            s.body.position[0] = (float)(i % 32) - 16.0f;
            s.body.position[2] = 4.0f + (float)(i / 32) * 0.5f;
            s.body.rotation[1] = (float)i * 0.1f;
        }
        feed.items = items.data();
        feed.count = (uint32_t)items.size();
        for (int i = 0; i < 12; i++) {
            MapLight l{};
            l.x = (i % 4 - 2) * 4096 * 4;
            l.z = (i / 4) * 4096 * 8;
            l.red = 200;
            l.innerRadius = 4096;
            l.outerRadius = 4096 * 6;
            lights.push_back(l);
        }
        map.lights = lights.data();
        map.lightCount = (vx_uint32)lights.size();
        map.style = 2;
        map.value[MAP_VALUE_BACKGROUND] = 1;
    }
};

enum Step { STEP_ALL, STEP_BUILD, STEP_PREPARE };

/* FNV-1a over the prepared frame (draw order, lights, per-item constants): a change of
 * the scene code that should only be faster must leave it as it was. */
uint32_t FrameDigest()
{
    const RendererFrameState &f = RendererGetFrameState();
    const std::vector<DrawItem> &list = RendererGetDrawList();
    uint32_t h = 2166136261u;
    auto add = [&h](const void *p, size_t n) {
        for (size_t i = 0; i < n; i++) {
            h ^= ((const uint8_t *)p)[i];
            h *= 16777619u;
        }
    };
    for (const DrawItem *d : f.culled) {
        uint32_t at = (uint32_t)(d - list.data());
        add(&at, sizeof at);
    }
    add(&f.lights, sizeof f.lights);
    add(f.constants.data(), f.constants.size() * sizeof(ModelConstants));
    return h;
}

void Run(benchmark::State &state, Step step)
{
    Level level((int)state.range(0));
    RendererSceneReset();
    memset(&g_view, 0, sizeof g_view);
    g_feed = &level.feed;
    g_view.map = &level.map;
    g_view.eye[1] = 1.0f;
    RendererGameLink link = {};
    link.frameView = FrameView;
    link.frameFeed = Feed;
    RendererSetGameLink(&link);
    RendererSetLightingMode(1);
    RendererSetupLevelEnvironment(&level.map);
    RendererBuildDrawList();
    for (auto _ : state) {
        if (step != STEP_PREPARE)
            RendererBuildDrawList();
        if (step != STEP_BUILD)
            RendererPrepareFrame(1920, 1080, 0.5f);
        benchmark::DoNotOptimize(RendererGetFrameState().constants.data());
    }
    state.counters["items"] = (double)RendererGetFrameState().drawCount;
    if (step != STEP_BUILD)
        g_digests[state.range(0) > 64 ? 1 : 0] = FrameDigest();
    RendererSetGameLink(nullptr);
    RendererSceneReset();
}

/* The whole frame's scene work, then its two halves. */
void SceneFrame(benchmark::State &state)
{
    Run(state, STEP_ALL);
}
void SceneBuild(benchmark::State &state)
{
    Run(state, STEP_BUILD);
}
void ScenePrepare(benchmark::State &state)
{
    Run(state, STEP_PREPARE);
}

} // namespace

/* 64 items: about the sample game's first level; 2,048: the per-frame cap. */
BENCHMARK(SceneFrame)->Arg(64)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(SceneBuild)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(ScenePrepare)->Arg(2048)->Unit(benchmark::kMicrosecond);
int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    char budget[32];
    snprintf(budget, sizeof budget, "%.0f us (CPU) per frame", kBudgetSeconds * 1e6);
    benchmark::AddCustomContext("budget", budget);
    benchmark::RunSpecifiedBenchmarks();
    printf("frame digests (64, 2048 items): %08x %08x\n", g_digests[0], g_digests[1]);
    benchmark::Shutdown();
    return 0;
}
