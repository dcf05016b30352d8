#!/usr/bin/env python3
"""The whole `velmoran --frames DIR` run, timed as a user runs it.

Runs the program as built and, when given, a baseline program (for instance the one-thread
writer built from an earlier commit) one after the other, RUNS times each, from the top of the
tree where the picture is, and prints the median wall time, CPU time and minor page faults of
each, and their ratio. Then runs build/bench/frames_bench (in-process: the pool against a
writer on the drawing thread, and zlib's levels) with repetitions, medians only.

Usage: bench/frames_run.py [--baseline INTRO] [--runs N] [--no-bench]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run_once(binary, out):
    shutil.rmtree(out, ignore_errors=True)
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        proc = subprocess.Popen([binary, "--frames", out], cwd=root, stdout=null)
        _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0 or len(os.listdir(out)) != 795:
        raise SystemExit(f"{binary}: the run failed (status {proc.returncode})")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_minflt


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--baseline", help="another velmoran binary to time the same way")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--no-bench", action="store_true", help="skip frames_bench")
    args = parser.parse_args()
    programs = {"as built": os.path.join(root, "build/bin/velmoran")}
    if args.baseline:
        programs["baseline"] = os.path.abspath(args.baseline)
    results = {name: [] for name in programs}
    with tempfile.TemporaryDirectory(prefix="intro-frames-run-") as scratch:
        for _ in range(args.runs):
            for name, binary in programs.items():  # interleaved, so load changes hit both
                results[name].append(run_once(binary, os.path.join(scratch, "f")))
    print(f"{os.cpu_count()} hardware threads, load average {os.getloadavg()[0]:.1f}; "
          f"medians of {args.runs} runs")
    medians = {}
    for name, rows in results.items():
        wall, cpu, faults = (statistics.median(r[i] for r in rows) for i in range(3))
        medians[name] = wall
        print(f"{name:>9}: {wall * 1000:7.1f} ms wall ({min(r[0] for r in rows) * 1000:.1f} to "
              f"{max(r[0] for r in rows) * 1000:.1f}), {cpu * 1000:7.1f} ms CPU, "
              f"{faults:7.0f} minor faults, {11.34 / wall:5.1f} times the show's real time")
    if "baseline" in medians:
        print(f"as built is {medians['baseline'] / medians['as built']:.2f} times as fast")
    if not args.no_bench:
        subprocess.run([os.path.join(root, "build/bench/frames_bench"),
                        "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"],
                       check=True)


if __name__ == "__main__":
    main()
