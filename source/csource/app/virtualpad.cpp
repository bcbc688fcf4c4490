/*
 * virtualpad.cpp -- a game pad driven through a FIFO (see virtualpad.h).
 */
#include "source/csource/app/virtualpad.h"

#include <SDL.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vorlex/core/fw/vxdiag.h"

#define PAD_CATEGORY "PAD"
#define PAD_LINE_MAX 128

static int s_fd = -1;
static int s_device = -1;
static SDL_Joystick *s_joystick;
static char s_line[PAD_LINE_MAX];
/* Bytes read from the FIFO and not yet applied. */
static char s_pending[4096];
static size_t s_pendingUsed;

int VIRTUALPAD_Begin(void)
{
    const char *path = getenv("TARQ_VIRTUAL_PAD");
    if (!path || !*path || s_fd >= 0)
        return 0;
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISFIFO(st.st_mode)) {
        VxLogError(PAD_CATEGORY, "Virtual pad: %s is not a FIFO; no pad attached.", path);
        return 0;
    }
    /* Non-blocking: the FIFO opens and reads at once whether or not a writer is there. */
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        VxLogError(PAD_CATEGORY, "Virtual pad: cannot open %s (%s).", path, strerror(errno));
        return 0;
    }
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Virtual pad";
    int device = SDL_JoystickAttachVirtualEx(&desc);
    SDL_Joystick *joystick = device >= 0 ? SDL_JoystickOpen(device) : NULL;
    if (!joystick) {
        VxLogError(PAD_CATEGORY, "Virtual pad: SDL refused it (%s).", SDL_GetError());
        if (device >= 0)
            SDL_JoystickDetachVirtual(device);
        close(fd);
        return 0;
    }
    s_fd = fd;
    s_device = device;
    s_joystick = joystick;
    s_pendingUsed = 0;
    VxLogInfo(PAD_CATEGORY, "Virtual pad attached, driven from %s.", path);
    return 1;
}

static void apply(char *line)
{
    char kind[16], name[32];
    long value;
    char extra;
    if (sscanf(line, "%15s %31s %ld %c", kind, name, &value, &extra) != 3) {
        VxLogWarning(PAD_CATEGORY, "Virtual pad: skipped \"%s\".", line);
        return;
    }
    if (strcmp(kind, "button") == 0) {
        SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name);
        if (b != SDL_CONTROLLER_BUTTON_INVALID && (value == 0 || value == 1)) {
            SDL_JoystickSetVirtualButton(s_joystick, b, (Uint8)value);
            return;
        }
    } else if (strcmp(kind, "axis") == 0) {
        SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(name);
        if (a != SDL_CONTROLLER_AXIS_INVALID && value >= -32768 && value <= 32767) {
            SDL_JoystickSetVirtualAxis(s_joystick, a, (Sint16)value);
            return;
        }
    }
    VxLogWarning(PAD_CATEGORY, "Virtual pad: skipped \"%s\".", line);
}

/* The next whole line of the pending bytes into s_line; 0 when none is whole yet. A line
 * too long for s_line is dropped with a warning. */
static int next_line(void)
{
    for (;;) {
        char *end = (char *)memchr(s_pending, '\n', s_pendingUsed);
        if (!end) {
            if (s_pendingUsed == sizeof s_pending) {
                VxLogWarning(PAD_CATEGORY, "Virtual pad: skipped a line over %d characters.", PAD_LINE_MAX - 1);
                s_pendingUsed = 0;
            }
            return 0;
        }
        size_t length = (size_t)(end - s_pending);
        int fits = length < PAD_LINE_MAX;
        if (fits) {
            memcpy(s_line, s_pending, length);
            s_line[length] = '\0';
        } else {
            VxLogWarning(PAD_CATEGORY, "Virtual pad: skipped a line over %d characters.", PAD_LINE_MAX - 1);
        }
        memmove(s_pending, end + 1, s_pendingUsed - length - 1);
        s_pendingUsed -= length + 1;
        if (fits && length > 0)
            return 1;
    }
}

void VIRTUALPAD_Poll(void)
{
    if (s_fd < 0)
        return;
    ssize_t got;
    while (s_pendingUsed < sizeof s_pending &&
           (got = read(s_fd, s_pending + s_pendingUsed, sizeof s_pending - s_pendingUsed)) > 0)
        s_pendingUsed += (size_t)got;
    /* One line a frame: SDL reports a pad's buttons by their state at each update, so a
     * press and its release applied in the same frame would never be seen. */
    if (next_line())
        apply(s_line);
}

void VIRTUALPAD_End(void)
{
    if (s_joystick)
        SDL_JoystickClose(s_joystick);
    if (s_device >= 0)
        SDL_JoystickDetachVirtual(s_device);
    s_joystick = NULL;
    s_device = -1;
    VIRTUALPAD_Reset();
}

void VIRTUALPAD_Reset(void)
{
    if (s_fd >= 0)
        close(s_fd);
    s_joystick = NULL;
    s_device = -1;
    s_fd = -1;
    s_pendingUsed = 0;
}
