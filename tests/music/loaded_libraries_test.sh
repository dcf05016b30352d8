#!/usr/bin/env bash
# The music's libraries (FFmpeg's, SDL's) are loaded only by a run with --music: --version and a
# run into files load none of them, and --music opens its module.
set -euo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "loaded libraries: $*" >&2; exit 1; }

# The libraries the dynamic loader opened for a run, one a line.
loaded() { LD_DEBUG=libs "$program" "$@" 2>&1 >/dev/null | sed -n 's/.*calling init: //p' || true; }

for run in "--version" "--frames $work/frames --until 2"; do
    # shellcheck disable=SC2086
    libraries=$(loaded $run)
    [ -n "$libraries" ] || fail "'$run' reported no libraries at all"
    if grep -E 'libav|libsw|SDL|music\.so' <<<"$libraries"; then
        fail "'$run' loaded the music's libraries"
    fi
done
libraries=$(loaded --music "$work/missing.ogg")
grep -q 'lib/velmoran/music\.so' <<<"$libraries" || fail "--music did not open the music's module"
grep -q 'libavformat' <<<"$libraries" || fail "--music did not load FFmpeg's libraries"
echo "loaded libraries: the music's only with --music"
