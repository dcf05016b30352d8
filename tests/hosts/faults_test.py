#!/usr/bin/env python3
"""The real program against careless users and hostile files: pictures that cannot be opened,
closed standard descriptors, a window destroyed by another client, a display that never answers,
signals mid-run, what a run makes and leaves, and write errors on --help. Each case ends within
its time, prints what it always prints, says what went wrong and leaves nothing it made.

Usage: faults_test.py INTRO SOURCE_DIR"""
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from intro_test import Xvfb, fail, finish, wait_for

INTRO, SOURCE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
CLOSING_TEXT = "     -=VELMORAN=-\n\nKoodi: Motti\n\nKiitokset:\n  Vrok\n  Halmu\n  Osk\n  Tirva\n"
# The original's message, then where the program looked ({d}: the folder it ran in).
MISSING = ("Tiedosto intro.pcx puuttuu!!\nvelmoran: no intro.pcx in the current folder ('{d}'); "
           "run it where intro.pcx is, or install the program (cmake --install), which then "
           "uses its own copy\n")
UNREADABLE = "Tiedostoa intro.pcx ei voi lukea!!"
# SDL's D-Bus and GL libraries keep a few blocks to the end under AddressSanitizer.
os.environ["ASAN_OPTIONS"] = ":".join(
    filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))


def skip(case, why):
    print(f"SKIP: {case}: {why}", flush=True)


class Run:
    """The program started in `cwd`, its output in files; `close` lists descriptors it starts
    without."""

    def __init__(self, args, cwd, close=(), env=None, preexec=None, user=None):
        self.dir = tempfile.mkdtemp(prefix="intro-faults-out-")
        os.chmod(self.dir, 0o777)
        self.out_path = os.path.join(self.dir, "out")
        self.err_path = os.path.join(self.dir, "err")
        out = open(self.out_path, "wb")
        err = open(self.err_path, "wb")

        def child():
            if preexec:
                preexec()
            for fd in close:
                os.close(fd)

        command = (as_user(user) if user is not None else []) + [INTRO] + args
        self.started = time.monotonic()
        self.process = subprocess.Popen(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out,
                                        stderr=err, env=env, preexec_fn=child)
        out.close()
        err.close()

    def wait(self, seconds):
        """The status (negative: the signal that ended it), or None after killing it when it
        did not end within `seconds`."""
        try:
            status = self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            status = None
        self.elapsed = time.monotonic() - self.started
        with open(self.out_path, "rb") as f:
            self.out = f.read().decode(errors="replace")
        with open(self.err_path, "rb") as f:
            self.err = f.read().decode(errors="replace")
        shutil.rmtree(self.dir, ignore_errors=True)
        return status


def catching_signals(run, seconds=10.0):
    """Waits until the program has installed its stop signals' handlers (SIGTERM among the
    signals /proc says it catches), so that a signal sent now tests them, not a loaded machine's
    slow start."""
    def ready():
        if run.process.poll() is not None:
            return True
        try:
            with open(f"/proc/{run.process.pid}/status") as f:
                caught = next(int(l.split()[1], 16) for l in f if l.startswith("SigCgt:"))
            return caught & (1 << (signal.SIGTERM - 1))
        except (OSError, StopIteration):
            return False

    wait_for(ready, seconds, every=0.005)


def expect(case, run, status, seconds, out=None, err=None):
    got = run.wait(seconds)
    if got is None:
        fail(case, f"still running after {seconds} s; killed")
        return False
    ok = True
    if got != status:
        fail(case, f"status {got}, expected {status}; stderr: {run.err!r}")
        ok = False
    if out is not None and run.out != out:
        fail(case, f"stdout {run.out!r}, expected {out!r}")
        ok = False
    if err is not None and run.err != err:
        fail(case, f"stderr {run.err!r}, expected {err!r}")
        ok = False
    return ok


def as_user(name):
    """The setpriv words that run a command as the user `name`."""
    entry = pwd.getpwnam(name)
    return [shutil.which("setpriv"), f"--reuid={entry.pw_uid}", f"--regid={entry.pw_gid}",
            "--clear-groups", "--"]


def scratch():
    path = tempfile.mkdtemp(prefix="intro-faults-")
    os.chmod(path, 0o777)  # the unprivileged user's runs work in it too
    return path


def unprivileged_user():
    """Who the permission case runs as: None for the current user (not root), a user name for
    setpriv, or "" when neither works."""
    if os.geteuid() != 0:
        return None
    if shutil.which("setpriv") is None:
        return ""
    probe = subprocess.run(as_user("nobody") + [INTRO, "--version"], capture_output=True)
    return "nobody" if probe.returncode == 0 else ""


# -- A picture that cannot be had: the message in the program's own words, status 1, the
# frames directory gone again, and never a wait. Each row makes intro.pcx in the run's folder.
def make_nothing(d):
    pass


def make_dangling_link(d):
    os.symlink("nowhere.pcx", os.path.join(d, "intro.pcx"))


def make_link_loop(d):
    os.symlink("intro.pcx", os.path.join(d, "intro.pcx"))


def make_directory(d):
    os.mkdir(os.path.join(d, "intro.pcx"))


def make_fifo(d):
    os.mkfifo(os.path.join(d, "intro.pcx"))


def make_unreadable(d):
    path = os.path.join(d, "intro.pcx")
    shutil.copy(os.path.join(SOURCE, "intro.pcx"), path)
    os.chmod(path, 0)


# A FIFO that nobody writes is refused, never waited on: a run that waited would wait for ever,
# so the bound only has to outlast a loaded machine's slowest start.
picture_cases = [
    # name, how intro.pcx is made, the message
    ("missing picture", make_nothing, MISSING),
    ("dangling link", make_dangling_link, UNREADABLE),
    ("link loop", make_link_loop, UNREADABLE),
    ("directory", make_directory, UNREADABLE),
    ("FIFO nobody writes", make_fifo, UNREADABLE),
    ("no permission", make_unreadable, UNREADABLE),
]

user = unprivileged_user()
for name, make, message in picture_cases:
    if make is make_unreadable and user == "":
        skip(name, "running as root, and setpriv cannot run the program as nobody")
        continue
    d = scratch()
    make(d)
    run = Run(["--frames", "a/b/frames"], d, user=user if make is make_unreadable else None)
    if expect(name, run, 1, 10.0, out="", err=message.replace("{d}", os.path.realpath(d))):
        left = sorted(os.listdir(d))
        if left != (["intro.pcx"] if make is not make_nothing else []):
            fail(name, f"left behind: {left}")
    shutil.rmtree(d, ignore_errors=True)

# -- What --frames makes is removed again when the run fails: every parent it made, and none
# that was there. A path close to PATH_MAX makes hundreds and fails at its probe file.
deep = "/".join(["d" * 10] * 371)
frames_cases = [
    ("--frames a/b/c, picture missing", ["a/b/c"], False, MISSING),
    ("--frames a 4,080-character path", [deep], True,
     f"velmoran: cannot write in 'kept/{deep}': File name too long\n"),
]
for name, target, with_picture, message in frames_cases:
    d = scratch()
    os.mkdir(os.path.join(d, "kept"))
    if with_picture:
        shutil.copy(os.path.join(SOURCE, "intro.pcx"), d)
    run = Run(["--frames", os.path.join("kept", *target)], d)
    if expect(name, run, 1, 10.0, out="", err=message.replace("{d}", os.path.realpath(d))):
        left = sorted(os.listdir(d))
        if left != sorted(["kept"] + (["intro.pcx"] if with_picture else [])) or os.listdir(
                os.path.join(d, "kept")):
            fail(name, f"left behind: {left}, kept/: {os.listdir(os.path.join(d, 'kept'))}")
    shutil.rmtree(d, ignore_errors=True)


# -- Signals mid-run: the show stops before the next frame, the closing text, 128 + signal,
# whole frames only, nothing hidden left.
def frames_so_far(d):
    try:
        return [n for n in os.listdir(d) if n.startswith("frame-")]
    except FileNotFoundError:
        return []


for sig in (signal.SIGHUP, signal.SIGTERM, signal.SIGINT):
    name = f"{sig.name} mid-run"
    d = scratch()
    run = Run(["--frames", os.path.join(d, "f")], SOURCE)
    wait_for(lambda: len(frames_so_far(os.path.join(d, "f"))) >= 5, 2, every=0.02)
    run.process.send_signal(sig)
    stopped = time.monotonic()
    if expect(name, run, 128 + sig, 10.0, out=CLOSING_TEXT, err=""):
        names = sorted(os.listdir(os.path.join(d, "f")))
        if not names or names != [f"frame-{n:05d}.png" for n in range(1, len(names) + 1)]:
            fail(name, f"not whole frames only: {names[:3]} ... {names[-3:]}")
        if time.monotonic() - stopped > 1.0:
            fail(name, f"took {time.monotonic() - stopped:.2f} s to end")
    shutil.rmtree(d, ignore_errors=True)

# -- A frame past the file size limit fails in its writer thread (which blocks SIGXFSZ) with
# one line, status 1 and nothing half-written. A run killed mid-file (SIGKILL) leaves its partial
# frame, which it cannot help; the next run into that folder removes it and says so in one line,
# keeping lookalikes and the files of live processes.
name = "stale partial frame"
d = scratch()
frames = os.path.join(d, "f")


def file_limit():
    import resource
    resource.setrlimit(resource.RLIMIT_FSIZE, (512, 512))  # a frame file is larger


limited = Run(["--frames", frames], SOURCE, preexec=file_limit)
if expect(name, limited, 1, 10.0,
          err=f"velmoran: cannot write '{frames}/frame-00001.png': File too large\n"):
    left = sorted(os.listdir(frames)) if os.path.isdir(frames) else []
    if left:
        fail(name, f"the limited run left {left}")
gone = subprocess.Popen(["true"])
gone.wait()  # a process that is gone, as one killed mid-file would be
os.makedirs(frames, exist_ok=True)
partial = f".frame-00001.png.partial-{gone.pid}-0"
open(os.path.join(frames, partial), "w").close()
kept = [f".frame-00002.png.partial-{os.getpid()}-0", ".frame-2.png.partial-999999999-0",
        ".frame-00002.png.partial-x-0", "frame-00002.png.partial-999999999-0"]
for k in kept:
    open(os.path.join(frames, k), "w").close()
run = Run(["--frames", frames, "--key-after", "0"], SOURCE)
if expect(name, run, 0, 30.0, out=CLOSING_TEXT,
          err=f"velmoran: removed 1 partial frame file left in '{frames}' by a run that was "
              "killed\n"):
    hidden = sorted(n for n in os.listdir(frames) if n.startswith("."))
    if hidden != sorted(k for k in kept if k.startswith(".")):
        fail(name, f"hidden files after the run: {hidden}")
shutil.rmtree(d, ignore_errors=True)

# -- The video under stop signals. Starved of CPU (pinned with busy loops on one CPU, at nice
# 19) once it is writing, a run still takes SIGTERM as the show's stop: the closing text, 128 +
# signal, no file. A signal while the video is finished (strace delivers it as the run makes a
# call only the finishing makes: the flush to the disk, the naming) either finds the file
# without its name, removed, or named, whole and kept; the status says it came either way.
def video_bytes(pid, d):
    """The most bytes a file in `d` open in process `pid` holds, named or not."""
    most = 0
    try:
        fds = os.listdir(f"/proc/{pid}/fd")
    except OSError:
        return 0
    for fd in fds:
        try:
            if os.readlink(f"/proc/{pid}/fd/{fd}").startswith(d + "/"):
                most = max(most, os.stat(f"/proc/{pid}/fd/{fd}").st_size)
        except OSError:
            pass
    return most


def starve(pid, cpu):
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            os.sched_setaffinity(int(tid), {cpu})
            os.setpriority(os.PRIO_PROCESS, int(tid), 19)
        except OSError:
            pass  # a thread that has ended


cpu = sorted(os.sched_getaffinity(0))[-1]
for ending in (".mkv", ".mp4"):
    name = f"SIGTERM to a starved {ending} run"
    d = scratch()
    target = os.path.join(d, "v" + ending)
    busy = [subprocess.Popen([sys.executable, "-c", "while True: pass"],
                             preexec_fn=lambda: os.sched_setaffinity(0, {cpu})) for _ in range(2)]
    try:
        run = Run(["--video", target], SOURCE)
        wait_for(lambda: video_bytes(run.process.pid, d) >= 300000 or
                 run.process.poll() is not None, 10, every=0.005)
        starve(run.process.pid, cpu)
        time.sleep(0.2)
        run.process.send_signal(signal.SIGTERM)
        if expect(name, run, 128 + signal.SIGTERM, 120.0, out=CLOSING_TEXT,
                  err=f"velmoran: the show was stopped; '{target}' was not written\n"):
            if os.listdir(d):
                fail(name, f"left behind: {os.listdir(d)}")
    finally:
        for b in busy:
            b.kill()
            b.wait()
    shutil.rmtree(d, ignore_errors=True)

stopped_video = "velmoran: the show was stopped; '{}' was not written\n"
finishing_cases = [
    # the call the signal comes with, the signal, the file, how the show ends, whether the
    # folder takes unnamed files, whether the video is kept, what stderr says
    ("fsync", signal.SIGTERM, "v.mp4", ["--key-after", "0"], True, False, stopped_video),
    ("linkat", signal.SIGTERM, "v.mp4", ["--key-after", "0"], True, True, ""),  # named: whole
    # the end of a range (--until) is a normal end, which the signal still overrides
    ("linkat", signal.SIGTERM, "v.mp4", ["--until", "40"], True, True, ""),
    ("linkat", signal.SIGINT, "v.mkv", ["--until", "40"], True, True, ""),
    # where the folder takes no unnamed file, the hidden one is renamed
    ("renameat2", signal.SIGHUP, "v.mov", ["--until", "40"], False, True, ""),
]
if shutil.which("strace") is None:
    skip("signals while the video is finished", "strace is missing (scripts/setup installs it)")
else:
    for call, sig, file, ending, unnamed, kept, message in finishing_cases:
        name = f"{sig.name} at {call} while {file} is finished ({' '.join(ending)})"
        d = scratch()
        target = os.path.join(d, file)
        strace = ["strace", "-f", "-o", "/dev/null", "-e", f"inject={call}:signal={sig.name}"]
        if not unnamed:
            # -P keeps the calls to those on the folder and the target: the first open of the
            # folder is the one that asks for an unnamed file.
            strace += ["-P", d, "-P", target, "-e", f"trace=openat,{call}", "-e",
                       "inject=openat:error=EOPNOTSUPP:when=1"]
        else:
            strace += ["-e", f"trace={call}"]
        p = subprocess.run(strace + [INTRO, "--video", target] + ending, cwd=SOURCE,
                           capture_output=True, timeout=60)
        err = p.stderr.decode(errors="replace")
        err = "".join(l for l in err.splitlines(True) if not l.startswith("strace: "))
        if p.returncode != 128 + sig or err != message.format(target):
            fail(name, f"status {p.returncode}, stderr {err!r}")
        if p.stdout.decode() != CLOSING_TEXT:
            fail(name, f"stdout {p.stdout!r}")
        if sorted(os.listdir(d)) != ([file] if kept else []):
            fail(name, f"left: {os.listdir(d)}")
        shutil.rmtree(d, ignore_errors=True)

# -- A signal while an animated picture is written (after the show: its stills are written at
# mode 3): with its first frame's bytes (the APNG's second write, after its header), among the
# GIF's blocks, or with the WebP's one write of the whole (counted among the file's own
# writes). The file never takes its name.
picture_cases = [("p.apng", 2), ("p.gif", 3), ("p.webp", 1)]
if shutil.which("strace") is None:
    skip("signals while a picture is written", "strace is missing (scripts/setup installs it)")
else:
    def write_to(d, args, nth):
        """Which write of its thread is the program's `nth` write to a file in `d`, as strace
        counts them: the sanitizers' build writes to pipes of its own before the show starts."""
        log = os.path.join(d, "writes")
        subprocess.run(["strace", "-f", "-y", "-o", log, "-e", "trace=write", INTRO, *args],
                       cwd=SOURCE, capture_output=True, timeout=60)
        counts, seen = {}, 0
        with open(log) as f:
            for line in f:
                tid, call = line.split(None, 1)
                if not call.startswith("write("):
                    continue
                counts[tid] = counts.get(tid, 0) + 1
                if f"<{d}/" in call.split(",", 1)[0]:
                    seen += 1
                    if seen == nth:
                        os.remove(log)
                        return counts[tid]
        os.remove(log)
        return nth

    for file, nth in picture_cases:
        name = f"SIGTERM at write {nth} of {file}"
        d = scratch()
        target = os.path.join(d, file)
        args = ["--video", target, "--scale", "native", "--until", "40"]
        when = write_to(d, args, nth)
        for left in os.listdir(d):
            os.remove(os.path.join(d, left))
        p = subprocess.run(["strace", "-f", "-o", "/dev/null", "-e", "trace=write", "-e",
                            f"inject=write:signal=SIGTERM:when={when}", INTRO, *args],
                           cwd=SOURCE, capture_output=True, timeout=60)
        err = "".join(l for l in p.stderr.decode(errors="replace").splitlines(True)
                      if not l.startswith("strace: "))
        if p.returncode != 128 + signal.SIGTERM or err != stopped_video.format(target):
            fail(name, f"status {p.returncode}, stderr {err!r}")
        if p.stdout.decode() != CLOSING_TEXT:
            fail(name, f"stdout {p.stdout!r}")
        if os.listdir(d):
            fail(name, f"left: {os.listdir(d)}")
        shutil.rmtree(d, ignore_errors=True)

# -- --help and --version that cannot be written: one line, status 1.
for option in ("--help", "--version"):
    name = f"{option} >/dev/full"
    out = os.open("/dev/full", os.O_WRONLY)
    p = subprocess.run([INTRO, option], stdout=out, stderr=subprocess.PIPE, timeout=10)
    os.close(out)
    want = "velmoran: cannot write to standard output: No space left on device\n"
    if p.returncode != 1 or p.stderr.decode() != want:
        fail(name, f"status {p.returncode}, stderr {p.stderr!r}")


# -- The window, on virtual X servers of its own.
def window_of(display, pid_run):
    """The id of the show's window, once it is on the screen; None if it ends first."""
    def found():
        ids = subprocess.run(["xdotool", "search", "--name", "^VELMORAN$"],
                             env=dict(os.environ, DISPLAY=display), capture_output=True,
                             text=True).stdout.split()
        return ids[0] if ids else pid_run.process.poll() is not None

    window = wait_for(found, 10, every=0.1)
    return window if isinstance(window, str) else None


if shutil.which("Xvfb") is None or shutil.which("xdotool") is None:
    skip("the window cases", "Xvfb or xdotool is missing (scripts/setup installs them)")
else:
    with Xvfb() as server, Xvfb() as stuck:
        env, display = server.env, server.display
        # Closed standard descriptors: the show runs to its end, and the closing text that
        # cannot be written is reported where it can be.
        lost = "velmoran: cannot write the closing text to standard output\n"
        for name, close, status, out, err in [
            ("window, stdout closed", (1,), 1, "", lost),
            ("window, stderr closed", (2,), 0, CLOSING_TEXT, ""),
            ("window, stdout and stderr closed", (1, 2), 1, "", ""),
        ]:
            run = Run(["--key-after", "0", "--fps", "0"], SOURCE, close=close, env=env)
            expect(name, run, status, 30.0, out=out, err=err)

        # Another client destroys the window: as a lost display.
        name = "window destroyed by xdotool windowclose"
        run = Run(["--fps", "0.5"], SOURCE, env=env)
        window = window_of(display, run)
        if window is None:
            fail(name, "the window did not appear")
            run.wait(1)
        else:
            subprocess.run(["xdotool", "windowclose", window], env=env)
            closed = time.monotonic()
            expect(name, run, 1, 5.0, out=CLOSING_TEXT,
                   err=f"velmoran: the window was destroyed by another client of the display "
                       f"'{display}'\n")
            if time.monotonic() - closed > 1.0:
                fail(name, f"took {time.monotonic() - closed:.2f} s to end")

        # A display without RANDR: libXext's own line for each call SDL makes into it becomes
        # the program's one line.
        with Xvfb(options=("-extension", "RANDR")) as plain:
            run = Run(["--window", "--key-after", "0", "--fps", "0"], SOURCE, env=plain.env)
            expect("a display without RANDR", run, 0, 30.0, out=CLOSING_TEXT,
                   err=f"velmoran: the display '{plain.display}' lacks the X extension RANDR; "
                       "the window does without it\n")

        # A display that never answers: the program waits in the connection; the first SIGTERM
        # still ends it within a second.
        name = "SIGTERM while the display does not answer"
        stuck.process.send_signal(signal.SIGSTOP)
        run = Run(["--window"], SOURCE, env=stuck.env)
        catching_signals(run)
        time.sleep(0.3)
        run.process.send_signal(signal.SIGTERM)
        signalled = time.monotonic()
        got = run.wait(5.0)
        if got != -signal.SIGTERM:
            fail(name, f"status {got}, expected the end by SIGTERM; stderr {run.err!r}")
        elif time.monotonic() - signalled > 1.0:
            fail(name, f"took {time.monotonic() - signalled:.2f} s to end")

finish("fault cases passed", "fault case(s)")
