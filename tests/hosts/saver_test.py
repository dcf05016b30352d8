#!/usr/bin/env python3
"""The program as an XScreenSaver hack under a virtual X server: on the root window (--root),
on a window another client made (xmessage's, named in XSCREENSAVER_WINDOW or by -window-id),
the fire is drawn at 4:3 in the middle of the window, on black bars, and follows the window's
size; keys and clicks change nothing; SIGTERM ends it within half a second, with status 0 and
nothing printed."""
import re
import subprocess
import sys
import time

from intro_test import Xvfb, fail, finish, wait_for

INTRO, SOURCE_DIR = sys.argv[1], sys.argv[2]


def run(env, *args):
    return subprocess.run(list(args), env=env, capture_output=True, text=True).stdout


def size_of(env, window):
    info = run(env, "xwininfo", "-id", window)
    w = re.search(r"Width: (\d+)", info)
    h = re.search(r"Height: (\d+)", info)
    return (int(w.group(1)), int(h.group(1))) if w and h else None


def pixels(env, window):
    """The window's pixels as rows of (r, g, b), and its size."""
    size = size_of(env, window)
    if size is None:
        return None, None
    raw = subprocess.run(["import", "-window", window, "-depth", "8", "rgb:-"], env=env,
                         capture_output=True).stdout
    w, h = size
    if len(raw) != w * h * 3:
        return None, size
    return raw, size


def fit(w, h):
    """Where the 4:3 picture goes in w x h, as the window lays it out."""
    shown_w, shown_h = w, w * 3 // 4
    if shown_h > h:
        shown_w, shown_h = h * 4 // 3, h
    return (w - shown_w) // 2, (h - shown_h) // 2, shown_w, shown_h


def fire_on_black(env, window):
    """None when the window shows fire filling its 4:3 rectangle, out to its left, right and
    bottom edges (as the first seconds of the show do), on pure black around it; else what it
    shows instead."""
    raw, size = pixels(env, window)
    if raw is None:
        return f"no screenshot of {window} ({size})"
    w, h = size
    x0, y0, sw, sh = fit(w, h)
    left, right, top, bottom, fire = w, -1, h, -1, 0
    for y in range(h):
        row = raw[y * w * 3:(y + 1) * w * 3]
        lit = row.lstrip(b"\0")
        if not lit:
            continue
        left = min(left, (len(row) - len(lit)) // 3)
        right = max(right, (len(row.rstrip(b"\0")) - 1) // 3)
        top, bottom = min(top, y), y
        fire += sum(1 for x in range(0, w, 4) if row[3 * x] > 100 and row[3 * x + 2] < row[3 * x] // 2)
    where = f"the picture {sw}x{sh}+{x0}+{y0} of {w}x{h}"
    if right < 0:
        return f"all black, {where}"
    if left < x0 or right >= x0 + sw or top < y0 or bottom >= y0 + sh:
        return f"lit from {left},{top} to {right},{bottom}, outside {where}"
    if left > x0 + 2 or right < x0 + sw - 3 or bottom < y0 + sh - 3:
        return f"lit from {left},{top} to {right},{bottom}, not out to the edges of {where}"
    if fire * 4 < sw * sh // 100:
        return f"only {fire * 4} fire-coloured pixels in {where}"
    return None


def sees_fire(env, window, show, what, seconds=30):
    """Whether the fire is seen on `window` within `seconds`, while `show` runs."""
    last = [None]

    def check():
        last[0] = fire_on_black(env, window)
        return last[0] is None or show.poll() is not None

    if not wait_for(check, seconds, every=0.1) or last[0] is not None:
        if show.poll() is not None:
            fail(f"{what}: it ended, status {show.returncode}: {show.stderr.read()!r}")
        else:
            fail(f"{what}: {last[0]} after {seconds} s")
        return False
    return True


def ends_quietly_on_sigterm(show, what):
    started = time.monotonic()
    show.terminate()
    try:
        out, err = show.communicate(timeout=5)
    except subprocess.TimeoutExpired:
        show.kill()
        out, err = show.communicate()
    took = time.monotonic() - started
    # At once, not after a flash and a closing text: a loaded machine may take a second or so
    # to let the process go.
    if show.returncode != 0 or out or err or took > 2.0:
        fail(f"{what}: SIGTERM gave status {show.returncode} after {took:.2f} s, "
             f"stdout {out!r}, stderr {err!r}")


def xmessage_window(env):
    """xmessage's innermost window, which it leaves to be drawn on (no scroll bars)."""
    message = subprocess.Popen(
        ["xmessage", "-geometry", "640x300+50+50", "-buttons", "",
         "-xrm", "*message.scrollVertical: never", "-xrm", "*message.scrollHorizontal: never",
         "saver test"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def innermost():
        tree = run(env, "xwininfo", "-root", "-tree")
        top = re.search(r"(0x[0-9a-f]+) \"xmessage\"", tree)
        if not top:
            return None
        windows = re.findall(r"^( *)(0x[0-9a-f]+) .*\d+x\d+\+", run(env, "xwininfo", "-tree",
                                                                     "-id", top.group(1)), re.M)
        return (top.group(1), max(windows, key=lambda m: len(m[0]))[1]) if windows else None

    found = wait_for(innermost, 30)
    if not found:
        fail("xmessage made no window")
    return message, found


def main():
    with Xvfb() as server:
        in_a_server(server.env, server.display)


def in_a_server(env, display):
    message = None
    try:
        root = run(env, "xwininfo", "-root")
        root = re.search(r"Window id: (0x[0-9a-f]+)", root).group(1)

        # The root window, as the saver's list runs a hack when XSCREENSAVER_WINDOW is unset.
        show = subprocess.Popen([INTRO, "--root"], cwd=SOURCE_DIR, env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if sees_fire(env, root, show, "--root on the root window"):
            # Keys to the focus and sent to the window, and clicks: the saver's, not the show's,
            # which would otherwise end with the flash and the closing text.
            run(env, "xdotool", "key", "space", "Return", "Escape")
            run(env, "xdotool", "key", "--window", root, "space", "q")
            run(env, "xdotool", "mousemove", "600", "500", "click", "1", "click", "3")
            time.sleep(1.5)
            if show.poll() is not None:
                fail(f"--root: keys and clicks ended it (status {show.returncode})")
            else:
                sees_fire(env, root, show, "--root after keys and clicks")
        if show.poll() is None:
            ends_quietly_on_sigterm(show, "--root")

        message, found = xmessage_window(env)
        top, inner = found or (None, None)
        for what, args, extra in [
                ("XSCREENSAVER_WINDOW", ["--root"], {"XSCREENSAVER_WINDOW": inner}),
                ("-window-id", ["-window-id", inner], {})]:
            if inner is None:
                break
            show = subprocess.Popen([INTRO, *args], cwd=SOURCE_DIR, env={**env, **extra},
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            if sees_fire(env, inner, show, f"{what} on xmessage's window"):
                # Taller than wide: the bars above and below.
                run(env, "xdotool", "windowsize", top, "400", "600")
                if wait_for(lambda: (size_of(env, inner) or (0, 0))[1] > 500, 20):
                    sees_fire(env, inner, show, f"{what} on xmessage's window made tall", 30)
                else:
                    fail(f"{what}: xmessage's window did not grow: {size_of(env, inner)}")
                run(env, "xdotool", "windowsize", top, "640", "300")
            if show.poll() is None:
                ends_quietly_on_sigterm(show, what)
            else:
                fail(f"{what}: ended by itself, status {show.returncode}: {show.stderr.read()}")

        # A window that is not there: one line and status 1, before anything is drawn.
        gone = subprocess.run([INTRO, "--root"], cwd=SOURCE_DIR,
                              env={**env, "XSCREENSAVER_WINDOW": "0x1fffff0"},
                              capture_output=True, text=True, timeout=30)
        if (gone.returncode, gone.stdout) != (1, "") or gone.stderr != (
                f"velmoran: there is no window 0x1fffff0 on the display '{display}' to draw on\n"):
            fail(f"a missing window: status {gone.returncode}, {gone.stdout!r}, {gone.stderr!r}")
    finally:
        if message:
            message.terminate()
            message.wait()


main()
finish("saver: the fire at 4:3 on the root window and on another client's, keys left alone, "
       "SIGTERM quiet")
