#!/usr/bin/env python3
"""The window's Pause under a virtual X server: held, the window shows a mark over the picture's
bottom right corner, which a screenshot (F12) does not hold; played on, the mark is gone."""
import os
import shutil
import subprocess
import sys
import tempfile

from intro_test import Xvfb, fail, finish, press, shown_window, wait_for

INTRO, SOURCE_DIR = sys.argv[1], sys.argv[2]
WIDTH, HEIGHT = 640, 480


def window_pixels(env, window):
    raw = subprocess.run(["import", "-window", window, "-depth", "8", "rgb:-"], env=env,
                         capture_output=True).stdout
    return raw if len(raw) == WIDTH * HEIGHT * 3 else None


def white_in_mark(raw):
    """How many pure white pixels the mark's corner of the window holds: the picture fills the
    640x480 window, so its bottom right 24x24 screen pixels are 48x58 of the window."""
    count = 0
    for y in range(HEIGHT - 58, HEIGHT):
        for x in range(WIDTH - 48, WIDTH):
            at = (y * WIDTH + x) * 3
            count += raw[at:at + 3] == b"\xff\xff\xff"
    return count


def main():
    work = tempfile.mkdtemp()
    try:
        shutil.copy(os.path.join(SOURCE_DIR, "intro.pcx"), work)
        with Xvfb() as server:
            env = server.env
            # The pentagram over the rising picture in the middle, the corners black, held for
            # seconds a presentation.
            show = subprocess.Popen([INTRO, "--window", f"{WIDTH}x{HEIGHT}", "--at", "200",
                                     "--fps", "0.2"], cwd=work, env=env, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, text=True)
            window = wait_for(lambda: shown_window(env, "--name", "^VELMORAN$"), 20)
            if not window:
                fail("no window")
                show.kill()
                return

            def key(name):
                if said := press(env, window, name):
                    fail(f"{name} not pressed: {said}")

            def lit_middle():
                raw = window_pixels(env, window)
                at = (HEIGHT // 2 * WIDTH + WIDTH // 2 - 40) * 3
                return raw is not None and any(raw[at:at + 240])

            if not wait_for(lit_middle, 20):
                fail("the window never showed the fire in its middle")
            key("Pause")
            held = wait_for(lambda: (r := window_pixels(env, window)) and white_in_mark(r) > 200,
                            10)
            if not held:
                fail("paused: no mark in the window's bottom right corner")
            key("F12")
            shot = os.path.join(work, "screenshot-0001.png")

            def colours_in_corner():
                """The colours of the screenshot where the mark is, once it is whole."""
                if not os.path.exists(shot):
                    return None
                read = subprocess.run(["convert", shot, "-crop", "120x144+1480+1056", "-format",
                                       "%k", "info:"], capture_output=True, text=True)
                return read.stdout.strip() if read.returncode == 0 and read.stdout.strip() else None

            colours = wait_for(colours_in_corner, 10)
            if colours is None:
                fail("paused: F12 saved no screenshot")
            elif colours != "1":
                # The screenshot is the frame, black in that corner, no mark in it.
                fail(f"the screenshot holds the mark ({colours} colours where the frame is black)")
            key("Pause")
            gone = wait_for(lambda: (r := window_pixels(env, window)) and white_in_mark(r) == 0,
                            10)
            if not gone:
                fail("played on: the mark is still there")
            show.terminate()
            show.communicate(timeout=10)
    finally:
        shutil.rmtree(work)


main()
finish("the pause mark shows while held, never in a screenshot, and goes on play")
