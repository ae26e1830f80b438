#!/usr/bin/env bash
# The window as a screen reader reads it: on a virtual X display of its own
# (Xvfb) and in a private D-Bus session with the AT-SPI bus, the program
# opens the example proposal and atspi_check.py reads it through pyatspi.
#
#   accessibility_atspi.sh <ofertis> <exemplo.Ofertis> <atspi_check.py>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/virtual_display.sh"

# The system's Python, which has pyatspi (python3-pyatspi).
python=/usr/bin/python3
for tool in Xvfb xdotool dbus-run-session "$python"; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (./scripts/test installs it)" >&2; exit 1; }
done
"$python" -c 'import pyatspi' || { echo "pyatspi is missing (python3-pyatspi)" >&2; exit 1; }
ofertis=$(realpath "$1")
example=$(realpath "$2")
checker=$(realpath "$3")

work=$(mktemp -d)
xvfb=
cleanup() {
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

start_virtual_display "$work"

cp "$example" "$work/exemplo.Ofertis"
# The program's settings and data folders are the test's own.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
unset QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
status=0
dbus-run-session -- "$python" "$checker" "$ofertis" "$work/exemplo.Ofertis" || status=$?
if [ "$status" -ne 0 ]; then
    echo "== program output" >&2
    cat "$work/ofertis.log" >&2 || true
fi
exit "$status"
