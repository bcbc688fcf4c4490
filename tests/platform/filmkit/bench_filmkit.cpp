/* Speed of the film kit: pictures decoded per second by one worker at the film sizes
 * the game plays (1080 lines and 4K), shown frame by frame as the film player would.
 * Run by hand; the figures say whether one worker keeps up with a 24 fps film. */
#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "platform/filmkit/theoraplayer/theoraplayer.h"
#include "tools/mkfilm/filmwrite.h"

namespace tp = theoraplayer;

namespace {

std::string film_of(int w, int h)
{
    std::string path = "/tmp/tarq-bench-film96-" + std::to_string(w) + "x" + std::to_string(h) + ".ogv";
    if (access(path.c_str(), R_OK) != 0) {
        FilmSpec spec;
        spec.width = w;
        spec.height = h;
        spec.frames = 96;
        spec.quality = 32;
        std::string bytes, error;
        if (!FILMWRITE_Encode(spec, &bytes, &error) || !FILMWRITE_WriteFile(path, bytes, &error))
            fprintf(stderr, "bench: %s\n", error.c_str());
    }
    return path;
}

void BM_DecodeFilm(benchmark::State &state)
{
    const int w = (int)state.range(0), h = (int)state.range(1);
    std::string path = film_of(w, h);
    tp::init(1);
    int64_t frames = 0;
    for (auto _ : state) {
        tp::VideoClip *clip = tp::manager->createVideoClip(path);
        if (!clip) {
            state.SkipWithError("no clip");
            break;
        }
        const float step = (float)(1.0 / clip->getFps());
        while (!clip->isDone()) {
            if (clip->fetchNextFrame()) {
                clip->popFrame();
                frames++;
                tp::manager->update(step);
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        tp::manager->destroyVideoClip(clip);
    }
    tp::destroy();
    state.counters["frames/s"] = benchmark::Counter((double)frames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeFilm)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
