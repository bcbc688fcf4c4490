/*
 * kit_os_default.h -- a default host for the GPU rendering kit over SDL, for the kit's
 * own tests and tools (the game installs its own).
 *
 * Files: shader binaries from KIT_SHADER_DIR (else "shaders") + "/" + name; textures by
 * the path given. Threads, mutexes and conditions are SDL's; the log goes to SDL's log
 * in the application category; the timer is SDL's performance counter.
 *
 * Platform services: SDL2.
 */
#pragma once

#include "platform/forge/os.h"

/* The table (one per process); call kitSetOsHooks with it. */
const KitOsHooks *kitDefaultOsHooks(void);
