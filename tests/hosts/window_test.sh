#!/usr/bin/env bash
# The window host in a real X window on a virtual X server: full runs, a SIGTERM mid-run, the
# window closed by the viewer, a display lost mid-run, and no display at all.
set -uo pipefail
intro=$1
source_dir=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=xvfb.sh
source "$here/xvfb.sh"
work=$(mktemp -d)
failures=0
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

printf '%s\n' '     -=VELMORAN=-' '' 'Koodi: Motti' '' 'Kiitokset:' '  Vrok' '  Halmu' '  Osk' \
    '  Tirva' >"$work/closing_text"
closing_text_printed() { cmp -s "$work/out" "$work/closing_text"; }

# Under AddressSanitizer: the D-Bus and GL libraries that SDL loads keep a few blocks to the
# end, which is theirs to do; every other run of the show still checks for leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# The show reads its picture from the current directory, the top of the source tree.
cd "$source_dir"

# -- No display: one line naming the alternative, status 1, before anything is shown.
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$intro" >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 1 ] || fail "no display: status $status, expected 1"
[ -s "$work/out" ] && fail "no display: printed on stdout: $(cat "$work/out")"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "no display: expected one line, got: $(cat "$work/err")"
grep -q -- '--frames DIR' "$work/err" || fail "no display: the message does not name --frames DIR"

start_xvfb 1280x1024x24
xvfb_pid=$server_pid
export DISPLAY=$server_display
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

# -- Runs to the end: status 0 and the closing text.
for options in "--key-after 0 --fps 0" ""; do
    # shellcheck disable=SC2086 # the options are words
    timeout 120 "$intro" $options >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq 0 ] || fail "run '$options': status $status: $(cat "$work/err")"
    closing_text_printed || fail "run '$options': closing text: $(cat "$work/out")"
done

# Starts a slowly paced show and waits until its window is on the screen.
start_slow_show() {
    "$intro" --fps 0.5 >"$work/out" 2>"$work/err" &
    show_pid=$!
    for _ in $(seq 100); do
        xwininfo -root -tree 2>/dev/null | grep -q '"VELMORAN"' && return 0
        sleep 0.1
    done
    fail "the window did not appear"
}

# Waits (5 s at most) for the slow show to end and checks how: the status given, the closing
# text, within a second.
expect_end() {
    local what=$1 expected=$2 started status elapsed_ms
    started=$(date +%s%N)
    for _ in $(seq 50); do
        kill -0 "$show_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$show_pid" 2>/dev/null; then
        fail "$what: still running after 5 s"
        kill -KILL "$show_pid"
    fi
    wait "$show_pid"
    status=$?
    elapsed_ms=$((($(date +%s%N) - started) / 1000000))
    [ "$status" -eq "$expected" ] ||
        fail "$what: status $status, expected $expected: $(cat "$work/err")"
    closing_text_printed || fail "$what: closing text: $(cat "$work/out")"
    [ "$elapsed_ms" -lt 1000 ] || fail "$what: took ${elapsed_ms} ms to end"
}

# -- SIGTERM mid-run: the show winds down at once, prints the closing text, ends with 143.
start_slow_show
kill -TERM "$show_pid"
expect_end "SIGTERM" 143

# -- The viewer closes the window: no more frames, the closing text, status 0.
start_slow_show
python3 "$here/close_window.py" VELMORAN || fail "could not ask the window to close"
expect_end "close" 0

# The display went away: as expect_end with status 1, and one line naming the display.
expect_lost_display() {
    local what=$1 display=$2
    expect_end "$what" 1
    [ "$(cat "$work/err")" = "velmoran: lost the connection to the display '$display'" ] ||
        fail "$what: message: $(cat "$work/err")"
}

# -- The client's connection is cut (xkill).
start_slow_show
xkill -id "$(xwininfo -name VELMORAN | awk '/Window id:/ {print $4}')" >/dev/null 2>&1 ||
    fail "xkill could not cut the connection"
expect_lost_display "xkill" "$DISPLAY"

# -- The X server itself goes away mid-run.
start_xvfb 1280x1024x24
DISPLAY=$server_display start_slow_show
kill -KILL "$server_pid" 2>/dev/null
wait "$server_pid" 2>/dev/null || true
expect_lost_display "server killed" "$server_display"

if [ "$failures" -ne 0 ]; then
    echo "$failures window check(s) failed"
    exit 1
fi
echo "window checks passed"
