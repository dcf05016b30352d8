"""What the Python tests share: failures noted as they come and counted at the end, waits that
poll until something holds or a deadline passes, FFmpeg's tools run quietly, a virtual X server
of a test's own, and keys pressed on a window there or in a tmux pane. The tests' rows in ctest
put this folder on PYTHONPATH; by hand: PYTHONPATH=tests/support python3 tests/...py ..."""
import os
import signal
import subprocess
import sys
import time

# -- Failures: each printed at once (a test killed at its time limit still shows them).
failures = []


def fail(*what):
    """Notes a failure: fail(what), or fail(case, what), which says "case: what"."""
    line = ": ".join(what)
    failures.append(line)
    print("FAIL:", line, flush=True)


def finish(passed, counted="check(s)"):
    """Ends the test: after failures, how many and status 1; else `passed` printed."""
    if failures:
        print(f"{len(failures)} {counted} failed", flush=True)
        sys.exit(1)
    print(passed)


# -- Waits: for a state, never for a fixed time, with deadlines a loaded machine still meets.
def wait_for(predicate, seconds, every=0.05):
    """What `predicate` gives once it gives something, within `seconds`; else its last word."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if found := predicate():
            return found
        time.sleep(every)
    return predicate()


# -- FFmpeg's tools, for making music and reading videos back.
def ffmpeg(*args):
    """Runs ffmpeg, saying only its errors, over any file it writes; its standard output."""
    return subprocess.run(["ffmpeg", "-loglevel", "error", "-y", *args], stdout=subprocess.PIPE,
                          check=True).stdout


def ffprobe(*args):
    """What ffprobe prints of a file, as text, saying only its errors."""
    return subprocess.run(["ffprobe", "-v", "error", *args], stdout=subprocess.PIPE, text=True,
                          check=True).stdout


# -- A virtual X server of the test's own, on a display number it picks itself (ctest runs
# other servers beside it), and keys pressed on a window there.

# What would send a program elsewhere than the server it is given.
ELSEWHERE = ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XSCREENSAVER_WINDOW")


class Xvfb:
    """A server of `screen` (and Xvfb's `options`) for the time of a `with` block: `env` puts a
    program on it, and `process` is the server's own. It does not reset when its last client
    leaves: SDL opens and closes a connection before the one it keeps, which would otherwise
    find it resetting."""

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


# -- A tmux server of the test's own, for the terminal's runs.
class Tmux:
    """tmux on a socket in `folder`, without anyone's configuration: `tmux(*args)` runs one of
    its commands and gives what it printed; the runs' pane is the session "show"."""

    def __init__(self, folder, name="tmux"):
        self.command = ["tmux", "-S", os.path.join(folder, name), "-f", "/dev/null"]

    def __call__(self, *args, check=True):
        return subprocess.run([*self.command, *args], check=check, capture_output=True,
                              text=True).stdout

    def keys(self, *keys):
        """Types `keys` into the pane, as send-keys names them (x, C-c, Enter)."""
        self("send-keys", "-t", "show", *keys)

    def screen(self, colours=False):
        """The pane's text, with its colours as escape sequences when `colours`."""
        return self("capture-pane", "-p", *(["-e"] if colours else []), "-t", "show",
                    check=False)

    def stop(self):
        self("kill-server", check=False)
