#!/usr/bin/env python3
"""The music in videos: encoded into the same file as the frames (FLAC in .mkv, ALAC in .mov,
AAC in .mp4), a click made 2.000 s into the music heard 2.000 s after the first frame, the sound
as long as the picture, a run cut by a key cut with it, and a music file that fails leaving no
video. Usage: video_test.py PROGRAM SOURCE_DIR"""
import array
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

from intro_test import fail, ffmpeg, ffprobe, finish

INTRO, SOURCE_DIR = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp(prefix="music-video-")
FRAME = 1796 / 125875  # a refresh of the show's monitor, in seconds


def music(name, seconds, expr):
    path = os.path.join(work, name)
    ffmpeg("-f", "lavfi", "-i", f"aevalsrc='{expr}':s=44100:d={seconds}", "-ac", "2", path)
    return path


# A quiet tone with a loud millisecond exactly 2.000 s in.
CLICK = music("click.flac", 20, "0.1*sin(2*PI*440*t)+if(between(t,2,2.001),0.8,0)")
SHORT = music("short.ogg", 3, "0.1*sin(2*PI*440*t)")


def first_frame(video):
    """The first video frame's time, and where the last one ends, as ffprobe reads them."""
    out = ffprobe("-select_streams", "v:0", "-show_entries", "packet=pts_time,duration_time",
                  "-of", "json", video)
    packets = json.loads(out)["packets"]
    starts = [float(p["pts_time"]) for p in packets]
    ends = [float(p["pts_time"]) + float(p.get("duration_time", 0)) for p in packets]
    return min(starts), max(ends)


def frame_times(video):
    out = ffprobe("-select_streams", "v:0", "-show_entries", "packet=pts_time", "-of", "csv=p=0",
                  video)
    return sorted(float(t) for t in out.split())


def click_at(samples, start):
    loud = next((i for i, x in enumerate(samples) if abs(x) > 0.5), None)
    return None if loud is None else start + loud / 48000


def sound(video):
    """The audio's start as ffprobe reads it, and its samples (the left channel) as ffmpeg
    decodes them, at 48 kHz."""
    out = ffprobe("-select_streams", "a:0", "-show_entries", "stream=start_time,codec_name",
                  "-of", "json", video)
    streams = json.loads(out)["streams"]
    if not streams:
        return None, None, None
    raw = ffmpeg("-i", video, "-map", "0:a:0", "-f", "f32le", "-ac", "2", "-ar", "48000", "-")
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

# Music from a pipe is read once, as it comes: the clip from the middle has the samples the
# file gives it, the start reached by decoding up to it.
read, write = os.pipe()
with open(CLICK, "rb") as f:
    feeder = subprocess.Popen(["cat"], stdin=f, stdout=write)
os.close(write)
r = subprocess.run([INTRO, "--video", os.path.join(work, "piped.mkv"), "--music",
                    f"/dev/fd/{read}", "--at", "60"], cwd=SOURCE_DIR, capture_output=True,
                   text=True, stdin=subprocess.DEVNULL, pass_fds=(read,))
os.close(read)
feeder.wait()
if r.returncode != 0:
    fail(f"piped: status {r.returncode}: {r.stderr!r}")
elif sound(os.path.join(work, "piped.mkv"))[2] != sound(os.path.join(work, "clip.mkv"))[2]:
    fail("piped: the clip's sound is not the file's")

# What goes wrong with the music: one line naming it and what, status 1, no video at all.
BROKEN = os.path.join(work, "broken.flac")
with open(CLICK, "rb") as f:
    whole = f.read()
with open(BROKEN, "wb") as f:
    f.write(whole[: len(whole) // 4])
DAMAGED = os.path.join(work, "damaged.flac")  # the length all there, zeros from 5 s on
with open(DAMAGED, "wb") as f:
    f.write(whole[: len(whole) // 4] + bytes(len(whole) - len(whole) // 4))
NOT_MEDIA = os.path.join(work, "notes.ogg")
with open(NOT_MEDIA, "w") as f:
    f.write("not music at all\n" * 100)
cases = [
    (os.path.join(work, "missing.ogg"), "No such file or directory"),
    (work, "Is a directory"),
    (NOT_MEDIA, "is not audio or video that FFmpeg reads"),
    (BROKEN, "the file ends before its 20.00 s"),
    (DAMAGED, "it cannot be decoded from there"),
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

# A name is a file, always: FFmpeg opens none of its protocols for it. A folder named like one
# holds the music read (standard input has other bytes); names like URLs are files that are not
# there, and a local listener hears no request.
os.mkdir(os.path.join(work, "pipe:0"))
shutil.copy(SHORT, os.path.join(work, "pipe:0", "m.ogg"))
shutil.copy(os.path.join(SOURCE_DIR, "intro.pcx"), work)
r = subprocess.run([INTRO, "--video", os.path.join(work, "folder.mkv"), "--music", "pipe:0/m.ogg"],
                   cwd=work, capture_output=True, input=b"not music\n" * 1000)
if r.returncode != 0 or sound(os.path.join(work, "folder.mkv"))[0] != "flac":
    fail(f"pipe:0/m.ogg: status {r.returncode}, {r.stderr!r}")
with socket.socket() as listener:
    listener.bind(("127.0.0.1", 0))
    listener.listen()
    listener.setblocking(False)
    port = listener.getsockname()[1]
    for url in (f"http://127.0.0.1:{port}/song.ogg", f"tcp://127.0.0.1:{port}",
                f"concat:{SHORT}|{SHORT}", f"subfile,,start,0,end,0,,:{SHORT}", f"async:{SHORT}",
                f"cache:{SHORT}", f"file:{SHORT}"):
        out = os.path.join(work, "url.mkv")
        r = subprocess.run([INTRO, "--video", out, "--music", url], cwd=SOURCE_DIR,
                           capture_output=True, text=True, stdin=subprocess.DEVNULL)
        if (r.returncode != 1 or r.stderr !=
                f"velmoran: cannot read the music '{url}': No such file or directory\n"):
            fail(f"{url}: status {r.returncode}, {r.stderr!r}")
        if os.path.exists(out):
            fail(f"{url}: a video was written")
        try:
            listener.accept()
            fail(f"{url}: the listener heard a request")
        except BlockingIOError:
            pass

# A FIFO that no one writes waits for its writer; a stop signal ends the wait as it ends the
# show: the closing text, 128 + the signal, no video.
FIFO = os.path.join(work, "fifo")
os.mkfifo(FIFO)
for sig in (signal.SIGTERM, signal.SIGINT):
    out = os.path.join(work, "fifo.mkv")
    p = subprocess.Popen([INTRO, "--video", out, "--music", FIFO], cwd=SOURCE_DIR,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
    for _ in range(500):  # until it waits in the FIFO's open for a writer
        try:
            with open(f"/proc/{p.pid}/wchan") as f:
                if f.read() == "wait_for_partner":
                    break
        except OSError:
            pass
        time.sleep(0.01)
    p.send_signal(sig)
    stdout, stderr = p.communicate(timeout=30)
    if p.returncode != 128 + sig or not stdout.startswith(b"     -=VELMORAN=-"):
        fail(f"FIFO, {sig.name}: status {p.returncode}, {stderr!r}")
    if os.path.exists(out):
        fail(f"FIFO, {sig.name}: a video was written")

shutil.rmtree(work, ignore_errors=True)
finish("music in videos: in time, as long as the picture, cut with it, faults leave nothing")
