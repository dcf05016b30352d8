#!/usr/bin/env bash
# option_docs check fails when the README's tables or the manual page say one word other than
# the option rows or the table of keys do, and passes on the committed files.
# Usage: option_docs_test.sh OPTION_DOCS SOURCE_DIR
set -euo pipefail
tool=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "option_docs_test: $*" >&2; exit 1; }

cp "$source/README.md" "$source/dist/velmoran.6" "$work/"
"$tool" check "$work/README.md" "$work/velmoran.6" || fail "the committed files do not pass"
# One word of one option's text, in each file in turn.
sed 's/start the window full screen/start the window maximised/' "$source/README.md" >"$work/README.md"
cmp -s "$source/README.md" "$work/README.md" && fail "the README has no --fullscreen row to change"
if "$tool" check "$work/README.md" "$work/velmoran.6" 2>"$work/err"; then
    fail "a changed word in the README passed"
fi
grep -q "README.md says of the options other than --help does" "$work/err" || fail "$(cat "$work/err")"
cp "$source/README.md" "$work/"
sed "s/Start the window full screen/Start the window maximised/" "$source/dist/velmoran.6" >"$work/velmoran.6"
cmp -s "$source/dist/velmoran.6" "$work/velmoran.6" && fail "the manual has no --fullscreen text to change"
if "$tool" check "$work/README.md" "$work/velmoran.6" 2>"$work/err"; then
    fail "a changed word in the manual page passed"
fi
grep -q "velmoran.6 says of the options other than --help does" "$work/err" || fail "$(cat "$work/err")"
# One word of a key's, of the show's and of the lab's in the README and of the show's in the
# manual: each fails, naming its part.
changed() { # FILE SED-SCRIPT WHAT
    cp "$source/README.md" "$source/dist/velmoran.6" "$work/"
    sed -i "$2" "$work/$1"
    cmp -s "$work/$1" "$source/${1/velmoran.6/dist/velmoran.6}" && fail "$3: nothing to change in $1"
    if "$tool" check "$work/README.md" "$work/velmoran.6" 2>"$work/err"; then
        fail "$3: a changed word in $1 passed"
    fi
    grep -q "$1 says of $3 other than their table does" "$work/err" || fail "$(cat "$work/err")"
}
changed README.md 's/| holds the show and its music until Pause again/| holds the show until Pause again/' "the keys"
changed README.md 's/| plays slower, down to a frame a second/| plays slower/' "the lab's keys"
changed velmoran.6 's/^In the window: holds the show and its music/In the window: holds the show/' "the keys"
cp "$source/README.md" "$work/"
# write makes them agree again.
"$tool" write "$work/README.md" "$work/velmoran.6"
cmp -s "$source/dist/velmoran.6" "$work/velmoran.6" || fail "write did not give back the manual page"
echo "option_docs_test: passed"
