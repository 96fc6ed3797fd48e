#!/usr/bin/env bash
# brennick.exe under Wine on a virtual X display, used as a user would: choose
# a model in the open dialog ("?"), Convert, Exit. Afterwards the model holds
# exactly what the literal engine makes of the same file, and the registry key
# HKEY_CURRENT_USER\Software\Halvane\Brennick holds the program's path and the
# model's folder as Load and Save. With --argument the model is given on the
# program's command line instead, as "Open with" does.
#
#   e2e_wine.sh [--argument] BRENNICK_EXE LITERAL_CONVERT_EXE MODEL
#
# Runs in the Wine prefix and on the X display of the caller: Wine draws on
# the display its server started with, so scripts/build-windows runs the
# Windows tests under xvfb-run and starts the server there (scripts/wine-env).
# Exits 77 (a skip, with the reason) without a display, xdotool or a
# WINEPREFIX of its own.
set -euo pipefail
# The window's own platform, not the tests' offscreen one.
unset QT_QPA_PLATFORM
argument=0
if [ "${1:-}" = --argument ]; then
    argument=1
    shift
fi
exe=$1
literal=$2
sample=$3

for tool in xdotool wine winepath; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed: cannot drive the window"
        exit 77
    fi
done
# It clears HKCU\Software\Halvane: never in someone's own Wine prefix.
if [ -z "${WINEPREFIX:-}" ]; then
    echo "SKIP: WINEPREFIX is not set: the test runs only in a prefix of its own (scripts/wine-env)"
    exit 77
fi
if [ -z "${DISPLAY:-}" ]; then
    echo "SKIP: no X display: run the Windows tests under xvfb-run, as scripts/build-windows does"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder="$work/Flight models, 2"
mkdir -p "$folder"
model="$folder/spit fire.mdl"
cp "$sample" "$model"
cp "$sample" "$work/expected.mdl"

windows() { winepath -w "$1" 2>/dev/null | tr -d '\r'; }
wine "$literal" "$(windows "$work/expected.mdl")" >/dev/null
if cmp -s "$sample" "$work/expected.mdl"; then
    echo "FAIL: the sample model has nothing to convert"
    exit 1
fi
wine reg delete 'HKCU\Software\Halvane' /f >/dev/null 2>&1 || true

# Finds the window by its title and clicks its controls at their places in
# the 140-pixel-high client area under the menu bar, measured from the
# window's bottom (the buttons are 25 pixels high, so a frame of a few pixels
# would not matter).
drive=$(cat <<'SCRIPT'
set -u
if [ "$ARGUMENT" = 1 ]; then
    timeout 120 wine "$EXE" "$MODEL" &
else
    timeout 120 wine "$EXE" &
fi
pid=$!
# Polled: a search fails outright when a window goes while it looks.
wid=
for _ in $(seq 120); do
    wid=$(xdotool search --onlyvisible --name '^Brennick$' 2>/dev/null | head -n 1 || true)
    [ -n "$wid" ] && break
    sleep 0.5
done
if [ -z "$wid" ]; then echo "no window"; kill $pid; exit 2; fi
eval "$(xdotool getwindowgeometry --shell "$wid")"
echo "window ${WIDTH}x${HEIGHT}"
click() { xdotool mousemove --window "$wid" "$1" $((HEIGHT - $2)) click 1; }
if [ "$ARGUMENT" = 0 ]; then
    # "?": left 8, top 8 of the client area, 33 x 25.
    click 25 122
    dialog=
    for _ in $(seq 60); do
        # The open dialog's window has no name on the X side.
        dialog=$(xdotool search --onlyvisible --classname '.' 2>/dev/null | grep -vx "$wid" | head -n 1 || true)
        [ -n "$dialog" ] && break
        sleep 0.5
    done
    if [ -z "$dialog" ]; then echo "no dialog"; kill $pid; exit 3; fi
    echo "dialog open"
    sleep 1
    # The dialog starts with the file name field focused, and keys go to the
    # window under the pointer (no window manager): the whole path, then Enter.
    xdotool type --delay 20 "$MODEL"
    xdotool key Return
fi
sleep 2
# Convert: left 8, top 112, 105 x 25; then Exit: left 216, 97 x 25.
click 60 19
sleep 2
click 264 19
wait $pid
echo "exit $?"
SCRIPT
)
export EXE=$exe ARGUMENT=$argument
MODEL=$(windows "$model")
export MODEL
output=$(bash -c "$drive" 2>&1) || true
echo "$output"
grep -qx "exit 0" <<<"$output" || { echo "FAIL: the program did not end by Exit"; exit 1; }

status=0
if cmp "$model" "$work/expected.mdl"; then
    echo "model converted as the literal engine converts it"
else
    echo "FAIL: the model differs from the literal engine's result"
    status=1
fi

# One "    Name    REG_SZ    Value" line per value.
query=$(wine reg query 'HKCU\Software\Halvane\Brennick' 2>/dev/null | tr -d '\r')
echo "$query"
value() { awk -v name="$1" '$1 == name && $2 == "REG_SZ" { sub(/^[ \t]*[^ \t]+[ \t]+REG_SZ[ \t]+/, ""); print }' <<<"$query"; }
expect() {
    local got
    got=$(value "$1")
    if [ "$got" != "$2" ]; then
        echo "FAIL: $1 is \"$got\", expected \"$2\""
        status=1
    fi
}
expect Program "$(windows "$exe")"
expect Load "$(windows "$folder")"
expect Save "$(windows "$folder")"
exit $status
