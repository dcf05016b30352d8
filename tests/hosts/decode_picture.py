#!/usr/bin/env python3
"""Decodes an animated picture (APNG, WebP, GIF) with Pillow, as a viewer shows it, into a file of
its frames: for each, its delay in milliseconds as a decimal number on a line of its own, then
its pixels as 8-bit RGB, row after row. The first line is "WIDTH HEIGHT FRAMES LOOP".

Usage: decode_picture.py PICTURE OUT"""
import sys

from PIL import Image

picture, out = sys.argv[1], sys.argv[2]
with Image.open(picture) as image, open(out, "wb") as f:
    frames = getattr(image, "n_frames", 1)
    loop = image.info.get("loop", -1)
    f.write(f"{image.width} {image.height} {frames} {loop}\n".encode())
    for n in range(frames):
        image.seek(n)
        f.write(f"{float(image.info.get('duration', 0))!r}\n".encode())
        f.write(image.convert("RGB").tobytes())
