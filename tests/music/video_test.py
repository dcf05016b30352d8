#!/usr/bin/env python3
"""The music in videos: encoded into the same file as the frames (FLAC in .mkv, ALAC in .mov,
AAC in .mp4), a click made 2.000 s into the music heard 2.000 s after the first frame, the sound
as long as the picture, a run cut by a key cut with it, and a music file that fails leaving no
video. Usage: video_test.py PROGRAM SOURCE_DIR"""
import array
import json
import os
import shutil
import subprocess
import sys
import tempfile

INTRO, SOURCE_DIR = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp(prefix="music-video-")
failures = []
FRAME = 1796 / 125875  # a refresh of the show's monitor, in seconds


def fail(what):
    failures.append(what)
    print("FAIL:", what, file=sys.stderr)


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", *args], check=True)


def music(name, seconds, expr):
    path = os.path.join(work, name)
    ffmpeg("-f", "lavfi", "-i", f"aevalsrc='{expr}':s=44100:d={seconds}", "-ac", "2", path)
    return path


# A quiet tone with a loud millisecond exactly 2.000 s in.
CLICK = music("click.flac", 20, "0.1*sin(2*PI*440*t)+if(between(t,2,2.001),0.8,0)")
SHORT = music("short.ogg", 3, "0.1*sin(2*PI*440*t)")


def first_frame(video):
    """The first video frame's time, and where the last one ends, as ffprobe reads them."""
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                          "packet=pts_time,duration_time", "-of", "json", video],
                         capture_output=True, text=True, check=True).stdout
    packets = json.loads(out)["packets"]
    starts = [float(p["pts_time"]) for p in packets]
    ends = [float(p["pts_time"]) + float(p.get("duration_time", 0)) for p in packets]
    return min(starts), max(ends)


def frame_times(video):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                          "packet=pts_time", "-of", "csv=p=0", video],
                         capture_output=True, text=True, check=True).stdout
    return sorted(float(t) for t in out.split())


def click_at(samples, start):
    loud = next((i for i, x in enumerate(samples) if abs(x) > 0.5), None)
    return None if loud is None else start + loud / 48000


def sound(video):
    """The audio's start as ffprobe reads it, and its samples (the left channel) as ffmpeg
    decodes them, at 48 kHz."""
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                          "stream=start_time,codec_name", "-of", "json", video],
                         capture_output=True, text=True, check=True).stdout
    streams = json.loads(out)["streams"]
    if not streams:
        return None, None, None
    raw = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", video, "-map", "0:a:0", "-f",
                          "f32le", "-ac", "2", "-ar", "48000", "-"],
                         capture_output=True, check=True).stdout
    samples = array.array("f", raw)[0::2]
    return streams[0]["codec_name"], float(streams[0]["start_time"]), samples


def record(name, *args):
    video = os.path.join(work, name)
    r = subprocess.run([INTRO, "--video", video, *args], cwd=SOURCE_DIR, capture_output=True,
                       text=True, stdin=subprocess.DEVNULL)
    if r.returncode != 0:
        fail(f"{name}: status {r.returncode}: {r.stderr!r}")
        return None
    return video


# The click where the music has it, within 1 ms in the lossless files and 25 ms in the AAC one
# (whose encoder smears a click over its frame); the sound as long as the picture.
for ending, codec, within in ((".mkv", "flac", 0.001), (".mov", "alac", 0.001),
                              (".mp4", "aac", 0.025)):
    video = record("show" + ending, "--music", CLICK)
    if video is None:
        continue
    first, end = first_frame(video)
    got, start, samples = sound(video)
    if got != codec:
        fail(f"{ending}: the audio is {got}, not {codec}")
        continue
    click = click_at(samples, start)
    if click is None:
        fail(f"{ending}: no click in the audio")
        continue
    if abs(click - (first + 2.0)) > within:
        fail(f"{ending}: the click at {click - first:.4f} s after the first frame, not 2.000 s")
    length = len(samples) / 48000
    if abs(length - (end - first)) > FRAME:
        fail(f"{ending}: {length:.4f} s of sound for {end - first:.4f} s of picture")
    # Faded out: the last sample is silent, no click at the end.
    if abs(samples[-1]) > 0.01:
        fail(f"{ending}: the sound ends at {samples[-1]:.3f}, not faded out")

# A clip from the middle of the show has the music from as far into it.
whole = frame_times(os.path.join(work, "show.mkv"))
video = record("clip.mkv", "--music", CLICK, "--at", "60")
if video is not None:
    first, _ = first_frame(video)
    _, start, samples = sound(video)
    click = click_at(samples, start)
    want = 2.0 - (whole[59] - whole[0])
    if click is None or abs(click - first - want) > 0.001:
        fail(f"clip: the click at {click} s, not {want:.4f} s after its first frame")

# A key cuts the show: the sound ends where the picture does.
video = record("cut.mkv", "--music", CLICK, "--key-after", "3")
if video is not None:
    first, end = first_frame(video)
    _, start, samples = sound(video)
    if abs(len(samples) / 48000 - (end - first)) > FRAME or end - first > 8:
        fail(f"cut: {len(samples) / 48000:.3f} s of sound for {end - first:.3f} s of picture")

# Music shorter than the show: silence after it, the sound still the show's length.
video = record("short.mkv", "--music", SHORT)
if video is not None:
    first, end = first_frame(video)
    _, start, samples = sound(video)
    if abs(len(samples) / 48000 - (end - first)) > FRAME:
        fail(f"short: {len(samples) / 48000:.3f} s of sound for {end - first:.3f} s of picture")
    if max(abs(x) for x in samples[4 * 48000:]) > 0.001:
        fail("short: sound after the music's end")

# What goes wrong with the music: one line naming it and what, status 1, no video at all.
BROKEN = os.path.join(work, "broken.flac")
with open(CLICK, "rb") as f:
    whole = f.read()
with open(BROKEN, "wb") as f:
    f.write(whole[: len(whole) // 4])
NOT_MEDIA = os.path.join(work, "notes.ogg")
with open(NOT_MEDIA, "w") as f:
    f.write("not music at all\n" * 100)
cases = [
    (os.path.join(work, "missing.ogg"), "No such file or directory"),
    (NOT_MEDIA, "is not audio or video that FFmpeg reads"),
    (BROKEN, "breaks off at"),
]
for ending in (".mkv", ".mp4"):
    for path, text in cases:
        out = os.path.join(work, "faults")
        shutil.rmtree(out, ignore_errors=True)
        os.mkdir(out)
        r = subprocess.run([INTRO, "--video", os.path.join(out, "show" + ending), "--music", path],
                           cwd=SOURCE_DIR, capture_output=True, text=True,
                           stdin=subprocess.DEVNULL)
        lines = [l for l in r.stderr.splitlines() if l.startswith("velmoran: ")]
        if (r.returncode != 1 or len(lines) != 1 or text not in lines[0] or
                f"'{path}'" not in lines[0]):
            fail(f"{ending} {os.path.basename(path)}: status {r.returncode}, {r.stderr!r}")
        if os.listdir(out):
            fail(f"{ending} {os.path.basename(path)}: left {os.listdir(out)}")

shutil.rmtree(work, ignore_errors=True)
if failures:
    sys.exit(1)
print("music in videos: in time, as long as the picture, cut with it, faults leave nothing")
