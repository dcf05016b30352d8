#!/usr/bin/env python3
"""The soundtrack as a viewer hears it, through SDL's disk driver (the samples the device was
given, in a file): in a window under a virtual X server and in a tmux pane, the music starts
with the show, the click 2.000 s into it comes 2 s after the first sample, it ends with the
show after a fade, and the show keeps its 11.39 s. The Pause key holds it, the lab plays it
from the moment it plays the show from, and M mutes it there too. M mutes it and is no key; a short file falls
silent, a broken one says so after the show (in the terminal too, on its main screen), --loop
plays the file on; the refusals of files that cannot be played, and the show that plays silent
without an audio device (without a sound card, ALSA's library saying nothing of its own) or
after it stopped mid-show, in one line each."""
import array
import os
import resource
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

from intro_test import Tmux, Xvfb, fail, ffmpeg, finish, press, shown_window, wait_for

INTRO, SOURCE_DIR = sys.argv[1], sys.argv[2]
RATE = 48000
LATENCY = 1024 / RATE  # what the device is given is heard one buffer later
# The sanitizers' build is slower to start and to draw, and where its runs share two cores the
# disk driver's thread, which is the device's clock here, falls behind: its sound keeps with the
# show to a quarter of a second (a hold or a seek not followed is a second or more off), the
# normal build's to the 40 ms of a frame and a buffer.
SANITIZED = os.environ.get("INTRO_SANITIZE") == "ON"
SYNC = 0.25 if SANITIZED else 0.04
TITLE = "     -=VELMORAN=-"
work = tempfile.mkdtemp(prefix="intro-music-test-")


def tone(name, seconds, extra=(), click=2):
    # 440 Hz, and a click of 1 ms exactly `click` s in.
    expr = f"0.2*sin(2*PI*440*t)+if(between(t\\,{click}\\,{click}.001)\\,0.7\\,0)"
    ffmpeg("-f", "lavfi", "-i", f"aevalsrc='{expr}':s=44100:d={seconds}", "-ac", "2", *extra,
           os.path.join(work, name))
    return os.path.join(work, name)


TONE = tone("tone.flac", 20)
SHORT = tone("short.ogg", 3)
LATE = tone("late.flac", 20, click=7)
BROKEN = tone("broken.flac", 20)
with open(BROKEN, "r+b") as f:  # breaks off about 8 s in
    f.truncate(os.path.getsize(BROKEN) * 2 // 5)
NOT_MEDIA = os.path.join(work, "notes.ogg")
with open(NOT_MEDIA, "w") as f:
    f.write("not music\n" * 100)
NO_AUDIO = os.path.join(work, "picture.mkv")
ffmpeg("-f", "lavfi", "-i", "testsrc=d=1:s=64x48", "-c:v", "ffv1", NO_AUDIO)


def heard(raw):
    """The samples' left channel, and when sound starts, clicks and stops (seconds)."""
    a = array.array("f")
    with open(raw, "rb") as f:
        data = f.read()
    a.frombytes(data[:len(data) // 8 * 8])  # whole stereo samples of a file still growing
    left = a[0::2]
    loud = [i for i, v in enumerate(left) if abs(v) > 1e-4]
    if not loud:
        return left, None, None, None
    click = next((i for i, v in enumerate(left) if abs(v) > 0.5), None)
    return (left, loud[0] / RATE, None if click is None else click / RATE, loud[-1] / RATE)


def heard_for(raw):
    """How long the sound in `raw` has lasted so far (seconds), 0 before any."""
    if not os.path.exists(raw):
        return 0
    _, first, _, last = heard(raw)
    return 0 if first is None else last - first


def level(left, first):
    """The tone's amplitude in the second before the click."""
    return max(abs(v) for v in left[int(first * RATE) + RATE // 2:][:RATE])


def longest_gap(left, start, end):
    gap = run = 0
    for v in left[int(start * RATE):int(end * RATE)]:
        run = run + 1 if abs(v) <= 1e-4 else 0
        gap = max(gap, run)
    return gap / RATE


def check_show(where, raw, took, status, out):
    if status != 0 or TITLE not in out:
        fail(f"{where}: status {status}, closing text {'shown' if TITLE in out else 'missing'}")
    # The process's whole life, start-up and exit included: the sanitizers' build is slower.
    longest = 16.0 if SANITIZED else 13.5
    if not 10.5 <= took <= longest:
        fail(f"{where}: the show took {took:.2f} s, expected its 11.39 s")
    left, first, click, last = heard(raw)
    if first is None or click is None:
        fail(f"{where}: no music heard (first sound {first}, click {click})")
        return
    # The click is given to the device one buffer before it is heard, 2 s after the first frame.
    if abs(click - first - (2.0 - LATENCY)) > SYNC:
        fail(f"{where}: the click came {click - first:.3f} s after the music started, "
             f"expected {2.0 - LATENCY:.3f} s")
    if not 10.8 <= last - first <= took:
        fail(f"{where}: the music lasted {last - first:.2f} s of the show's {took:.2f} s")
    end = int(last * RATE)
    tail = max(abs(v) for v in left[end - 96:end + 1])
    before = max(abs(v) for v in left[end - 3000:end - 2000])
    if tail > 0.3 * before:
        fail(f"{where}: no fade at the end (last 2 ms at {tail:.3f}, before {before:.3f})")


def window_run(server, name, *args, driver="disk", env=(), file_limit=None):
    env = dict(server.env, SDL_AUDIODRIVER=driver,
               SDL_DISKAUDIOFILE=os.path.join(work, name + ".raw"), **dict(env))
    started = time.monotonic()
    out = os.path.join(work, name + ".out")  # a file, to be read while the run goes on

    def limited():
        if file_limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_limit, file_limit))
    with open(out, "w") as printing:  # the run keeps its own copy of the descriptor
        run = subprocess.Popen([INTRO, "--window", *args], cwd=SOURCE_DIR, env=env,
                               stdout=printing, stderr=subprocess.PIPE, text=True,
                               preexec_fn=limited)
    run.started, run.raw, run.env, run.out = started, env["SDL_DISKAUDIOFILE"], env, out
    return run


def printed(run):
    with open(run.out) as f:
        return f.read()


def finished(run):
    _, err = run.communicate(timeout=60)
    return time.monotonic() - run.started, run.returncode, printed(run), err


# What SDL's disk driver, the tests' audio device, says of itself, in the program's lines.
DISK_NOTES = ("velmoran: SDL: You are using the SDL disk i/o audio driver!",
              "velmoran: SDL: Writing to file [")


def our_lines(err):
    return [line for line in err.splitlines()
            if line.startswith("velmoran:") and not line.startswith(DISK_NOTES)]


def press_on(run, key):
    """Presses `key` on the run's window once it is shown: a loaded machine may be slow to map
    it."""
    said = "no window shown"
    end = time.monotonic() + 30
    while time.monotonic() < end and run.poll() is None:
        if window := shown_window(run.env, "--pid", str(run.pid)):
            if not (said := press(run.env, window, key)):
                return
        time.sleep(0.05)
    fail(f"{key} not pressed: {said}" + ("" if run.poll() is None else
                                         f" (the program had ended, status {run.returncode})"))


def in_the_terminal(name, *args, err=True):
    """A run in a tmux pane of its own, with stderr in a file, or on the terminal where `err` is
    False; the status, when and since when in a file once it ends."""
    raw = os.path.join(work, name + ".raw")
    status = os.path.join(work, name + ".status")
    script = (f"cd {shlex.quote(SOURCE_DIR)}; start=$(date +%s.%N); env -u DISPLAY "
              f"-u WAYLAND_DISPLAY SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE={raw} "
              f"{shlex.quote(INTRO)} --terminal {shlex.join(args)}"
              f"{f' 2>{work}/{name}.err' if err else ''}; "
              f"echo $? $(date +%s.%N) $start >{status}.tmp; mv {status}.tmp {status}; sleep 60")
    tmux = Tmux(work, "tmux-" + name)
    tmux("new-session", "-d", "-x", "200" if not err else "100", "-y", "32", "-s", "show",
         "sh -c " + shlex.quote(script))
    return tmux, raw, status


servers = [Xvfb(), Xvfb()]
try:
    tmux, terminal_raw, terminal_status = in_the_terminal("terminal", "--music", TONE)
    runs = {
        "window": window_run(servers[0], "window", "--music", TONE),
        "short": window_run(servers[0], "short", "--music", SHORT, "--key-after", "400"),
        "broken": window_run(servers[0], "broken", "--music", BROKEN, "--music-start", "6",
                             "--key-after", "400"),
        "loop": window_run(servers[0], "loop", "--music", SHORT, "--loop", "--fps", "700"),
        "mute": window_run(servers[1], "mute", "--music", TONE, "--volume", "50"),
        # --hold's text screen after the show, with the music beside the window.
        "hold": window_run(servers[1], "hold", "--music", SHORT, "--hold", "--fps", "700"),
        "no device": window_run(servers[0], "none", "--music", TONE, "--key-after", "0",
                                driver="nosuchdriver"),
        # Held with the Pause key, about 4 s in, for 1.5 s: the click 7 s into the music comes
        # as late as the show was held.
        "pause": window_run(servers[1], "pause", "--music", LATE),
    }
    time.sleep(4)
    press_on(runs["mute"], "m")  # muted to the end, and the show not cut short
    press_on(runs["pause"], "Pause")
    time.sleep(1.5)
    press_on(runs["pause"], "Pause")
    # The key once the loop has played more than its file's 3 s of music and some: a loaded
    # machine may have started it late.
    if not wait_for(lambda: heard_for(runs["loop"].raw) > 5.0, 60, every=0.5):
        fail(f"loop: {heard_for(runs['loop'].raw):.2f} s of music heard before the key")
    press_on(runs["loop"], "space")
    # A key before the closing text's screen would cut the show instead.
    if not wait_for(lambda: TITLE in printed(runs["hold"]), 60):
        fail("hold: the show did not reach its closing text")
    elif runs["hold"].poll() is not None:
        fail(f"hold: the window did not hold the closing text (status {runs['hold'].returncode})")
    press_on(runs["hold"], "space")
    took, status, out, err = finished(runs["hold"])
    if status != 0 or TITLE not in out:
        fail(f"hold: status {status} after a key at the closing text screen")

    took, status, out, err = finished(runs["window"])
    check_show("window", runs["window"].raw, took, status, out)
    left, first, _, _ = heard(runs["window"].raw)
    full = level(left, first) if first is not None else 1
    if our_lines(err):
        fail(f"window: unexpected messages {our_lines(err)}")

    took, status, out, err = finished(runs["mute"])
    left, first, _, last = heard(runs["mute"].raw)
    if status != 0 or took < 10.5:
        fail(f"mute: status {status} after {took:.2f} s: M ended the show")
    elif first is None or not 2 < last - first < 9:
        fail(f"mute: music heard from {first} to {last} s, expected it muted after about 4 s")
    elif not 0.48 <= level(left, first) / full <= 0.52:
        fail(f"mute: --volume 50 played at {level(left, first) / full:.3f} of the full volume")

    took, status, out, err = finished(runs["short"])
    left, first, _, last = heard(runs["short"].raw)
    if status != 0 or first is None or not 2.8 <= last - first <= 3.2 or our_lines(err):
        fail(f"short: status {status}, music from {first} to {last} s (3 s expected), "
             f"messages {our_lines(err)}")

    took, status, out, err = finished(runs["broken"])
    left, first, _, last = heard(runs["broken"].raw)
    lines = our_lines(err)
    if status != 0 or len(lines) != 1 or "breaks off at" not in lines[0] or BROKEN not in lines[0]:
        fail(f"broken: status {status}, messages {lines}")
    if first is None or not 1 <= last - first <= 3:
        fail(f"broken: music from {first} to {last} s, expected about 2 s of it")

    took, status, out, err = finished(runs["loop"])
    left, first, _, last = heard(runs["loop"].raw)
    if status != 0 or first is None or last - first < 4.5:
        fail(f"loop: status {status}, music from {first} to {last} s, expected over 4.5 s")
    elif longest_gap(left, first, last) > 0.05:
        fail(f"loop: a gap of {longest_gap(left, first, last):.3f} s in the looped music")

    # Silent while held, after a fade; on from the moment held, and ending with the show.
    took, status, out, err = finished(runs["pause"])
    left, first, click, last = heard(runs["pause"].raw)
    if status != 0 or first is None or click is None:
        fail(f"pause: status {status}, music from {first} to {last} s, click at {click}")
    else:
        # The 20 ms that fade out after Pause are heard again as the music fades in.
        gap = longest_gap(left, first, last) + 0.020
        late = click - first - gap - (7.0 - LATENCY)
        # After the hold the music keeps with the show's clock again, which on a loaded machine
        # can take a jump (over 30 ms adrift) and a buffer to settle; the exact point it resumes
        # at is the playhead's own test. Skipping the hold would put the click 1.5 s off.
        if not 1.2 <= gap <= 1.8 or abs(late) > max(SYNC, 0.08):
            fail(f"pause: held {gap:.3f} s, the click {late:+.3f} s off the moment held")
        if not 10.8 <= last - first - gap <= took - gap or took < 11.39 + gap:
            fail(f"pause: {last - first - gap:.2f} s of music besides the hold, the show "
                 f"{took:.2f} s")

    took, status, out, err = finished(runs["no device"])
    lines = our_lines(err)
    if status != 0 or TITLE not in out or len(lines) != 1 or "no audio device" not in lines[0]:
        fail(f"no device: status {status}, messages {lines}")

    wait_for(lambda: os.path.exists(terminal_status), 30, every=0.1)
    with open(terminal_status) as f:
        code, end, start = f.read().split()
    screen = tmux.screen()
    check_show("terminal", terminal_raw, float(end) - float(start), int(code), screen)

    # The lab, on its own once the others are over: a lab that the others' load kept from its
    # pace would hear the click as late as its picture. It opens held 1 s into the show;
    # nothing is heard until Space, then the music from the show's 1 s on, until Esc.
    runs["lab"] = window_run(servers[0], "lab", "--lab", "--at", "71", "--music", TONE)
    wait_for(lambda: shown_window(runs["lab"].env, "--pid", str(runs["lab"].pid)), 30)
    time.sleep(1.5)
    press_on(runs["lab"], "space")
    time.sleep(4)
    press_on(runs["lab"], "Escape")
    took, status, out, err = finished(runs["lab"])
    left, first, click, last = heard(runs["lab"].raw)
    moment = 70 / 70.086  # presentation 71 on the show's clock
    if status != 0 or first is None or click is None or our_lines(err):
        fail(f"lab: status {status}, music from {first} to {last} s, click at {click}, "
             f"messages {our_lines(err)}")
    # From the moment shown at Space; the next presentation, a frame later, comes at once.
    elif abs(click - first - (2.0 - moment - LATENCY - 1 / 70)) > SYNC:
        fail(f"lab: the click {click - first:.3f} s after Space's music began, expected "
             f"{2.0 - moment - LATENCY - 1 / 70:.3f} s")
    elif first < 1.0 or last - first < 3:
        fail(f"lab: music from {first:.2f} to {last:.2f} s of the device's samples")
    elif max(abs(v) for v in left[int(last * RATE) - 96:]) > 0.3 * level(left, first):
        fail("lab: no fade at the end")

    # M in the lab mutes the music as it does in the show: heard from Space for 2 s, then not.
    runs["lab_mute"] = window_run(servers[0], "lab_mute", "--lab", "--at", "71", "--music", TONE)
    wait_for(lambda: shown_window(runs["lab_mute"].env, "--pid", str(runs["lab_mute"].pid)), 30)
    time.sleep(1.5)
    press_on(runs["lab_mute"], "space")
    time.sleep(2)
    press_on(runs["lab_mute"], "m")
    time.sleep(2)
    press_on(runs["lab_mute"], "Escape")
    took, status, out, err = finished(runs["lab_mute"])
    left, first, _, last = heard(runs["lab_mute"].raw)
    # Muted 2 s before Esc, however late the keys came: a second of silence at least before the
    # device's samples end.
    silent = len(left) / RATE - last if last is not None else 0
    if status != 0 or first is None or last - first < 1.0 or silent < 1.0:
        fail(f"lab: M: status {status}, music from {first} to {last} s, then {silent:.2f} s "
             "silent: expected it muted 2 s before Esc")

    # What no timed case needs, once they are over: the broken music with stderr on the
    # terminal (what it says after the show is on the main screen, above the closing text); no
    # sound card, as ALSA sees it (the default device on a card that is not there); and a device
    # that fails mid-show, its file allowed no more than 256 KiB, 0.7 s of its samples.
    broken_tmux, _, broken_status = in_the_terminal("broken", "--music", BROKEN, "--music-start",
                                                    "6", "--key-after", "400", err=False)
    no_card = os.path.join(work, "asound.conf")
    with open(no_card, "w") as f:
        f.write('pcm.!default { type hw card "none" }\nctl.!default { type hw card "none" }\n')
    runs["no card"] = window_run(servers[0], "nocard", "--music", TONE, "--key-after", "0",
                                 driver="alsa", env={"ALSA_CONFIG_PATH": no_card})
    runs["device lost"] = window_run(servers[1], "lost", "--music", TONE, "--key-after", "200",
                                     file_limit=256 * 1024)
    # Without a card ALSA's library would print eight lines of its own: stderr is the
    # program's one line alone.
    took, status, out, err = finished(runs["no card"])
    if (status != 0 or TITLE not in out or len(err.splitlines()) != 1 or
            not err.startswith("velmoran: no audio device for the music (ALSA: ")):
        fail(f"no card: status {status}, stderr {err!r}")

    took, status, out, err = finished(runs["device lost"])
    lines = our_lines(err)
    if (status != 0 or TITLE not in out or len(lines) != 1 or
            not lines[0].startswith("velmoran: the audio device stopped ") or
            "the show goes on silent" not in lines[0]):
        fail(f"device lost: status {status}, messages {lines}")

    wait_for(lambda: os.path.exists(broken_status), 30, every=0.1)
    screen = broken_tmux.screen().splitlines()
    said = [i for i, l in enumerate(screen) if "breaks off at" in l and BROKEN in l]
    title = next((i for i, l in enumerate(screen) if l == TITLE), None)
    if len(said) != 1 or title is None or said[0] > title:
        fail("broken, in the terminal: the warning is not once above the closing text:\n" +
             "\n".join(screen))
    broken_tmux.stop()

finally:
    tmux.stop()
    for s in servers:
        s.stop()

# What cannot be played is refused before any window opens, in one line, with status 1; options
# that make no sense, with status 2.
cases = [
    (["--music", os.path.join(work, "missing.ogg")], 1, "No such file or directory"),
    (["--music", NOT_MEDIA], 1, "is not audio or video that FFmpeg reads"),
    (["--music", NO_AUDIO], 1, "has no audio"),
    (["--music", TONE, "--music-start", "30"], 1, "is past the end of the music"),
    # standard input is a pipe here, which nothing can go back in
    (["--music", "/dev/stdin", "--loop"], 1, "is a pipe, which cannot be played again"),
    (["--music", "/dev/stdin", "--lab"], 1, "is a pipe, which cannot be played again"),
    (["--music", "concat:" + TONE], 1, "No such file or directory"),
    (["--music-start", "5"], 2, "goes with '--music'"),
    (["--music", TONE, "--volume", "300"], 2, "a percentage from 0 to 200"),
    (["--music", TONE, "--frames", os.path.join(work, "frames")], 2, "not with '--frames'"),
]
env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
for args, want, text in cases:
    r = subprocess.run([INTRO, *args], cwd=SOURCE_DIR, env=env, capture_output=True, text=True,
                       input="")
    lines = our_lines(r.stderr)
    if r.returncode != want or not lines or text not in lines[0] or r.stdout:
        fail(f"{args}: status {r.returncode}, stderr {r.stderr!r}, expected {want} and '{text}'")

shutil.rmtree(work, ignore_errors=True)
finish("music: heard with the show in the window and the terminal, muted, looped, refused")
