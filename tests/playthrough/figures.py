#!/usr/bin/env python3
"""Prints the game's own figures for the README's performance table, measured as a
person would time them from outside: start-up to the first film and to the title
screen (films and intro played through, nothing pressed), a level load (launch with
-map until the level runs), and the main loop's CPU time per frame (logic ticks, the
frame's recording and submission, the whole frame) with the frames per second at
1280x720 on the machine's Vulkan driver (the software one here) with v-sync off, from the
line the game logs at exit.

Usage: figures.py --game BUILD/game [--frames N]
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


def timed_start(game_dir, out, display, args, states, timeout, extra=None):
    game = playthrough.Game(game_dir, out, display, args=args, config=CONFIG, env_extra=extra)
    seen = {}
    deadline = time.time() + timeout
    while time.time() < deadline and game.proc.poll() is None and len(seen) < len(states):
        for line in game.log_lines():
            m = re.search(r"Game state \S+ -> (\S+)", line)
            if m and m.group(1) in states and m.group(1) not in seen:
                seen[m.group(1)] = time.time() - game.started
        time.sleep(0.01)
    return game, seen


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--game", required=True)
    p.add_argument("--frames", type=int, default=600)
    a = p.parse_args()
    game_dir = os.path.abspath(a.game)
    out = tempfile.mkdtemp(prefix="tarq-figures-")
    xvfb, display = playthrough.start_xvfb()
    try:
        game, seen = timed_start(game_dir, out, display, [], {"GS_FMV", "GS_MAIN_MENU"}, 180)
        game.stop()
        print("start-up to the first film:      %6.2f s" % seen.get("GS_FMV", float("nan")))
        print("start-up to the title screen:    %6.2f s  (logo films and intro played through)" %
              seen.get("GS_MAIN_MENU", float("nan")))

        game, seen = timed_start(game_dir, out, display, ["-map", "MP010_00.MAP"], {"GS_GAME"}, 180,
                                 {"TARQ_QUIT_AFTER_FRAMES": str(a.frames), "TARQ_VSYNC": "0"})
        print("launch to the first level running: %4.2f s" % seen.get("GS_GAME", float("nan")))
        try:
            game.proc.wait(600)
        except subprocess.TimeoutExpired:
            print("the level run did not end within 10 minutes")
        line = next((l for l in game.log_lines() if "Frame times over" in l), None)
        game.stop()
        if line:
            m = re.search(r"over (\d+) frames: tick ([\d.]+) ms, render ([\d.]+) ms \(driver wait ([\d.]+) ms\), "
                          r"whole frame ([\d.]+) ms \(([\d.]+) frames/s\)", line)
            render, wait = float(m.group(3)), float(m.group(4))
            print("first level, %s frames at %dx%d:" % (m.group(1), playthrough.WIDTH, playthrough.HEIGHT))
            print("  logic ticks, draw list, menus:   %8s ms" % m.group(2))
            print("  culling, constants, UI, submit:  %8.3f ms  (CPU)" % (render - wait))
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
