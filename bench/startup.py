#!/usr/bin/env python3
"""Start-up, as a user feels it: exec to exit of --version, exec to the first frame file of
--frames (the first PNG finished), and exec to the window's first present, on a virtual X
server of its own or on the display given, for two builds of the program side by side in one
run, with their ratio.

Each case runs RUNS times a build, the builds taking turns, from the top of the tree (where the
picture is). The first frame is noted by build/bench/first_frame_hook.so, preloaded into the
program; the start is the clock read just before the program is started. Medians.

Usage: bench/startup.py BEFORE AFTER [--runs N] [--display :N]
                        [--hook build/bench/first_frame_hook.so]
"""
import contextlib
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# The tests' helpers: the virtual X server.
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "support"))
import intro_test  # noqa: E402

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run(command, env, log, expect_frame):
    """Seconds from the start to the first frame noted in `log`, or to the exit."""
    if os.path.exists(log):
        os.remove(log)
    start = time.monotonic_ns()
    done = subprocess.run(command, cwd=root, env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    end = time.monotonic_ns()
    if done.returncode != 0:
        raise SystemExit(f"startup: {' '.join(command)}: status {done.returncode}: {done.stderr}")
    if os.path.exists(log):
        with open(log) as f:
            end = int(f.readline().split()[1])
    elif expect_frame:
        raise SystemExit(f"startup: {' '.join(command)}: the hook noted no first frame")
    return (end - start) / 1e9


@contextlib.contextmanager
def given(display):
    """The display given, in the shape of an intro_test.Xvfb: `env` puts a program on it."""
    server = argparse.Namespace(display=display, env={
        k: v for k, v in os.environ.items() if k not in intro_test.ELSEWHERE})
    server.env["DISPLAY"] = display
    yield server


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("--hook", default=os.path.join(root, "build/bench/first_frame_hook.so"))
    parser.add_argument("--display", help="an X display to open the window on, instead of a "
                        "virtual server of the benchmark's own")
    args = parser.parse_args()
    builds = [os.path.abspath(args.before), os.path.abspath(args.after)]
    with tempfile.TemporaryDirectory() as work:
        log = os.path.join(work, "first")
        frames = os.path.join(work, "frames")
        with given(args.display) if args.display else intro_test.Xvfb() as server:
            hook = dict(LD_PRELOAD=os.path.abspath(args.hook), FIRST_FRAME_LOG=log)
            windowed = dict(server.env, **hook)
            headless = dict(windowed)
            headless.pop("DISPLAY")
            cases = [
                ("--version, exec to exit", ["--version"], headless, False, False),
                ("--frames, exec to the first frame", ["--frames", frames, "--key-after", "0"],
                 headless, True, True),
                ("window, exec to the first present", ["--window", "--key-after", "0"],
                 windowed, False, True),
            ]
            print("| Case | before | after | after / before |")
            print("|---|---|---|---|")
            for name, options, env, clean, expect_frame in cases:
                times = [[], []]
                for _ in range(args.runs):
                    for i, build in enumerate(builds):
                        if clean:
                            shutil.rmtree(frames, ignore_errors=True)
                        times[i].append(run([build] + options, env, log, expect_frame))
                before, after = (statistics.median(t) for t in times)
                print(f"| {name} | {1000 * before:.1f} ms | {1000 * after:.1f} ms | "
                      f"{after / before:.2f} |", flush=True)


main()
