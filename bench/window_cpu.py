#!/usr/bin/env python3
"""The window's cost: the whole show played in a 960x720 window on a virtual X server, the
CPU time of the whole process (every thread, user and system) against the show's length.
Usage: bench/window_cpu.py build/bin/velmoran [RUNS] (run at the top of the tree, for intro.pcx).
Each renderer in turn: the default choice, the CPU path, and software GL (Mesa's llvmpipe)."""
import os
import subprocess
import sys
import time

# The tests' helpers: the virtual X server.
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "support"))
import intro_test  # noqa: E402


def play(intro, server, options):
    env = dict(server.env, INTRO_WINDOW_REPORT="1")
    started = time.monotonic()
    show = subprocess.Popen([intro, "--window", "960x720"] + options, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    _, status, usage = os.wait4(show.pid, 0)
    wall = time.monotonic() - started
    report = [l for l in show.stderr.read().splitlines() if l.startswith("velmoran: window ")]
    if status != 0:
        sys.exit(f"window_cpu: {options}: the show ended with status {status}")
    return usage.ru_utime + usage.ru_stime, wall, report[-1] if report else "no report"


def main():
    intro = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    with intro_test.Xvfb() as server:
        print("| Renderer | CPU over the show | show | of one core |")
        print("|---|---|---|---|")
        for options in ([], ["--renderer", "software"], ["--renderer", "opengl"]):
            results = [play(intro, server, options) for _ in range(runs)]
            cpu = sorted(r[0] for r in results)
            wall = sorted(r[1] for r in results)
            median = len(results) // 2
            name = " ".join(options) or "(default)"
            print(f"| {name}: {results[0][2].split(', ', 3)[3]} | {cpu[median]:.2f} s "
                  f"({cpu[0]:.2f} to {cpu[-1]:.2f}) | {wall[median]:.2f} s | "
                  f"{100 * cpu[median] / wall[median]:.1f}% |", flush=True)


main()
