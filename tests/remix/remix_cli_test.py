"""--remix from the command line: every refusal is one line naming the file, the line and what
is wrong, status 2, and nothing written; a remix's closing text on standard output with
--frames and --video; its title on the window under a virtual X server; the lab's copied
command carrying it.
Usage: remix_cli_test.py PROGRAM SOURCE_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from intro_test import Xvfb, fail, finish, press, shown_window, wait_for

program, source = sys.argv[1], sys.argv[2]

EMBERS_CLOSING = ("      -=EMBERS=-\n\nMade with velmoran --remix\n\nThanks:\n  The fire\n"
                  "  The ring of balls\n")


def run(*args, timeout=120, **kw):
    return subprocess.run([program, *args], capture_output=True, text=True, timeout=timeout, **kw)


work = tempfile.mkdtemp(prefix="remix-cli-")
try:
    shutil.copy(os.path.join(source, "tests/remix/white_disc.png"), work)
    shutil.copy(os.path.join(source, "tests/remix/embers.remix"), work)
    embers = os.path.join(work, "embers.remix")
    fifo = os.path.join(work, "fifo.png")
    os.mkfifo(fifo)
    os.mkdir(os.path.join(work, "folder.png"))
    with open(os.path.join(work, "notes.png"), "w") as f:
        f.write("not a picture\n")

    def remix(name, text):
        path = os.path.join(work, name)
        with open(path, "wb") as f:
            f.write(text.encode() if isinstance(text, str) else text)
        return path

    cases = [  # file's text, what stderr's one line says after "velmoran: FILE:"
        ("colour: red\n", "1: unknown key 'colour': a remix has message, credits, closing, "
         "picture and picture-data"),
        ("credits: a\ncredits: b\ncredits: c\n",
         "3: a third 'credits:' line; the credits have two lines"),
        ("message: " + "x" * 39 + "\n",
         "1: the line has 39 characters, and the message's line on the screen holds 38"),
        ("# fine\nmessage: Hyv\u00e4\n", "2: '\u00e4' (U+00E4) has no glyph in the font, which "
         "has the characters from space to 'z'"),
        ("message: a\x1bb\n", "1: '\\033' (U+001B) has no glyph in the font, which has the "
         "characters from space to 'z'"),
        ("picture: missing.png\n", "1: the picture '" + work + "/missing.png' cannot be read: "
         "No such file or directory"),
        ("picture: fifo.png\n", "1: the picture '" + work + "/fifo.png' cannot be read: "
         "not a regular file"),
        ("picture: folder.png\n", "1: the picture '" + work + "/folder.png' cannot be read: "
         "not a regular file"),
        ("\n\npicture: notes.png\n", "3: the picture '" + work + "/notes.png' cannot be shown: "
         "not a PCX, PNG or JPEG picture"),
    ]
    out = os.path.join(work, "frames")
    for text, says in cases:
        path = remix("bad.remix", text)
        started = time.monotonic()
        r = run("--remix", path, "--frames", out)
        want = f"velmoran: {path}:{says}\n"
        if r.returncode != 2 or r.stderr != want or r.stdout != "" or os.path.exists(out):
            fail(f"{text!r}: status {r.returncode}, stderr {r.stderr!r} (wanted {want!r}), "
                 f"stdout {r.stdout!r}, frames written: {os.path.exists(out)}")
        if time.monotonic() - started > 30:
            fail(f"{text!r}: took {time.monotonic() - started:.0f} s: waited on something")
    for path, says in [(os.path.join(work, "none.remix"), "cannot be read: No such file or "
                        "directory"), (fifo, "cannot be read: not a regular file")]:
        r = run("--remix", path, "--frames", out)
        if r.returncode != 2 or r.stderr != f"velmoran: {path}: {says}\n":
            fail(f"{path}: status {r.returncode}, stderr {r.stderr!r}")

    # Ours through --frames and --video: the closing text is the remix's, and nothing says the
    # original's name.
    r = run("--remix", embers, "--frames", out)
    if r.returncode != 0 or r.stdout != EMBERS_CLOSING or r.stderr:
        fail(f"--frames: status {r.returncode}, stdout {r.stdout!r}, stderr {r.stderr!r}")
    if len(os.listdir(out)) != 795:
        fail(f"--frames wrote {len(os.listdir(out))} files")
    video = os.path.join(work, "embers.mkv")
    r = run("--remix", embers, "--video", video, "--at", "6:1", "--until", "6:20")
    if r.returncode != 0 or r.stdout != EMBERS_CLOSING or not os.path.getsize(video):
        fail(f"--video: status {r.returncode}, stdout {r.stdout!r}, stderr {r.stderr!r}")

    # The window's title is the remix's; a key ends it with the remix's closing text.
    with Xvfb() as server:
        env = dict(server.env, SDL_AUDIODRIVER="dummy")
        p = subprocess.Popen([program, "--window", "--remix", embers, "--renderer", "software"],
                             env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        window = wait_for(lambda: shown_window(env, "--name", "^-=EMBERS=-$"), 30)
        if not window:
            fail("no window titled -=EMBERS=-")
            p.kill()
        else:
            if said := press(env, window, "x"):
                fail(f"x not pressed: {said}")
        stdout, stderr = p.communicate(timeout=60)
        if window and (p.returncode != 0 or stdout != EMBERS_CLOSING):
            fail(f"window: status {p.returncode}, stdout {stdout!r}, stderr {stderr!r}")
finally:
    shutil.rmtree(work, ignore_errors=True)

finish("remix from the command line: refusals, --frames, --video and the window's title")
