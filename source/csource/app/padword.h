/*
 * padword.h -- the pad word of the current 30 Hz tick, as the game logic reads it:
 * the buttons and directions held, those pressed and released since the tick before
 * (the PAD_* bits of gameinput.h), and the word held on that tick. The pad reader
 * (gameinput.h) writes them once a tick; nothing else does.
 *
 * Platform services: none.
 */
#pragma once

#include <stdint.h>

extern uint32_t g_PadHeld, g_PadPressed, g_PadReleased, g_PadPrevious;
