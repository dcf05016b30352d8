"""What the Python tests of the window share: a virtual X server of their own, on a display
number it picks itself (ctest runs other servers beside it), and waiting for something on it."""
import os
import signal
import subprocess
import time

# What would send a program elsewhere than the server it is given.
ELSEWHERE = ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XSCREENSAVER_WINDOW")


class Server:
    """A server of `screen` for the time of a `with` block: `env` puts a program on it, and
    `process` is the server's own. It does not reset when its last client leaves: SDL opens
    and closes a connection before the one it keeps, which would otherwise find it resetting."""

    def __init__(self, screen="1280x1024x24"):
        read, write = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", screen,
                                         "-nolisten", "tcp", "-noreset"], pass_fds=(write,),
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
