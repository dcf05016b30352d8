#!/usr/bin/env python3
"""The program against its own modules damaged or misplaced: cut short, empty, not a module, of
another version, or in a place others can change. Each is one line naming the module and what
is wrong, status 1, nothing of the module run (the loader never opens it), no file written.

Usage: modules_test.py PROGRAM MODULE_DIR SOURCE_DIR"""
import glob
import grp
import os
import pwd
import shutil
import subprocess
import sys
import tempfile

from intro_test import fail, finish

PROGRAM, MODULES, SOURCE = (os.path.abspath(a) for a in sys.argv[1:4])


def cut(fraction=None, size=None):
    def damage(path):
        with open(path, "r+b") as f:
            f.truncate(size if size is not None else os.path.getsize(path) // fraction)
    return damage


def write(data):
    def damage(path):
        with open(path, "wb") as f:
            f.write(data)
    return damage


def version(text):
    def damage(path):
        with tempfile.NamedTemporaryFile() as v:
            v.write(text.encode() + b"\0")
            v.flush()
            subprocess.run(["objcopy", f"--update-section=.velmoran_version={v.name}", path],
                           check=True)
    return damage


def chmod(mode, where="module"):
    def damage(path):
        os.chmod(path if where == "module" else os.path.dirname(path), mode)
    return damage


def other_group(path):
    """Group-writable by a group that is not its owner's own."""
    own = pwd.getpwuid(os.stat(path).st_uid).pw_gid
    other = next(g.gr_gid for g in grp.getgrall() if g.gr_gid != own)
    os.chown(path, -1, other)
    os.chmod(path, 0o775)


def run_with(module):
    """The options that make a run open `module`, writing into `out`."""
    if module == "music":
        return lambda out: ["--video", out, "--music", os.path.join(SOURCE, "intro.pcx")]
    if module == "window":
        return lambda out: ["--window"]
    return lambda out: ["--video", out]


cases = [
    # module, what is done to it, what the line says after "cannot load the M module: "
    ("recorder", cut(size=4096), "{} is damaged: cut short at 4096 bytes"),
    ("music", cut(fraction=100), "{} is damaged: cut short at"),
    ("window", cut(size=4096), "{} is damaged: cut short at 4096 bytes"),
    ("recorder", cut(fraction=2), "{} is damaged: cut short at"),
    ("recorder", write(b""), "{} is not a module for this machine"),
    ("recorder", write(b"#!/bin/sh\necho not a module\n" * 10), "{} is not a module"),
    ("recorder", version("0.9.0"), "it is version 0.9.0, the program "),
    ("music", version("9.9.9"), "it is version 9.9.9, the program "),
    ("recorder", chmod(0o757, "folder"), "'{dir}' can be written by anyone, so the module"),
    ("recorder", chmod(0o777), "'{}' can be written by anyone"),
    ("recorder", other_group, "'{}' can be written by its group, which is not its owner's"),
]
for module, damage, said in cases:
    # A prefix of its own, as the install lays it out: bin/velmoran beside lib/velmoran/.
    prefix = tempfile.mkdtemp(prefix="intro-modules-")
    try:
        os.chmod(prefix, 0o755)
        os.makedirs(os.path.join(prefix, "bin"))
        shutil.copy(PROGRAM, os.path.join(prefix, "bin"))
        folder = os.path.join(prefix, "lib", "velmoran")
        os.makedirs(folder)
        for so in glob.glob(os.path.join(MODULES, "*.so")):
            shutil.copy(so, folder)
        path = os.path.join(folder, module + ".so")
        damage(path)
        name = f"{module}.so, {said.format('M', dir='F')}"
        out = os.path.join(prefix, "out.mkv")
        trace = os.path.join(prefix, "ld")
        # The loader's own record of what it opened: a module refused is never among them.
        env = dict(os.environ, DISPLAY=":99", LD_DEBUG="files", LD_DEBUG_OUTPUT=trace)
        p = subprocess.run([os.path.join(prefix, "bin", "velmoran")] + run_with(module)(out),
                           cwd=SOURCE, env=env, capture_output=True, text=True, timeout=60)
        want = f"velmoran: cannot load the {module} module: " + said.format(path, dir=folder)
        if p.returncode != 1 or len(p.stderr.splitlines()) != 1 or not p.stderr.startswith(want):
            fail(name, f"status {p.returncode}, stderr {p.stderr!r}, expected {want!r}")
        opened = "".join(open(f).read() for f in glob.glob(trace + ".*"))
        if f"{module}.so" in opened:
            fail(name, "the loader opened the module")
        if os.path.exists(out):
            fail(name, "a video was written")
    finally:
        shutil.rmtree(prefix, ignore_errors=True)

# The same modules in a place only their owner can change load and play.
prefix = tempfile.mkdtemp(prefix="intro-modules-")
os.makedirs(os.path.join(prefix, "bin"))
shutil.copy(PROGRAM, os.path.join(prefix, "bin"))
shutil.copytree(MODULES, os.path.join(prefix, "lib", "velmoran"))
os.chmod(os.path.join(prefix, "lib", "velmoran", "recorder.so"), 0o775)  # the owner's group
out = os.path.join(prefix, "out.mkv")
p = subprocess.run([os.path.join(prefix, "bin", "velmoran"), "--video", out, "--until", "2"],
                   cwd=SOURCE, capture_output=True, text=True, timeout=60)
if p.returncode != 0 or not os.path.exists(out):
    fail("whole modules under a sticky /tmp", f"status {p.returncode}, stderr {p.stderr!r}")
shutil.rmtree(prefix, ignore_errors=True)

finish("module cases passed", "module case(s)")
