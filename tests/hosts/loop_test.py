#!/usr/bin/env python3
"""--loop as a party screen runs it: in a window under a virtual X server and in a tmux pane,
still playing after two shows, then a key ends it with the flash and one closing text, status
0. The shows run at ten times their speed (--fps 700), so two of them take 2.3 s."""
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

from intro_test import Tmux, Xvfb, fail, finish, press, shown_window, wait_for

INTRO, SOURCE_DIR = sys.argv[1], sys.argv[2]
TITLE = "     -=VELMORAN=-"
TWO_SHOWS = 2 * 795 / 700 + 0.5


def in_a_window():
    with Xvfb() as x:
        env = x.env
        show = subprocess.Popen([INTRO, "--window", "--loop", "--fps", "700"], cwd=SOURCE_DIR,
                                env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

        window = wait_for(lambda: shown_window(env, "--name", "^VELMORAN$"), 30)
        if not window:
            fail("window: no window appeared")
        time.sleep(TWO_SHOWS)
        if show.poll() is not None:
            fail(f"window: ended after two shows' time, status {show.returncode}")
        elif said := press(env, window, "space"):
            fail(f"window: space not pressed: {said}")
        try:
            out, err = show.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            show.kill()
            out, err = show.communicate()
            fail("window: a key did not end the loop")
        if show.returncode != 0 or out.count(TITLE) != 1:
            fail(f"window: status {show.returncode}, closing texts {out.count(TITLE)}: {err}")


def in_a_terminal():
    work = tempfile.mkdtemp(prefix="intro-loop-test-")
    tmux = Tmux(work)
    status = os.path.join(work, "status")
    script = (f"cd {shlex.quote(SOURCE_DIR)}; env -u DISPLAY -u WAYLAND_DISPLAY "
              f"{shlex.quote(INTRO)} --terminal --loop --fps 700 2>{work}/err; "
              f"echo $? >{status}.tmp; mv {status}.tmp {status}; sleep 60")
    tmux("new-session", "-d", "-x", "100", "-y", "32", "-s", "show", "sh -c " + shlex.quote(script),
         check=False)
    try:
        time.sleep(TWO_SHOWS + 0.5)
        if os.path.exists(status):
            fail("terminal: ended after two shows' time")
        tmux.keys("x")
        if not wait_for(lambda: os.path.exists(status), 30):
            fail("terminal: a key did not end the loop")
            return
        with open(status) as f:
            code = int(f.read())
        screen = tmux.screen()
        if code != 0 or screen.count(TITLE) != 1:
            fail(f"terminal: status {code}, closing texts {screen.count(TITLE)}:\n{screen}")
    finally:
        tmux.stop()
        shutil.rmtree(work, ignore_errors=True)


in_a_window()
in_a_terminal()
finish("loop: the window and the terminal play on until a key, then close once")
