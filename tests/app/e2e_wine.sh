#!/usr/bin/env bash
# brennick.exe under Wine on a virtual X display, used as a user would: choose
# a model in the open dialog ("?"), Convert, Exit. Afterwards the model holds
# exactly what the literal engine makes of the same file, and the registry key
# HKEY_CURRENT_USER\Software\Halvane\Brennick holds the program's path and the
# model's folder as Load and Save. With --argument the model is given on the
# program's command line instead, as "Open with" does. Given the tool too,
# `brennick-cli.exe undo` then gives the model back its bytes from before the
# window's Convert, and nothing new lies beside it.
#
#   e2e_wine.sh [--argument] BRENNICK_EXE LITERAL_CONVERT_EXE MODEL [BRENNICK_CLI_EXE]
#
# Each step waits for what it needs (a window that shows, a window that
# goes, the model's bytes, the program's end), up to a limit, and says what
# it waited for when it gives up; the program is ended on every way out.
#
# Runs in the Wine prefix and on the X display of the caller: Wine draws on
# the display its server started with, so scripts/build-windows runs the
# Windows tests under xvfb-run and starts the server there (scripts/wine-env).
# Exits 77 (a skip, with the reason) without a display, xdotool or a
# WINEPREFIX of its own.
set -euo pipefail
source "$(dirname "$0")/../support/wine_helpers.sh"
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
cli=${4:-}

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

expected_windows=$(windows "$work/expected.mdl")
wine "$literal" "$expected_windows" >/dev/null
if cmp -s "$sample" "$work/expected.mdl"; then
    echo "FAIL: the sample model has nothing to convert"
    exit 1
fi
wine reg delete 'HKCU\Software\Halvane' /f >/dev/null 2>&1 || true

# The program's output goes to a file: a pipe would be held open by Wine's
# helper processes after the program ends. It is shown when the test ends.
log=$work/brennick.log
pid=
stop_program() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    if [ -s "$log" ]; then
        echo "brennick.exe printed:"
        cat "$log"
    fi
}
trap 'stop_program; rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

# Visible windows: the main window by its title; the open dialog's window has
# no name on the X side, so it is any other visible window.
main_window() {
    wid=$(xdotool search --onlyvisible --name '^Brennick$' 2>/dev/null | head -n 1 || true)
    [ -n "$wid" ]
}
dialog_window() {
    dialog=$(xdotool search --onlyvisible --classname '.' 2>/dev/null | grep -vx "$wid" | head -n 1 || true)
    [ -n "$dialog" ]
}
no_dialog_window() { ! dialog_window; }
# The pointer rests over the window: with no window manager, keys go to the
# window under the pointer.
pointer_over() {
    local WINDOW=
    eval "$(xdotool getmouselocation --shell 2>/dev/null)"
    [ "$WINDOW" = "$1" ]
}
converted() { cmp -s "$model" "$work/expected.mdl"; }
ended() { ! kill -0 "$pid" 2>/dev/null; }

MODEL=$(windows "$model")
if [ "$argument" = 1 ]; then
    wine "$exe" "$MODEL" </dev/null >"$log" 2>&1 &
else
    wine "$exe" </dev/null >"$log" 2>&1 &
fi
pid=$!
wid=
wait_for 60 "the main window \"Brennick\" to show" main_window || exit 1
eval "$(xdotool getwindowgeometry --shell "$wid")"
echo "window ${WIDTH}x${HEIGHT}"
# Clicks a control at its place in the 140-pixel-high client area under the
# menu bar, measured from the window's bottom (the buttons are 25 pixels
# high, so a frame of a few pixels would not matter).
click() { xdotool mousemove --window "$wid" "$1" $((HEIGHT - $2)) click 1; }

if [ "$argument" = 0 ]; then
    # "?": left 8, top 8 of the client area, 33 x 25.
    click 25 122
    dialog=
    wait_for 30 "the open dialog to show after a click on \"?\"" dialog_window || exit 1
    echo "dialog open"
    # The dialog starts with the file name field focused: the whole path, then
    # Enter, once the dialog is under the pointer and so takes the keys.
    wait_for 30 "the open dialog to take the keys (be under the pointer)" pointer_over "$dialog" ||
        exit 1
    xdotool type --delay 20 "$MODEL"
    xdotool key Return
    wait_for 30 "the open dialog to close after the model's path and Enter" no_dialog_window ||
        exit 1
    echo "model chosen"
else
    # The window shows with the model already chosen.
    echo "model given on the command line"
fi

# Convert: left 8, top 112, 105 x 25.
click 60 19
wait_for 60 "Convert to turn the model into what the literal engine makes of it" converted ||
    exit 1
echo "model converted as the literal engine converts it"
# Exit: left 216, 97 x 25.
click 264 19
wait_for 30 "the program to end after a click on Exit" ended || exit 1
exit_status=0
wait "$pid" || exit_status=$?
pid=
echo "exit $exit_status"
[ "$exit_status" -eq 0 ] || fail "the program did not end by Exit"
status=0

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
exe_windows=$(windows "$exe")
folder_windows=$(windows "$folder")
expect Program "$exe_windows"
expect Load "$folder_windows"
expect Save "$folder_windows"

if [ -n "$cli" ]; then
    undo_status=0
    wine "$cli" undo "$MODEL" </dev/null >"$work/undo.log" 2>&1 || undo_status=$?
    tr -d '\r' <"$work/undo.log"
    if [ "$undo_status" -ne 0 ]; then
        echo "FAIL: brennick-cli.exe undo exited $undo_status"
        status=1
    elif ! cmp -s "$sample" "$model"; then
        echo "FAIL: after undo the model differs from what it was before the window's Convert"
        status=1
    else
        echo "brennick-cli.exe undo gave back every byte of the model"
    fi
    beside=$(ls -A "$folder")
    if [ "$beside" != "spit fire.mdl" ]; then
        echo "FAIL: the model's folder holds more than the model: $beside"
        status=1
    fi
fi
exit $status
