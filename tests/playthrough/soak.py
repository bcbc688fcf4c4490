#!/usr/bin/env python3
"""Leaves the game alone at its title screen with the renderer offscreen (no window, no
sound device) for a long time, so that the attract demo starts, plays and returns again
and again, and samples the process's resident memory every 30 seconds. Prints the
samples, how many times the demo was entered, and the growth from the first sample
after the warm-up to the last: a leak across demo runs shows as steady growth.

Usage: soak.py --game BUILD/game [--seconds 600] [--every 30]
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import time


def rss_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--game", required=True)
    p.add_argument("--seconds", type=int, default=600)
    p.add_argument("--every", type=int, default=30)
    a = p.parse_args()
    home = tempfile.mkdtemp(prefix="tarq-soak-")
    prefs = os.path.join(home, "share", "TarqRemaster")
    os.makedirs(prefs)
    with open(os.path.join(prefs, "config.ini"), "w") as f:
        f.write("[Config]\nLogLevel=4\n")
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "share"), XDG_RUNTIME_DIR=home,
               XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_STATE_HOME=os.path.join(home, "state"),
               SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    for key in ("DISPLAY", "WAYLAND_DISPLAY", "TARQ_RUN_SCRIPT", "TARQ_QUIT_AFTER_FRAMES", "KIT_CAPTURE_DIR"):
        env.pop(key, None)
    game_dir = os.path.abspath(a.game)
    proc = subprocess.Popen([os.path.join(game_dir, "tarq")], cwd=game_dir, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    start = time.time()
    samples = []
    print("   time   resident   demo runs")
    try:
        while time.time() - start < a.seconds and proc.poll() is None:
            time.sleep(min(a.every, max(0.0, a.seconds - (time.time() - start))))
            kib = rss_kib(proc.pid)
            if kib is None:
                break
            try:
                log = open(os.path.join(prefs, "output.log"), errors="replace").read()
            except OSError:
                log = ""
            demos = len(re.findall(r"Game state \S+ -> GS_DEMO", log))
            t = time.time() - start
            samples.append((t, kib))
            print("%6.0f s %8.1f MB %8d" % (t, kib / 1024.0, demos), flush=True)
    finally:
        proc.terminate()
        try:
            proc.wait(20)
        except subprocess.TimeoutExpired:
            proc.kill()
    if proc.returncode not in (0, -15, None):
        print("the game ended by itself with status %s" % proc.returncode)
    warm = [s for s in samples if s[0] >= 60] or samples
    if len(warm) >= 2:
        grow = (warm[-1][1] - warm[0][1]) / 1024.0
        print("resident memory from %.0f s to %.0f s: %+.1f MB (%.1f -> %.1f MB, peak %.1f MB)" %
              (warm[0][0], warm[-1][0], grow, warm[0][1] / 1024.0, warm[-1][1] / 1024.0,
               max(k for _, k in samples) / 1024.0))
    return 0


if __name__ == "__main__":
    sys.exit(main())
