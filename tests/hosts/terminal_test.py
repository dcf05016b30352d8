#!/usr/bin/env python3
"""The terminal host as a viewer sees it, in tmux panes: the fire's colours and the white flash
on the screen, colours and symbols as the terminal and the locale have them, a key that ends the
show early, Ctrl-C, SIGTERM and SIGHUP, two quick signals, a stop and a return to the
foreground, the pane closed, a resized pane, every drawing keeping the show's time on a slow
line, the fallback from a missing display, the refusals, the terminal's modes as they were, and
the video's progress line in a narrow terminal."""
import contextlib
import os
import re
import shlex
import signal
import subprocess
import sys
import tempfile
import time

from intro_test import Tmux, fail, finish, wait_for

INTRO, SOURCE_DIR = sys.argv[1], sys.argv[2]
CLOSING_TEXT = ["     -=VELMORAN=-", "", "Koodi: Motti", "", "Kiitokset:", "  Vrok", "  Halmu",
                "  Osk", "  Tirva"]

work = tempfile.mkdtemp(prefix="intro-terminal-test-")
tmux = Tmux(work)


# A session that outlives the runs, so killing a run's session never ends the server while
# the next run is connecting to it.
tmux("new-session", "-d", "-s", "keep", "sleep 3600")


# -- Reading the screen: capture-pane -e as cells of (symbol, foreground, background).
def cube(n):
    """The RGB of a pen of the 256-colour palette."""
    base = [(0, 0, 0), (205, 0, 0), (0, 205, 0), (205, 205, 0), (0, 0, 238), (205, 0, 205),
            (0, 205, 205), (229, 229, 229), (127, 127, 127), (255, 0, 0), (0, 255, 0),
            (255, 255, 0), (92, 92, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
    if n < 16:
        return base[n]
    if n < 232:
        n -= 16
        level = [0, 95, 135, 175, 215, 255]
        return (level[n // 36], level[n // 6 % 6], level[n % 6])
    grey = 8 + 10 * (n - 232)
    return (grey, grey, grey)


SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def screen_cells(capture):
    """Rows of cells (symbol, fg, bg) with colours as RGB; None is the default colour. The
    colours carry on from one line to the next, as tmux writes them."""
    rows = []
    fg = bg = None
    for line in capture.split("\n"):
        row = []
        pos = 0
        for m in SGR.finditer(line):
            row += [(ch, fg, bg) for ch in line[pos:m.start()]]
            pos = m.end()
            params = [int(p) if p else 0 for p in re.split("[;:]", m.group(1) or "0")]
            i = 0
            while i < len(params):
                p = params[i]
                if p == 0:
                    fg = bg = None
                elif p in (38, 48) and i + 1 < len(params):
                    if params[i + 1] == 5:
                        colour, i = cube(params[i + 2]), i + 2
                    else:
                        colour, i = tuple(params[i + 2:i + 5]), i + 4
                    if p == 38:
                        fg = colour
                    else:
                        bg = colour
                elif p == 39:
                    fg = None
                elif p == 49:
                    bg = None
                elif 30 <= p <= 37 or 90 <= p <= 97:
                    fg = cube(p - 30 if p < 90 else p - 82)
                elif 40 <= p <= 47 or 100 <= p <= 107:
                    bg = cube(p - 40 if p < 100 else p - 92)
                i += 1
        row += [(ch, fg, bg) for ch in line[pos:]]
        rows.append(row)
    return rows


def pixels(cells):
    """The picture as pixel rows, two a cell row (upper half block: fg above bg)."""
    out = []
    for row in cells:
        top, bottom = [], []
        for ch, fg, bg in row:
            b = bg or (0, 0, 0)
            if ch == "\u2580":
                top.append(fg or (229, 229, 229))
                bottom.append(b)
            elif ch == " ":
                top.append(b)
                bottom.append(b)
            else:
                top.append(fg or b)
                bottom.append(fg or b)
        out += [top, bottom]
    return out


def save_picture(px, name):
    """Writes the screen as a picture for a person to look at (INTRO_TEST_PICTURES=DIR)."""
    where = os.environ.get("INTRO_TEST_PICTURES")
    if not where or not px:
        return
    width = max(len(r) for r in px)
    with open(os.path.join(where, name + ".ppm"), "wb") as f:
        f.write(b"P6 %d %d 255\n" % (width, len(px)))
        for r in px:
            r = r + [(0, 0, 0)] * (width - len(r))
            f.write(bytes(c for p in r for c in p))


def is_fire(c):
    return c[0] >= 140 and c[0] > c[2] + 60 and c[1] < c[0]


def is_white(c):
    return min(c) >= 235


def lit_columns(px):
    """The leftmost and rightmost columns that are not black, over the whole screen."""
    xs = [x for r in px for x, c in enumerate(r) if max(c) > 40]
    return (min(xs), max(xs)) if xs else (0, -1)


def capture():
    return tmux.screen(colours=True)


def pane(format):
    """What tmux says of the pane: #{alternate_on}, #{cursor_flag}, #{pane_tty}..."""
    return tmux("display-message", "-p", "-t", "show", format, check=False).strip()


# -- Running the program in a pane: the modes before and after, the status, the screen.
# What the runs' terminal is unless a case says otherwise: tmux's own type with its 256 colours,
# in a UTF-8 locale.
TERMINAL = "TERM=tmux-256color LANG=C.UTF-8 LC_ALL= LC_CTYPE="


def environment(env):
    """env's arguments for a case's variables over TERMINAL's: the ones it unsets (-u NAME)
    first, as env takes them, then the assignments."""
    words = shlex.split(env)
    unset = [words[i + 1] for i, w in enumerate(words[:-1]) if w == "-u"]
    given = [w for i, w in enumerate(words) if w != "-u" and (i == 0 or words[i - 1] != "-u")]
    kept = [w for w in TERMINAL.split() if w.split("=")[0] not in unset]
    return " ".join(shlex.quote(w) for w in
                    [a for name in unset for a in ("-u", name)] + kept + given)


class Run:
    def __init__(self, args, env="", width=80, height=25, survive_hangup=False):
        self.dir = tempfile.mkdtemp(dir=work)
        script = os.path.join(self.dir, "run.sh")
        with open(script, "w") as f:
            # Surviving the pane's hang-up, the script can still tell the run's status.
            f.write(("trap '' HUP\n" if survive_hangup else "") +
                    f"cd {shlex.quote(SOURCE_DIR)}\n"
                    f"stty -a >{self.dir}/before\n"
                    f"env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER {environment(env)} "
                    f"{shlex.quote(INTRO)} {args} 2>{self.dir}/err\n"
                    f"echo $? >{self.dir}/status.tmp\n"
                    f"stty -a >{self.dir}/after\n"
                    f"mv {self.dir}/status.tmp {self.dir}/status\n"
                    "sleep 60\n")
        tmux("kill-session", "-t", "show", check=False)
        tmux("new-session", "-d", "-x", str(width), "-y", str(height), "-s", "show",
             "sh " + shlex.quote(script))
        self.started = time.monotonic()
        self.name = args or "(no options)"

    def wait(self, timeout=60):
        """The exit status, and the seconds the run took."""
        def ended():
            status = run_status(os.path.join(self.dir, "status"))
            return None if status is None else (status, time.monotonic() - self.started)

        if found := wait_for(ended, timeout):
            return found
        fail(f"{self.name}: did not end within {timeout} s")
        return None, None

    def read(self, name):
        try:
            with open(os.path.join(self.dir, name)) as f:
                return f.read()
        except OSError:
            return ""

    def check_after(self, expected_status):
        """Status, the closing text on the main screen, and stty as before."""
        status, _ = self.status
        if status != expected_status:
            fail(f"{self.name}: status {status}, expected {expected_status}: {self.read('err')}")
        # The size is the pane's, which a test may change.
        def modes(text):
            return re.sub(r"rows \d+; columns \d+;", "", text)
        if modes(self.read("before")) != modes(self.read("after")):
            fail(f"{self.name}: stty -a changed:\n{self.read('before')}\n{self.read('after')}")
        lines = tmux.screen().split("\n")
        start = next((i for i, l in enumerate(lines) if l == CLOSING_TEXT[0]), None)
        if start is None or lines[start:start + len(CLOSING_TEXT)] != CLOSING_TEXT:
            fail(f"{self.name}: the closing text is not on the screen:\n" + "\n".join(lines))


# The marked run: the process is found by the INTRO_TEST_RUN in its environment.
class Marked(Run):
    def __init__(self, args, env="", **options):
        self.mark = tempfile.mkdtemp(dir=work)
        super().__init__(args, f"{env} INTRO_TEST_RUN={self.mark}", **options)

    def pid(self):
        return marked_process(self.mark)

    def signal(self, pid, sig, what):
        """Sends sig to the run's process; a run that has already ended is a failure of the
        case, with what it printed, not of the test."""
        try:
            os.kill(pid, sig)
            return True
        except ProcessLookupError:
            fail(f"{what}: the program had already ended: {self.read('err')}")
            return False


def marked_process(mark):
    """The program's process that has INTRO_TEST_RUN=mark in its environment, once it runs."""
    def find():
        for p in os.listdir("/proc"):
            if not p.isdigit():
                continue
            try:
                with open(f"/proc/{p}/environ", "rb") as f:
                    env = f.read().split(b"\0")
                with open(f"/proc/{p}/cmdline", "rb") as f:
                    exe = f.read().split(b"\0")[0]
            except OSError:
                continue
            if b"INTRO_TEST_RUN=" + mark.encode() in env and exe == INTRO.encode():
                return int(p)
        return None

    return wait_for(find, 10)


def slow_line(args, width, height, rate):
    """Runs the program on a pseudo-terminal that carries `rate` bytes a second and answers that
    it has synchronized updates: the status, the seconds until the process ended, the bytes it
    wrote and whether the question was answered. The line's reader takes what is left after
    the process has gone, as a terminal would."""
    import fcntl, pty, struct, termios
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", height, width, 0, 0))
    env = dict(os.environ, TERM="xterm-256color", COLORTERM="truecolor", LANG="C.UTF-8")
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "LC_ALL", "LC_CTYPE"):
        env.pop(name, None)
    t0 = time.monotonic()
    p = subprocess.Popen([INTRO, *args], cwd=SOURCE_DIR, stdin=slave, stdout=slave,
                         stderr=slave, env=env)
    os.close(slave)
    received = bytearray()
    answered = False
    ended = None
    while True:
        if ended is None and p.poll() is not None:
            ended = time.monotonic()
        if not answered and b"\x1b[?2026$p" in received:
            os.write(master, b"\x1b[?2026;2$y")
            answered = True
        allowed = int((time.monotonic() - t0) * rate) - len(received)
        if allowed > 0:
            try:
                chunk = os.read(master, min(allowed, 65536))
            except OSError:
                break  # the program and its terminal are gone
            if not chunk:
                break
            received += chunk
        else:
            time.sleep(0.005)
        if p.poll() is not None and time.monotonic() - t0 > 30:
            break
    p.wait()
    took = (ended or time.monotonic()) - t0
    os.close(master)
    return p.returncode, took, received, answered


def run_status(path):
    try:
        with open(path) as f:
            return int(f.read())
    except (OSError, ValueError):
        return None


def watch(run, seconds, look):
    """Captures the screen every few milliseconds while the run goes on; `look` sees each."""
    end = time.monotonic() + seconds
    while time.monotonic() < end and not os.path.exists(os.path.join(run.dir, "status")):
        look(pixels(screen_cells(capture())))
        time.sleep(0.005)


try:
    # -- The show as a viewer sees it, slowed so that the flash stays a while: the fire's
    # colours in the scenes, the white flash as a screen of white cells, the closing text.
    run = Marked("--terminal --fps 6 --key-after 1", "COLORTERM=truecolor")
    seen = {"fire": 0, "white": False}

    def look(px):
        left, right = lit_columns(px)
        cells = [c for r in px for c in r[left:right + 1]]
        if not cells:
            return
        fire = sum(1 for c in cells if is_fire(c))
        if fire > seen["fire"]:
            seen["fire"] = fire
            save_picture(px, "fire")
        if sum(1 for c in cells if is_white(c)) >= 0.98 * len(cells) and right - left > 50:
            seen["white"] = True
            save_picture(px, "white-flash")

    watch(run, 30, look)
    run.status = run.wait()
    run.check_after(0)
    if seen["fire"] < 20:
        fail(f"truecolor: no fire's colours on the screen ({seen['fire']} pixels)")
    if not seen["white"]:
        fail("truecolor: the white flash never showed as a screen of white cells")

    # -- No display, no options: the terminal, with one line that says so; at full speed the
    # show lasts its 11.3 s whatever the terminal takes, in tmux's 256 colours.
    run = Marked("")
    seen = {"fire": 0, "white": False}
    watch(run, 30, look)
    run.status = run.wait()
    run.check_after(0)
    _, took = run.status
    if took is not None and not 10.5 <= took <= 13.5:
        fail(f"full speed: the show took {took:.1f} s, expected about 11.3 s")
    err = run.read("err").strip().split("\n")
    if len(err) != 1 or "no display" not in err[0] or "playing in the terminal" not in err[0]:
        fail(f"fallback: expected one line about the terminal, got: {err}")
    if seen["fire"] < 100:
        fail(f"256 colours: the fire's colours never filled the screen ({seen['fire']} pixels)")

    # -- A key ends the show early; the closing text follows. Before it, the pentagram's fire
    # in truecolor.
    run = Marked("--terminal", "COLORTERM=truecolor")
    seen = {"fire": 0, "white": False}
    watch(run, 2.0, look)
    if seen["fire"] < 100:
        fail(f"truecolor: the fire's colours never filled the screen ({seen['fire']} pixels)")
    tmux.keys("x")
    run.status = run.wait()
    run.check_after(0)
    _, took = run.status
    if took is not None and took > 6:
        fail(f"a key: the show went on for {took:.1f} s")

    # -- A resized pane refits the picture: wider terminal, wider picture, still centred.
    run = Marked("--terminal --fps 8")
    time.sleep(2.5)
    before = lit_columns(pixels(screen_cells(capture())))
    save_picture(pixels(screen_cells(capture())), "before-resize")
    tmux("resize-window", "-t", "show", "-x", "140", "-y", "40")
    time.sleep(1.5)
    px = pixels(screen_cells(capture()))
    save_picture(px, "after-resize")
    after = lit_columns(px)
    width_before, width_after = before[1] - before[0] + 1, after[1] - after[0] + 1
    # 80x25 cells at 1:2 hold 67 columns; 140x40 hold 107.
    if not (60 <= width_before <= 67 and 95 <= width_after <= 107):
        fail(f"resize: picture columns {before} -> {after}, expected about 67 then 107 wide")
    elif abs((after[0] + after[1]) / 2 - 69.5) > 3:
        fail(f"resize: the picture is not centred: columns {after}")
    # -- Ctrl-C ends the show at once, as kill -INT does: the closing text, status 130.
    tmux.keys("C-c")
    t0 = time.monotonic()
    run.status = run.wait()
    run.check_after(130)
    if time.monotonic() - t0 > 1.5:
        fail("Ctrl-C: the show did not end at once")

    # -- SIGTERM and SIGHUP: the show winds down, the terminal is as it was.
    for sig, status in (("TERM", 143), ("HUP", 129)):
        run = Marked("--terminal --fps 8")
        pid = run.pid()
        time.sleep(1.0)
        if pid is None:
            fail(f"SIG{sig}: the program was not found running")
            continue
        if run.signal(pid, getattr(signal, "SIG" + sig), f"SIG{sig}"):
            run.status = run.wait()
            run.check_after(status)

    # -- Two quick SIGINTs: the second ends the process at once, and still the terminal's modes
    # and its main screen are as they were.
    run = Marked("--terminal --fps 8")
    pid = run.pid()
    time.sleep(1.0)
    if pid is None:
        fail("two SIGINTs: the program was not found running")
    else:
        if run.signal(pid, signal.SIGINT, "two SIGINTs"):
            # On a busy machine the first may have wound the show down before the second.
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGINT)
        status, _ = run.wait()
        if status != 130:
            fail(f"two SIGINTs: status {status}")
        if run.read("before") != run.read("after"):
            fail(f"two SIGINTs: stty -a changed:\n{run.read('before')}\n{run.read('after')}")
        if pane("#{alternate_on} #{cursor_flag}") != "0 1":
            fail(f"two SIGINTs: alternate screen, cursor shown: {pane('#{alternate_on} #{cursor_flag}')}")

    # -- The pane closed under the show: a hang-up, status 129.
    run = Marked("--terminal", survive_hangup=True)
    if run.pid() is None:
        fail("pane closed: the program was not found running")
    time.sleep(1.0)
    tmux("kill-pane", "-t", "show")
    status, _ = run.wait(10)
    if status != 129:
        fail(f"pane closed: status {status}: {run.read('err')}")

    # -- Stopped from a job-control shell, by kill -TSTP and by Ctrl-Z: while stopped the shell
    # has the main screen and the cursor; after fg the show has its screen and raw modes again.
    # Started as a list in the background and brought to the foreground (cd DIR && velmoran &,
    # fg), Ctrl-Z stops the shell that runs the list as well, as the terminal's own Ctrl-Z
    # would, so that the shell above it takes the terminal back. The status is asked for once
    # the show is over: the rest of a command line would run as soon as the show stops.
    def stop_and_fg(how, stops):
        mark = tempfile.mkdtemp(dir=work)
        status_file = os.path.join(mark, "status")
        tmux("kill-session", "-t", "show", check=False)
        tmux("new-session", "-d", "-x", "80", "-y", "25", "-s", "show",
             "env PS1='$ ' bash --norc --noprofile -i")
        command = (f"env -u DISPLAY -u WAYLAND_DISPLAY {TERMINAL} INTRO_TEST_RUN={mark} "
                   f"{shlex.quote(INTRO)} --terminal --fps 10")
        if how == "foreground":
            tmux.keys(f"cd {shlex.quote(SOURCE_DIR)}; {command}", "Enter")
        else:
            tmux.keys(f"cd {shlex.quote(SOURCE_DIR)} && {command} &", "Enter")
            time.sleep(0.5)
            tmux.keys("fg", "Enter")
        pid = marked_process(mark)

        def until(what, test, timeout=5):
            if wait_for(test, timeout, every=0.02):
                return True
            fail(f"stop and fg, {how}: {what}")
            return False

        def state():
            try:
                with open(f"/proc/{pid}/stat") as f:
                    return f.read().rsplit(")", 1)[1].split()[0]
            except OSError:
                return "gone"

        if pid is None:
            fail(f"stop and fg, {how}: the program was not found running")
            return
        for stop in stops:
            if not until("the show never took the screen", lambda: pane("#{alternate_on}") == "1"):
                return
            time.sleep(0.5)
            if stop == "Ctrl-Z":
                tmux.keys("C-z")
            else:
                os.kill(pid, signal.SIGTSTP)
            if not until(f"{stop} did not stop the process", lambda: state() == "T"):
                return
            if not until(f"after {stop} the shell did not show its prompt",
                         lambda: tmux.screen().rstrip().endswith("$")):
                return
            if pane("#{alternate_on} #{cursor_flag}") != "0 1":
                fail(f"{stop}, {how}: while stopped, alternate screen and cursor shown are "
                     f"{pane('#{alternate_on} #{cursor_flag}')}, expected 0 1")
            tmux.keys("fg", "Enter")
            if not until(f"after {stop} and fg, the show did not take the screen again",
                         lambda: pane("#{alternate_on}") == "1"):
                return
            time.sleep(0.3)
            modes = subprocess.run(["stty", "-F", pane("#{pane_tty}"), "-a"],
                                   capture_output=True, text=True).stdout.split()
            if not {"-icanon", "-echo", "-isig"} <= set(modes):
                fail(f"after {stop} and fg, {how}: not in raw modes: {' '.join(modes)}")
        tmux.keys("x")
        if until("the show did not end on a key after fg", lambda: state() in ("gone", "Z"), 20):
            tmux.keys(f"echo $? >{status_file}", "Enter")
            until("no status", lambda: run_status(status_file) is not None)
            lines = tmux.screen().split("\n")
            if CLOSING_TEXT[0] not in lines or run_status(status_file) != 0:
                fail(f"stop and fg, {how}: status {run_status(status_file)}, closing text:\n" +
                     "\n".join(lines))

    stop_and_fg("foreground", ("kill -TSTP", "Ctrl-Z"))
    stop_and_fg("a list in the background, then fg", ("Ctrl-Z", "Ctrl-Z"))

    # -- Colours as the terminal has them, symbols as the locale shows them.
    def palette_and_symbols(env):
        """The colours and the symbols on the screen while the show runs."""
        run = Marked("--terminal --fps 10", env)
        colours, symbols = set(), set()
        time.sleep(1.0)
        for _ in range(15):
            for row in screen_cells(capture()):
                for ch, fg, bg in row:
                    symbols.add(ch)
                    colours.update(c for c in (fg, bg) if c is not None)
            time.sleep(0.2)
        tmux.keys("x")
        run.status = run.wait()
        run.check_after(0)
        save_picture(pixels(screen_cells(capture())), "after-" + env.replace("=", "-"))
        return colours, symbols

    colours, symbols = palette_and_symbols("TERM=xterm")
    if not 3 <= len(colours) <= 8:
        fail(f"TERM=xterm (8 colours): {len(colours)} colours on the screen: {sorted(colours)}")
    colours, symbols = palette_and_symbols("LANG=C")
    if any(ord(ch) >= 0x80 for ch in symbols) or len(symbols) < 10:
        fail(f"LANG=C: symbols on the screen: {''.join(sorted(symbols))!r}")
    if len(colours) < 20:
        fail(f"LANG=C: the colours went with UTF-8: {len(colours)} colours")
    colours, symbols = palette_and_symbols("TERM=vt100")
    if colours or any(ord(ch) >= 0x80 for ch in symbols) or len(symbols) < 10:
        fail(f"TERM=vt100 (no colours): colours {sorted(colours)}, symbols "
             f"{''.join(sorted(symbols))!r}")

    # -- The video's progress line in 40 columns: one line redrawn, never a pile of them.
    video = os.path.join(work, "show.mp4")
    done = os.path.join(work, "video-status")
    tmux("kill-session", "-t", "show", check=False)
    tmux("new-session", "-d", "-x", "40", "-y", "20", "-s", "show",
         f"cd {shlex.quote(SOURCE_DIR)}; {shlex.quote(INTRO)} --video {video}; "
         f"echo $? >{done}; sleep 60")
    most = 0
    end = time.monotonic() + 120
    while not os.path.exists(done) and time.monotonic() < end:
        lines = tmux.screen().split("\n")
        if CLOSING_TEXT[0] in lines:
            break  # the progress line is gone, the closing text printed
        most = max(most, sum(1 for line in lines if line.strip()))
        time.sleep(0.05)
    wait_for(lambda: os.path.exists(done), 30)
    if most != 1 or run_status(done) != 0:
        fail(f"progress in 40 columns: {most} lines at once:\n" + "\n".join(lines))

    # -- A slow line (a fifth of what the show would send): frames are dropped, the show still
    # lasts its 11.3 s. The terminal answers that it has synchronized updates: the frames come
    # wrapped in them, and the answer is not taken for a key.
    rate = 170_000  # bytes a second
    status, took, received, answered = slow_line(["--terminal"], 80, 25, rate)
    if status != 0:
        fail(f"slow line: status {status}")
    if not 10.5 <= took <= 14:
        fail(f"slow line: the show took {took:.1f} s, expected about 11.3 s")
    if b"-=VELMORAN=-" not in received:
        fail("slow line: no closing text")
    if not answered or b"\x1b[?2026h" not in received[received.find(b"\x1b[?2026$p"):]:
        fail("slow line: no synchronized updates after the terminal said it has them")
    if len(received) > 1.2 * rate * took:
        fail(f"slow line: {len(received)} bytes in {took:.1f} s, more than the line carries")

    # -- Every drawing at 200x60, each costly in its own way (the line, the painting, both),
    # keeps the show's time: frames are dropped, the closing text comes at the show's end. On a
    # line of 2 KB/s the goodbye is not queued behind frames nobody will see.
    for draw, rate, least in (("half", 400_000, 2), ("sextant", 400_000, 2),
                              ("sixel", 400_000, 2), ("kitty", 400_000, 2),
                              ("half", 2_000, 0)):  # not one frame whole at 2 KB/s
        status, took, received, _ = slow_line(["--terminal", "--draw", draw], 200, 60, rate)
        drawn = received.count(b"\x1b[?2026h")
        print(f"--draw {draw} at 200x60, {rate} bytes/s: {took:.2f} s, {drawn} frames drawn")
        if status != 0 or b"-=VELMORAN=-" not in received:
            fail(f"--draw {draw} at 200x60: status {status}, closing text "
                 f"{b'-=VELMORAN=-' in received}")
        # As long as the show at full speed may take (above): a frame being painted when the
        # show ends is finished first.
        if not 10.5 <= took <= 13.5:
            fail(f"--draw {draw} at 200x60: the show took {took:.1f} s, expected about 11.3 s")
        if not least <= drawn < 700:
            fail(f"--draw {draw} at 200x60: {drawn} frames drawn of the show's 790")

    # -- Refusals: one line, status 1, the terminal untouched.
    for args, env, width, height, needle in (
            ("--terminal", "TERM=dumb", 80, 25, "TERM=dumb"),
            ("--terminal", "-u TERM", 80, 25, "TERM is unset"),
            ("--terminal", "TERM=", 80, 25, "TERM is empty"),
            ("--terminal", "", 6, 2, "too small"),
    ):
        run = Marked(args, env, width=width, height=height)
        status, _ = run.wait()
        err = run.read("err").strip().split("\n")
        if status != 1 or len(err) != 1 or needle not in err[0]:
            fail(f"refusal {env or f'{width}x{height}'}: status {status}, message {err}")
        if run.read("before") != run.read("after"):
            fail(f"refusal {env}: stty -a changed")
    with open(os.path.join(work, "out"), "w") as out:
        p = subprocess.run([INTRO, "--terminal"], cwd=SOURCE_DIR, stdout=out,
                           stderr=subprocess.PIPE, text=True)
    err = p.stderr.strip().split("\n")
    if p.returncode != 1 or len(err) != 1 or "not a terminal" not in err[0]:
        fail(f"refusal with stdout a file: status {p.returncode}, message {err}")
finally:
    tmux.stop()

finish("terminal checks passed", "terminal check(s)")
