/*
 * eventqueue.h -- the main loop's source of events: SDL's queue, read so that every press
 * of a key or pad button stays down for at least one frame that runs a game tick.
 *
 * A quick tap on a slow machine puts a key's press and its release into one frame's
 * events; read straight through, the key is up again before the menus and the tick look
 * at it, and the tap is lost. Here a release whose press has not yet lived through a
 * frame that ran a tick is held back, together with every event after it (so their order
 * is kept), and the next frame reads it first. A frame that runs no tick holds it for one
 * more frame at most, so a state in which no tick runs never stalls the events.
 *
 * A quit does not wait behind a held release: it is read in the frame that holds one, out
 * of turn, and the presses before it are left unrouted, since the game ends. Every other
 * event keeps its place.
 *
 * Main thread only. Platform services: SDL's event queue.
 */
#pragma once

#include <SDL.h>

/* 1 with the next event this frame routes (a waiting quit among them however many
 * events are held before it); 0 once the frame has read all it may. */
int EVENTQUEUE_Next(SDL_Event *event);
/* Ends a frame's reading; ranTick is nonzero when the frame ran at least one game tick. */
void EVENTQUEUE_EndFrame(int ranTick);
/* Forgets the held event and the presses not yet seen. */
void EVENTQUEUE_Reset(void);
