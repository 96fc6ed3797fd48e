#!/usr/bin/env bash
# Undo Convert, and a model another program holds open, in brennick.exe
# under Wine on a virtual X display, started with the model as "Open with"
# starts it.
#
#   window_undo_wine.sh CASE BRENNICK_EXE MODEL HOLD_OPEN_EXE
#
#   undo         a click on Convert changes the model; File › Undo Convert
#                (the File menu clicked open, then the arrow keys and Return)
#                gives back every byte; Exit.
#   in-use       another program (HOLD_OPEN_EXE) holds the model open for
#                writing, letting others read it only; a click on Convert
#                brings a message box that names the model as in use by
#                another program (read through the box's Ctrl+C, which copies
#                its text to the clipboard); Return closes it; Exit; the
#                model is as it was.
#   in-use-shared  the same, with the other program letting others write
#                too: Convert opens the model for itself alone, so it is
#                refused all the same.
#
# Each step waits for what it needs, up to a limit, and says what it waited
# for when it gives up; the programs are ended on every way out. Runs in the
# Wine prefix and on the X display of the caller (scripts/build-windows runs
# the Windows tests under xvfb-run). Exits 77 (a skip, with the reason)
# without a display, xdotool, xclip or a WINEPREFIX of its own.
set -euo pipefail
source "$(dirname "$0")/../support/wine_helpers.sh"
# The window's own platform, not the tests' offscreen one.
unset QT_QPA_PLATFORM
case=$1
exe=$2
sample=$3
holder=$4

for tool in xdotool xclip wine winepath; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed: cannot drive the window"
        exit 77
    fi
done
if [ -z "${WINEPREFIX:-}" ]; then
    echo "SKIP: WINEPREFIX is not set: the test runs only in a prefix of its own (scripts/wine-env)"
    exit 77
fi
if [ -z "${DISPLAY:-}" ]; then
    echo "SKIP: no X display: run the Windows tests under xvfb-run, as scripts/build-windows does"
    exit 77
fi

work=$(mktemp -d)
folder="$work/Flight models, 2"
mkdir -p "$folder"
model="$folder/spit fire.mdl"
cp "$sample" "$model"

# The programs' output goes to files: a pipe would be held open by Wine's
# helper processes after a program ends. It is shown when the test ends.
log=$work/brennick.log
pid=
holder_pid=
stop() {
    for p in $pid $holder_pid; do
        if kill -0 "$p" 2>/dev/null; then
            kill -KILL "$p" 2>/dev/null || true
            wait "$p" 2>/dev/null || true
        fi
    done
    if [ -s "$log" ]; then
        echo "brennick.exe printed:"
        cat "$log"
    fi
}
trap 'stop; rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

main_window() {
    wid=$(xdotool search --onlyvisible --name '^Brennick$' 2>/dev/null | head -n 1 || true)
    [ -n "$wid" ]
}
# Any other visible window: the message box (or the open File menu).
message_box() {
    box=$(xdotool search --onlyvisible --classname '.' 2>/dev/null | grep -vx "$wid" | head -n 1 || true)
    [ -n "$box" ]
}
no_message_box() { ! message_box; }
# With no window manager, keys go to the window under the pointer.
pointer_over() {
    local WINDOW=
    eval "$(xdotool getmouselocation --shell 2>/dev/null)"
    [ "$WINDOW" = "$1" ]
}
changed() { ! cmp -s "$model" "$sample"; }
restored() { cmp -s "$model" "$sample"; }
ended() { ! kill -0 "$pid" 2>/dev/null; }
held() { grep -q held "$work/holder.log" 2>/dev/null; }
message="Brennick could not convert spit fire.mdl: it is in use by another program. Nothing was changed."
copied() {
    timeout 5 xclip -selection clipboard -o 2>/dev/null | tr -d '\r' >"$work/message.txt" &&
        grep -qF "$message" "$work/message.txt"
}

MODEL=$(windows "$model")
if [ "$case" != undo ]; then
    share=read
    [ "$case" = in-use-shared ] && share=read-write
    wine "$holder" "$MODEL" "$share" </dev/null >"$work/holder.log" 2>&1 &
    holder_pid=$!
    wait_for 60 "the other program to hold the model open" held || { cat "$work/holder.log"; exit 1; }
    echo "the model is held open by another program, sharing $share"
fi

wine "$exe" "$MODEL" </dev/null >"$log" 2>&1 &
pid=$!
wid=
wait_for 60 "the main window \"Brennick\" to show" main_window || exit 1
eval "$(xdotool getwindowgeometry --shell "$wid")"
echo "window ${WIDTH}x${HEIGHT}"
# Clicks a place of the 140-pixel-high client area, or of the menu bar just
# above it, measured from the window's bottom.
click() { xdotool mousemove --window "$wid" "$1" $((HEIGHT - $2)) click 1; }

# Convert: left 8, top 112, 105 x 25.
click 60 19
if [ "$case" = undo ]; then
    wait_for 60 "Convert to change the model" changed || exit 1
    echo "model converted in the window"
    # File: the menu bar's first title, above the client area.
    click 20 152
    box=
    wait_for 30 "the File menu to open after a click on File" message_box || exit 1
    # Select MDL File, Check Current MDL, Convert MDL, Undo Convert.
    xdotool key --delay 150 Down Down Down Down Return
    wait_for 60 "File > Undo Convert to give back every byte of the model" restored || exit 1
    echo "File > Undo Convert gave back every byte of the model"
else
    box=
    box_or_written() { message_box || changed; }
    wait_for 60 "a message box after Convert of a model held open" box_or_written || exit 1
    if ! message_box; then
        fail "Convert wrote a model that another program holds open, and said nothing"
    fi
    echo "message box shown"
    xdotool mousemove --window "$box" 30 30
    wait_for 30 "the message box to take the keys (be under the pointer)" pointer_over "$box" ||
        exit 1
    xdotool key ctrl+c
    wait_for 30 "the message box to say \"$message\" (Ctrl+C copies its text)" copied || {
        echo "the clipboard holds:"
        cat "$work/message.txt"
        exit 1
    }
    echo "message: $message"
    xdotool key Return
    wait_for 30 "the message box to close after Return" no_message_box || exit 1
    restored || fail "the model held open changed"
    echo "the model held open is as it was"
fi

# Exit: left 216, 97 x 25.
click 264 19
wait_for 30 "the program to end after a click on Exit" ended || exit 1
exit_status=0
wait "$pid" || exit_status=$?
pid=
echo "exit $exit_status"
[ "$exit_status" -eq 0 ] || fail "the program did not end by Exit"
restored || fail "the model differs from what it was before"
beside=$(ls -A "$folder")
[ "$beside" = "spit fire.mdl" ] || fail "the model's folder holds more than the model: $beside"
echo "the model holds every byte it had"
