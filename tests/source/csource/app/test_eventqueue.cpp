/* The main loop's event source: a press and its release read in one frame are split, so
 * that every press is down for a frame that runs a tick, and the events keep their order. */
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/csource/app/eventqueue.h"

namespace {

/* "A+" / "A-" press and release the key with scancode A (B likewise), "A*" is the key's
 * auto-repeat, "pa+" / "pa-" the first pad's A button, "qa+" the second pad's, "quit" a
 * quit request. */
SDL_Event make(const std::string &name)
{
    SDL_Event e;
    SDL_zero(e);
    if (name == "quit") {
        e.type = SDL_QUIT;
        return e;
    }
    const char last = name.back();
    if (name[0] == 'p' || name[0] == 'q') {
        e.type = last == '+' ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.which = name[0] == 'p' ? 0 : 1;
        e.cbutton.button = SDL_CONTROLLER_BUTTON_A;
        e.cbutton.state = last == '+' ? SDL_PRESSED : SDL_RELEASED;
        return e;
    }
    e.type = last == '-' ? SDL_KEYUP : SDL_KEYDOWN;
    e.key.state = last == '-' ? SDL_RELEASED : SDL_PRESSED;
    e.key.repeat = last == '*';
    e.key.keysym.scancode = name[0] == 'A' ? SDL_SCANCODE_A : SDL_SCANCODE_B;
    return e;
}

std::string name_of(const SDL_Event &e)
{
    switch (e.type) {
    case SDL_QUIT: return "quit";
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return std::string(e.key.keysym.scancode == SDL_SCANCODE_A ? "A" : "B") +
               (e.type == SDL_KEYUP ? "-" : e.key.repeat ? "*" : "+");
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        return std::string(e.cbutton.which == 0 ? "pa" : "qa") + (e.type == SDL_CONTROLLERBUTTONDOWN ? "+" : "-");
    default: return "";
    }
}

struct Frame {
    std::vector<std::string> arrive; /* events that reach SDL's queue before the frame reads */
    bool ticks;                      /* whether the frame runs a game tick */
    std::vector<std::string> routed; /* what the frame routes, in order */
};

struct QueueCase {
    const char *what;
    std::vector<Frame> frames;
};

class EventQueue : public testing::TestWithParam<QueueCase> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        EVENTQUEUE_Reset();
    }
    void TearDown() override
    {
        EVENTQUEUE_Reset();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
};

TEST_P(EventQueue, EveryPressIsDownForATickAndTheOrderIsKept)
{
    const QueueCase &c = GetParam();
    for (size_t f = 0; f < c.frames.size(); f++) {
        const Frame &frame = c.frames[f];
        for (const std::string &name : frame.arrive) {
            SDL_Event e = make(name);
            ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        }
        std::vector<std::string> routed;
        SDL_Event e;
        while (EVENTQUEUE_Next(&e)) {
            const std::string name = name_of(e);
            if (!name.empty())
                routed.push_back(name);
        }
        EXPECT_EQ(routed, frame.routed) << c.what << ", frame " << f;
        EVENTQUEUE_EndFrame(frame.ticks);
    }
}

const QueueCase kCases[] = {
    {"a tap within one frame", {{{"A+", "A-"}, true, {"A+"}}, {{}, true, {"A-"}}}},
    {"two taps of one key within one frame",
     {{{"A+", "A-", "A+", "A-"}, true, {"A+"}}, {{}, true, {"A-", "A+"}}, {{}, true, {"A-"}}}},
    {"two keys down together, both released", {{{"A+", "B+", "A-", "B-"}, true, {"A+", "B+"}}, {{}, true, {"A-", "B-"}}}},
    {"a second key's tap waits behind the first's release",
     {{{"A+", "A-", "B+", "B-"}, true, {"A+"}}, {{}, true, {"A-", "B+"}}, {{}, true, {"B-"}}}},
    {"a release of a press an earlier tick saw passes at once", {{{"A+"}, true, {"A+"}}, {{"A-", "A+"}, true, {"A-", "A+"}}}},
    {"a frame without a tick keeps the press one more frame, no longer",
     {{{"A+", "A-"}, false, {"A+"}}, {{}, false, {}}, {{}, false, {"A-"}}}},
    {"a tick in the frame after the press lets the release go next",
     {{{"A+", "A-"}, false, {"A+"}}, {{}, true, {}}, {{}, true, {"A-"}}}},
    {"an auto-repeat is not a press", {{{"A+"}, true, {"A+"}}, {{"A*", "A-"}, true, {"A*", "A-"}}}},
    {"a pad button's tap", {{{"pa+", "pa-"}, true, {"pa+"}}, {{}, true, {"pa-"}}}},
    {"the same button of another pad is its own press",
     {{{"pa+"}, true, {"pa+"}}, {{"qa+", "pa-", "qa-"}, true, {"qa+", "pa-"}}, {{}, true, {"qa-"}}}},
    {"other events behind a held release wait with it", {{{"A+", "A-", "quit"}, true, {"A+"}}, {{}, true, {"A-", "quit"}}}},
};

INSTANTIATE_TEST_SUITE_P(Sequences, EventQueue, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<QueueCase> &info) { return "Case" + std::to_string(info.index); });

} // namespace
