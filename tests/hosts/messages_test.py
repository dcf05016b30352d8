#!/usr/bin/env python3
"""What the program's and the build tools' messages show of outside input: each kind of input
(an option's value, an unknown option, an argument after --, the --frames and --video targets,
the display's name, a tool's file name and options) carrying an escape sequence, a bell, a
newline, bytes that are not UTF-8 and valid UTF-8. Every message is one line (and the usage
hint), valid UTF-8 with no control byte in it, the outside bytes escaped and UTF-8 kept.

Usage: messages_test.py VELMORAN MAKE_PICTURE FRAME_STEPS SOURCE_DIR (with a display, for
--renderer)"""
import os
import shutil
import subprocess
import sys
import tempfile

from intro_test import fail, finish

PROGRAM, MAKE_PICTURE, FRAME_STEPS, SOURCE = (os.fsencode(os.path.abspath(p))
                                              for p in sys.argv[1:5])

# What a value carries, and how a message shows it.
CARRIED = [
    ("ESC", b"\x1b]0;PWNED\x07\x1b[31mRED", r"\033]0;PWNED\a\033[31mRED"),
    ("BEL", b"ring\x07", r"ring\a"),
    ("newline", b"two\nlines", r"two\nlines"),
    ("invalid UTF-8", b"caf\xe9\xff", r"caf\xe9\xff"),
    ("valid UTF-8", "café €".encode(), "café €"),
]

HINT = "Try 'velmoran --help' for more information.\n"


def usage(message):
    return f"velmoran: {message}", HINT


# Each kind of input: its name, the command and environment that carry the value `v`, and the
# start of the message (with `s`, the value as shown) and the lines after it.
def value_of(option):
    return (f"the value of {option}", lambda v: ([PROGRAM, option.encode() + b"=" + v], {}),
            lambda s: usage(f"invalid value '{s}' for '{option}': "))


KINDS = [value_of(o) for o in
         ("--fps", "--key-after", "--draw", "--scale", "--window", "--aspect", "--pace",
          "--vsync")] + [
    ("an unknown option", lambda v: ([PROGRAM, b"--" + v], {}),
     lambda s: usage(f"unknown option '--{s}'")),
    ("an argument after --", lambda v: ([PROGRAM, b"--", v], {}),
     lambda s: usage(f"unexpected argument '{s}' after '--'")),
    ("the --frames directory", lambda v: ([PROGRAM, b"--frames", b"/dev/null/" + v], {}),
     lambda s: (f"velmoran: cannot create directory '/dev/null/{s}': Not a directory",)),
    ("the --video file", lambda v: ([PROGRAM, b"--video", b"/dev/null/" + v + b".mkv"], {}),
     lambda s: (f"velmoran: cannot write '/dev/null/{s}.mkv': Not a directory",)),
    ("the renderer's name", lambda v: ([PROGRAM, b"--window", b"--renderer", v], {}),
     lambda s: (f"velmoran: no renderer '{s}' here (there are ",)),
    ("the display's name", lambda v: ([PROGRAM, b"--window"], {b"DISPLAY": v}),
     lambda s: (f"velmoran: cannot open a window on DISPLAY '{s}': ",)),
    ("make_picture's source", lambda v: ([MAKE_PICTURE, v + b".txt", b"out.pcx"], {}),
     lambda s: (f"make_picture: {s}.txt: cannot be read",)),
    ("make_picture's options", lambda v: ([MAKE_PICTURE, b"--" + v, b"a", b"b"], {}),
     lambda s: (f"make_picture: unknown option '--{s}'",
                "Try 'make_picture --help' for more information.\n")),
    ("frame_steps's frame", lambda v: ([FRAME_STEPS, v, b"out"], {}),
     lambda s: (f"frame_steps: '{s}' is not a frame",)),
]

# Runs where the picture is, so that nothing but the message ends a run.
work = tempfile.mkdtemp(prefix="velmoran-messages-test-")
shutil.copy(os.path.join(os.fsdecode(SOURCE), "intro.pcx"), work)
for kind, command, expected in KINDS:
    for carried, value, shown in CARRIED:
        args, env_set = command(value)
        env = os.environb.copy()
        env.update(env_set)
        run = subprocess.run(args, cwd=work, env=env, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=30)
        case = f"{kind} with {carried}"
        first, *rest = expected(shown)
        try:
            err = run.stderr.decode("utf-8")
        except UnicodeDecodeError:
            err = None
        if run.returncode == 0:
            fail(case, "status 0")
        elif err is None:
            fail(case, f"stderr is not UTF-8: {run.stderr!r}")
        elif any(ord(c) < 0x20 and c != "\n" or 0x7F <= ord(c) < 0xA0 for c in err):
            fail(case, f"a control character reached stderr: {err!r}")
        elif not (err.startswith(first) and err.endswith("\n" + "".join(rest)) and
                  err.count("\n") == 1 + len(rest)):
            fail(case, f"stderr {err!r}, expected {first!r}... then {rest!r}")
        if os.listdir(work) != ["intro.pcx"]:
            fail(case, f"left {os.listdir(work)}")
shutil.rmtree(work)

finish(f"messages: {len(KINDS) * len(CARRIED)} cases, every outside byte escaped",
       f"of {len(KINDS) * len(CARRIED)} message checks")
