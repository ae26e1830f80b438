# Sourced by the tests that drive the program on an X display of their own.
#
# start_virtual_display WORK: starts Xvfb on the first free display number,
# its log in WORK/xvfb.log, sets xvfb to its process id and exports DISPLAY
# once a client can connect. No reset when the last client leaves: a probe
# must not restart the server under the program that connects next.
start_virtual_display() {
    local work=$1
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" \
        2>"$work/xvfb.log" &
    xvfb=$!
    for _ in $(seq 300); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
    export DISPLAY=":$(head -n 1 "$work/display")"
    for _ in $(seq 300); do
        xdotool getdisplaygeometry >/dev/null 2>&1 && break
        sleep 0.1
    done
    xdotool getdisplaygeometry >/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
}
