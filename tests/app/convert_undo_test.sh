#!/usr/bin/env bash
# The window's Convert, undone from the command line: the real program on a
# virtual X server, started with a model as "Open with" starts it; a click on
# Convert turns the model into what the literal engine makes of it; Exit; then
# `brennick-cli undo` gives back the model's bytes from before, and nothing new
# lies beside it. The journal lives in a state folder of the test's own.
#
#   convert_undo_test.sh BRENNICK BRENNICK_CLI LITERAL_CONVERT MODEL
#
# Each step waits for what it needs, up to a limit, and says what it waited
# for when it gives up. Exits 77 (a skip, with the reason) only without
# xvfb-run or xdotool.
set -euo pipefail
program=$(realpath "$1")
cli=$(realpath "$2")
literal=$(realpath "$3")
sample=$(realpath "$4")

for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed: cannot drive the window"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/models" "$work/config" "$work/home" "$work/state"
model="$work/models/spit fire.mdl"
cp "$sample" "$model"
cp "$sample" "$work/expected.mdl"
"$literal" "$work/expected.mdl" >/dev/null
if cmp -s "$sample" "$work/expected.mdl"; then
    echo "FAIL: the sample model has nothing to convert"
    exit 1
fi

# Inside the X server: start the window with the model, Convert, Exit. The
# client area (140 pixels high) lies under the menu bar, so the buttons are
# found from the window's bottom: Convert at left 8, Exit at left 216, both
# 25 pixels high and 112 from the client area's top.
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
converted() { cmp -s "$MODEL" "$EXPECTED"; }
ended() { ! kill -0 "$pid" 2>/dev/null; }
"$PROGRAM" "$MODEL" &
pid=$!
trap "kill -KILL $pid 2>/dev/null" EXIT
wid=
wait_for 30 "the main window \"Brennick\" to show" main_window || exit 1
eval "$(xdotool getwindowgeometry --shell "$wid")"
click() { xdotool mousemove --window "$wid" "$1" $((HEIGHT - $2)) click 1; }
click 60 16
wait_for 30 "Convert to turn the model into what the literal engine makes of it" converted || exit 1
echo "model converted in the window as the literal engine converts it"
click 264 16
wait_for 30 "the program to end after a click on Exit" ended || exit 1
wait "$pid"
echo "exit $?"
'
env -u WAYLAND_DISPLAY -u DISPLAY QT_QPA_PLATFORM=xcb \
    XDG_CONFIG_HOME="$work/config" HOME="$work/home" XDG_STATE_HOME="$work/state" \
    PROGRAM="$program" MODEL="$model" EXPECTED="$work/expected.mdl" \
    xvfb-run -a -s "-screen 0 1024x768x24" bash -c "$inner" | tee "$work/window.log"
grep -qx 'exit 0' "$work/window.log" || { echo "FAIL: the window did not end by Exit"; exit 1; }

status=0
XDG_STATE_HOME="$work/state" "$cli" undo "$model" || { echo "FAIL: brennick-cli undo exited $?"; status=1; }
if cmp "$sample" "$model"; then
    echo "brennick-cli undo gave back every byte of the model"
else
    echo "FAIL: after undo the model differs from what it was before the window's Convert"
    status=1
fi
beside=$(ls -A "$work/models")
if [ "$beside" != "spit fire.mdl" ]; then
    echo "FAIL: the model's folder holds more than the model: $beside"
    status=1
fi
exit $status
