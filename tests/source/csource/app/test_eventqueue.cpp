/* The main loop's event source: a press and its release read in one frame are split, so
 * that every press is down for a frame that runs a tick, and the events keep their order;
 * a quit is honoured at the next frame however many presses wait before it. */
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "source/csource/app/eventqueue.h"

namespace {

/* "A+" / "A-" press and release the key with scancode A (B likewise), "A*" is the key's
 * auto-repeat, "pa+" / "pa-" the first pad's A button, "qa+" the second pad's, "quit" a
 * quit request, "close" the window's close (SDL sends a quit after it when the window
 * is the last), "move" a mouse motion. */
SDL_Event make(const std::string &name)
{
    SDL_Event e;
    SDL_zero(e);
    if (name == "quit") {
        e.type = SDL_QUIT;
        return e;
    }
    if (name == "close") {
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        return e;
    }
    if (name == "move") {
        e.type = SDL_MOUSEMOTION;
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
    case SDL_WINDOWEVENT: return e.window.event == SDL_WINDOWEVENT_CLOSE ? "close" : "";
    case SDL_MOUSEMOTION: return "move";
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

/* n taps, of A and B in turn, each press and its release, then the events after. */
std::vector<std::string> Taps(int n, const std::vector<std::string> &after)
{
    std::vector<std::string> events;
    for (int i = 0; i < n; i++) {
        const std::string key = i % 2 ? "B" : "A";
        events.push_back(key + "+");
        events.push_back(key + "-");
    }
    events.insert(events.end(), after.begin(), after.end());
    return events;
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
    {"other events behind a held release wait with it", {{{"A+", "A-", "move"}, true, {"A+"}}, {{}, true, {"A-", "move"}}}},
    /* The quit: the game ends, so the presses before it need not be routed. */
    {"a quit behind a held release is honoured in that frame", {{{"A+", "A-", "quit"}, true, {"A+", "quit"}}}},
    {"a quit behind many taps is honoured at the next frame, not after one frame a tap",
     {{Taps(40, {"quit"}), true, {"A+", "quit"}}}},
    {"the window's close and the quit that follows it, behind taps",
     {{Taps(6, {"close", "quit"}), true, {"A+", "quit"}}}},
    {"a quit behind a pad button's tap", {{{"pa+", "pa-", "qa+", "qa-", "quit"}, true, {"pa+", "quit"}}}},
    {"a quit arriving while a release waits for a frame that runs a tick",
     {{{"A+", "A-"}, false, {"A+"}}, {{"B+", "B-", "quit"}, false, {"quit"}}}},
    {"a quit arriving a frame after the taps: the released ones go first as their rule says",
     {{Taps(4, {}), true, {"A+"}}, {{"quit"}, true, {"A-", "B+", "quit"}}}},
};

INSTANTIATE_TEST_SUITE_P(Sequences, EventQueue, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<QueueCase> &info) { return "Case" + std::to_string(info.index); });

/* SIGTERM, which SDL turns into a quit when it pumps its events: while a release is held
 * nothing is polled, so the quit must be fetched there too. */
TEST(EventQueueSignal, ASigtermWhileAReleaseIsHeldIsHonouredAtTheNextFrame)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    EVENTQUEUE_Reset();
    struct sigaction now {};
    sigaction(SIGTERM, nullptr, &now);
    if (now.sa_handler == SIG_DFL || now.sa_handler == SIG_IGN) {
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        GTEST_SKIP() << "SDL has not taken SIGTERM here";
    }
    std::vector<std::string> routed;
    auto frame = [&](bool ticks) {
        routed.clear();
        SDL_Event e;
        while (EVENTQUEUE_Next(&e))
            routed.push_back(name_of(e));
        EVENTQUEUE_EndFrame(ticks);
    };
    for (const char *name : {"A+", "A-"}) {
        SDL_Event e = make(name);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    frame(false);
    EXPECT_EQ(routed, std::vector<std::string>{"A+"});
    /* The release is held one more frame, the one in which the signal comes. */
    raise(SIGTERM);
    frame(false);
    EXPECT_EQ(routed, std::vector<std::string>{"quit"});
    /* A signal's quit not yet fetched goes here, not into the next test. */
    SDL_PumpEvents();
    EVENTQUEUE_Reset();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

} // namespace
