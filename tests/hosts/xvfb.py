"""What the Python tests of the window share: a virtual X server of their own, on a display
number it picks itself (ctest runs other servers beside it), waiting for something on it, and
pressing keys on a window there."""
import os
import signal
import subprocess
import time

# What would send a program elsewhere than the server it is given.
ELSEWHERE = ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XSCREENSAVER_WINDOW")


class Server:
    """A server of `screen` (and Xvfb's `options`) for the time of a `with` block: `env` puts a program on it, and
    `process` is the server's own. It does not reset when its last client leaves: SDL opens
    and closes a connection before the one it keeps, which would otherwise find it resetting."""

    def __init__(self, screen="1280x1024x24", options=()):
        read, write = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", screen,
                                         "-nolisten", "tcp", "-noreset", *options],
                                        pass_fds=(write,),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            raise SystemExit(f"FAIL: Xvfb did not start (status {self.process.wait()})")
        self.display = ":" + number
        self.env = {k: v for k, v in os.environ.items() if k not in ELSEWHERE}
        self.env["DISPLAY"] = self.display

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()

    def stop(self):
        self.process.terminate()
        self.process.send_signal(signal.SIGCONT)  # a test may have stopped it
        self.process.wait()


def wait_for(predicate, seconds, every=0.05):
    """What `predicate` gives once it gives something, within `seconds`; else its last word."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if found := predicate():
            return found
        time.sleep(every)
    return predicate()


def shown_window(env, *search):
    """The first window that xdotool's `search` finds mapped (`--name ^VELMORAN$`, `--pid N`),
    or None: a window found before it is mapped cannot take the focus."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", *search], env=env,
                           capture_output=True, text=True).stdout.split()
    return found[0] if found else None


def press(env, window, *keys):
    """Presses `keys` on `window` as a keyboard does, on the focused window: sent to the window
    instead, a key that ends the program is released nowhere and stays down on the server.
    What went wrong, or "" when they were pressed."""
    try:
        done = subprocess.run(["xdotool", "windowfocus", "--sync", window or "0", "key", *keys],
                              env=env, capture_output=True, text=True, timeout=20)
    except subprocess.TimeoutExpired:  # xdotool waits for the focus without end
        return "the window did not take the focus within 20 s"
    return (done.stderr.strip() or "xdotool failed") if done.returncode else ""
