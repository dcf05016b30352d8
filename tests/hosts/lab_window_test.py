#!/usr/bin/env python3
"""The lab and --at in a window under a virtual X server, as a reader drives them: the lab's
window fits screens of 1366x768, 1024x600 and 1920x1200; each key lands on the presentation it
names, and the exact screenshot (Shift+F12) of what the window shows is the golden record's
frame there, pixels and palette. In the normal show --at starts
at its frame and the Pause key holds it; with --hold, R at the closing text plays it again."""
import contextlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

from intro_test import Xvfb, fail, finish, press, shown_window, wait_for

INTRO, SOURCE_DIR = sys.argv[1], sys.argv[2]
GOLDEN = open(os.path.join(SOURCE_DIR, "tests/driver/show_frames.txt")).read().split("\n")
TITLE = "-=VELMORAN=-"


def fnv1a(data):
    h = 0xCBF29CE484222325
    for b in data:
        h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def indexed_png(path):
    """The pixels and the palette of an 8-bit indexed PNG file."""
    data = open(path, "rb").read()
    at, idat, palette, width, height = 8, b"", b"", 0, 0
    while at < len(data):
        (n,) = struct.unpack(">I", data[at:at + 4])
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + n]
        at += 12 + n
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
    raw, pixels, previous, p = zlib.decompress(idat), bytearray(), bytearray(width), 0
    for _ in range(height):
        kind, row = raw[p], bytearray(raw[p + 1:p + 1 + width])
        p += 1 + width
        for x in range(width):
            a = row[x - 1] if x else 0
            b = previous[x]
            c = previous[x - 1] if x else 0
            if kind == 1:
                row[x] = (row[x] + a) & 255
            elif kind == 2:
                row[x] = (row[x] + b) & 255
            elif kind == 3:
                row[x] = (row[x] + (a + b) // 2) & 255
            elif kind == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                row[x] = (row[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        pixels += row
        previous = row
    return bytes(pixels), palette


def record_line(number, path):
    pixels, palette = indexed_png(path)
    return "%05d %016x %016x" % (number, fnv1a(pixels), fnv1a(palette))


@contextlib.contextmanager
def scratch():
    """A folder of its own for a run, with the picture the show loads."""
    work = tempfile.mkdtemp()
    try:
        shutil.copy(os.path.join(SOURCE_DIR, "intro.pcx"), work)
        yield work
    finally:
        shutil.rmtree(work)


class Show:
    def __init__(self, args, env, work):
        self.env, self.work = env, work
        self.err_path = os.path.join(work, "err")
        self.process = subprocess.Popen([INTRO] + args, cwd=work, env=env,
                                        stdout=subprocess.PIPE, stderr=open(self.err_path, "w"),
                                        text=True)
        # What it prints, read as it comes: the closing text says the text screen is up.
        self.printed = ""
        self.reader = threading.Thread(target=self.read_out, daemon=True)
        self.reader.start()

        self.window = wait_for(lambda: shown_window(env, "--name", "^VELMORAN$"), 30,
                               every=0.1)
        if self.window is None:
            fail(f"{args}: no window appeared")
        self.shots = 0

    def read_out(self):
        for line in self.process.stdout:
            self.printed += line

    def ended(self):
        status = self.process.poll()
        return "" if status is None else f" (the program had ended, status {status})"

    def closing_text(self, count):
        """Waits until the closing text has been printed `count` times, as a loaded machine
        may take a while to get there; a key before it would land in the show instead."""
        if not wait_for(lambda: self.printed.count(TITLE) >= count, 60):
            fail(f"the closing text was printed {self.printed.count(TITLE)} times, not "
                 f"{count}{self.ended()}")

    def key(self, *keys):
        if said := press(self.env, self.window, *keys):
            fail(f"{' '.join(keys)} not pressed: {said}{self.ended()}")

    def shot(self):
        """The exact screenshot of what the window shows: its presentation and record line."""
        self.shots += 1
        self.key("shift+F12")
        said = f"screenshot-{self.shots:04d}.png holds frame "

        def saved():
            """The window's line on the screenshot, or True once the program has ended."""
            return self.process.poll() is not None or next(
                (line for line in open(self.err_path).read().split("\n") if said in line), None)

        if isinstance(line := wait_for(saved, 15), str):
            number = int(line.split(said)[1].split()[0])
            name = os.path.join(self.work, f"screenshot-{self.shots:04d}.png")
            return number, record_line(number, name)
        fail(f"no screenshot {self.shots}{self.ended()}: {open(self.err_path).read()}")
        return 0, ""

    def end(self):
        self.key("Escape")
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            fail("did not end on Esc")
        self.reader.join()
        return self.process.returncode, self.printed


def in_the_lab(env):
    with scratch() as work:
        show = Show(["--window", "--lab", "--at", "5:40"], env, work)
        moves = [(None, 436), ("Right", 437), ("Left", 436), ("period", 437), ("comma", 436),
                 ("shift+Right", 506), ("Next", 559), ("Home", 1), ("End", 795), ("Prior", 759)]
        for key, expected in moves:
            if key:
                show.key(key)
            number, line = show.shot()
            if number != expected:
                fail(f"lab: {key} landed on {number}, not {expected}")
            elif line != GOLDEN[expected - 1]:
                fail(f"lab: {key}: frame {expected} is not the record's: {line}")
        # s takes the screenshot F12 takes; q leaves as Esc does.
        show.key("s")
        said = f"screenshot-{show.shots + 1:04d}.png holds frame 759 at 1600x1200"
        if not wait_for(lambda: said in open(show.err_path).read(), 20):
            fail(f"lab: s saved no screenshot: {open(show.err_path).read()}")
        show.key("q")
        try:
            show.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            show.process.kill()
            fail("lab: q did not leave")
        show.reader.join()
        if show.process.returncode != 0 or TITLE not in show.printed:
            fail(f"lab: q ended with status {show.process.returncode}, printing {show.printed!r}")


def at_in_the_show(env):
    with scratch() as work:
        # Two seconds a frame: the first is still shown when the Pause key comes.
        show = Show(["--window", "--at", "5:40", "--fps", "0.5"], env, work)
        number, line = show.shot()
        while number == 0 and show.shots < 20:  # the mode set's blank screen, before it
            time.sleep(0.1)
            number, line = show.shot()
        show.key("Pause")
        if number != 436 or line != GOLDEN[435]:
            fail(f"--at 5:40: the window showed {line}")
        time.sleep(2.5)
        if show.shot()[0] != 436:
            fail("the Pause key did not hold the show")
        show.key("Pause")
        status, out = show.end()
        if status != 0 or TITLE not in out:
            fail(f"--at: a key ended it with status {status}, printing {out!r}")


def play_again(env):
    with scratch() as work:
        show = Show(["--window", "--hold", "--at", "795"], env, work)
        show.closing_text(1)  # on the text screen
        show.key("r")
        number = 0
        while number == 0 and show.shots < 20 and show.process.poll() is None:
            time.sleep(0.2)
            number = show.shot()[0]
        if not 0 < number < 200:
            fail(f"R at the closing text: the window showed frame {number}, not the show again")
        show.key("space")  # cuts the show (scene 4, which tests no key, still runs its 1.4 s)
        show.closing_text(2)  # then its closing text, which waits for a fresh key
        status, out = show.end()
        if status != 0 or out.count(TITLE) != 2:
            fail(f"R: ended with status {status}, printing {out!r}")


def window_geometry(env, window):
    """The window's position and size on the screen, as xdotool reads them."""
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=env,
                         capture_output=True, text=True).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return tuple(int(values.get(k, -1)) for k in ("X", "Y", "WIDTH", "HEIGHT"))


def last_layout(err_path):
    """The newest picture and panel layouts the window reported (INTRO_WINDOW_REPORT)."""
    picture = panel = None
    for line in open(err_path).read().split("\n"):
        if line.startswith("velmoran: window "):
            found = re.search(r"output (\d+)x(\d+), drawn (\d+)x(\d+) at (\d+),(\d+)", line)
            picture = [int(v) for v in found.groups()] if found else None
        elif line.startswith("velmoran: lab panel: "):
            panel = [int(v) for v in re.findall(r"\d+", line)]
    return picture, panel


def fits_the_screen():
    """On a laptop's screen, a small one and a large one with too large a scale, the lab's
    window, its picture and its whole panel lie on the screen; the panel scrolls where it
    cannot all fit under a picture of 200 rows."""
    cases = [("1366x768", [], None), ("1024x600", [], None),
             ("1920x1200", ["--window-scale", "5"],
              "--window-scale 5 would be larger than the screen (1920x1200); the window is 4 "
              "times 320x240")]
    for screen, args, said in cases:
        sw, sh = (int(v) for v in screen.split("x"))
        with Xvfb(screen + "x24") as x, scratch() as work:
            env = dict(x.env, INTRO_WINDOW_REPORT="1")
            show = Show(["--window", "--lab", "--at", "5:40"] + args, env, work)
            for keys in ([], ["h", "p"]):  # then the keys and the palette: a taller panel
                if keys:
                    show.key(*keys)
                    time.sleep(0.5)
                show.shot()
                wx, wy, ww, wh = window_geometry(env, show.window)
                if wx < 0 or wy < 0 or wx + ww > sw or wy + wh > sh:
                    fail(f"{screen} {keys}: the lab's window {ww}x{wh} at {wx},{wy} is off the screen")
                picture, panel = last_layout(show.err_path)
                if not picture or not panel:
                    fail(f"{screen}: no layout reported: {open(show.err_path).read()}")
                    break
                # output W H, drawn W H at X Y; rows FROM to TO of ALL, drawn W H at X Y
                ww, wh, pw, ph, px, py = picture
                first, last, rows, bw, bh, bx, by = panel
                if py + ph > by or by + bh > wh or bx + bw > ww or px + pw > ww:
                    fail(f"{screen} {keys}: picture {picture} and panel {panel} overlap or leave "
                         f"the {ww}x{wh} window")
                if ph < 200 and last - first < rows:
                    fail(f"{screen} {keys}: the panel scrolls while the picture is {ph} rows")
                if not keys and (first, last) != (0, rows):
                    fail(f"{screen}: the panel's rows {first} to {last} of {rows} are not all shown")
            if said and said not in open(show.err_path).read():
                fail(f"{screen}: no word that the scale was lowered: {open(show.err_path).read()}")
            show.end()


def main():
    fits_the_screen()
    with Xvfb() as x:
        env = x.env
        in_the_lab(env)
        at_in_the_show(env)
        play_again(env)
    finish("lab and --at in the window: every frame the record's")


main()
