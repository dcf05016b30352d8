#!/usr/bin/env python3
"""Decodes an animated picture (APNG, WebP, GIF) with Pillow, as a viewer shows it, into a file of
its frames: the first line "WIDTH HEIGHT FRAMES LOOP", then for each frame its delay in
milliseconds on a line of its own and its pixels as 8-bit RGB, row after row.

A WebP's delays are read from its frames' own chunks: Pillow before 10 gives each frame the
delay of the one before it.

Usage: decode_picture.py PICTURE OUT"""
import struct
import sys

from PIL import Image


def webp_delays(path):
    """The duration of each ANMF chunk of a WebP file, in milliseconds."""
    with open(path, "rb") as f:
        data = f.read()
    delays, at = [], 12
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        if kind == b"ANMF":
            d = data[at + 20:at + 23]
            delays.append(float(d[0] | d[1] << 8 | d[2] << 16))
        at += 8 + size + (size & 1)
    return delays


picture, out = sys.argv[1], sys.argv[2]
with Image.open(picture) as image, open(out, "wb") as f:
    frames = getattr(image, "n_frames", 1)
    delays = webp_delays(picture) if image.format == "WEBP" else None
    f.write(f"{image.width} {image.height} {frames} {image.info.get('loop', -1)}\n".encode())
    for n in range(frames):
        image.seek(n)
        delay = delays[n] if delays else float(image.info.get("duration", 0))
        f.write(f"{delay!r}\n".encode())
        f.write(image.convert("RGB").tobytes())
