#!/usr/bin/env bash
# The window under a virtual X server: its sizes and scaling from SDL's own numbers (the window
# prints its window, output and drawn rectangle when INTRO_WINDOW_REPORT is set); its name,
# class and icon; the rows of --integer-scale, each a whole number of pixels high; and the
# screenshot keys: F12's PNG is the frame --frames writes under that number at 4:3, each pixel
# 5x6, Shift+F12's that frame itself, and the show goes on. With WINDOW_SHOTS=DIR, a picture
# of the screen in each mode is kept there.
set -uo pipefail
intro=$(realpath "$1")
source_dir=$(realpath "$2")
work=$(mktemp -d)
failures=0
xvfb_pid=
show_pid=
wm_pid=
cleanup() {
    [ -n "$show_pid" ] && kill "$show_pid" 2>/dev/null
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# A virtual X server of 1920x1200 on a free display, white behind the window.
# shellcheck source=xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
start_xvfb 1920x1200x24 -wr
xvfb_pid=$server_pid
export DISPLAY=$server_display
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

# The show runs where a viewer would run it: a folder with the picture, screenshots go there.
mkdir "$work/here"
cp "$source_dir/intro.pcx" "$work/here/"
cd "$work/here" || exit 1

# Waits for the window's report to settle (60 s at most: a loaded machine is slow to map a
# window); the last one in $report. A full screen or a resize comes as a second report, so the
# report is taken once it has not changed for a second.
wait_for_report() {
    report=
    local last="" same=0
    for _ in $(seq 600); do
        report=$(grep '^velmoran: window ' "$work/err" | tail -n1)
        if [ -n "$report" ] && [ "$report" = "$last" ]; then
            same=$((same + 1))
            [ $same -ge 10 ] && return
        else
            same=0
        fi
        last=$report
        sleep 0.1
    done
}

# -- Each size option: the window's size and the rectangle drawn, as SDL has them. Full
# screen needs a window manager to make the window as large as the screen; from there on one
# runs.
# options | the report's start
modes=(
    "|window 960x720, output 960x720, drawn 960x720 at 0,0, software"
    "--window 800x500|window 800x500, output 800x500, drawn 666x500 at 67,0, software"
    "--window-scale 2|window 640x480, output 640x480, drawn 640x480 at 0,0, software"
    "--window-scale 5 --integer-scale|window 1600x1200, output 1600x1200, drawn 1600x1200 at 0,0,"
    "--integer-scale|window 960x720, output 960x720, drawn 800x600 at 80,60,"
    "--window 1280x1024 --integer-scale|window 1280x1024, output 1280x1024, drawn 1067x800 at 106,112,"
    "--window 1000x700 --integer-scale rows|window 1000x700, output 1000x700, drawn 800x600 at 100,50,"
    "--integer-scale both|window 960x720, output 960x720, drawn 960x600 at 0,60,"
    "--window 1280x1024 --integer-scale both|window 1280x1024, output 1280x1024, drawn 1280x1000 at 0,12,"
    "--window 1000x700 --integer-scale=both|window 1000x700, output 1000x700, drawn 960x600 at 20,50,"
    "--aspect square|window 960x600, output 960x600, drawn 960x600 at 0,0,"
    "--aspect square --window 1000x700|window 1000x700, output 1000x700, drawn 1000x625 at 0,37,"
    "--aspect square --integer-scale --window 1000x700|window 1000x700, output 1000x700, drawn 960x600 at 20,50,"
    "wm"
    "--fullscreen|window 1920x1200, output 1920x1200, drawn 1600x1200 at 160,0,"
    "--renderer opengl|window 960x720, output 960x720, drawn 960x720 at 0,0, opengl"
    "--renderer opengl --integer-scale both --window 1000x700|window 1000x700, output 1000x700, drawn 960x600 at 20,50, opengl"
    "--renderer opengl --integer-scale|window 960x720, output 960x720, drawn 800x600 at 80,60, opengl"
)
n=0
for mode in "${modes[@]}"; do
    if [ "$mode" = wm ]; then
        openbox >"$work/wm.log" 2>&1 &
        wm_pid=$!
        # Ready once it names itself on the root window.
        for _ in $(seq 300); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
            sleep 0.1
        done
        continue
    fi
    options=${mode%%|*}
    expected="velmoran: ${mode#*|}"
    n=$((n + 1))
    # shellcheck disable=SC2086 # the options are words
    INTRO_WINDOW_REPORT=1 "$intro" $options --fps 1 >"$work/out" 2>"$work/err" &
    show_pid=$!
    wait_for_report
    [[ $report == "$expected"* ]] || fail "'$options': expected '$expected', got '$report'"
    if [ "$options" = --integer-scale ]; then
        # Every row of the 800x600 picture 3 pixels high: one row of each three, tripled, is
        # the picture again.
        sleep 1
        id=$(xwininfo -name VELMORAN 2>/dev/null | awk '/Window id:/ {print $4}')
        import -window "$id" -crop 800x600+80+60 +repage "$work/rows.png" 2>/dev/null
        convert "$work/rows.png" -sample '800x200!' -sample '800x600!' "$work/tripled.png"
        differ=$(compare -metric AE "$work/rows.png" "$work/tripled.png" null: 2>&1)
        spread=$(convert "$work/rows.png" -format '%[fx:standard_deviation > 0.05]' info:)
        [ "$differ" = 0 ] && [ "$spread" = 1 ] ||
            fail "--integer-scale: rows not 3 pixels each ($differ pixels differ; picture: $spread)"
    fi
    if [ -n "${WINDOW_SHOTS:-}" ]; then
        mkdir -p "$WINDOW_SHOTS"
        import -window root "$WINDOW_SHOTS/mode-$n.png" 2>/dev/null
        echo "$n: $options: $report" >>"$WINDOW_SHOTS/modes.txt"
    fi
    kill -TERM "$show_pid"
    wait "$show_pid"
    show_pid=
done

[ -n "$wm_pid" ] && kill "$wm_pid" && wait "$wm_pid" 2>/dev/null
wm_pid=

# -- The screenshot keys, F12, Shift+F12 and Print Screen, in the middle of a whole show at its
# own pace: the next free names (an existing screenshot-0001.png stays as it is), each the
# frame --frames writes under the number the window names, at 4:3 (F12, Print Screen) or as
# it is (Shift+F12), and the show plays on to its end.
echo "not a picture" >screenshot-0001.png
"$intro" >"$work/out" 2>"$work/err" &
show_pid=$!
for _ in $(seq 50); do
    xwininfo -root -tree 2>/dev/null | grep -q '"VELMORAN"' && break
    sleep 0.1
done
# Its name, class and icon, as the desktop sees them.
props=$(xprop -name VELMORAN WM_CLASS _NET_WM_NAME _NET_WM_ICON 2>&1 | head -n 4)
grep -qx 'WM_CLASS(STRING) = "velmoran", "velmoran"' <<<"$props" || fail "class: $props"
grep -qx '_NET_WM_NAME(UTF8_STRING) = "VELMORAN"' <<<"$props" || fail "title: $props"
grep -q 'Icon (64 x 64):' <<<"$props" || fail "no 64x64 icon: $props"
sleep 3
xdotool search --name '^VELMORAN$' windowactivate --sync 2>/dev/null
xdotool key F12
sleep 1.5
xdotool key shift+F12
sleep 1.5
xdotool key Print
wait "$show_pid"
status=$?
show_pid=
[ "$status" -eq 0 ] || fail "screenshots: the show ended with $status: $(cat "$work/err")"
grep -q 'Tirva' "$work/out" || fail "screenshots: no closing text"
[ "$(cat screenshot-0001.png)" = "not a picture" ] || fail "screenshot-0001.png was replaced"
"$intro" --frames "$work/frames" >/dev/null 2>"$work/frames.err" ||
    fail "--frames: $(cat "$work/frames.err")"
# The pixels' shape a PNG records, across:down.
pixel_shape() {
    python3 -c 'import struct, sys
d = open(sys.argv[1], "rb").read()
i = d.find(b"pHYs")
x, y = struct.unpack(">II", d[i + 4:i + 12]) if i > 0 else (0, 0)
print(f"{y}:{x}")' "$1"
}
for shot in screenshot-0002.png:1600x1200 screenshot-0003.png:320x200 screenshot-0004.png:1600x1200; do
    size=${shot#*:}
    shot=${shot%:*}
    frame=$(sed -n "s/^velmoran: $shot holds frame \([0-9]*\) at $size$/\1/p" "$work/err")
    if [ -z "$frame" ]; then
        fail "no $shot at $size: $(cat "$work/err")"
        continue
    fi
    [ "$frame" -gt 1 ] && [ "$frame" -lt 795 ] || fail "$shot: frame $frame, not mid-show"
    written=$work/frames/$(printf 'frame-%05d.png' "$frame")
    if [ "$size" = 320x200 ]; then
        cmp -s "$shot" "$written" || fail "$shot differs from frame $frame as --frames writes it"
    else
        [ "$(identify -format '%wx%h' "$shot")" = 1600x1200 ] || fail "$shot: not 1600x1200"
        [ "$(pixel_shape "$shot")" = 1:1 ] || fail "$shot: pixels $(pixel_shape "$shot"), not square"
        convert "$written" -sample '1600x1200!' "$work/expected.png"
        differ=$(compare -metric AE "$shot" "$work/expected.png" null: 2>&1)
        [ "$differ" = 0 ] || fail "$shot: $differ pixels differ from frame $frame, each 5x6"
    fi
    [ -n "${WINDOW_SHOTS:-}" ] && cp "$shot" "$WINDOW_SHOTS/"
done
[ -e screenshot-0005.png ] && fail "a screenshot more than the keys asked for"

if [ "$failures" -ne 0 ]; then
    echo "$failures window mode check(s) failed"
    exit 1
fi
echo "window mode checks passed"
