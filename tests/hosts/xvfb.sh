# Sourced by the window's tests. start_xvfb SCREEN [ARGS...] starts a virtual X server of SCREEN
# (1280x1024x24) on a free display number, since ctest may run other servers beside it: its
# pid in $server_pid, its display in $server_display. Needs $work, a scratch folder. It does not
# reset when its last client leaves (SDL's first connection, closed before its second).
start_xvfb() {
    local screen=$1
    shift
    rm -f "$work/display"
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 "$screen" "$@" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    server_pid=$!
    exec 3>&-
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || { echo "FAIL: Xvfb did not start: $(cat "$work/xvfb.log")"; exit 1; }
    server_display=":$(head -n1 "$work/display")"
}
