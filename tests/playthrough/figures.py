#!/usr/bin/env python3
"""Prints the game's own figures for the README's performance table, from the times the
game logs (each state switch and the first frame presented, in seconds after the
process started): the first frame, start-up to the first film and to the title screen
(films and intro played through, nothing pressed), start-up to the title screen when a
player skips the films and the intro with their keys as soon as the game takes them
(Escape when the logo films show; Delete once the intro screen logs the end of its input
settle, before which the UI eats every key), with that start's timeline, a level load (launch with -map
until the level runs), and the main loop's CPU time per frame (logic ticks, the frame's
recording and submission, the whole frame) with the frames per second at 1280x720 on
the machine's Vulkan driver (the software one here) with v-sync off, from the line the
game logs at exit.

Usage: figures.py --game BUILD/game [--frames N] [--frames-only | --starts-only]
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import playthrough  # noqa: E402

CONFIG = "[Config]\nLogLevel=5\n"


STATE_LINE = re.compile(r"Game state \S+ -> (\S+) \(([\d.]+) s after the start\)")
FIRST_FRAME = re.compile(r"First frame presented ([\d.]+) s after the start")


def logged_times(game, lines=None):
    """The first time the game logged each state, and its first frame (as "frame")."""
    seen = {}
    for line in game.log_lines() if lines is None else lines:
        m = STATE_LINE.search(line)
        if m and m.group(1) not in seen:
            seen[m.group(1)] = float(m.group(2))
        m = FIRST_FRAME.search(line)
        if m and "frame" not in seen:
            seen["frame"] = float(m.group(1))
    return seen


SETTLED = "UI: input settled"
# The lines of a start that show where its time went.
TIMELINE = re.compile(r"Start-up: |Game state|First frame presented|UI: input settled|Playing clip|Cut-scene \d+ \S+ (started|ended)"
                      r"|Preload of level")


def settled_since_state(lines):
    """Whether the UI's input settle has ended since the game's last state switch: the UI
    eats every action for its first frames on a screen after a loading screen, so a key
    for the UI pressed before that line is lost."""
    for line in reversed(lines):
        if SETTLED in line:
            return True
        if STATE_LINE.search(line):
            return False
    return False


def timed_start(game_dir, out, display, args, states, timeout, extra=None, keys=None, home=None, ui_keys=()):
    """Runs the game until it has logged every state of `states`; `keys` maps a state to
    the key pressed (once) as soon as the game takes it: when the game logs the state, or
    for a state in `ui_keys` (a key the UI's screen takes) when the UI logs the end of its
    input settle after it; `home` starts in an earlier run's home folder."""
    game = playthrough.Game(game_dir, out, display, args=args, config=CONFIG, env_extra=extra, home=home)
    game.timeline = []  # (seconds after the launch, what was seen or done), as the run went
    read = 0
    pressed = set()
    deadline = time.time() + timeout
    while time.time() < deadline and game.proc.poll() is None:
        lines = game.log_lines()
        for line in lines[read:]:
            if TIMELINE.search(line):
                game.timeline.append((time.time() - game.started, line))
        read = len(lines)
        seen = logged_times(game, lines)
        if all(s in seen for s in states):
            break
        for state, key in (keys or {}).items():
            if state in seen and state not in pressed and game.state(lines) == state and (
                    state not in ui_keys or settled_since_state(lines)):
                pressed.add(state)
                game.timeline.append((time.time() - game.started, "%s pressed" % key))
                game.key(key)
                game.timeline.append((time.time() - game.started, "%s released" % key))
        time.sleep(0.002)
    return game, logged_times(game)


def start_up_figures(game_dir, out, display):
    """A start with nothing pressed, then a second one in its home folder whose player
    skips the films and the intro."""
    nan = float("nan")
    game, seen = timed_start(game_dir, out, display, [], {"GS_FMV", "GS_MAIN_MENU"}, 180)
    game.stop(keep_home=True)
    print("start-up to the first frame:     %6.2f s" % seen.get("frame", nan))
    print("start-up to the first film:      %6.2f s" % seen.get("GS_FMV", nan))
    print("start-up to the title screen:    %6.2f s  (logo films and intro played through)" %
          seen.get("GS_MAIN_MENU", nan))
    game, seen = timed_start(game_dir, out, display, [], {"GS_MAIN_MENU"}, 180,
                             keys={"GS_FMV": "Escape", "GS_INTRO": "Delete"}, home=game.home,
                             ui_keys={"GS_INTRO"})
    game.stop()
    print("start-up to the first frame:     %6.2f s  (second start, the driver's caches kept)" %
          seen.get("frame", nan))
    print("start-up to the title screen:    %6.2f s  (films and intro skipped with their keys)" %
          seen.get("GS_MAIN_MENU", nan))
    if sum("Playing clip" in what for _, what in game.timeline) > 1:
        # A press and release that both fall in one slow frame can be lost: the figure
        # above is then not a skipped start.
        print("  the films were not skipped: the game did not take the Escape press")
    print("  as it went (seconds after the launch, seen by polling the log):")
    for at, what in game.timeline:
        print("    %6.3f  %s" % (at, re.sub(r"^\w+: ", "", what)))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--game", required=True)
    p.add_argument("--frames", type=int, default=600)
    p.add_argument("--frames-only", action="store_true", help="only the level's frame times, no start-ups")
    p.add_argument("--starts-only", action="store_true", help="only the start-ups, no level")
    a = p.parse_args()
    game_dir = os.path.abspath(a.game)
    out = tempfile.mkdtemp(prefix="tarq-figures-")
    xvfb, display = playthrough.start_xvfb()
    try:
        nan = float("nan")
        if not a.frames_only:
            start_up_figures(game_dir, out, display)
        if a.starts_only:
            return 0
        game, seen = timed_start(game_dir, out, display, ["-map", "MP010_00.MAP"], {"GS_GAME"}, 180,
                                 {"TARQ_QUIT_AFTER_FRAMES": str(a.frames), "TARQ_VSYNC": "0"})
        print("launch to the first level running: %4.2f s" % seen.get("GS_GAME", nan))
        try:
            game.proc.wait(600)
        except subprocess.TimeoutExpired:
            print("the level run did not end within 10 minutes")
        line = next((l for l in game.log_lines() if "Frame times over" in l), None)
        parts = next((l for l in game.log_lines() if "Frame CPU parts over" in l), None)
        own = next((l for l in game.log_lines() if "Frame CPU parts by the main thread's processor time" in l), None)
        game.stop()
        if line:
            m = re.search(r"over (\d+) frames: tick ([\d.]+) ms, render ([\d.]+) ms \(driver wait ([\d.]+) ms\), "
                          r"whole frame ([\d.]+) ms \(([\d.]+) frames/s\)", line)
            render, wait = float(m.group(3)), float(m.group(4))
            print("first level, %s frames at %dx%d:" % (m.group(1), playthrough.WIDTH, playthrough.HEIGHT))
            print("  logic ticks, draw list, menus:   %8s ms" % m.group(2))
            print("  culling, constants, UI, submit:  %8.3f ms  (CPU)" % (render - wait))
            p = parts and re.search(r"set-up ([\d.]+) ms, scene ([\d.]+) ms, recording ([\d.]+) ms, "
                                    r"menus ([\d.]+) ms, submission ([\d.]+) ms", parts)
            if p:
                print("    display passes' set-up %s, scene %s, recording %s, menus %s, submission %s ms" %
                      p.groups())
            o = own and re.search(r"set-up ([\d.]+) ms, scene ([\d.]+) ms, recording ([\d.]+) ms, "
                                  r"menus ([\d.]+) ms, submission ([\d.]+) ms \(sum ([\d.]+) ms\)", own)
            if o:
                print("    by the main thread's own processor time (no waits for a core): %s ms" % o.group(6))
                print("      set-up %s, scene %s, recording %s, menus %s, submission %s ms" % o.groups()[:5])
            print("  blocked on the driver:           %8.3f ms" % wait)
            print("  whole frame:                     %8s ms  (%s frames/s)" % (m.group(5), m.group(6)))
        else:
            print("the level run logged no frame times")
            return 1
    finally:
        xvfb.terminate()
        xvfb.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
