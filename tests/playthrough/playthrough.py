#!/usr/bin/env python3
"""Plays the built game the way a person would: the real executable on an X server of
its own (Xvfb), keys pressed through the server (xdotool), what the player sees read
back from the server's screen, what they hear written by SDL's disk sound driver.

The things read from the game are its window and the lines of its own log (among them
the hero's place, which a scripted run of harmless steps logs now and then). Every wait
is on the game: a state it logs, what its window shows, a line of its log, its exit; each
has a bound of its own, set from what it waits for with room for a loaded machine (a
state switch, a level's load, a picture once its state is on, a walk to a death), and a
wait that runs out fails its stage at once, naming what it waited for and what it saw
last. No verdict depends on a fixed sleep. One overall limit (--limit) stays as a last
resort. Each stage saves the frame it judged as a PNG under the output folder, with the
sound file and the log, so a reviewer can look at what the run saw.

Usage: playthrough.py --game BUILD/game --out DIR [--stages a,b,c] [--keep-going] [--limit S]
Exit status 0 when every stage passed.
"""
import argparse
import ctypes
import ctypes.util
import math
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

WIDTH, HEIGHT = 1280, 720

# When the run's overall limit falls (time.time()); set by main().
DEADLINE = float("inf")
# When the run started (time.time()): each stage's line says how far into the run it ended.
STARTED = time.time()


def end_with_parent():
    """For a child process: ended with SIGKILL when the process that started it ends (a
    test runner's limit ending this script takes the game and the X server along)."""
    try:
        libc = ctypes.CDLL(ctypes.util.find_library("c") or "libc.so.6", use_errno=True)
        PR_SET_PDEATHSIG = 1
        libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)
    except OSError:
        pass


# The bounds of the waits, in seconds, by what they wait for; each is many times what a
# quiet machine needs, and well within what a machine at a load of 100 took. TARQ_PLAY_SLACK
# scales them all (a sanitizer build is slower).
SLACK = max(0.1, float(os.environ.get("TARQ_PLAY_SLACK", "1") or 1))
BOUND_SWITCH = 60     # a state switch asked by a key or a menu (a fade, no level load)
BOUND_LOAD = 150      # a state switch through the loading screen, a level's or the title's
BOUND_SHOWN = 60      # a picture once the state that shows it is on
BOUND_WALK = 90       # a line of play that a held key brings (a death, a stomp, the tally)
BOUND_SOUND = 60      # seconds of sound written by the disk driver
# Bounds in the game's own ticks (30 a second of its clock), for the waits on play itself:
# the probe logs the level's tick count, and a game slowed down by a loaded machine plays
# fewer ticks a second, so these bounds do not stretch with the load. Each is a few times
# what the wait takes (a life on the second level with Up held takes about 100 ticks, a
# death's fade to the restart 28, to the continue screen 20).
# The hero dies once it is two units below its last floor with none under it: one twice
# as deep as that below where a walk set out has fallen out of the level and lived.
FALL_DEPTH = 6.0
BOUND_STILL = 60      # a game in play that has played no tick for this long has stopped
TICKS_LIFE = 450      # a life lost with the keys held: a walk off an edge, the fall and the death
TICKS_RESTART = 90    # a death's fade to the level's restart, or to the continue screen
TICKS_TALLY = 1800    # a level walked to its end with a key held
TICKS_ROUND = 900     # the boss's next move in its round
TICKS_ARENA = 2400    # the lair's maps walked through to its arena, their cut-scene among them
TICKS_SHOWN = 150     # a panel of the heads-up display sliding in at what it counts
# The crawler's green samples (every other pixel of every other row, at 1280x720) in a
# frame: about 400-700 while it shows on its floor below the lift, none once it is gone.
CRAWLER_SEEN = 100
CRAWLER_GONE = 20


class Stalled(Exception):
    """A wait ran out of its bound, or the game ended during it: the message names what
    was waited for and what was seen last."""


def awaiting(done, alive=lambda: True, poll=0.1, bound=None, what=None, seen=None, ticks=None, clock=None):
    """Polls done() until it holds and returns True. At `bound` seconds (scaled by
    TARQ_PLAY_SLACK), or when alive() says the game has ended, it raises Stalled naming
    `what` was waited for and `seen()`, what was seen last; without a bound (a wait that
    may run out, as a film that ends) it returns False then instead. With `ticks` it also
    raises Stalled once clock() (the game's ticks of play) has gone that far on: a bound
    in the game's own time, which a loaded machine does not stretch; the bound in seconds
    then only ends a wait in which the game has played no tick for that long. The run's
    overall limit ends every wait."""
    end = min(DEADLINE, time.time() + bound * SLACK) if bound is not None else DEADLINE
    started = time.time()
    first_tick = last_tick = clock() if ticks is not None else 0
    while True:
        if done():
            return True
        ended = not alive()
        played = 0
        if ticks is not None:
            now = clock()
            played = now - first_tick
            if now != last_tick:  # the game plays on, however slowly: its bound is in ticks
                last_tick = now
                end = min(DEADLINE, time.time() + (bound or BOUND_STILL) * SLACK)
        if ended or time.time() >= end or (ticks is not None and played > ticks):
            if done():
                return True
            if bound is None and what is None:
                return False
            last = seen() if seen else None
            raise Stalled("%s %s after %.0f s%s%s" %
                          (what or "the wait", "stopped: the game ended" if ended else "did not come",
                           time.time() - started,
                           " and %d ticks of play (bound %d)" % (played, ticks) if ticks is not None else "",
                           "; last seen: %s" % last if last else ""))
        time.sleep(poll)

# ---------------------------------------------------------------------------------------
# The X server and its screen


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


class Screen:
    """Reads the root window of a display: what a person looking at it sees."""

    def __init__(self, display):
        lib = ctypes.util.find_library("X11") or "libX11.so.6"
        self.x = ctypes.cdll.LoadLibrary(lib)
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.POINTER(XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.dpy = self.x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + display)
        self.root = self.x.XDefaultRootWindow(self.dpy)

    def grab(self):
        """The screen as a Frame (RGB rows)."""
        ZPIXMAP = 2
        img = self.x.XGetImage(self.dpy, self.root, 0, 0, WIDTH, HEIGHT, 0xFFFFFFFF, ZPIXMAP)
        if not img:
            raise RuntimeError("XGetImage failed")
        im = img.contents
        if im.bits_per_pixel != 32:
            self.x.XDestroyImage(img)
            raise RuntimeError("unexpected screen depth %d" % im.bits_per_pixel)
        raw = ctypes.string_at(im.data, im.bytes_per_line * im.height)
        stride = im.bytes_per_line
        self.x.XDestroyImage(img)
        rgb = bytearray(WIDTH * HEIGHT * 3)
        for y in range(HEIGHT):
            row = raw[y * stride:y * stride + WIDTH * 4]
            # BGRX in memory on a little-endian server
            rgb[y * WIDTH * 3 + 0:(y + 1) * WIDTH * 3:3] = row[2::4]
            rgb[y * WIDTH * 3 + 1:(y + 1) * WIDTH * 3:3] = row[1::4]
            rgb[y * WIDTH * 3 + 2:(y + 1) * WIDTH * 3:3] = row[0::4]
        return Frame(WIDTH, HEIGHT, bytes(rgb))

    def close_window(self, window):
        """Asks a window to close as a window manager does when its close box is clicked:
        a WM_DELETE_WINDOW message (the game quits as from its own quit)."""
        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                        ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                        ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]
        self.x.XInternAtom.restype = ctypes.c_ulong
        self.x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                      ctypes.c_void_p]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        ev = ClientMessage()
        ev.type = 33  # ClientMessage
        ev.window = window
        ev.message_type = self.x.XInternAtom(self.dpy, b"WM_PROTOCOLS", 0)
        ev.format = 32
        ev.data[0] = self.x.XInternAtom(self.dpy, b"WM_DELETE_WINDOW", 0)
        ev.data[1] = 0  # CurrentTime
        self.x.XSendEvent(self.dpy, window, 0, 0, ctypes.byref(ev))
        self.x.XFlush(self.dpy)

    def close(self):
        if self.dpy:
            self.x.XCloseDisplay(self.dpy)
            self.dpy = None


class Frame:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def save_png(self, path):
        rows = b"".join(b"\x00" + self.rgb[y * self.width * 3:(y + 1) * self.width * 3]
                        for y in range(self.height))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)

    def region(self, x0, y0, x1, y1, step=2):
        """Luminance samples of a box given as shares of the frame (0..1)."""
        xa, xb = int(x0 * self.width), int(x1 * self.width)
        ya, yb = int(y0 * self.height), int(y1 * self.height)
        out = []
        for y in range(ya, yb, step):
            base = y * self.width * 3
            row = self.rgb[base + xa * 3:base + xb * 3]
            for i in range(0, len(row), 3 * step):
                r, g, b = row[i], row[i + 1], row[i + 2]
                out.append((r * 299 + g * 587 + b * 114) // 1000)
        return out

    def count(self, box, test, step=2):
        """Sampled pixels of a box (shares of the frame) whose (r, g, b) pass test."""
        xa, xb = int(box[0] * self.width), int(box[2] * self.width)
        ya, yb = int(box[1] * self.height), int(box[3] * self.height)
        n = 0
        for y in range(ya, yb, step):
            base = y * self.width * 3
            row = self.rgb[base + xa * 3:base + xb * 3]
            for i in range(0, len(row), 3 * step):
                n += 1 if test(row[i], row[i + 1], row[i + 2]) else 0
        return n

    def share(self, box, test, step=2):
        """The share (0..1) of a box's sampled pixels that pass test."""
        xa, xb = int(box[0] * self.width), int(box[2] * self.width)
        ya, yb = int(box[1] * self.height), int(box[3] * self.height)
        total = len(range(ya, yb, step)) * len(range(xa, xb, step))
        return self.count(box, test, step) / max(1, total)

    def changed(self, other, box=(0, 0, 1, 1)):
        """Share of the box's sampled pixels that differ visibly from another frame."""
        a, b = self.region(*box), other.region(*box)
        return sum(1 for x, y in zip(a, b) if abs(x - y) > 24) / max(1, len(a))

    def measures(self, box=(0, 0, 1, 1)):
        """Measures a person's eye would agree with, none of them exact pixels: mean and
        spread of brightness, share of sharp edges (text and geometry have many, a flat
        fill or a blank screen none) and the number of distinct coarse colours."""
        lum = self.region(*box)
        n = max(1, len(lum))
        mean = sum(lum) / n
        spread = (sum((v - mean) ** 2 for v in lum) / n) ** 0.5
        edges = sum(1 for a, b in zip(lum, lum[1:]) if abs(a - b) > 40) / n
        xa, xb = int(box[0] * self.width), int(box[2] * self.width)
        ya, yb = int(box[1] * self.height), int(box[3] * self.height)
        colours = set()
        for y in range(ya, yb, 4):
            base = y * self.width * 3
            for x in range(xa, xb, 4):
                i = base + x * 3
                colours.add((self.rgb[i] >> 5, self.rgb[i + 1] >> 5, self.rgb[i + 2] >> 5))
        return {"mean": round(mean, 1), "spread": round(spread, 1), "edges": round(edges, 4),
                "colours": len(colours)}


def start_xvfb():
    """An X server of our own; returns (process, display name)."""
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % (WIDTH, HEIGHT),
                             "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=end_with_parent)
    os.close(write_end)
    number = b""
    # The server writes its display number once it is up; the read waits for it.
    while not number.endswith(b"\n"):
        piece = os.read(read_end, 16)
        if not piece:
            break
        number += piece
    os.close(read_end)
    if not number.strip():
        proc.kill()
        raise RuntimeError("Xvfb did not start")
    return proc, ":" + number.decode().strip()

# ---------------------------------------------------------------------------------------
# The game


# The probe script's steps: one every PROBE_FRAMES frames of play, enough for hours.
PROBE_FRAMES = 2
PROBE_STEPS = 150000


class Game:
    def __init__(self, game_dir, out_dir, display, args=(), config=None, env_extra=None, home=None):
        """`home`: the home folder of an earlier run to start in again (its preference
        folder, saves and caches kept); a fresh one when not given."""
        self.out = out_dir
        self.home = home or tempfile.mkdtemp(prefix="tarq-play-")
        prefs = os.path.join(self.home, "share", "TarqRemaster")
        self.log_path = os.path.join(prefs, "output.log")
        self.pad_path = os.path.join(self.home, "pad")
        if not os.path.exists(self.pad_path):
            os.mkfifo(self.pad_path)
        if os.path.exists(self.log_path):
            os.remove(self.log_path)  # the earlier run's, which this one's waits must not read
        self.pad_fd = -1
        if config:
            os.makedirs(prefs, exist_ok=True)
            with open(os.path.join(prefs, "config.ini"), "w") as f:
                f.write(config)
        self.sound_path = os.path.join(out_dir, "sound.raw")
        self.display = display
        env = dict(os.environ)
        # Every XDG folder in the run's home: the Vulkan driver writes its shader cache to
        # XDG_CACHE_HOME, which must not be the account's own.
        env.update({"DISPLAY": display, "HOME": self.home, "XDG_DATA_HOME": os.path.join(self.home, "share"),
                    "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
                    "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
                    "XDG_STATE_HOME": os.path.join(self.home, "state"), "XDG_RUNTIME_DIR": self.home, "SDL_AUDIODRIVER": "disk",
                    "SDL_DISKAUDIOFILE": self.sound_path, "SDL_VIDEODRIVER": "x11",
                    "TARQ_VIRTUAL_PAD": self.pad_path})
        env.pop("WAYLAND_DISPLAY", None)
        for key in ("KIT_CAPTURE_DIR", "KIT_CAPTURE_FRAMES", "TARQ_RUN_SCRIPT", "TARQ_QUIT_AFTER_FRAMES"):
            env.pop(key, None)
        # The probe: a scripted run whose only steps, every PROBE_FRAMES frames of play, do
        # nothing but log the hero's place, which the stages read where a frame cannot
        # tell (whether the hero still walks, how high it jumped).
        probe = os.path.join(self.home, "probe.txt")
        with open(probe, "w") as f:
            f.write("GS_GAME %d where\n" % PROBE_FRAMES * PROBE_STEPS)
        env["TARQ_RUN_SCRIPT"] = probe
        env.update(env_extra or {})
        self.stdout = open(os.path.join(out_dir, "tarq.stdout"), "wb")
        self.started = time.time()
        self.proc = subprocess.Popen([os.path.join(game_dir, "tarq"), *args], cwd=game_dir, env=env,
                                     stdout=self.stdout, stderr=subprocess.STDOUT, preexec_fn=end_with_parent)
        self.log_seen = 0
        self.window = None

    def log_lines(self):
        try:
            with open(self.log_path, "r", errors="replace") as f:
                return f.read().splitlines()
        except OSError:
            return []

    def alive(self):
        """Whether the game still runs. An error the game logs ends every wait at once
        (Stalled, naming it): a sound run logs none, and a faulty one (a level with no map)
        logs it at the moment it goes wrong, long before a wait for what follows would run
        out."""
        self.check_errors()
        return self.proc.poll() is None

    def check_errors(self, lines=None):
        lines = self.log_lines() if lines is None else lines
        error = next((l for l in lines if l.startswith("ERROR:")), None)
        if error:
            raise Stalled("the game logged an error: %s; %s" % (error, self.last_seen(lines)))

    def ticks(self, lines=None):
        """The game's ticks of play (a thirtieth of a second of its clock each) the probe has
        logged so far: the level's tick count of each of its lines, added up across the
        restarts of the count (a level's start)."""
        lines = self.log_lines() if lines is None else lines
        total, last = 0, None
        for m in (re.search(r"Script: step \d+: .*, tick (\d+)\)", l) for l in lines):
            if m:
                tick = int(m.group(1))
                total += tick - last if last is not None and tick >= last else 0
                last = tick
        return total

    def wait_log(self, pattern, timeout=None, since_start=False, bound=None, what=None, ticks=None, veto=None,
                 watch=None):
        """Waits for a new log line matching pattern while the game runs and returns the
        match. With `bound` (seconds) it raises Stalled at the bound or the game's end,
        naming `what` (the pattern by default) and the state and last line seen; with
        `timeout` it returns None then instead (a timeout of 0 only looks). With `ticks`
        it also raises Stalled once the game has played that many ticks meanwhile, and the
        bound in seconds counts from the last tick the game played (it only ends a wait in
        which the game stands still). `veto(lines)`, when given, names what the game shows
        that rules out the line ever coming (None while nothing does): the wait fails on it
        at once. `watch(lines)`, when given, is called at each look, right after the log is
        read: a stage that judges what the screen shows meanwhile grabs its frames there."""
        regex = re.compile(pattern)
        if bound is not None:
            deadline = min(DEADLINE, time.time() + bound * SLACK)
        else:
            deadline = time.time() + timeout if timeout is not None else DEADLINE
        started = time.time()
        first_tick = last_tick = self.ticks() if ticks is not None else 0
        while True:  # looked at once at least
            lines = self.log_lines()
            if watch:
                watch(lines)
            start = 0 if since_start else self.log_seen
            for i in range(start, len(lines)):
                m = regex.search(lines[i])
                if m:
                    self.log_seen = i + 1
                    if ticks is not None:
                        # What the wait took, beside its bound: the figures its bound is set from.
                        print("        %s came after %d of %d ticks of play (%.0f s)" %
                              (what or "/%s/" % pattern, self.ticks(lines[:i + 1]) - first_tick, ticks,
                               time.time() - started), flush=True)
                    return m
            self.check_errors(lines)
            vetoed = veto(lines) if veto else None
            if vetoed:
                raise Stalled("the log line %s cannot come: %s; %s" % (what or "/%s/" % pattern, vetoed,
                                                                      self.last_seen(lines)))
            ended = self.proc.poll() is not None
            played = 0
            if ticks is not None:
                now = self.ticks(lines)
                played = now - first_tick
                if now != last_tick:  # the game plays on, however slowly: its bound is in ticks
                    last_tick = now
                    deadline = min(DEADLINE, time.time() + (bound or BOUND_STILL) * SLACK)
            if ended or time.time() >= deadline or (ticks is not None and played > ticks):
                if bound is None and ticks is None:
                    return None
                raise Stalled("the log line %s %s after %.0f s%s; last seen: %s" %
                              (what or "/%s/" % pattern, "stopped: the game ended" if ended else "did not come",
                               time.time() - started,
                               " and %d ticks of play (bound %d)" % (played, ticks) if ticks is not None else "",
                               self.last_seen(lines)))
            time.sleep(0.1)

    def last_seen(self, lines=None):
        """The state and the last lines of the log, for a failure's message."""
        lines = self.log_lines() if lines is None else lines
        tail = [l for l in lines if not l.startswith("INFO: Script: step")][-2:]
        return "state %s, the log ending %s" % (self.state(lines), " | ".join(tail))

    def hero_places(self, lines=None):
        """The hero's places the probe script logged, (x, y, z) each, oldest first."""
        lines = self.log_lines() if lines is None else lines
        return [tuple(float(v) for v in m.groups()) for m in
                (re.search(r"Script: step \d+: .*\(the hero at (\S+) (\S+) (\S+),", l) for l in lines) if m]

    def state(self, lines=None):
        """The game's last logged state; `lines`: the log as already read."""
        lines = self.log_lines() if lines is None else lines
        states = [m.group(1) for m in (re.search(r"Game state \S+ -> (\S+)", l) for l in lines) if m]
        return states[-1] if states else None

    def xdotool(self, *args):
        env = dict(os.environ, DISPLAY=self.display)
        return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True, timeout=30)

    def find_window(self):
        def found():
            r = self.xdotool("search", "--onlyvisible", "--pid", str(self.proc.pid))
            ids = r.stdout.split()
            if ids:
                self.window = ids[-1]
            return bool(ids)
        awaiting(found, self.alive, poll=0.2, bound=BOUND_LOAD, what="the game's window",
                 seen=lambda: self.last_seen())
        self.xdotool("windowfocus", "--sync", self.window)
        return True

    def key(self, name, hold=0.12):
        """A press and release as a person makes one: down, a short hold, up."""
        self.xdotool("keydown", name)
        time.sleep(hold)
        self.xdotool("keyup", name)
        time.sleep(0.08)

    def pad(self, line):
        """Writes one line to the game's virtual pad ("button a 1", "axis leftx -32768")."""
        if self.pad_fd < 0:
            # The game opens its end of the FIFO at start-up.
            def opened():
                try:
                    self.pad_fd = os.open(self.pad_path, os.O_WRONLY | os.O_NONBLOCK)
                except OSError:
                    pass
                return self.pad_fd >= 0
            awaiting(opened, self.alive, bound=BOUND_LOAD, what="the game's virtual pad opened",
                     seen=self.last_seen)
        if self.pad_fd >= 0:
            os.write(self.pad_fd, (line + "\n").encode())

    def button(self, name, hold=0.15):
        self.pad("button %s 1" % name)
        time.sleep(hold)
        self.pad("button %s 0" % name)
        time.sleep(0.1)

    def stop(self, timeout=15, keep_home=False):
        if self.pad_fd >= 0:
            os.close(self.pad_fd)
            self.pad_fd = -1
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.stdout.close()
        if os.path.exists(self.log_path):
            shutil.copy(self.log_path, os.path.join(self.out, "output.log"))
        if not keep_home:
            shutil.rmtree(self.home, ignore_errors=True)

# ---------------------------------------------------------------------------------------
# Reading what the screen says


def read_number(frame, box, out_path):
    """The number written in light cream in a box of a frame (the heads-up display's
    digits; its gold labels and blue panels are left out), read as a person reads it
    (tesseract, digits only) from the box turned black on white and scaled up twice;
    None when no number is read. The crop is kept beside the frames."""
    xa, xb = int(box[0] * frame.width), int(box[2] * frame.width)
    ya, yb = int(box[1] * frame.height), int(box[3] * frame.height)
    w, h = xb - xa, yb - ya
    pixels = []
    for y in range(ya, yb):
        row = frame.rgb[(y * frame.width + xa) * 3:(y * frame.width + xb) * 3]
        pixels.append([(row[i], row[i + 1], row[i + 2]) for i in range(0, len(row), 3)])
    brightest = max(b for r in pixels for (_, _, b) in r)
    if brightest < 100:  # faded out, or nothing there
        return None
    rgb = bytearray()
    for r in pixels:
        line = bytearray()
        for red, _, blue in r:
            line += (b"\x00" if blue > brightest * 0.6 and red >= blue else b"\xff") * 6
        rgb += line + line
    Frame(w * 2, h * 2, bytes(rgb)).save_png(out_path)
    # A line of text first; a lone digit (a 0 above all) the line mode often reads as
    # nothing, and the block mode reads it.
    for psm in ("7", "6"):
        try:
            r = subprocess.run(["tesseract", out_path, "stdout", "--psm", psm, "-c",
                                "tessedit_char_whitelist=0123456789"], capture_output=True, text=True, timeout=60)
        except (OSError, subprocess.TimeoutExpired):
            return None
        numbers = re.findall(r"\d+", r.stdout)
        if numbers:
            return int(numbers[-1]) if len(numbers) == 1 else None
    return None


# ---------------------------------------------------------------------------------------
# Sound


def read_samples(path, start=0, end=None):
    """The disk driver's samples from byte start to end (the whole file by default), in
    -1..1: read as 32-bit floats or, when those do not look like sound (a float sample
    beyond 4), as signed 16-bit ones. The driver writes the device's own format."""
    try:
        with open(path, "rb") as f:
            f.seek(start)
            data = f.read() if end is None else f.read(max(0, end - start))
    except OSError:
        return []
    count = len(data) // 4
    values = struct.unpack("<%df" % count, data[:count * 4]) if count else ()
    if not values or any(not (abs(v) <= 4.0) for v in values[:20000]):
        count = len(data) // 2
        values = [v / 32768.0 for v in struct.unpack("<%dh" % count, data[:count * 2])]
    return values


def rms(values):
    return (sum(v * v for v in values) / max(1, len(values))) ** 0.5


def sound_levels(path, rate=48000, channels=2, window=0.5):
    """RMS of the disk driver's file per window: a list of (seconds, rms 0..1)."""
    values = read_samples(path)
    per = int(rate * channels * window)
    return [(round(i / (rate * channels), 2), rms(values[i:i + per])) for i in range(0, len(values), per)]


def rms_between(path, start, end):
    """RMS (0..1) of the disk driver's bytes from start to end."""
    return rms(read_samples(path, start, end))


def tone_share(values, freq, rate=48000, channels=2, channel=0):
    """The share (0..1) of one channel's energy at one frequency (Goertzel): near 1 for a
    pure tone at freq, near 0 for other sound or silence."""
    x = values[channel::channels]
    n = len(x)
    if n == 0:
        return 0.0
    energy = sum(v * v for v in x)
    if energy <= 1e-9:
        return 0.0
    coeff = 2.0 * math.cos(2.0 * math.pi * freq / rate)
    s1 = s2 = 0.0
    for v in x:
        s0 = v + coeff * s1 - s2
        s2, s1 = s1, s0
    power = s1 * s1 + s2 * s2 - coeff * s1 * s2
    return min(1.0, 2.0 * power / (n * energy))


# ---------------------------------------------------------------------------------------
# What the screens look like: judges of a grabbed frame, each for what a person would
# recognise in it (all at 1280x720, shares of the frame)


def is_menu_gold(r, g, b):
    """The gold bar behind a menu's chosen entry, steady or pulsing."""
    return r >= 215 and 175 <= g <= 225 and b <= 100 and r > g + 25


def is_menu_panel(r, g, b):
    """The menus' dark blue panels (the scene shows through them a little)."""
    return 70 <= b <= 115 and 40 <= g <= 85 and 15 <= r <= 60 and b > r + 25


def is_light_letter(r, g, b):
    return r > 180 and g > 170 and b > 140


def is_dark_letter(r, g, b):
    return r + g + b < 400


def is_gold_letter(r, g, b):
    return r > 150 and g > 100 and b < 90 and r > g


def is_title_gold(r, g, b):
    return r > 200 and 150 < g < 220 and b < 90


def is_crystal(r, g, b):
    """The crystals' blue-green: well greener and bluer than red (the sky is not)."""
    return g >= r + 30 and b >= r + 25 and g > 100


def is_wood_figure(r, g, b):
    """The hero's wood, lit or in shade (in full light its red reaches the top): redder
    than the sand, less red than the brick."""
    return 60 <= r and r * 10 >= g * 14 and g >= b * 2.2 and b < 100


def is_crawler(r, g, b):
    """The marsh crawler's green shell, in the sun or in the lift's shade: greener than
    anything else the first level shows (its sand, wood, floors and sky all have more red
    or more blue than green)."""
    return g > 25 and g * 10 > r * 13 and g * 10 > b * 15


def is_island_sand(r, g, b):
    return r > 220 and 170 <= g <= 235 and 95 <= b <= 165


def is_brick(r, g, b):
    return r > 180 and 80 <= g <= 135 and b < 90


# The title menu and the pause menu as their documents lay them out: five entries one
# under the other in the panel at the middle (the middle of the first row and the step
# from row to row), the chosen one under a gold bar the panel's width.
TITLE_ROWS = (0.3528, 0.0481, 5)
PAUSE_ROWS = (0.3236, 0.0486, 5)  # Resume, Options, Controls, Exit Level, Quit
OPTIONS_ROWS = (0.3236, 0.0486, 3)  # the pause menu's options: Graphics, Display, Audio


def chosen_entry(frame, rows):
    """The entry of a menu laid out in rows that the frame shows chosen: the one row under
    the gold bar with dark letters, the panel above and below it, while every other row
    shows light letters on the panel; -1 when the frame shows no such menu."""
    top, step, count = rows
    chosen = -1
    for row in range(count):
        mid = top + row * step
        bar = (frame.share((0.375, mid - 0.015, 0.63, mid + 0.015), is_menu_gold) > 0.75 and
               frame.count((0.378, mid - 0.013, 0.465, mid + 0.013), is_dark_letter) > 50 and
               frame.share((0.375, mid - 0.035, 0.63, mid - 0.027), is_menu_panel) > 0.7 and  # a heading may be close
               frame.share((0.375, mid + 0.027, 0.63, mid + 0.035), is_menu_panel) > 0.9)
        plain = (frame.count((0.378, mid - 0.012, 0.52, mid + 0.012), is_light_letter) > 25 and
                 frame.share((0.55, mid - 0.012, 0.63, mid + 0.012), is_menu_panel) > 0.95)
        if bar and chosen < 0:
            chosen = row
        elif not plain:
            return -1
    return chosen


def chosen_title_entry(frame):
    return chosen_entry(frame, TITLE_ROWS)


def bar_height(frame):
    """The height (share of the frame) of a menu's gold bar across the middle of the
    frame, its middle row; None when no bar shows. (A row's own letters and meters cross
    the bar, so most of it, not all, is gold; a bar is 14 to 40 pixels high, where a lit
    floor would be far higher.)"""
    rows = []
    for y in range(int(0.15 * HEIGHT), int(0.85 * HEIGHT), 2):
        if frame.share((0.44, y / HEIGHT, 0.56, (y + 1) / HEIGHT), is_menu_gold, step=3) > 0.6:
            rows.append(y)
    runs, run = [], []
    for y in rows:
        if run and y - run[-1] > 6:  # a meter's outline may cross the bar
            runs.append(run)
            run = []
        run.append(y)
    if run:
        runs.append(run)
    runs = [r for r in runs if 14 <= r[-1] - r[0] <= 40]
    return round(sum(runs[0]) / len(runs[0]) / HEIGHT, 3) if len(runs) == 1 else None


def shows_pause_menu(frame, row=0):
    """The pause menu with the gold bar on entry `row`."""
    return chosen_entry(frame, PAUSE_ROWS) == row


def shows_pause_menu_any(frame):
    return chosen_entry(frame, PAUSE_ROWS) >= 0


def options_entry(frame):
    """The entry chosen in the pause menu's options (three rows where the pause menu has
    five); -1 when they do not show."""
    return chosen_entry(frame, OPTIONS_ROWS) if chosen_entry(frame, PAUSE_ROWS) < 0 else -1


def shows_level(frame):
    """A level in play: the hero's wood figure in the middle of the view and crystals
    in front of it, where the map alone has neither."""
    hero = frame.count((0.42, 0.3, 0.58, 0.7), is_wood_figure)
    crystals = frame.count((0.3, 0.45, 0.7, 0.85), is_crystal)
    return hero > 120 and crystals > 120, {"hero": hero, "crystals": crystals}


def shows_island(frame):
    """The island: the level panel at the top (its dark blue and the level's gold name)
    over the island map's lit sand and the brick of its wall."""
    seen = {"panel": round(frame.share((0.35, 0.07, 0.65, 0.19), is_menu_panel), 3),
            "name": frame.count((0.42, 0.08, 0.58, 0.11), is_title_gold),
            "sand": frame.count((0.38, 0.42, 0.7, 0.68), is_island_sand),
            "brick": frame.count((0.6, 0.35, 0.72, 0.55), is_brick)}
    ok = seen["panel"] > 0.6 and seen["name"] > 30 and seen["sand"] > 1500 and seen["brick"] > 300
    return ok, seen


def shows_statistics(frame):
    """The level's statistics: their panel in the middle with the gold figures down its
    right, and no pause menu."""
    seen = {"panel": round(frame.share((0.38, 0.22, 0.62, 0.42), is_menu_panel), 3),
            "figures": frame.count((0.6, 0.26, 0.63, 0.4), is_gold_letter)}
    return seen["panel"] > 0.5 and seen["figures"] > 10 and bar_height(frame) is None, seen


def shows_save_slots(frame):
    """The save slots: a panel reaching well below the title menu's."""
    return frame.share((0.3, 0.65, 0.7, 0.75), is_menu_panel) > 0.6


def shows_audio_options(frame):
    """The audio options: the volume meters of the two rows below the chosen first one,
    rows of gold squares with gaps between them (the other menus have no meters)."""
    def gold(r, g, b):
        return is_menu_gold(r, g, b) or is_title_gold(r, g, b)
    return all(0.15 < frame.share((0.46, y - 0.008, 0.69, y + 0.008), gold, step=1) < 0.85 for y in (0.39, 0.437))


def is_dim_gold(r, g, b):
    """A gold bar at any brightness (a screen fading in shows it dim): red over green
    well over blue."""
    return r > b + 40 and g > b + 20 and r >= g


def is_dim_panel(r, g, b):
    """A dark blue panel at any brightness."""
    return b > r + 10 and r + g + b < 330


def shows_continue(frame, row):
    """The continue screen: its small panel above the middle, the question in light
    letters at its top and its two rows, Yes and No, the gold bar on `row` (0 Yes, 1 No)
    and the panel showing through the other. (A level or any other screen has no such
    panel there.)"""
    rows = (0.417, 0.467)
    bar = [frame.share((0.41, y - 0.012, 0.59, y + 0.012), is_dim_gold) for y in rows]
    plain = [frame.share((0.5, y - 0.012, 0.59, y + 0.012), is_dim_panel) for y in rows]
    question = frame.count((0.45, 0.36, 0.55, 0.39), lambda r, g, b: r + g + b > 240 and abs(r - b) < 60)
    letters = [frame.count((0.415, y - 0.012, 0.46, y + 0.012), lambda r, g, b: not is_dim_gold(r, g, b) and
                           not is_dim_panel(r, g, b)) for y in rows]
    seen = {"bars": [round(b, 2) for b in bar], "panel": [round(p, 2) for p in plain], "question": question,
            "letters": letters}
    other = 1 - row
    ok = bar[row] > 0.6 and plain[other] > 0.8 and bar[other] < 0.2 and question > 20 and letters[other] > 10
    return ok, seen


def shows_game_over(frame):
    """The game-over screen: "Game Over" in large gold letters across the middle over the
    cut-scene, which plays between black bars (not a fade still near black)."""
    seen = {"gold": frame.count((0.38, 0.44, 0.62, 0.53), is_title_gold),
            "bars": round(min(frame.share((0, 0, 1, 0.05), lambda r, g, b: r + g + b < 30),
                              frame.share((0.05, 0.95, 0.7, 1), lambda r, g, b: r + g + b < 30)), 2),
            "scene": round(frame.share((0, 0.1, 1, 0.9), lambda r, g, b: r + g + b > 200), 2)}
    return seen["gold"] > 400 and seen["bars"] > 0.9 and seen["scene"] > 0.3, seen


def shows_prompt(frame):
    """The game-over screen's prompt at the lower right: its light letters ("Press Delete
    to skip"), hidden until a key is pressed."""
    return frame.count((0.77, 0.93, 0.98, 0.975), lambda r, g, b: r > 140 and g > 140 and b > 140) > 30


def question_choice(frame):
    """The button a yes-or-no question shows chosen, its two buttons side by side under
    the question (Yes left, No right), the chosen one gold: "yes", "no", or None when the
    frame shows no such question."""
    if frame.share((0.36, 0.37, 0.64, 0.38), is_dim_panel) < 0.7:
        return None
    # The buttons stand under the question, one line of it or two: their row is looked
    # for below it.
    for k in range(16):
        y = 0.42 + k * 0.006
        yes = frame.share((0.4, y - 0.01, 0.48, y + 0.01), is_menu_gold)
        no = frame.share((0.52, y - 0.01, 0.6, y + 0.01), is_menu_gold)
        if yes > 0.5 and no < 0.2:
            return "yes"
        if no > 0.5 and yes < 0.2:
            return "no"
    return None


def shows_password_panel(frame):
    """The title's password panel: the wide panel under the game's name with "Password"
    in gold at its top and the hint in light letters at its foot, no title menu."""
    seen = {"panel": round(frame.share((0.28, 0.26, 0.72, 0.42), is_menu_panel), 2),
            "heading": frame.count((0.45, 0.27, 0.55, 0.3), is_title_gold),
            "hint": frame.count((0.38, 0.38, 0.62, 0.405), lambda r, g, b: r > 150 and g > 150 and b > 140)}
    return seen["panel"] > 0.5 and seen["heading"] > 20 and seen["hint"] > 20 and chosen_title_entry(frame) < 0, seen


def film_colours(frame):
    """How many of the test pattern's six saturated bar colours fill a good part of the
    frame above its grey ramp."""
    tests = (lambda r, g, b: r > 200 and g > 200 and b < 60, lambda r, g, b: r < 60 and g > 200 and b > 200,
             lambda r, g, b: r < 60 and g > 200 and b < 60, lambda r, g, b: r > 200 and g < 60 and b > 200,
             lambda r, g, b: r > 200 and g < 60 and b < 60, lambda r, g, b: r < 60 and g < 60 and b > 200)
    return sum(1 for t in tests if frame.share((0, 0, 1, 0.7), t, step=4) > 0.03)


# ---------------------------------------------------------------------------------------
# Stages


class Run:
    def __init__(self, game, screen, out):
        self.game, self.screen, self.out = game, screen, out
        self.results = []
        self.film_sound = None   # (first, last) byte of the sound file while the films played
        self.title_sound = None  # the same at the title screen
        self.lives_at_start = self.lives_after_fall = None
        self.before_stomp = []   # frames of the ledge and the jump, which show the crawler

    def look(self, name, box=(0, 0, 1, 1)):
        frame = self.screen.grab()
        frame.save_png(os.path.join(self.out, name + ".png"))
        return frame.measures(box)

    def check(self, stage, ok, detail):
        self.results.append((stage, ok, detail))
        print("%5.0f s %-14s %s  %s" % (time.time() - STARTED, stage, "ok  " if ok else "FAIL", detail), flush=True)
        return ok

    def until_state(self, wanted, press=None, every=1.0, press_in=None, bound=BOUND_LOAD):
        """Waits for the game to enter one of the wanted states, pressing a key now and
        then (as an impatient person would) when asked, in the states press_in only when
        given; raises Stalled at the bound."""
        last = [0.0]

        def reached():
            state = self.game.state()
            if state in wanted:
                return True
            if press and (press_in is None or state in press_in) and time.time() - last[0] >= every:
                self.game.key(press)
                last[0] = time.time()
            return False
        return awaiting(reached, self.game.alive, bound=bound, what="the state %s" % "/".join(sorted(wanted)),
                        seen=self.game.last_seen)

    def until_shown(self, judge, name=None, what=None, bound=BOUND_SHOWN, ticks=None):
        """Grabs the screen until judge(frame) holds (a judge may return (ok, detail));
        returns (True, detail of that frame), saving it as name. At the bound (or after
        `ticks` ticks of play) it raises Stalled naming `what` (the frame's name by
        default) and the detail of the last frame, which is saved too."""
        seen = [None, None]

        def shown():
            frame = self.screen.grab()
            result = judge(frame)
            ok, detail = result if isinstance(result, tuple) else (result, None)
            seen[0], seen[1] = frame, detail
            return ok

        def last():
            if name and seen[0]:
                seen[0].save_png(os.path.join(self.out, name + ".png"))
            return "%s (frame %s); %s" % (seen[1], name or "not kept", self.game.last_seen())
        awaiting(shown, self.game.alive, poll=0.2, bound=bound, what=what or "a frame showing %s" % name, seen=last,
                 ticks=ticks, clock=self.game.ticks)
        if name and seen[0]:
            seen[0].save_png(os.path.join(self.out, name + ".png"))
        return True, seen[1]

    def sound_size(self):
        try:
            return os.path.getsize(self.game.sound_path)
        except OSError:
            return 0


def stage_start(run):
    g = run.game
    ok = g.find_window() and g.wait_log(r"Game state GS_MIN -> ", since_start=True, bound=BOUND_LOAD,
                                        what="the first state switch") is not None
    return run.check("start", ok, "window %s, state %s" % (g.window, g.state()))


def stage_films(run):
    """The logo films show their test pattern (the colour bars), and where their sound
    lies in the sound file is noted for the sound stage."""
    g = run.game
    ok = run.until_state({"GS_FMV"})
    start = run.sound_size()
    best = [0]

    def pattern():
        if g.state() != "GS_FMV":
            return True  # the films are over
        frame = run.screen.grab()
        colours = film_colours(frame)
        if colours > best[0]:
            best[0] = colours
            frame.save_png(os.path.join(run.out, "01_film.png"))
        return colours >= 5
    awaiting(pattern, g.alive, poll=0.05, bound=BOUND_LOAD, what="the films' pattern or their end",
             seen=lambda: "%d of the pattern's colours; %s" % (best[0], g.last_seen()))
    awaiting(lambda: g.state() not in ("GS_FMV", None), g.alive, bound=BOUND_LOAD, what="the films' end",
             seen=g.last_seen)
    run.film_sound = (0, run.sound_size())
    return run.check("films", ok and best[0] >= 5, "state %s, %d of the pattern's 6 colours seen (from byte %d)" %
                     (g.state(), best[0], start))


def stage_skip(run):
    """The start-up films and the intro skipped as an impatient player skips them (Escape
    while the films play, Return in the intro) to the title: for the parts of the play
    that start from a new game of their own."""
    g = run.game
    last = [0.0]

    def at_title():
        state = g.state()
        if state == "GS_MAIN_MENU":
            return True
        if state in ("GS_FMV", "GS_INTRO") and time.time() - last[0] >= 1.5:
            g.key("Escape" if state == "GS_FMV" else "Return")
            last[0] = time.time()
        return False
    ok = awaiting(at_title, g.alive, bound=BOUND_LOAD, what="the title, the films and the intro skipped",
                  seen=g.last_seen)
    return run.check("skip", ok, "state %s" % g.state())


def stage_title(run):
    """The title screen with its menu: "New Game" chosen under the gold bar and the other
    entries below it; its music heard."""
    g = run.game
    # Return skips the intro; once it is over the key is left alone, so it cannot choose
    # a menu entry.
    ok = run.until_state({"GS_MAIN_MENU"}, press="Return", every=1.5, press_in={"GS_INTRO"})
    start = run.sound_size()
    shown, _ = run.until_shown(lambda f: chosen_title_entry(f) == 0, "02_title")
    # A few seconds of the title's music.
    awaiting(lambda: run.sound_size() >= start + 48000 * 8 * 3, g.alive, bound=BOUND_SOUND,
             what="three seconds of the title's sound", seen=lambda: "%d bytes" % (run.sound_size() - start))
    run.title_sound = (start, run.sound_size())
    return run.check("title", ok and shown, "state %s, menu with New Game chosen %s" % (g.state(), shown))


def stage_menu_moves(run):
    """The title menu's highlight moves down to the second entry and back, by the keyboard
    and by the pad; each move is waited for on the screen."""
    g = run.game
    results = []
    for down, up, press in (("Down", "Up", g.key), ("dpdown", "dpup", g.button)):
        press(down)
        moved, _ = run.until_shown(lambda f: chosen_title_entry(f) == 1, "03_menu_moved")
        press(up)
        back, _ = run.until_shown(lambda f: chosen_title_entry(f) == 0)
        results.append((moved, back))
    ok = all(m and b for m, b in results)
    return run.check("menu moves", ok, "keys: down %s, up %s; pad: down %s, up %s" % (results[0] + results[1]))


def stage_new_game(run):
    """Return on "New Game" opens the save slots, Return on the first (empty) slot starts
    a new game, and the game goes through the loading screen to the island, which shows
    its panel over its lit map."""
    g = run.game
    g.key("Return")
    slots, _ = run.until_shown(shows_save_slots, "04_save_slots")
    g.key("Return")
    ok = run.until_state({"GS_ISLAND"})
    island, seen = run.until_shown(shows_island, "05_island")
    return run.check("new game", slots and ok and island, "slots %s; state %s, island %s" % (slots, g.state(), seen))


def stage_first_level(run):
    """Return on the level select starts the first level: the hero and the crystals drawn
    in it, not only its map."""
    g = run.game
    g.key("Return")
    ok = run.until_state({"GS_GAME"})
    run.lives_at_start = lives_on_screen(run, "06_lives_at_start")
    seen_ok, seen = run.until_shown(shows_level, "06_first_level")
    return run.check("first level", ok and seen_ok, "state %s, %s" % (g.state(), seen))


def play_to_statistics(run, what, stats_frame, after_frame, key="Down", bound=BOUND_WALK):
    """Holds a key (Down by default) until the level's statistics start (the log says
    when), waits for their panel, then Return accepts them and play goes on to the island."""
    g = run.game
    g.xdotool("keydown", key)
    try:
        tally = g.wait_log(r"UI: OnTallyStart", bound=bound, what="the level's statistics (UI: OnTallyStart) "
                           "with %s held" % key, ticks=TICKS_TALLY) is not None
    finally:
        g.xdotool("keyup", key)
    stats, seen = run.until_shown(shows_statistics, stats_frame)
    # Return until play leaves the level: a press while the panel still counts is not
    # taken, so it is pressed again now and then, as a person would.
    left = run.until_state({"GS_LOADING", "GS_ISLAND"}, press="Return", every=3.0, press_in={"GS_GAME"},
                           bound=BOUND_SWITCH)
    on = left and run.until_state({"GS_ISLAND"})
    island, _ = run.until_shown(shows_island, after_frame)
    return run.check(what, tally and stats and on and island,
                     "tally %s, statistics %s %s; state %s, island %s" % (tally, stats, seen, g.state(), island))


# The heads-up display's lives panel: it slides in at the top right when the count
# changes and when a level (re)starts, "Lives" and the spare lives after it.
LIVES_BOX = (0.825, 0.042, 0.975, 0.097)


def counter_on_screen(run, name, box, what, wanted=lambda n: True, bound=BOUND_SHOWN):
    """Watches a counter of the heads-up display until it shows and its number is read
    from the frame: the number, which `wanted` accepts. A counter that does not show, or
    shows a number that cannot be read, fails the stage (Stalled) at the bound, with the
    last frame and its crop kept."""
    got = [None]

    def read(frame):
        # The panel slides in and out again: frames are grabbed quickly until it shows
        # whole (its blue and its light digits), and only those are read.
        shown = frame.share(box, is_menu_panel) > 0.3 and frame.count(box, is_light_letter, step=1) > 15
        got[0] = read_number(frame, box, os.path.join(run.out, name + "_%s.png" % what)) if shown else None
        return got[0] is not None and wanted(got[0]), "its panel %s, read %s" % (
            "shown" if shown else "not shown", got[0])
    run.until_shown(read, name, what="the %s read on the heads-up display" % what, bound=bound)
    return got[0]


def lives_on_screen(run, name):
    """The spare lives the heads-up display shows, read once its panel shows them. The
    panel shows for a moment of the game's clock at a level's (re)start: a loaded machine
    may present no frame in that moment, and then the lives are looked up as a player
    would, in the pause menu, which shows the counters (and Escape resumes play)."""
    g = run.game
    try:
        return counter_on_screen(run, name, LIVES_BOX, "lives", bound=BOUND_SHOWN / 3)
    except Stalled:
        pass
    g.key("Escape")
    run.until_shown(shows_pause_menu_any, name + "_pause", what="the pause menu, to see the lives")
    number = counter_on_screen(run, name, LIVES_BOX, "lives")
    g.key("Escape")
    run.until_shown(lambda f: bar_height(f) is None, what="play again after the pause menu")
    return number


def blobs(frame, box, test, step=2, widest=None):
    """The connected blobs (4-neighbour, on a grid of every step-th pixel) of a box's
    pixels that pass test(r, g, b): each (count, x0, y0, x1, y1, mean x) in pixels. Runs
    of passing pixels along a row wider than `widest` pixels (a floor's edge across the
    view) are left out first, so a figure standing on such an edge is a blob of its own."""
    xa, ya, xb, yb = box
    cols, rows = (xb - xa) // step, (yb - ya) // step
    marked = bytearray(cols * rows)
    for j in range(rows):
        base = ((ya + j * step) * frame.width + xa) * 3
        for i in range(cols):
            k = base + i * step * 3
            if test(frame.rgb[k], frame.rgb[k + 1], frame.rgb[k + 2]):
                marked[j * cols + i] = 1
        if widest:
            i = 0
            while i < cols:
                if not marked[j * cols + i]:
                    i += 1
                    continue
                end = i
                while end < cols and marked[j * cols + end]:
                    end += 1
                if (end - i) * step > widest:
                    marked[j * cols + i:j * cols + end] = bytes(end - i)
                i = end
    found = []
    for start in range(cols * rows):
        if marked[start] != 1:
            continue
        marked[start] = 2
        todo, cells = [start], []
        while todo:
            c = todo.pop()
            cells.append(c)
            j, i = divmod(c, cols)
            for n, ok in ((c - 1, i > 0), (c + 1, i + 1 < cols), (c - cols, j > 0), (c + cols, j + 1 < rows)):
                if ok and marked[n] == 1:
                    marked[n] = 2
                    todo.append(n)
        xs = [xa + (c % cols) * step for c in cells]
        ys = [ya + (c // cols) * step for c in cells]
        found.append((len(cells), min(xs), min(ys), max(xs), max(ys), sum(xs) / len(xs)))
    return found


# Where the camera keeps the hero: a box round the middle of the view, in pixels.
HERO_SEARCH = (WIDTH // 2 - 200, 120, WIDTH // 2 + 200, HEIGHT - 60)


def find_hero(frame):
    """The hero's wood figure near the middle of the view, as a blob of its colour of a
    hero's size and shape: (x0, y0, x1, y1, mean x) in pixels, or None. A floor's lit
    edge, which can share the colour, is a thin band far wider than it is high, or
    reaches the side of the search box, so it is never taken for the hero."""
    xa, _, xb, _ = HERO_SEARCH
    best = None
    for count, x0, y0, x1, y1, mx in blobs(frame, HERO_SEARCH, is_wood_figure, widest=110):
        w, h = x1 - x0 + 2, y1 - y0 + 2
        if count < 40 or not (12 <= w <= 160 and 24 <= h <= 260) or w > h * 1.6:
            continue
        if x0 <= xa + 2 or x1 >= xb - 4:
            continue
        if best is None or count > best[0]:
            best = (count, x0, y0, x1, y1, mx)
    return best[1:] if best else None


# The heads-up display's crystal counter: it slides in at the top left when the count
# changes, "Crystals" and the count after it.
CRYSTALS_BOX = (0.022, 0.042, 0.19, 0.097)


def crystals_on_screen(run, name, wanted=lambda n: True):
    """The crystal count the heads-up display shows, read once its counter shows one
    that is wanted."""
    return counter_on_screen(run, name, CRYSTALS_BOX, "crystals", wanted)


def hero_above_shadow(frame):
    """How far the hero is above its shadow: the rows between the lowest row of the
    hero's figure (found by find_hero) and the top of the shadow's dark core right under
    it, in pixels; None when either is not seen. A shadow pixel is near black and far
    darker than the ground a little to each side of it, so a shadow shows on a lit floor
    and on a dark one, while a floor's shaded edge, a dark deck across the view and an
    edge between two floors are no shadow; the blob must lie under the hero and be no
    wider than a few heroes. A hero standing still measures a few rows at most (its feet
    hide the top of its shadow): judge a jump against that."""
    hero = find_hero(frame)
    if not hero:
        return None
    x0, y0, x1, y1, hx = hero
    w = x1 - x0 + 2

    def lum(x, y):
        i = (y * frame.width + x) * 3
        return (frame.rgb[i] * 299 + frame.rgb[i + 1] * 587 + frame.rgb[i + 2] * 114) // 1000

    side = 48  # pixels to each side that a shadow pixel is compared with
    xa = max(side, int(hx) - w)
    xb = min(frame.width - side - 1, int(hx) + w)
    rows = []  # from the hero's bottom down: the x of each shadow pixel, per row
    for y in range(y1 + 1, min(frame.height, y1 + 220)):
        rows.append([x for x in range(xa, xb, 2)
                     if lum(x, y) < 45 and lum(x, y) * 4 < min(lum(x - side, y), lum(x + side, y))])
    top = next((k for k, dx in enumerate(rows) if len(dx) >= 3 and abs(sum(dx) / len(dx) - hx) <= w), None)
    if top is None:
        return None
    width = max((dx[-1] - dx[0] + 2 for dx in rows[top:top + 40] if len(dx) >= 2), default=0)
    if width > 4 * max(w, 20):
        return None
    return top


def hero_place(run):
    """The hero's last place the probe logged, with how many places it has logged."""
    places = run.game.hero_places()
    return (places[-1] if places else None), len(places)


def walk_until_stopped(run, key, what):
    """Holds a key until the hero has stopped against something: the game logs its place
    (the probe) every few frames, and the last three places are the same. Returns the
    frame grabbed then (the key stays held)."""
    g = run.game
    g.xdotool("keydown", key)
    _, first = hero_place(run)

    def stopped():
        places = g.hero_places()[first:]
        return len(places) >= 4 and all(max(abs(a - b) for a, b in zip(p, places[-1])) < 0.01 for p in places[-3:])
    awaiting(stopped, g.alive, poll=0.2, bound=BOUND_WALK, what=what,
             seen=lambda: "the hero at %s; %s" % (hero_place(run)[0], g.last_seen()), ticks=TICKS_LIFE,
             clock=g.ticks)
    return run.screen.grab()


def stage_jump(run):
    """On the first level Up walks the hero up the ramp onto the ledge, where the lift's
    side stops it (its place, which the game logs, stops changing): a frame there shows it
    standing on its shadow. The jump key (Space), Up still held, jumps it up onto the
    lift: frames in the air show it above its shadow on the ledge with clear ground
    between them, well above what the standing frame measured. Up stays held for the
    stomp."""
    g = run.game
    standing = walk_until_stopped(run, "Up", "the hero stopped on the ledge by the lift")
    standing.save_png(os.path.join(run.out, "16_on_the_ledge.png"))
    stood = hero_above_shadow(standing)
    ground, _ = hero_place(run)
    # Space is held (jump control: letting go early gives a short jump) until the game
    # logs the hero coming down from the top of its jump (or standing on the lift, higher
    # than the ledge), however slowly the game runs; the frames are grabbed meanwhile.
    base = find_hero(standing)
    frames = []
    peak, peak_frame = [], []
    _, before = hero_place(run)
    g.xdotool("keydown", "space")

    def past_the_top():
        frame = run.screen.grab()
        frames.append(frame)
        hero = find_hero(frame)
        if hero and (not peak or hero[3] < peak[0][3]):
            peak[:] = [hero]
            peak_frame[:] = [frame]
        heights = [p[1] for p in g.hero_places()[before:]]
        if not heights or ground is None or max(heights) < ground[1] + 0.3:
            return False
        top = heights.index(max(heights))
        after = heights[top + 1:]
        return bool(after) and (after[-1] < max(heights) - 0.05 or
                                (len(after) >= 3 and max(after[-3:]) - min(after[-3:]) < 0.01))
    try:
        awaiting(past_the_top, g.alive, poll=0.05, bound=BOUND_SHOWN, what="the hero's jump, up and past its top",
                 seen=lambda: "the hero at %s, from %s on the ledge" % (hero_place(run)[0], ground))
    finally:
        g.xdotool("keyup", "space")
    # How high the hero rose: the frame where it is highest on the screen, against the
    # standing frame. Its clearance over its shadow is the most any frame of the jump
    # shows: the highest frame can be one on the lift after the top, where a jump that
    # lands on it as it rises carries the hero higher still, standing on its shadow.
    # The frames from the ledge and the jump show the crawler's floor beyond the lift: the
    # stomp judges by them that the crawler showed before it (Up stays held, and a loaded
    # machine may reach the stomp before that stage grabs a frame of its own).
    run.before_stomp = [standing] + frames
    peak = peak[0] if peak else None
    peak_frame = peak_frame[0] if peak_frame else None
    clearances = [(gap, frame) for frame in frames for gap in [hero_above_shadow(frame)] if gap is not None]
    best, best_frame = max(clearances, key=lambda c: c[0]) if clearances else (None, peak_frame)
    if best_frame:
        best_frame.save_png(os.path.join(run.out, "17_mid_jump.png"))
    rise = base[3] - peak[3] if base and peak else None
    # A hero standing right over its shadow can hide it: with the hero seen and no shadow
    # apart from it, it stands on it.
    stood_on = 0 if stood is None and base is not None else stood
    jumped = stood_on is not None and stood_on <= 8 and best is not None and best >= stood_on + 20 and \
        rise is not None and rise >= 20
    return run.check("jump", jumped, "in the jump (of %d frames) the hero is at most %s px above its shadow and "
                     "%s px higher on the screen than standing, where it was %s px above it" %
                     (len(frames), best, rise, stood))


def stage_stomp(run):
    """Up held on from the jump walks the hero off the lift's far end: it comes down on
    the marsh crawler below, which bursts (the game logs the stomp), and walks on off the
    open side of the crawler's floor, out of the level: a life is lost, the level starts
    again at its door and the heads-up display shows one life fewer. From the lift the
    camera looks down on the crawler's floor: the green crawler shows there until the
    stomp, and from then on, until the restart, it shows no more."""
    g = run.game
    begun = len(g.log_lines())
    stomp = 'MarshCrawler: Print "stomped"'
    grabbed = []  # (whether the log had gone past the stomp before the grab, the frame)

    def watch(lines):
        # A frame counts as after the stomp once the probe has logged the hero after the
        # stomp's line: the crawler's burst has been drawn by then.
        at = next((i for i in range(begun, len(lines)) if stomp in lines[i]), None)
        past = at is not None and any("Script: step" in l for l in lines[at + 1:])
        grabbed.append((past, run.screen.grab()))
    g.xdotool("keydown", "Up")
    try:
        stomped = g.wait_log(r"MarshCrawler: Print \"stomped\"", bound=BOUND_WALK,
                             what="the crawler stomped, Up held off the lift", ticks=TICKS_LIFE,
                             watch=watch) is not None
        # The crawler burst under the hero is gone from its floor: the hero hops off it and
        # walks on over that floor unhurt, and its end comes as a fall out of the level,
        # well below that floor, not as a touch of a crawler still there.
        died = g.wait_log(r"Tarq: Print \"(dies|hurt)", bound=BOUND_WALK,
                          what="the hero's fall out of the level after the stomp", ticks=TICKS_LIFE, watch=watch)
        restarted = g.wait_log(r"Level restarted at its door, (\d+) li(?:fe|ves) left", bound=BOUND_WALK,
                               what="the level's restart after the fall", ticks=TICKS_RESTART, watch=watch)
    finally:
        g.xdotool("keyup", "Up")
    # What the player saw: the crawler on its floor below the lift before the stomp, in
    # one frame at least (else the judge below could not see it either), and in no frame
    # from the stomp to the restart.
    looks = [(past, frame.count((0, 0, 1, 1), is_crawler), frame) for past, frame in grabbed]
    looks_before = [(False, frame.count((0, 0, 1, 1), is_crawler), frame) for frame in run.before_stomp]
    print("        the crawler's green samples: %s before the stomp (the jump's frames first), %s after it" %
          ([s[1] for s in looks_before + looks if not s[0]], [s[1] for s in looks if s[0]]), flush=True)
    seen = max((s for s in looks_before + looks if not s[0]), key=lambda s: s[1], default=None)
    gone = [s for s in looks if s[0]]
    worst = max(gone, key=lambda s: s[1], default=None)
    if seen:
        seen[2].save_png(os.path.join(run.out, "18_crawler_before_stomp.png"))
    if worst:
        worst[2].save_png(os.path.join(run.out, "18_crawler_after_stomp.png"))
    if not seen or seen[1] < CRAWLER_SEEN:
        return run.check("stomp", False, "no frame before the stomp showed the crawler (%d frames; most green: %s)" %
                         (len(looks_before) + sum(1 for s in looks if not s[0]), seen[1] if seen else None))
    if len(gone) < 2:
        return run.check("stomp", False, "only %d frames were grabbed from the stomp to the restart: too few to "
                         "see the crawler gone" % len(gone))
    if worst[1] > CRAWLER_GONE:
        return run.check("stomp", False, "the crawler still showed after the stomp: %d green samples in the worst "
                         "of %d frames from the stomp to the restart (%d before it)" % (worst[1], len(gone), seen[1]))
    lines = g.log_lines()
    at = min(i for i, l in enumerate(lines) if stomp in l and i >= begun)
    end = next(i for i in range(at, len(lines)) if re.search(r'Tarq: Print "(dies|hurt)', lines[i]))
    again = next((i for i in range(end, len(lines)) if "Level restarted at its door" in lines[i]), len(lines))
    stomps = sum(1 for l in lines[at:end] if stomp in l)
    places = g.hero_places(lines[at:end])
    floor = places[0][1] if places else None  # where it came down on the crawler
    # Where it died: it stays there (its body floats) until the restart.
    after = g.hero_places(lines[end:again])
    last = after[0][1] if after else None
    # A burst crawler is not stomped twice, nor does it hurt: one stomp, then the fall.
    fell = (stomps == 1 and died.group(1) == "dies" and floor is not None and last is not None and
            last < floor - 1.0)
    if not fell:
        return run.check("stomp", False, "the crawler was not gone after the stomp: stomped %d times, then the hero "
                         "%s at height %s, having come down at %s" % (stomps, died.group(1), last, floor))
    before = run.lives_at_start
    shown = lives_on_screen(run, "18_lives_after_stomp")
    left = int(restarted.group(1))
    run.lives_at_start = run.lives_after_fall = shown
    return run.check("stomp", stomped and fell and before is not None and shown == before - 1 and shown == left,
                     "the crawler stomped %s, seen before it and gone from %d frames after it; then the hero %s "
                     "at height %s, landed at %s (gone crawler: %s); %s lives on screen before, %s after the "
                     "fall (the log: %s left)" %
                     (stomped, len(gone), died.group(1), last, floor, fell, before, shown, left))


def lose_a_life(run, held, what, name):
    """Walks the hero by the held keys until it dies and the level starts again at its door
    (the game logs each restart), then reads the heads-up display's lives from the screen:
    one fewer than at the level's start, and the spare lives the log gives."""
    g = run.game
    start, _ = hero_place(run)
    begun = len(g.log_lines())

    def fallen_on(lines):
        # A hero that has dropped well below every floor of the level and still lives
        # will not die of the fall: the level lets it fall for ever.
        places = g.hero_places(lines[begun:])
        if start and places and places[-1][1] < start[1] - FALL_DEPTH:
            return "the hero is at height %.1f, %.0f units below where it set out, and lives" % (
                places[-1][1], start[1] - places[-1][1])
        return None
    g.xdotool("keydown", *held)
    # The keys go up as the hero dies, while its death plays: held on until the restart,
    # they would walk the hero away from the door before the next stage starts there. A
    # walk that ends the level instead of the hero's life fails at once.
    try:
        died = g.wait_log(r"Tarq: Print \"dies\"|UI: OnTallyStart", bound=BOUND_WALK,
                          what="the hero's death (\"dies\") with %s held" % "+".join(held), ticks=TICKS_LIFE,
                          veto=fallen_on)
    finally:
        g.xdotool("keyup", *held)
    if "dies" not in died.group(0):
        return run.check(what, False, "the walk ended the level (its statistics started) instead of a life")
    restarted = g.wait_log(r"Level restarted at its door, (\d+) li(?:fe|ves) left|-> GS_CONTINUE", bound=BOUND_WALK,
                           what="the level's restart after the death", ticks=TICKS_RESTART)
    restarted = restarted if restarted.group(1) else None
    after = lives_on_screen(run, name)
    left = int(restarted.group(1)) if restarted else None
    before = run.lives_at_start
    run.lives_after_fall = after
    ok = restarted is not None and before is not None and after == before - 1 and after == left
    run.lives_at_start = after  # what the next loss counts down from
    return run.check(what, ok, "lives on screen %s at the level's start, %s after the fall (the log: %s left)" % (before, after, left))


def stage_fall(run):
    """From the arrival door, Up and Left held together walk the hero round a circle that
    leaves the first level's floor on its left into the drop: a life is lost and the
    heads-up display counts one fewer."""
    # Both keys go down in one event batch, so the circle is the same at any frame rate.
    # A turn timed by the clock was not: on a loaded machine one slow frame could take the
    # turn's press and release together, the turn was lost, and Up walked the hero
    # straight to the level's end.
    return lose_a_life(run, ["Up", "Left"], "fall", "18_lives_after_fall")


def saved_slot_lives(run):
    """The spare lives the first save slot's description gives ("... 1 life ..."), read
    from the save file in the game's preference folder; None without one."""
    for root, _, files in os.walk(run.game.home):
        for f in files:
            if f.lower().endswith(".sav"):
                with open(os.path.join(root, f), "rb") as h:
                    m = re.search(rb"  (\d+) (?:life|lives)  ", h.read())
                if m:
                    return int(m.group(1))
    return None


def stage_slot(run):
    """The level end saved the slot: its lives agree with the heads-up display's after
    the fall."""
    saved = saved_slot_lives(run)
    ok = saved is not None and saved == run.lives_after_fall
    return run.check("save slot", ok, "the slot says %s spare lives, the screen said %s" %
                     (saved, run.lives_after_fall))


def lose_every_life(run, name):
    """Holds Up on the second level, whose ledge's far end drops out of the level, until
    the last life is gone and the continue screen shows; its frame is kept."""
    g = run.game
    g.xdotool("keydown", "Up")
    # Each life is waited for on its own: a death and the restart, or the continue screen
    # after the last.
    restarts = 0
    try:
        while True:
            g.wait_log(r"Tarq: Print \"dies\"", bound=BOUND_WALK, ticks=TICKS_LIFE,
                       what="a life lost with Up held (the hero's death; %d restarts so far)" % restarts)
            # The restart comes in play; a game that leaves play for any state but the
            # continue screen's will bring neither.
            m = g.wait_log(r"Level restarted at its door, (\d+) li(?:fe|ves) left|-> (GS_CONTINUE)", bound=BOUND_WALK,
                           what="the level's restart, or the continue screen after the last life, after the death "
                                "(%d restarts so far)" % restarts, ticks=TICKS_RESTART,
                           veto=lambda lines: None if g.state(lines) in ("GS_GAME", "GS_CONTINUE") else
                           "the game went from play to %s" % g.state(lines))
            if m.group(2):
                break
            restarts += 1
    finally:
        g.xdotool("keyup", "Up")
    # The screen fades in: its question is judged once it shows (a slow machine fades
    # slowly).
    _, seen = run.until_shown(lambda f: shows_continue(f, 0), name, what="the continue screen with Yes chosen")
    return True, seen, restarts


def stage_continue(run):
    """Every life lost: the continue screen asks, with Yes focused; Return answers yes and
    play goes back to the island with the lives restored."""
    g = run.game
    ok, m, restarts = lose_every_life(run, "20_continue")
    g.key("Return")
    island = run.until_state({"GS_ISLAND"})
    shown, _ = run.until_shown(shows_island, "21_island_after_continue")
    return run.check("continue", ok and island and shown, "continue screen %s, %d restarts on the way; "
                     "state %s" % (m, restarts, g.state()))


def stage_game_over(run):
    """The level again, every life lost again, and No on the continue screen: the
    game-over cut-scene plays under the game-over screen; Delete twice (the first shows
    the prompt) skips it to the title menu."""
    g = run.game
    g.key("Return")
    started = run.until_state({"GS_GAME"})
    run.until_shown(shows_level, "22a_level_again")
    ok, m, _ = lose_every_life(run, "22_continue_again")
    g.key("Down")
    run.until_shown(lambda f: shows_continue(f, 1), "22b_continue_no", what="the continue screen with No chosen")
    g.key("Return")
    dead = run.until_state({"GS_DEAD"}, bound=BOUND_SWITCH)
    _, over_seen = run.until_shown(shows_game_over, "23_game_over", what="the game-over screen")
    g.key("Delete")
    run.until_shown(lambda f: shows_game_over(f)[0] and shows_prompt(f), "24_game_over_prompt",
                                     what="the game-over screen's skip prompt after Delete")
    still = g.state() == "GS_DEAD"  # the first press only shows the prompt
    g.key("Delete")
    menu = run.until_state({"GS_MAIN_MENU"})
    slots, _ = run.until_shown(shows_save_slots, "25_title_after_game_over", what="the save slots after game over")
    return run.check("game over", started and ok and dead and still and menu and slots,
                     "level %s, continue %s, game over %s, prompt shown while still %s, title's slots %s" %
                     (started, ok, over_seen, still, slots))

def stage_play_level(run):
    """The hero walked by the keys along the crystal trail until the level's statistics
    show, then Return accepts them and play goes on."""
    return play_to_statistics(run, "play level", "07_statistics", "08_island_after_level")


def stage_next_level(run):
    """After the statistics the island offers the next level; Return starts it, with its
    hero and crystals."""
    g = run.game
    g.key("Return")
    ok = run.until_state({"GS_GAME"})
    run.lives_at_start = lives_on_screen(run, "09_lives_at_start")
    seen_ok, seen = run.until_shown(shows_level, "09_next_level")
    missing = any("has no map" in line for line in g.log_lines())
    ok = ok and g.state() == "GS_GAME" and not missing
    return run.check("next level", ok and seen_ok, "state %s, %s%s" % (g.state(), seen, ", no map" if missing else ""))


def stage_pause(run):
    """Escape pauses the level: the pause menu shows over it with Resume chosen; Escape
    again resumes play."""
    g = run.game
    g.key("Escape")
    shown, _ = run.until_shown(shows_pause_menu, "10_pause_menu")
    g.key("Escape")
    gone, _ = run.until_shown(lambda f: bar_height(f) is None)
    ok = g.state() == "GS_GAME" and shown and gone
    return run.check("pause", ok, "menu shown %s, gone again %s, state %s" % (shown, gone, g.state()))


def stage_audio_options(run):
    """From the pause menu to the audio options, the music turned right down with the
    keys, and back to play: what is heard in play gets quieter (the pause menu itself
    holds the sound, so play is heard before and after). Each key is pressed once the
    screen shows the step before it."""
    g = run.game
    a = run.sound_size()
    awaiting(lambda: run.sound_size() >= a + 48000 * 8 * 2, g.alive, bound=BOUND_SOUND,
             what="two seconds of play's sound")
    b = run.sound_size()
    steps = []
    g.key("Escape")
    steps.append(run.until_shown(shows_pause_menu)[0])
    g.key("Down")  # Options
    steps.append(run.until_shown(lambda f: shows_pause_menu(f, 1))[0])
    g.key("Return")
    steps.append(run.until_shown(lambda f: options_entry(f) == 0, "11a_options")[0])
    for row in (1, 2):  # down to Audio
        g.key("Down")
        steps.append(run.until_shown(lambda f: options_entry(f) == row)[0])
    g.key("Return")
    steps.append(run.until_shown(shows_audio_options)[0])
    for _ in range(18):  # music, the first row, down to nothing
        g.key("Left", hold=0.08)
    m = run.look("11_audio_options", CENTRE_BOX)
    # Back out: the options, the pause menu, then play with no menu.
    g.key("Escape")
    steps.append(run.until_shown(lambda f: options_entry(f) >= 0, "11b_back")[0])
    g.key("Escape")
    steps.append(run.until_shown(shows_pause_menu_any, "11c_back")[0])
    g.key("Escape")
    steps.append(run.until_shown(lambda f: bar_height(f) is None)[0])
    c = run.sound_size()
    awaiting(lambda: run.sound_size() >= c + 48000 * 8 * 2, g.alive, bound=BOUND_SOUND,
             what="two seconds of play's sound after the options")
    d = run.sound_size()
    before, after = rms_between(g.sound_path, a, b), rms_between(g.sound_path, c, d)
    quieter = before > 0.001 and after < before * 0.8
    return run.check("audio", all(steps) and quieter and g.state() == "GS_GAME",
                     "menus %s; play heard at %.4f before, %.4f after; panel %s; state %s" %
                     (steps, before, after, m, g.state()))


CENTRE_BOX = (0.3, 0.2, 0.7, 0.8)


def stage_quit_from_menu(run):
    """The pause menu's last entry quits the game after asking: the game ends by itself."""
    g = run.game
    g.key("Escape")
    paused, _ = run.until_shown(shows_pause_menu)
    g.key("Up")  # from the first entry the menu wraps round to its last, Quit
    last, _ = run.until_shown(lambda f: shows_pause_menu(f, 4), "14_pause_quit_entry")
    menu = run.screen.grab()
    g.key("Return")
    asked, _ = run.until_shown(lambda f: f.changed(menu, CENTRE_BOX) > 0.05 and bar_height(f) is not None,
                               "15_quit_dialog")
    dialog = bar_height(run.screen.grab())
    g.key("Down")  # the dialog offers No first, then Yes
    run.until_shown(lambda f: bar_height(f) is not None and bar_height(f) != dialog, what="the dialog's bar on Yes")
    g.key("Return")
    awaiting(lambda: not g.alive(), bound=BOUND_SWITCH, what="the game's end after Yes to Quit", seen=g.last_seen)
    return run.check("quit menu", paused and last and asked and g.proc.returncode == 0,
                     "pause %s, Quit chosen %s, asked %s; exit status %d" % (paused, last, asked, g.proc.returncode))


def stage_quit_from_title(run):
    """Back from the save slots the game over left on screen (or from the island, Escape
    leaving it for them) to the title menu, whose last entry quits the game after asking
    (the question opens on No, Yes is left of it): the game ends by itself."""
    g = run.game
    if g.state() == "GS_ISLAND":
        run.until_shown(shows_island, what="the island, to leave it")
        g.key("Escape")
        run.until_state({"GS_MAIN_MENU"})
        run.until_shown(shows_save_slots, "26_slots_from_the_island", what="the save slots after Escape")
    g.key("Escape")
    run.until_shown(lambda f: chosen_title_entry(f) == 0, "26a_title_menu", what="the title menu, New Game chosen")
    g.key("Up")  # from the first entry the menu wraps round to its last, Quit
    run.until_shown(lambda f: chosen_title_entry(f) == 4, "26_title_quit_entry", what="the title menu, Quit chosen")
    g.key("Return")
    run.until_shown(lambda f: (question_choice(f) == "no", question_choice(f)), "27_title_quit_dialog",
                    what="the quit question, No chosen")
    g.key("Left")
    run.until_shown(lambda f: (question_choice(f) == "yes", question_choice(f)), "27b_title_quit_yes",
                    what="the quit question's Yes chosen")
    g.key("Return")
    awaiting(lambda: not g.alive(), bound=BOUND_SWITCH, what="the game's end after Yes to Quit",
             seen=g.last_seen)
    return run.check("quit title", g.proc.returncode == 0, "exit status %d" % g.proc.returncode)


def stage_play_next_level(run):
    """Holding Down walks the hero back along the second level's causeway over its four
    crystals until the statistics show, and Return goes on to the island."""
    return play_to_statistics(run, "play next level", "12_next_statistics", "13_island_after_next_level")


# The arrow keys type the password panel's four symbols (1 up, 2 right, 3 down, 4 left).
PASSWORD_KEYS = {"1": "Up", "2": "Right", "3": "Down", "4": "Left"}
# A game's password as the game writes it at the island (its encoder's scramble of the
# last level done and the level to resume at): the first two levels done, resuming at
# the third, Bramble Rise.
THIRD_LEVEL_PASSWORD = "234231121332242"


def stage_password(run, code=THIRD_LEVEL_PASSWORD):
    """From the island (or from the save slots the game over left on screen, where Return
    goes on with the first slot to it), E opens the title's password panel, where a
    password typed with the arrow keys is accepted (the game logs its answer), Return
    says yes to the question it asks (achievements are off for the slot) and play goes
    back to the island, at the level the password resumes at (the third by default)."""
    g = run.game
    if g.state() != "GS_ISLAND":
        g.key("Return")
    island = run.until_state({"GS_ISLAND"})
    run.until_shown(shows_island)
    g.key("e")
    panel = run.until_state({"GS_MAIN_MENU"})
    answer = type_password(run, code)
    run.look("28_password_accepted", CENTRE_BOX)
    accepted = answer == "accepted"
    back = accepted and confirm_password(run)
    shown, seen = run.until_shown(shows_island, "29_island_after_password")
    return run.check("password", island and panel and accepted and back and shown,
                     "island %s, panel %s, answer %s; back on the island %s %s" %
                     (island, panel, answer, back, seen))


def is_shaded_wood(r, g, b):
    """The hero's wood in the shade of the third level's slopes: brown, red over green
    over blue, never green."""
    return r >= 40 and r > g >= b * 2 and r - b > 25


def is_grass(r, g, b):
    return g > r + 30 and g > b + 30


def shows_third_level(frame):
    """Bramble Rise in play: the hero's wood figure, in the shade, in the middle of the
    view, on the level's green slopes."""
    seen = {"hero": frame.count((0.45, 0.4, 0.55, 0.6), is_shaded_wood),
            "grass": round(frame.share((0, 0.5, 1, 1), is_grass, step=4), 3)}
    return seen["hero"] > 150 and seen["grass"] > 0.4, seen


def restarts(run):
    return sum(1 for line in run.game.log_lines() if "Level restarted at its door" in line)


def stage_third_level(run):
    """Return on the island starts the third level, Bramble Rise, its hero and crystals
    drawn; holding Up climbs it to its end without a life lost (Up walks the hero out of
    the first two levels to its death: only the third ends this way), and its statistics
    lead back to the island."""
    g = run.game
    g.key("Return")
    # The loading screen comes at once (a level the island cannot start never does),
    # the level after its load.
    ok = run.until_state({"GS_LOADING", "GS_GAME"}, bound=BOUND_SWITCH) and run.until_state({"GS_GAME"})
    seen_ok, seen = run.until_shown(shows_third_level, "30_third_level")
    run.check("third level", ok and seen_ok, "state %s, %s" % (g.state(), seen))
    before = restarts(run)
    played = play_to_statistics(run, "play third", "31_third_statistics", "32_island_after_third", key="Up",
                                bound=BOUND_LOAD)
    lost = restarts(run) - before
    return run.check("third alive", played and lost == 0, "lives lost on the way %d" % lost) and ok and seen_ok


# The boss panel: at the bottom in the middle, the boss's icon and name over its pits,
# one red square for each blow it can still take.
BOSS_PANEL_BOX = (0.36, 0.84, 0.64, 0.955)
BOSS_PITS_BOX = (0.41, 0.885, 0.56, 0.94)


def is_pit_red(r, g, b):
    return r > 180 and g < 100 and b < 90


def boss_panel(frame):
    """(shown, red pits) of the boss panel in a frame: its blue panel with the gold
    border at the bottom, and how many of its pits are still red (a pit is about 27
    pixels square)."""
    panel = frame.share(BOSS_PANEL_BOX, is_menu_panel)
    red = frame.count(BOSS_PITS_BOX, is_pit_red, step=1)
    return panel > 0.3, round(red / 650.0, 1)


def confirm_password(run):
    """Yes to the question an accepted password asks (achievements are off for the slot;
    it opens on No, Yes is left of it): play goes to the island."""
    g = run.game
    run.until_shown(lambda f: (question_choice(f) == "no", question_choice(f)), "28b_password_question",
                    what="the question an accepted password asks, No chosen")
    g.key("Left")
    run.until_shown(lambda f: (question_choice(f) == "yes", question_choice(f)), "28c_password_yes",
                    what="the question's Yes chosen")
    g.key("Return")
    return run.until_state({"GS_ISLAND"})


def type_password(run, code):
    """Types a password on the title's password panel with the arrow keys; the game's
    logged answer (accepted or refused), None without one."""
    g = run.game
    run.until_shown(shows_password_panel, "28a_password_panel", what="the password panel")
    for symbol in code:
        g.key(PASSWORD_KEYS[symbol], hold=0.08)
    answer = g.wait_log(r"Password (accepted|refused)\.", bound=BOUND_SWITCH,
                        what="the game's answer to the password typed")
    return answer.group(1)


# What Zudivu's program tells the log of each phase of its rounds, and the lines of the
# fight the game and the hero's program write.
BOSS_EVENTS = re.compile(r'Zudivu: Print "(paws the ground|charges|winded|struck|felled)"|'
                         r'Tarq: Print "(hurt): its crystals scatter"|Level (restarted) at its door|'
                         r'BOSS (DEFEAT) Zudivu')


def jump(run, hold=0.4):
    """Space pressed and held a moment: a jump where the hero stands (jump control: a
    longer hold rises higher, any hold comes down again, attacking)."""
    run.game.key("space", hold=hold)


def stage_boss(run):
    """Return on the island starts the lair: its entrance cut-scene, then Up walks the
    hero west through the lair's mouth and tunnel, picking up their crystals, into the
    arena, where the boss trackers find Zudivu (the game logs it) and the boss panel
    slides up with its three red pits. Then the fight, each move made on what Zudivu's
    program logs: each round it paws the ground, charges at the spot the hero holds and
    brakes short of it, and stands winded; the hero standing its ground jumps then, and
    comes down on it: a blow, and one red pit fewer on the panel. In the second round
    the hero runs at the charge instead and is hurt (its crystals scatter, the counter
    shows 0), and, blinking, jumps on the winded boss all the same. The third blow fells
    it; its fall ends the level, and play goes on to the island (the sample has no second
    island, so on the first, with a logged line)."""
    g = run.game
    g.key("Return")
    ok = run.until_state({"GS_GAME"})
    # Each of the lair's maps starts with the pad's state cleared (a key held through the
    # cut-scene or a door is not taken as held): Up is pressed again now and then, as a
    # person would, until the arena's boss is found.
    # The log is looked at often, so that Up is let go as soon as the boss is found: the
    # hero stands its ground at the arena's door, well before the boss's first charge.
    found, pressed = [None], [time.time()]

    def in_arena():
        found[0] = found[0] or g.wait_log(r"BOSS START Zudivu", timeout=0)
        if not found[0] and time.time() - pressed[0] >= 1.5:
            g.xdotool("keyup", "Up")
            time.sleep(0.1)
            g.xdotool("keydown", "Up")
            pressed[0] = time.time()
        return found[0] is not None
    try:
        awaiting(in_arena, g.alive, poll=0.1, bound=BOUND_LOAD, what="the boss found in its arena (BOSS START Zudivu)",
                 seen=lambda: "the hero at %s; %s" % (hero_place(run)[0], g.last_seen()), ticks=TICKS_ARENA,
                 clock=g.ticks)
    finally:
        g.xdotool("keyup", "Up")
    start = found[0]
    panel_ok, pits = run.until_shown(lambda f: (boss_panel(f)[0] and boss_panel(f)[1] >= 2.5, boss_panel(f)[1]),
                                     "33_boss_panel")
    run.check("boss", ok and start is not None and panel_ok, "state %s, boss started %s, its panel %s with %s red "
              "pits" % (g.state(), start is not None, panel_ok, pits))
    blows, stances, events = 0, 0, []
    pits_after = []         # the red pits read after each blow
    running_at = False      # Up held: the hero runs at the charge to be hurt
    winded = False          # the boss stands winded and the hero has not jumped yet
    hurt = counter = None
    crystals_after = None
    defeated = restarted = False
    while not defeated:
        m = g.wait_log(BOSS_EVENTS.pattern, bound=BOUND_WALK,
                       what="the fight's next move (%d blows, events %s)" % (blows, " ".join(events[-4:])),
                       ticks=TICKS_ROUND)
        event = next(x for x in m.groups() if x)
        events.append(event)
        if event == "paws the ground":
            winded = False
        elif event == "charges" and blows >= 1 and hurt is None:
            g.xdotool("keydown", "Up")
            running_at = True
        elif event == "winded":
            stances += 1
            winded = True
            if not running_at:
                jump(run)
                winded = False
        elif event == "hurt":
            hurt = True
            g.xdotool("keyup", "Up")
            running_at = False
            # Blinking, it cannot be hurt for two seconds: the boss, braking a few ticks
            # later if it has not yet, is jumped on first, the counter looked at after.
            if not winded:
                m = g.wait_log(r'Zudivu: Print "(winded)"|Level (restarted) at its door', bound=BOUND_WALK,
                               what="the boss winded after the hurt", ticks=TICKS_ROUND)
                if m.group(2):
                    restarted = True
                    break
                events.append("winded")
                stances += 1
            jump(run)
            winded = False
            # The counter slides in at the hurt, back at 0 (tesseract does not read a lone
            # 0 of this face: the panel's showing is judged and the frame kept with its
            # crop).
            counter, _ = run.until_shown(lambda f: f.share(CRYSTALS_BOX, is_menu_panel) > 0.5,
                                         "35_hurt_crystals_scattered", what="the crystal counter after the hurt",
                                         ticks=TICKS_SHOWN)
            crystals_after = crystals_on_screen(run, "35b_hurt_counter")
        elif event in ("struck", "DEFEAT"):
            # The game's tracker tells the last blow as the defeat, before the boss's
            # program tells it struck.
            blows += 1
            defeated = event == "DEFEAT"
            want = 3 - blows
            # The panel marks the pit at once; the frames are watched a short while only,
            # as the next round goes on meanwhile.
            # (After the last blow the panel may go with its boss: none left to show.)
            got = [None]

            def marked(frame):
                panel, red = boss_panel(frame)
                got[0] = round(red) if panel else 0 if want == 0 else None
                return got[0] == want, "the panel %s with %s red pits" % (panel, red)
            run.until_shown(marked, "34_boss_blow_%d" % blows, what="%d red pits after blow %d" % (want, blows))
            pits_after.append(got[0])
        elif event == "restarted":
            restarted = True
            break
    # The fall: the level ends, its end cut-scene plays, and play goes on to the island.
    where = g.wait_log(r"The island of level (\d+) is not in this game; play goes on on the island of "
                       r"level (\d+)\.", bound=BOUND_LOAD, what="where play goes on after the boss") if defeated else None
    island = defeated and run.until_state({"GS_ISLAND"})
    shown, _ = run.until_shown(shows_island, "36_island_after_zudivu") if island else (False, None)
    run.check("hurt", hurt is not None and counter and crystals_after == 0,
              "hurt logged %s, the crystal counter shown %s (read %s) after it" % (hurt, counter, crystals_after))
    return run.check("zudivu", bool(ok and start is not None and panel_ok and hurt is not None and counter and
                                    blows == 3 and pits_after == [2, 1, 0] and where and shown),
                     "blows %d in %d winded stances, red pits after each %s; the hero restarted %s; defeated %s; "
                     "next island %s; island %s %s; events %s%s" %
                     (blows, stances, pits_after, restarted, defeated, where.group(0) if where else None, island,
                      shown, " ".join(e.split()[0] for e in events),
                      "" if g.alive() else "; the game ended, status %s" % g.proc.returncode))


def move_to_row(run, row, rows=PAUSE_ROWS):
    """Down or Up until the menu shows `row` chosen, from whichever row it opened on (the
    pause menu keeps the entry last chosen); a press a busy game has not shown a while
    later is made again, as a person would."""
    g = run.game
    last = [0.0]

    def there():
        chosen = chosen_entry(run.screen.grab(), rows)
        if chosen == row:
            return True
        if chosen >= 0 and time.time() - last[0] > 2.5:
            g.key("Down" if chosen < row else "Up")
            last[0] = time.time()
        return False
    return awaiting(there, g.alive, poll=0.2)


# The same for a game that has done the first level and resumes at the second, and one
# that has done the first three and resumes at the lair of the island's boss, Zudivu.
SECOND_LEVEL_PASSWORD = "123341231444433"
LAIR_PASSWORD = "312421344132324"

# A password of a game that has done every level up to the first island's last (its
# level 19) and resumes at the next island's first level: an island the sample has no
# map of.
NEXT_ISLAND_PASSWORD = "214212121332242"


def stage_missing_island(run):
    """E on the island opens the password panel again, and a password resuming on the
    second island is accepted; the sample has no second island, so play goes on on the
    first (the game logs where), which shows and stays, not the main menu. Escape then
    leaves for the title's save slots."""
    g = run.game
    g.key("e")
    panel = run.until_state({"GS_MAIN_MENU"})
    answer = type_password(run, NEXT_ISLAND_PASSWORD)
    back = answer == "accepted" and confirm_password(run)
    where = g.wait_log(r"The island of level (\d+) is not in this game; play goes on on the island of level (\d+)\.",
                       bound=BOUND_LOAD, what="where play goes on for the missing island")
    shown, seen = run.until_shown(shows_island, "37_island_for_the_missing_one")
    # It stays: the island shows in ten grabs running, with no switch away meanwhile.
    running = [0]

    def island_again(frame):
        ok, _ = shows_island(frame)
        running[0] = running[0] + 1 if ok and g.state() == "GS_ISLAND" else 0
        return running[0] >= 10, "%d island frames running, state %s" % (running[0], g.state())
    run.until_shown(island_again, what="the island staying on screen")
    stays = g.state() == "GS_ISLAND"
    missing = [line for line in g.log_lines() if "island map of world" in line]
    g.key("Escape")
    title = run.until_state({"GS_MAIN_MENU"})
    run.until_shown(shows_save_slots, "37b_slots_after_the_island", what="the save slots after Escape")
    return run.check("missing island", panel and back and where is not None and where.group(1) == "20" and shown and
                     stays and not missing and title,
                     "password %s; logged %s; island %s %s, stays %s, missing-map lines %d; title %s" %
                     (answer, where.group(0) if where else None, shown, seen, stays, len(missing), title))


def stage_sound(run):
    """What was heard: each sounding logo film's tone while the films played, the first
    (330 Hz) before the second (440 Hz), and the title's music at the title screen."""
    results = {}
    if run.film_sound:
        first, last = run.film_sound
        values = read_samples(run.game.sound_path, first, last + 48000 * 8 // 2)
        window = 48000 * 2 // 4  # a quarter second of stereo samples
        first_at = {}
        for i in range(0, max(0, len(values) - window), window // 2):
            part = values[i:i + window]
            for tone in (330, 440):
                if tone not in first_at and rms(part) > 0.01 and tone_share(part, tone) > 0.5:
                    first_at[tone] = i
        results["films"] = 330 in first_at and 440 in first_at and first_at[330] < first_at[440]
        results["film tones at"] = {t: round(v / 96000.0, 2) for t, v in first_at.items()}
    else:
        results["films"] = False
    if run.title_sound:
        results["title music"] = round(rms_between(run.game.sound_path, *run.title_sound), 4)
    ok = results["films"] and results.get("title music", 0) > 0.003
    return run.check("sound", ok, str(results))


def stage_quit(run):
    g = run.game
    if g.window:
        run.screen.close_window(int(g.window))
    awaiting(lambda: not g.alive(), bound=BOUND_SWITCH, what="the game's end after its window was closed",
             seen=g.last_seen)
    return run.check("quit", g.proc.returncode == 0, "exit status %d" % g.proc.returncode)


STAGES = {"start": stage_start, "skip": stage_skip, "films": stage_films, "title": stage_title, "menu": stage_menu_moves,
          "newgame": stage_new_game, "level": stage_first_level, "jump": stage_jump, "stomp": stage_stomp, "fall": stage_fall, "play": stage_play_level,
          "slot": stage_slot, "continue": stage_continue, "gameover": stage_game_over,
          "next": stage_next_level, "pause": stage_pause, "audio": stage_audio_options, "quitmenu": stage_quit_from_menu, "quittitle": stage_quit_from_title, "playnext": stage_play_next_level,
          "sound": stage_sound, "quit": stage_quit,
          "password": stage_password, "third": stage_third_level, "boss": stage_boss,
          "password2": lambda run: stage_password(run, SECOND_LEVEL_PASSWORD),
          "passwordlair": lambda run: stage_password(run, LAIR_PASSWORD),
          "island2": stage_missing_island}
# The play in parts, each a test of its own that starts the game afresh: a part's stages
# start where the one before left the game, and a break fails its part within minutes
# of the part's start, wherever the stage it breaks lies in a whole game. The later parts
# reach their level through a new game and a password, as a player coming back would.
PARTS = {
    # From the start-up films through the first level (a death, its end and the slot it
    # saves) to the second, its pause menu and audio options.
    "opening": "start,films,title,menu,newgame,level,fall,play,slot,next,pause,audio,sound,quit",
    # The first level's jump onto the lift and the stomp on the crawler below it.
    "stomp": "start,skip,title,newgame,level,jump,stomp,quit",
    # The second level's lives all lost twice: yes to continue, then no and game over.
    "continue": "start,skip,title,newgame,password2,next,continue,gameover,quittitle",
    # The third level played through; then a password for an island the sample lacks.
    "third": "start,skip,title,newgame,password,third,island2,quittitle",
    # Zudivu's lair and the fight.
    "lair": "start,skip,title,newgame,passwordlair,boss,quittitle",
}
DEFAULT = PARTS["opening"]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--game", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--stages", default=DEFAULT)
    p.add_argument("--part", choices=sorted(PARTS), help="the stages of one part of the play (instead of --stages)")
    p.add_argument("--keep-going", action="store_true", help="run later stages after a failure")
    p.add_argument("--limit", type=float, default=1200,
                   help="seconds after which a game that has not got through is ended (default 1200)")
    a = p.parse_args()
    global DEADLINE
    DEADLINE = time.time() + a.limit
    os.makedirs(a.out, exist_ok=True)
    for f in os.listdir(a.out):
        if f.endswith((".png", ".raw", ".log", ".stdout")):
            os.remove(os.path.join(a.out, f))
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print("playthrough: %s is not installed (scripts/setup installs it)" % tool)
            return 2
    xvfb, display = start_xvfb()
    game = None
    screen = None
    failed = False
    try:
        screen = Screen(display)
        # The log at its information level: the game's strats tell a stomp and a hurt there.
        game = Game(os.path.abspath(a.game), os.path.abspath(a.out), display, config="[Display]\nLogLevel=3\n")
        run = Run(game, screen, a.out)
        for name in (PARTS[a.part] if a.part else a.stages).split(","):
            try:
                passed = STAGES[name](run)
            except Stalled as e:
                passed = run.check(name, False, "waited in vain: %s" % e)
            if not passed:
                failed = True
                if not a.keep_going:
                    break
    finally:
        if game:
            game.stop()
        if screen:
            screen.close()
        xvfb.terminate()
        xvfb.wait()
    print("playthrough: %s; frames, sound and log in %s" % ("FAILED" if failed else "passed", a.out))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
