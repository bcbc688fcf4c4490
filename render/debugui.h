/*
 * debugui.h -- the debug overlay as the main loop sees it: it is offered every event
 * first, may scale the frame time (game speed), and says whether it wants the mouse or
 * the keyboard. Every call accepts a null overlay.
 */
#pragma once

union SDL_Event;
struct SDL_Window;
struct DebugUI;

/* The overlay for window, or null when there is none. */
struct DebugUI *DebugUICreate(struct SDL_Window *window);
void DebugUIDestroy(struct DebugUI *ui);
/* Multiplies *frameTime by the overlay's game-speed factor. */
void DebugUIScaleFrameTime(struct DebugUI *ui, float *frameTime);
/* Forwards the event; reports whether the overlay wants the mouse and the keyboard. */
void DebugUIProcessEvent(struct DebugUI *ui, const union SDL_Event *event, int *wantsMouse, int *wantsKeyboard);
