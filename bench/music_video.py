#!/usr/bin/env python3
"""The music in videos, timed as a user runs the program: --video .mkv --music against real
time, .mp4 with and without the music (interleaved, medians of 5), and the process's peak
memory with a one-minute and a one-hour music file (made here with ffmpeg's lavfi).
Usage: bench/music_video.py build/bin/velmoran"""
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

INTRO = os.path.abspath(sys.argv[1])
SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SHOW_SECONDS = 11.39
RUNS = 5
work = tempfile.mkdtemp(prefix="music-video-bench-")


def music(name, seconds):
    path = os.path.join(work, name)
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    f"sine=f=440:d={seconds}:sample_rate=44100", "-ac", "2", "-c:a", "libvorbis",
                    path], check=True)
    return path


def run(ending, *args):
    """Seconds of wall time and the peak resident memory (KiB) of one recording."""
    out = os.path.join(work, "show" + ending)
    if os.path.exists(out):
        os.remove(out)
    start = time.monotonic()
    proc = subprocess.Popen([INTRO, "--video", out, *args], cwd=SOURCE,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    took = time.monotonic() - start
    if status != 0:
        sys.exit(f"bench: {ending} {args} failed")
    return took, usage.ru_maxrss


minute, hour = music("minute.ogg", 60), music("hour.ogg", 3600)
times = {key: [] for key in ("mkv music", "mp4", "mp4 music")}
memory = {"minute": [], "hour": []}
for _ in range(RUNS):
    times["mkv music"].append(run(".mkv", "--music", minute)[0])
    times["mp4"].append(run(".mp4")[0])
    times["mp4 music"].append(run(".mp4", "--music", minute)[0])
    memory["minute"].append(run(".mkv", "--music", minute)[1])
    memory["hour"].append(run(".mkv", "--music", hour)[1])
shutil.rmtree(work, ignore_errors=True)

mkv = statistics.median(times["mkv music"])
mp4, mp4_music = statistics.median(times["mp4"]), statistics.median(times["mp4 music"])
print(f".mkv --music: {mkv:.2f} s, {SHOW_SECONDS / mkv:.1f}x real time")
print(f".mp4: {mp4:.2f} s without music, {mp4_music:.2f} s with it "
      f"({100 * (mp4_music / mp4 - 1):+.1f} %)")
print(f"peak memory, .mkv --music: {statistics.median(memory['minute']) / 1024:.0f} MiB with a "
      f"minute of music, {statistics.median(memory['hour']) / 1024:.0f} MiB with an hour")
