#!/usr/bin/env bash
# The window host in a real X window on a virtual X server: full runs, a SIGTERM or Ctrl+C
# mid-run, the window closed by the viewer, a display lost mid-run, and no display at all; a
# window too large for the screen kept on it; and the desktop entry's command, which holds the
# closing text on the window's text screen until a key or a click. With WINDOW_SHOTS=DIR, the
# text screen's picture is kept there.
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

# Starts a slowly paced show (a frame every 5 s, so that ending at once is not ending at the
# next frame) and waits until its window is on the screen: a minute at most, as a loaded machine
# may take.
start_slow_show() {
    "$intro" --fps 0.2 >"$work/out" 2>"$work/err" &
    show_pid=$!
    for _ in $(seq 600); do
        xwininfo -root -tree 2>/dev/null | grep -q '"VELMORAN"' && return 0
        sleep 0.1
    done
    fail "the window did not appear"
}

# Waits (20 s at most) for the slow show to end and checks how: the status given, the closing
# text, within 3 s (before the next frame would be due).
expect_end() {
    local what=$1 expected=$2 started status elapsed_ms
    started=$(date +%s%N)
    for _ in $(seq 200); do
        kill -0 "$show_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$show_pid" 2>/dev/null; then
        fail "$what: still running after 20 s"
        kill -KILL "$show_pid"
    fi
    wait "$show_pid"
    status=$?
    elapsed_ms=$((($(date +%s%N) - started) / 1000000))
    [ "$status" -eq "$expected" ] ||
        fail "$what: status $status, expected $expected: $(cat "$work/err")"
    closing_text_printed || fail "$what: closing text: $(cat "$work/out")"
    [ "$elapsed_ms" -lt 3000 ] || fail "$what: took ${elapsed_ms} ms to end"
}

# -- SIGTERM mid-run: the show winds down at once, prints the closing text, ends with 143.
start_slow_show
kill -TERM "$show_pid"
expect_end "SIGTERM" 143

# -- Ctrl+C in the window is no key of the PC: it ends the show at once, as in a terminal.
start_slow_show
sleep 1
xdotool search --name '^VELMORAN$' windowactivate --sync 2>/dev/null # no window manager: it has the focus
xdotool key ctrl+c || fail "could not press Ctrl+C in the window"
expect_end "Ctrl+C" 130

# -- A window larger than the screen is made smaller in whole steps, and says so.
"$intro" --window-scale 8 --fps 1 >"$work/out" 2>"$work/err" &
show_pid=$!
geometry=
for _ in $(seq 300); do
    geometry=$(xwininfo -name VELMORAN 2>/dev/null |
        awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
             /Width:/ {w=$2} /Height:/ {h=$2} END {if (w) print x, y, w, h}')
    [ -n "$geometry" ] && break
    sleep 0.1
done
kill -TERM "$show_pid"
wait "$show_pid"
read -r x y w h <<<"$geometry"
[ "$w" = 1280 ] && [ "$h" = 960 ] && [ "$x" -ge 0 ] && [ "$y" -ge 0 ] &&
    [ $((y + h)) -le 1024 ] || fail "--window-scale 8 on 1280x1024: the window at '$geometry'"
[ "$(head -n1 "$work/err")" = "velmoran: --window-scale 8 would be larger than the screen (1280x1024); \
the window is 4 times 320x240" ] || fail "--window-scale 8: said: $(cat "$work/err")"

# -- The desktop entry's command: after the show (cut short by --key-after) the closing text
# stays on the window's text screen, grey on black in 80 columns, and on stdout, until a key
# (or a click), which ends the run with status 0.
exec_line=$(sed -n 's/^Exec=velmoran //p' "$source_dir/dist/velmoran.desktop")
[[ " $exec_line " == *" --hold "* ]] || fail "the desktop entry does not pass --hold: '$exec_line'"
for answer in key click; do
    # shellcheck disable=SC2086 # the entry's options are words
    "$intro" $exec_line --key-after 1 >"$work/out" 2>"$work/err" &
    show_pid=$!
    for _ in $(seq 600); do
        closing_text_printed && break
        sleep 0.1
    done
    closing_text_printed || fail "--hold: no closing text on stdout: $(cat "$work/out")"
    sleep 2
    kill -0 "$show_pid" 2>/dev/null || fail "--hold: the window did not stay"
    id=$(xwininfo -name VELMORAN 2>/dev/null | awk '/Window id:/ {print $4}')
    import -window "$id" "$work/text.png" 2>/dev/null || fail "--hold: no picture of the window"
    [ -n "${WINDOW_SHOTS:-}" ] && mkdir -p "$WINDOW_SHOTS" && cp "$work/text.png" "$WINDOW_SHOTS/"
    # Grey on black: no colour, nothing lighter than the text's grey, and the grey itself.
    read -r saturation brightest < <(convert "$work/text.png" -colorspace HSL -format \
        '%[fx:maxima.g] %[fx:maxima.b]\n' info: 2>/dev/null)
    awk -v s="$saturation" -v b="$brightest" 'BEGIN {exit !(s < 0.02 && b > 0.6 && b < 0.7)}' ||
        fail "--hold: not grey on black (saturation $saturation, lightest $brightest)"
    # The title's lit pixels span its 12 characters from column 5 of 80 on the top row, and
    # nothing is lit below the ninth of the 25 rows.
    read -r ww wh < <(identify -format '%w %h\n' "$work/text.png")
    title=$(convert "$work/text.png" -crop "${ww}x$((wh / 25))+0+0" -trim -format '%X %w' info: |
        tr -d '+')
    read -r left width <<<"$title"
    awk -v l="$left" -v w="$width" -v c="$ww" \
        'BEGIN {exit !(l > c * 4.9 / 80 && l < c * 5.3 / 80 && w > c * 11.5 / 80 && w <= c * 12 / 80)}' ||
        fail "--hold: the title is at '$title' of $ww, not columns 5 to 16 of 80"
    below=$(convert "$work/text.png" -crop "${ww}x$((wh * 15 / 25))+0+$((wh * 10 / 25))" \
        -format '%[fx:maxima]' info:)
    [ "$below" = 0 ] || fail "--hold: lit pixels below the ninth row"
    xdotool search --name '^VELMORAN$' windowactivate --sync 2>/dev/null
    if [ "$answer" = key ]; then
        xdotool key space
    else
        xdotool mousemove --window "$id" 100 100 click 1
    fi
    expect_end "--hold, then a $answer" 0
done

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
