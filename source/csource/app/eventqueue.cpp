/*
 * eventqueue.cpp -- presses held down until a frame that ran a tick has seen them.
 */
#include "source/csource/app/eventqueue.h"

enum {
    EVENTQUEUE_MAX_UNSEEN = 32,    /* presses waiting to be seen at once; more are not held */
    EVENTQUEUE_MAX_HOLD_FRAMES = 2 /* frames a press waits for a tick before it counts as seen */
};

enum { PRESS_KEY, PRESS_PAD_BUTTON };

struct UnseenPress {
    int kind;
    Sint32 which; /* the pad's instance; 0 for keys */
    int code;     /* scancode or pad button */
    int frames;   /* frames ended since the press */
};

static struct {
    UnseenPress unseen[EVENTQUEUE_MAX_UNSEEN];
    int unseenCount;
    SDL_Event held;
    int hasHeld;
    int frameDone; /* a release was held: nothing more is read this frame */
} s_queue;

/* Fills kind, which and code for a press or release of a key or pad button; 0 for other
 * events and for a key's auto-repeat. */
static int press_of(const SDL_Event &e, UnseenPress *p, int *down)
{
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (e.key.repeat)
            return 0;
        *p = {PRESS_KEY, 0, (int)e.key.keysym.scancode, 0};
        *down = e.type == SDL_KEYDOWN;
        return 1;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        *p = {PRESS_PAD_BUTTON, e.cbutton.which, (int)e.cbutton.button, 0};
        *down = e.type == SDL_CONTROLLERBUTTONDOWN;
        return 1;
    default:
        return 0;
    }
}

static int find_unseen(const UnseenPress &p)
{
    for (int i = 0; i < s_queue.unseenCount; i++) {
        const UnseenPress &u = s_queue.unseen[i];
        if (u.kind == p.kind && u.which == p.which && u.code == p.code)
            return i;
    }
    return -1;
}

/* A quit waiting behind a held release, taken out of turn: the presses before it would
 * each cost a frame, and on a slow machine a backlog of them held the quit for minutes.
 * The game ends, so they need not be routed. Pumped first: nothing is polled while a
 * release is held, and a signal's quit enters the queue only at a pump. */
static int take_quit(SDL_Event *event)
{
    SDL_PumpEvents();
    return SDL_PeepEvents(event, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) == 1;
}

int EVENTQUEUE_Next(SDL_Event *event)
{
    if (!event)
        return 0;
    if (s_queue.frameDone)
        return take_quit(event);
    SDL_Event e;
    if (s_queue.hasHeld)
        e = s_queue.held;
    else if (!SDL_PollEvent(&e))
        return 0;

    UnseenPress p;
    int down = 0;
    if (press_of(e, &p, &down)) {
        const int at = find_unseen(p);
        if (!down && at >= 0) {
            s_queue.held = e;
            s_queue.hasHeld = 1;
            s_queue.frameDone = 1;
            return take_quit(event);
        }
        if (down && at < 0 && s_queue.unseenCount < EVENTQUEUE_MAX_UNSEEN)
            s_queue.unseen[s_queue.unseenCount++] = p;
    }
    s_queue.hasHeld = 0;
    *event = e;
    return 1;
}

void EVENTQUEUE_EndFrame(int ranTick)
{
    int kept = 0;
    for (int i = 0; i < s_queue.unseenCount; i++) {
        UnseenPress u = s_queue.unseen[i];
        u.frames++;
        if (!ranTick && u.frames < EVENTQUEUE_MAX_HOLD_FRAMES)
            s_queue.unseen[kept++] = u;
    }
    s_queue.unseenCount = kept;
    s_queue.frameDone = 0;
}

void EVENTQUEUE_Reset(void)
{
    s_queue = {};
}
