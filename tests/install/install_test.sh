#!/usr/bin/env bash
# The install as a user gets it: `cmake --install` into a temporary prefix, the show played
# from the install in a folder without intro.pcx (the same 795 frames as from the source tree),
# the installed program moved to another prefix (its hosts' modules with it, one missing
# refused in one line), the picture looked for in the current folder first (a link to nothing
# refused, not passed over) and the original's message when there is none anywhere, its
# messages in its own name; the screensaver's link and description in the saver's folders, the
# hack finding the picture and the modules through its link; the manual page and the desktop
# entry checked with their tools.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install_test: $*" >&2; exit 1; }
for tool in mandoc groff man desktop-file-validate; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup test installs it)"
done

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
program=$prefix/bin/velmoran
[ -x "$program" ] || fail "no program at bin/velmoran"
cmp -s "$prefix/share/velmoran/intro.pcx" "$source/intro.pcx" || fail "share/velmoran/intro.pcx is not the picture"
page=$prefix/share/man/man6/velmoran.6
entry=$prefix/share/applications/velmoran.desktop
[ -f "$page" ] || fail "no manual page at share/man/man6/velmoran.6"
[ -f "$entry" ] || fail "no desktop entry at share/applications/velmoran.desktop"
hack=$prefix/libexec/xscreensaver/velmoran
[ "$(readlink "$hack")" = ../../bin/velmoran ] || fail "libexec/xscreensaver/velmoran is not a relative link to the program"
for doc in README.md how-it-works.md img/fade.png; do
    [ -f "$prefix/share/doc/velmoran/$doc" ] || fail "no share/doc/velmoran/$doc"
done
config=$prefix/share/xscreensaver/config/velmoran.xml
python3 -c 'import sys, xml.etree.ElementTree as t; r = t.parse(sys.argv[1]).getroot()
assert r.tag == "screensaver" and r.get("name") == "velmoran", r.attrib
assert r.find("command").get("arg") == "--root" and r.find("_description").text.strip()' "$config" ||
    fail "share/xscreensaver/config/velmoran.xml is not the hack's description"

# The show from the install, in an empty folder, is the show from the source tree.
mkdir "$work/elsewhere" "$work/reference"
(cd "$source" && "$build/bin/velmoran" --frames "$work/reference/frames" >"$work/reference/out")
(cd "$work/elsewhere" && "$program" --frames frames >out 2>err) || fail "the installed show failed: $(cat "$work/elsewhere/err")"
[ ! -s "$work/elsewhere/err" ] || fail "the installed show wrote to stderr: $(cat "$work/elsewhere/err")"
count=$(find "$work/elsewhere/frames" -name 'frame-*.png' | wc -l)
[ "$count" -eq 795 ] || fail "the installed show wrote $count frames, not 795"
diff -rq "$work/reference/frames" "$work/elsewhere/frames" >/dev/null || fail "the installed show's frames differ from the source tree's"
cmp -s "$work/reference/out" "$work/elsewhere/out" || fail "the installed show's closing text differs"

# Moved to another prefix, it finds its own picture beside it.
mv "$prefix" "$work/moved"
program=$work/moved/bin/velmoran
(cd "$work/elsewhere" && "$program" --frames cut --key-after 0 >/dev/null) || fail "the moved install did not play"
count=$(find "$work/elsewhere/cut" -name 'frame-*.png' | wc -l)
[ "$count" -eq 105 ] || fail "the moved install wrote $count frames, not the 105 of a show cut at once"

# Its hosts' modules come from the moved prefix too; one missing is one line and status 1.
for module in window terminal recorder music; do
    [ -f "$work/moved/lib/velmoran/$module.so" ] || fail "no module at lib/velmoran/$module.so"
done
(cd "$work/elsewhere" && "$program" --video cut.mkv --key-after 0 >/dev/null 2>err) ||
    fail "the moved install did not record: $(cat "$work/elsewhere/err")"
[ -s "$work/elsewhere/cut.mkv" ] || fail "the moved install wrote no video"
mv "$work/moved/lib/velmoran/recorder.so" "$work/recorder.so"
status=0
(cd "$work/elsewhere" && "$program" --video none.mkv >/dev/null 2>err) || status=$?
[ "$status" -eq 1 ] && [ "$(wc -l <"$work/elsewhere/err")" -eq 1 ] &&
    grep -q "^velmoran: cannot load the recorder module: $work/moved/lib/velmoran/recorder.so: " "$work/elsewhere/err" ||
    fail "a missing module ended with status $status, saying: $(cat "$work/elsewhere/err")"
[ ! -e "$work/elsewhere/none.mkv" ] || fail "a missing module left a video behind"
mv "$work/recorder.so" "$work/moved/lib/velmoran/recorder.so"

# The hack, run from the saver's folder through its link, finds the picture and the modules.
(cd "$work/elsewhere" && "$work/moved/libexec/xscreensaver/velmoran" --video hack.mkv --key-after 0 >/dev/null 2>err) ||
    fail "the hack did not play: $(cat "$work/elsewhere/err")"
[ -s "$work/elsewhere/hack.mkv" ] || fail "the hack wrote no video"

# The current folder's picture comes first, even a broken one.
mkdir "$work/broken"
: >"$work/broken/intro.pcx"
status=0
(cd "$work/broken" && "$program" --frames f >/dev/null 2>err) || status=$?
[ "$status" -eq 1 ] && [ "$(cat "$work/broken/err")" = "Tiedoston intro.pcx otsikko on vajaa!!" ] ||
    fail "a broken intro.pcx in the current folder was not the one read (status $status: $(cat "$work/broken/err"))"

# A link to nothing is there too: refused as unreadable, not passed over for the installed copy.
mkdir "$work/dangling"
ln -s nowhere.pcx "$work/dangling/intro.pcx"
status=0
(cd "$work/dangling" && "$program" --frames f >/dev/null 2>err) || status=$?
[ "$status" -eq 1 ] && [ "$(cat "$work/dangling/err")" = "Tiedostoa intro.pcx ei voi lukea!!" ] ||
    fail "a dangling intro.pcx link said (status $status): $(cat "$work/dangling/err")"

# The installed program calls itself by its name: the usage line, a refusal and its hint.
usage=$("$program" --help)
[ "${usage%%$'\n'*}" = "Usage: velmoran [OPTION]..." ] || fail "--help begins: ${usage%%$'\n'*}"
status=0
"$program" --bogus >/dev/null 2>"$work/err" || status=$?
[ "$status" -eq 2 ] && [ "$(cat "$work/err")" = "velmoran: unknown option '--bogus'
Try 'velmoran --help' for more information." ] || fail "an unknown option said (status $status): $(cat "$work/err")"
status=0
"$program" --frames /dev/null/f >/dev/null 2>"$work/err" || status=$?
[ "$status" -eq 1 ] && [ "$(cat "$work/err")" = "velmoran: cannot create directory '/dev/null/f': Not a directory" ] ||
    fail "a refused --frames said (status $status): $(cat "$work/err")"

# Neither here nor installed: the original's message, byte for byte, then a line on where the
# program looked, and nothing on stdout.
rm "$work/moved/share/velmoran/intro.pcx"
status=0
(cd "$work/elsewhere" && "$program" --frames none >out 2>err) || status=$?
[ "$status" -eq 1 ] || fail "a missing picture ended with status $status, not 1"
printf "Tiedosto intro.pcx puuttuu!!\nvelmoran: no intro.pcx in the current folder ('%s') nor in the installed program's data ('%s')\n" \
    "$(cd "$work/elsewhere" && pwd -P)" "$(cd "$work/moved/share/velmoran" && pwd -P)" |
    cmp -s - "$work/elsewhere/err" || fail "a missing picture said: $(cat "$work/elsewhere/err")"
[ ! -s "$work/elsewhere/out" ] || fail "a missing picture printed on stdout"
[ ! -e "$work/elsewhere/none" ] || fail "a missing picture left a frames folder behind"

# The manual page: clean for both formatters, and naming every option of --help.
page=$work/moved/share/man/man6/velmoran.6
lint=$(mandoc -Tlint -Wall "$page" 2>&1) || fail "mandoc: $lint"
lint=$(groff -ww -man -z "$page" 2>&1) && [ -z "$lint" ] || fail "groff: $lint"
MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q '^NAME' || fail "man -l shows no NAME section"
for option in $("$program" --help | grep -oE '^  (-[a-zA-Z-]+, )?--[a-z-]+' | grep -oE -- '--[a-z-]+'); do
    grep -qF -- "${option//-/\\-}" "$page" || fail "the manual page does not describe $option"
done

# The desktop entry: valid, starting the installed program by name, with its icon and class.
entry=$work/moved/share/applications/velmoran.desktop
lint=$(desktop-file-validate "$entry" 2>&1) && [ -z "$lint" ] || fail "desktop-file-validate: $lint"
grep -qxE 'Exec=velmoran( .*)?' "$entry" || fail "the desktop entry does not run velmoran"
grep -qx 'Icon=velmoran' "$entry" || fail "the desktop entry has no Icon=velmoran"
grep -qx 'StartupWMClass=velmoran' "$entry" || fail "the desktop entry has no StartupWMClass=velmoran"
icon=$work/moved/share/icons/hicolor/64x64/apps/velmoran.png
[ "$(head -c 8 "$icon" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    fail "no icon as a PNG at share/icons/hicolor/64x64/apps/velmoran.png"
echo "install_test: the install in a temporary prefix plays, moves, and documents itself"
