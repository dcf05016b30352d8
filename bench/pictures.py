#!/usr/bin/env python3
"""The animated pictures against FFmpeg's own encoders on the same frames: the program's .apng,
.webp and .gif of the whole show beside `ffmpeg -c:v apng`, `-c:v libwebp_anim -lossless 1` and
`-c:v gif` with a palette made for each frame (palettegen stats_mode=single, paletteuse
new=1, no dithering; every second frame, as ours), fed the show's exact frames from the
program's lossless .mkv, at native scale and at 1600x1200. Wall time and bytes of one run
each, ours and theirs interleaved; the frames ffmpeg decodes from each APNG and GIF compared.
Usage: bench/pictures.py build/bin/velmoran"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

INTRO = os.path.abspath(sys.argv[1])
SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
work = tempfile.mkdtemp(prefix="pictures-bench-")


def timed(command):
    start = time.monotonic()
    subprocess.run(command, cwd=SOURCE, check=True, stdout=subprocess.DEVNULL)
    return time.monotonic() - start


def frames_md5(path):
    """The MD5 of every frame ffmpeg decodes, as RGB, one after the other."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-fps_mode", "passthrough", "-f",
                          "rawvideo", "-pix_fmt", "rgb24", "-"], capture_output=True, check=True)
    return hashlib.md5(raw.stdout).hexdigest()[:12]


mkv = os.path.join(work, "show.mkv")
subprocess.run([INTRO, "--video", mkv, "--scale", "native"], cwd=SOURCE, check=True,
               stdout=subprocess.DEVNULL)
theirs = {
    "apng": (["-c:v", "apng", "-plays", "0", "-f", "apng"], ""),
    "webp": (["-c:v", "libwebp_anim", "-lossless", "1", "-loop", "0", "-f", "webp"], ""),
    "gif": (["-c:v", "gif", "-f", "gif"],
            "select='not(mod(n,2))',{scale}split[a][b];[a]palettegen=stats_mode=single:"
            "reserve_transparent=0[p];[b][p]paletteuse=new=1:dither=none"),
}
print("| scale | kind | ours: bytes | ours: s | FFmpeg's: bytes | FFmpeg's: s | same frames |")
print("|---|---|---|---|---|---|---|")
for scale, args, vf in (("native", ["--scale", "native"], ""),
                        ("1600x1200", [], "scale=1600:1200:flags=neighbor,")):
    for kind, (codec, gif_vf) in theirs.items():
        ours = os.path.join(work, f"ours.{kind}")
        ffmpeg = os.path.join(work, f"theirs.{kind}")
        ours_s = timed([INTRO, "--video", ours, "--force", *args])
        filters = gif_vf.format(scale=vf) if gif_vf else (vf.rstrip(",") or "null")
        theirs_s = timed(["ffmpeg", "-v", "error", "-y", "-i", mkv, "-fps_mode", "passthrough",
                          "-vf", filters, *codec, ffmpeg])
        same = "-" if kind == "webp" else (
            "yes" if frames_md5(ours) == frames_md5(ffmpeg) else "no")
        print(f"| {scale} | {kind} | {os.path.getsize(ours)} | {ours_s:.1f} | "
              f"{os.path.getsize(ffmpeg)} | {theirs_s:.1f} | {same} |", flush=True)
shutil.rmtree(work, ignore_errors=True)
