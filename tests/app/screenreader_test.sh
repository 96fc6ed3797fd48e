#!/usr/bin/env bash
# The program as a screen reader reads it on Linux: a virtual X server, a
# session bus with the accessibility bus on it, and screenreader_test.py
# walking the program's accessibility tree, started with a copy of MODEL.
#   screenreader_test.sh PROGRAM MODEL
# Exits 77 (skipped) only when no X server or no bus can be had here.
set -euo pipefail
program=$(realpath "$1")
sample=$(realpath "$2")
here=$(dirname "$(realpath "$0")")

skip() {
    echo "SKIP: $*"
    exit 77
}
launcher=
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    if [ -x "$candidate" ]; then launcher=$candidate; fi
done
command -v xvfb-run >/dev/null || skip "xvfb-run is not installed (Debian package xvfb): no X server"
command -v dbus-run-session >/dev/null ||
    skip "dbus-run-session is not installed (Debian package dbus-daemon): no session bus"
[ -n "$launcher" ] || skip "at-spi-bus-launcher is not installed (Debian package at-spi2-core)"

scratch=$(mktemp -d)
# The reader makes the model immutable for a while: never left so.
trap 'chattr -i "$scratch/models/practice.mdl" 2>/dev/null; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/config" "$scratch/home" "$scratch/run" "$scratch/state" "$scratch/models"
chmod 700 "$scratch/run"
cp "$sample" "$scratch/models/practice.mdl"

# Inside the X server and the session: the accessibility bus, then the reader.
# The marker says that the server and the session bus could be had, so that a
# failure after it is the program's and not the machine's (the reader itself
# skips when the accessibility bus cannot be reached).
inner='
set -u
[ -S "/tmp/.X11-unix/X${DISPLAY#:}" ] || exit 0
"$LAUNCHER" --launch-immediately >/dev/null 2>&1 &
bus=$!
touch "$SCRATCH/started"
/usr/bin/python3 "$HERE/screenreader_test.py" "$PROGRAM" "$MODEL"
status=$?
kill $bus 2>/dev/null
exit $status
'
set +e
env -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u AT_SPI_BUS_ADDRESS \
    QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    XDG_CONFIG_HOME="$scratch/config" HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" \
    XDG_STATE_HOME="$scratch/state" MODEL="$scratch/models/practice.mdl" \
    LAUNCHER="$launcher" SCRATCH="$scratch" HERE="$here" PROGRAM="$program" \
    xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- bash -c "$inner"
status=$?
set -e
[ -e "$scratch/started" ] || skip "no X server or session bus could be started (exit $status)"
exit $status
