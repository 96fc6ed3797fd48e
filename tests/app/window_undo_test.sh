#!/usr/bin/env bash
# Undo Convert in the real window on a virtual X server, started with a model
# as "Open with" starts it. The journal lives in a state folder of the test's
# own.
#
#   window_undo_test.sh undo BRENNICK MODEL
#       a click on Convert changes the model; File › Undo Convert (the File
#       menu clicked open, then the arrow keys and Return) gives back every
#       byte; Exit; nothing new lies beside the model.
#   window_undo_test.sh read-only BRENNICK MODEL
#       the model cannot be written (as root the immutable flag, else no write
#       bits); a click on Convert brings a message box; Return closes it;
#       Exit; the model is as it was. (Its words are read through the
#       accessibility bus in app_screenreader: Qt's message box copies its
#       text with Ctrl+C on Windows only, which e2e_wine.sh uses.)
#
# Each step waits for what it needs, up to a limit, and says what it waited
# for when it gives up. Exits 77 (a skip, with the reason) only without
# xvfb-run or xdotool, or when the model cannot be made read-only.
set -euo pipefail
case=$1
program=$(realpath "$2")
sample=$(realpath "$3")

for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed: cannot drive the window"; exit 77; }
done

work=$(mktemp -d)
model="$work/models/spit fire.mdl"
trap 'chattr -i "$model" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/models" "$work/config" "$work/home" "$work/state"
cp "$sample" "$model"

if [ "$case" = read-only ]; then
    if [ "$(id -u)" = 0 ]; then
        # Root ignores permission bits.
        chattr +i "$model" 2>"$work/chattr.log" ||
            { echo "SKIP: cannot set the immutable flag here: $(cat "$work/chattr.log")"; exit 77; }
    else
        chmod a-w "$model"
    fi
fi

# Inside the X server. The client area (140 pixels high) lies under the menu
# bar, so the buttons are found from the window's bottom: Convert at left 8,
# Exit at left 216, both 25 pixels high and 112 from the client area's top.
# The menu bar fills the rest above; File is its first title.
inner='
set -u
wait_for() {
    local limit=$1 what=$2
    shift 2
    local deadline=$((SECONDS + limit))
    until "$@"; do
        if ((SECONDS >= deadline)); then echo "FAIL: waited ${limit} s for $what"; return 1; fi
        sleep 0.2
    done
}
main_window() {
    wid=$(xdotool search --onlyvisible --name "^Brennick$" 2>/dev/null | head -n 1 || true)
    [ -n "$wid" ]
}
# The message box has the same title as the main window.
message_box() {
    box=$(xdotool search --onlyvisible --name "^Brennick$" 2>/dev/null | grep -vx "$wid" | head -n 1 || true)
    [ -n "$box" ]
}
no_message_box() { ! message_box; }
changed() { ! cmp -s "$MODEL" "$SAMPLE"; }
restored() { cmp -s "$MODEL" "$SAMPLE"; }
ended() { ! kill -0 "$pid" 2>/dev/null; }
"$PROGRAM" "$MODEL" &
pid=$!
trap "kill -KILL $pid 2>/dev/null" EXIT
wid=
wait_for 30 "the main window \"Brennick\" to show" main_window || exit 1
eval "$(xdotool getwindowgeometry --shell "$wid")"
click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; }
click 60 $((HEIGHT - 16))
if [ "$CASE" = undo ]; then
    wait_for 30 "Convert to change the model" changed || exit 1
    echo "model converted in the window"
    click 16 $(((HEIGHT - 140) / 2))
    sleep 0.5
    # Select MDL File, Check Current MDL, Convert MDL, Undo Convert.
    xdotool key --delay 100 Down Down Down Down Return
    wait_for 30 "File > Undo Convert to give back every byte of the model" restored || exit 1
    echo "File > Undo Convert gave back every byte of the model"
else
    box=
    wait_for 30 "a message box after Convert of a read-only model" message_box || exit 1
    echo "message box shown"
    # With no window manager, the box takes the keys once it has the focus.
    xdotool windowfocus --sync "$box"
    xdotool key Return
    wait_for 30 "the message box to close after Return" no_message_box || exit 1
fi
click 264 $((HEIGHT - 16))
wait_for 30 "the program to end after a click on Exit" ended || exit 1
wait "$pid"
echo "exit $?"
'
env -u WAYLAND_DISPLAY -u DISPLAY QT_QPA_PLATFORM=xcb \
    XDG_CONFIG_HOME="$work/config" HOME="$work/home" XDG_STATE_HOME="$work/state" \
    PROGRAM="$program" MODEL="$model" SAMPLE="$sample" CASE="$case" \
    xvfb-run -a -s "-screen 0 1024x768x24" bash -c "$inner" | tee "$work/window.log"
grep -qx 'exit 0' "$work/window.log" || { echo "FAIL: the window did not end by Exit"; exit 1; }

status=0
if ! cmp -s "$sample" "$model"; then
    echo "FAIL: the model differs from what it was before the window's Convert"
    status=1
fi
beside=$(ls -A "$work/models")
if [ "$beside" != "spit fire.mdl" ]; then
    echo "FAIL: the model's folder holds more than the model: $beside"
    status=1
fi
[ "$status" = 0 ] && echo "the model holds every byte it had"
exit $status
