#!/usr/bin/env bash
# brennick.exe under Wine on a virtual X display, used as a user would: choose
# a model in the open dialog ("?"), Convert, Exit. Afterwards the model holds
# exactly what the literal engine makes of the same file, and the registry key
# HKEY_CURRENT_USER\Software\Halvane\Brennick holds the program's path and the
# model's folder as Load and Save.
#
#   e2e_wine.sh BRENNICK_EXE LITERAL_CONVERT_EXE MODEL
#
# Runs in the Wine prefix of the caller (WINEPREFIX, scripts/wine-env). Exits
# 77 (a skip, with the reason) when xvfb-run or xdotool is missing.
set -euo pipefail
# The window's own platform, not the tests' offscreen one.
unset QT_QPA_PLATFORM
exe=$1
literal=$2
sample=$3

for tool in xvfb-run xdotool wine winepath; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed: no virtual display to drive the window on"
        exit 77
    fi
done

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
# the 321 x 140 client area, measured from the window's bottom (the frame
# Wine draws around it is a few pixels wide; the buttons are 25 pixels high).
drive=$(cat <<'SCRIPT'
set -u
timeout 120 wine "$EXE" &
pid=$!
wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Brennick$' | head -n 1)
if [ -z "$wid" ]; then echo "no window"; kill $pid; exit 2; fi
eval "$(xdotool getwindowgeometry --shell "$wid")"
echo "window ${WIDTH}x${HEIGHT}"
click() { xdotool mousemove --window "$wid" "$1" $((HEIGHT - $2)) click 1; }
# "?": left 8, top 8 of the client area, 33 x 25.
click 25 122
dialog=
for _ in $(seq 60); do
    dialog=$(xdotool search --onlyvisible --name '.' 2>/dev/null | grep -vx "$wid" | head -n 1 || true)
    [ -n "$dialog" ] && break
    sleep 0.5
done
if [ -z "$dialog" ]; then echo "no dialog"; kill $pid; exit 3; fi
echo "dialog: $(xdotool getwindowname "$dialog")"
sleep 1
# The dialog starts with the file name field focused: the whole path, then Enter.
xdotool type --delay 20 "$MODEL"
xdotool key Return
sleep 2
# Convert: left 8, top 112, 105 x 25; then Exit: left 216, 97 x 25.
click 60 19
sleep 2
click 264 19
wait $pid
echo "exit $?"
SCRIPT
)
export EXE=$exe
MODEL=$(windows "$model")
export MODEL
output=$(xvfb-run -a -s "-screen 0 1024x768x24" bash -c "$drive" 2>&1)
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
