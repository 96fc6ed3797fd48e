#!/usr/bin/env bash
# The Windows setup program under Wine, in a Wine prefix of its own (made
# fresh, with a home folder of its own, removed afterwards), used as a user
# would:
#   1. installed silently (/S) into %LOCALAPPDATA%\Programs\Brennick: the
#      packed folder's files and the uninstaller, the Start-menu shortcut, the
#      "Open with" entries beside another program's default for .mdl files,
#      and the uninstall entry with its values;
#   2. brennick-cli.exe --version from the installed folder alone (no WINEPATH),
#      and the version record and icon of the setup program and the
#      uninstaller;
#   3. the installed brennick.exe, started with a model's path as "Open with"
#      starts it, converts the model (Convert, Exit) as the literal engine does
#      (tests/app/e2e_wine.sh --argument);
#   4. installed again, into a folder of the user's (/D=, with a space in its
#      name, holding a file of the user's): the first installation goes, one
#      uninstall entry points to the new folder; and once more without /D=,
#      which stays in that folder;
#   5. uninstalled silently with the entry's QuietUninstallString: nothing of
#      it is left in the registry or on disk but the window's settings key,
#      the user's data folder, the other program's entries, and the user's
#      folder with the user's file in it.
#
#   setup_wine.sh SETUP_EXE STAGE ICON LITERAL_CONVERT_EXE SHELLLINK_PRINT_EXE MODEL
#
# STAGE is the folder the setup program packed, ICON the program's icon.
# Needs an X display (the window) and xdotool, as e2e_wine.sh does.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
setup=$(realpath "$1")
stage=$(realpath "$2")
icon=$(realpath "$3")
literal=$(realpath "$4")
linkprint=$(realpath "$5")
model=$(realpath "$6")
version=$(sed -n 's/^project(Brennick VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")

scratch=$(mktemp -d)
status=0
fail() {
    echo "FAIL: $*"
    status=1
}
# Stops at once: what follows depends on it.
die() {
    echo "FAIL: $*"
    exit 1
}
source "$repo/tests/support/wine_helpers.sh"

unset WINEPATH
export BRENNICK_WINEPREFIX=$scratch/wine
# Wine links the prefix's user folders to the home folder's: a home of its own.
export HOME=$scratch/home
unset XDG_CONFIG_HOME XDG_DATA_HOME
mkdir -p "$HOME"
source "$repo/scripts/wine-env" >/dev/null
# The prefix's server is ended before the prefix goes: afterwards
# `wineserver -k` could not find it, and it would run on.
trap 'wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
# A command that stops the check through set -e says which it was.
trap 'echo "FAIL: line $LINENO: \"$BASH_COMMAND\" ended with status $?" >&2' ERR
echo "Wine prefix: $WINEPREFIX"

# A Windows program with a time limit in seconds: one that hangs fails the
# check (status 124) instead of stalling it; what it leaves running ends with
# the prefix's server.
win() {
    local limit=$1
    shift
    timeout --kill-after=5 "$limit" wine "$@"
}
# expand TEXT: TEXT with its %VARIABLES% as the prefix's cmd expands them.
# The first Windows programs in a new prefix may fail while Wine sets it up:
# asked again a few times; text that never comes back expanded stops the check.
expand() {
    local out try
    for try in 1 2 3; do
        out=$(win 60 cmd /c echo "$1" </dev/null 2>/dev/null | tr -d '\r') || out=
        if [ -n "$out" ] && [ "$out" != "$1" ]; then
            printf '%s\n' "$out"
            return 0
        fi
        sleep "$try"
    done
    echo "FAIL: cmd /c echo $1 gave \"$out\" in the new prefix" >&2
    return 1
}
same_path() { [ "${1,,}" = "${2,,}" ]; }

# The user's registry is read from one export of HKEY_CURRENT_USER, taken
# after each change (a Wine program per question would take minutes).
registry=$scratch/hkcu.reg
snapshot() {
    win 60 reg export HKCU "$(windows "$registry.utf16")" /y </dev/null >/dev/null 2>&1 ||
        die "reg export HKCU failed"
    iconv -f UTF-16 -t UTF-8 "$registry.utf16" | tr -d '\r' >"$registry"
}
section() { echo "[${1/#HKCU\\/HKEY_CURRENT_USER\\}]"; }
key_exists() { grep -qxF "$(section "$1")" "$registry"; }
# value KEY NAME: the value's data as the export writes it, strings
# unquoted and unescaped (dword:0000000a, hex(0): and so on as they stand);
# fails when there is no such value. "" names the key's default value.
# (The key and the name reach awk through its environment: -v would take
# their backslashes for escapes.)
value() {
    SECTION=$(section "$1") NAME=$2 awk '
        BEGIN { section = ENVIRON["SECTION"]; name = ENVIRON["NAME"] }
        /^\[/ { inside = ($0 == section); next }
        inside {
            prefix = (name == "") ? "@=" : "\"" name "\"="
            if (index($0, prefix) != 1) next
            data = substr($0, length(prefix) + 1)
            if (data ~ /^".*"$/) {
                data = substr(data, 2, length(data) - 2)
                gsub(/\\"/, "\"", data)
                gsub(/\\\\/, "\\", data)
            }
            print data
            found = 1
            exit
        }
        END { exit !found }' "$registry"
}
expect_value() {
    local got
    got=$(value "$1" "$2") || got="(none)"
    [ "$got" = "$3" ] || fail "$1 ${2:-(Default)} is \"$got\", expected \"$3\""
}

# The setup program, as a user starts it from a prompt: /D= last and unquoted.
run_setup() {
    win 300 cmd /c "$(windows "$setup") /S $*" </dev/null >/dev/null 2>&1 ||
        die "the setup program ($*) ended with status $?"
}

classes='HKCU\Software\Classes'
uninstall_root='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall'
uninstall_key="$uninstall_root\\Brennick"
progid=Halvane.Brennick.mdl
local_appdata=$(expand '%LOCALAPPDATA%')
default_folder="$local_appdata\\Programs\\Brennick"
default_unix=$(unix "$default_folder")
appdata=$(expand '%APPDATA%')
start_menu_link="$(unix "$appdata")/Microsoft/Windows/Start Menu/Programs/Brennick.lnk"
start_menu_link_windows="$appdata\\Microsoft\\Windows\\Start Menu\\Programs\\Brennick.lnk"
own_folder='C:\My Tools\Brennick'
c_drive=$(unix 'C:\')
own_unix="${c_drive%/}/My Tools/Brennick"

# What the modder's simulator tools already set for models, and the user's
# own data: all of it stays.
win 60 reg add "$classes\\.mdl" /ve /d CFS.Model /f >/dev/null
win 60 reg add "$classes\\.mdl\\OpenWithProgids" /v Other.Tool.mdl /t REG_NONE /f >/dev/null
data="$(unix "$local_appdata")/Halvane/Brennick"
mkdir -p "$data"
echo "a journal" >"$data/journal.txt"
others_kept() {
    expect_value "$classes\\.mdl" "" CFS.Model
    value "$classes\\.mdl\\OpenWithProgids" Other.Tool.mdl >/dev/null ||
        fail "the other program's entry in .mdl\\OpenWithProgids is gone"
}

# The files of an installation: the packed folder's and the uninstaller.
expected_files=$( (cd "$stage" && find . -type f; echo ./uninstall.exe) | LC_ALL=C sort)
check_installation() {
    local folder=$1 unix_folder=$2 got
    snapshot
    got=$(cd "$unix_folder" 2>/dev/null && find . -type f ! -name notes.txt | LC_ALL=C sort) ||
        got="(no folder)"
    [ "$got" = "$expected_files" ] || fail "the files in $folder differ:
$(diff <(echo "$expected_files") <(echo "$got") || true)"
    cmp -s "$stage/brennick.exe" "$unix_folder/brennick.exe" || fail "brennick.exe differs from the packed one"

    local target
    if [ -f "$start_menu_link" ]; then
        target=$(win 60 "$linkprint" "$start_menu_link_windows" </dev/null 2>&1 | tr -d '\r') ||
            target="(unreadable: $target)"
        target=${target%%$'\n'*}
        same_path "$target" "$folder\\brennick.exe" || fail "the shortcut leads to \"$target\""
    else
        fail "no Start-menu shortcut $start_menu_link"
    fi

    local command="\"$folder\\brennick.exe\" \"%1\""
    expect_value "$classes\\Applications\\brennick.exe\\shell\\open\\command" "" "$command"
    expect_value "$classes\\Applications\\brennick.exe\\SupportedTypes" .mdl ""
    expect_value "$classes\\$progid\\shell\\open\\command" "" "$command"
    value "$classes\\.mdl\\OpenWithProgids" "$progid" >/dev/null ||
        fail ".mdl\\OpenWithProgids does not name $progid"
    others_kept

    expect_value "$uninstall_key" DisplayName Brennick
    expect_value "$uninstall_key" DisplayVersion "$version"
    expect_value "$uninstall_key" Publisher "Halvane Graphics"
    expect_value "$uninstall_key" DisplayIcon "\"$folder\\brennick.exe\",0"
    expect_value "$uninstall_key" InstallLocation "$folder"
    expect_value "$uninstall_key" UninstallString "\"$folder\\uninstall.exe\""
    expect_value "$uninstall_key" QuietUninstallString "\"$folder\\uninstall.exe\" /S"
    expect_value "$uninstall_key" NoModify dword:00000001
    expect_value "$uninstall_key" NoRepair dword:00000001
    local size
    size=$(value "$uninstall_key" EstimatedSize) || size=none
    [[ "$size" == dword:* ]] && [ $((16#${size#dword:})) -gt 1000 ] || fail "EstimatedSize is $size"

    local entries
    entries=$(grep -cxF '"DisplayName"="Brennick"' "$registry" || true)
    [ "$entries" = 1 ] || fail "$entries uninstall entries named Brennick"
}

echo "== 1. silent install"
run_setup
check_installation "$default_folder" "$default_unix"
[ "$status" = 0 ] || exit 1
echo "installed into $default_folder: $(du -sk --apparent-size "$default_unix" | cut -f1) KiB"

echo "== 2. the installed tool; the setup program's and the uninstaller's resources"
cli=$(win 60 "$default_unix/brennick-cli.exe" --version </dev/null 2>&1 | tr -d '\r') || true
grep -q "^brennick-cli $version" <<<"$cli" || fail "brennick-cli.exe --version says: $cli"
# Their version records, read by the installed tool, give the version that
# brennick.exe's gives.
version_text() {
    { win 60 "$default_unix/brennick-cli.exe" version "$(windows "$1")" </dev/null 2>&1 || true; } |
        tr -d '\r' | sed 's/.*: //'
}
window_version=$(version_text "$default_unix/brennick.exe")
[ -n "$window_version" ] && [ "$window_version" != "Not Found" ] ||
    fail "brennick.exe's version record: $window_version"
for program in "$setup" "$default_unix/uninstall.exe"; do
    got=$(version_text "$program")
    [ "$got" = "$window_version" ] ||
        fail "the version record of $(basename "$program") gives \"$got\", brennick.exe's \"$window_version\""
    # Every picture of the icon, as the resources hold them.
    python3 - "$icon" "$program" <<'PY' || fail "$(basename "$program") does not carry the program's icon"
import sys
icon = open(sys.argv[1], "rb").read()
program = open(sys.argv[2], "rb").read()
count = int.from_bytes(icon[4:6], "little")
for i in range(count):
    entry = icon[6 + 16 * i:22 + 16 * i]
    size = int.from_bytes(entry[8:12], "little")
    offset = int.from_bytes(entry[12:16], "little")
    if icon[offset:offset + size] not in program:
        sys.exit(1)
PY
done

echo "== 3. the installed window, started with a model"
bash "$repo/tests/app/e2e_wine.sh" --argument "$default_unix/brennick.exe" "$literal" "$model" ||
    fail "the installed brennick.exe did not convert the model it was started with"

echo "== 4. installed again, into a folder of the user's, then in place"
mkdir -p "$own_unix"
echo "the user's notes" >"$own_unix/notes.txt"
run_setup "/D=$own_folder"
[ ! -e "$default_unix" ] || fail "the earlier installation in $default_folder is still there"
check_installation "$own_folder" "$own_unix"
run_setup
check_installation "$own_folder" "$own_unix"
[ ! -e "$default_unix" ] || fail "installed in place, but into $default_folder"

echo "== 5. silent uninstall"
quiet=$(value "$uninstall_key" QuietUninstallString) || die "no QuietUninstallString"
uninstaller=$(sed -n 's/^"\(.*\)" \/S$/\1/p' <<<"$quiet")
[ -n "$uninstaller" ] || die "QuietUninstallString is \"$quiet\""
win 60 "$uninstaller" /S </dev/null >/dev/null 2>&1 || die "the uninstaller ended with status $?"
# It goes on from a copy of itself in the temporary folder, started with
# "_?=" and the folder: wait for that copy to end.
uninstaller_running() {
    local pid
    for pid in $(pgrep -f '_\?='); do
        if grep -qzx "WINEPREFIX=$WINEPREFIX" "/proc/$pid/environ" 2>/dev/null; then return 0; fi
    done
    return 1
}
uninstalled() { [ ! -e "$own_unix/uninstall.exe" ] && ! uninstaller_running; }
wait_for 120 "the uninstaller to finish" uninstalled
snapshot
left=$(cd "$own_unix" 2>/dev/null && find . | LC_ALL=C sort | paste -sd' ') || left="(no folder)"
[ "$left" = ". ./notes.txt" ] || fail "the user's folder holds \"$left\", expected only notes.txt"
[ "$(cat "$data/journal.txt" 2>/dev/null)" = "a journal" ] || fail "the user's data is gone"
[ ! -e "$start_menu_link" ] || fail "the Start-menu shortcut is still there"
for key in "$uninstall_key" "$classes\\Applications\\brennick.exe" "$classes\\$progid"; do
    ! key_exists "$key" || fail "$key is still there"
done
! value "$classes\\.mdl\\OpenWithProgids" "$progid" >/dev/null ||
    fail ".mdl\\OpenWithProgids still names $progid"
others_kept
settings='HKCU\Software\Halvane\Brennick'
value "$settings" Load >/dev/null || fail "the settings key $settings is gone"

# Nothing else that names Brennick: no key or value in the user's registry
# outside the settings key, no file or folder outside the user's own.
stray_registry=$(SECTION=$(section "$settings") awk '
    BEGIN { settings = ENVIRON["SECTION"] }
    /^\[/ { key = $0; next }
    tolower($0) ~ /brennick/ || tolower(key) ~ /brennick/ {
        if (key != settings) print key ": " $0
    }' "$registry")
[ -z "$stray_registry" ] || fail "left in the registry:
$stray_registry"
stray_files=$(cd "$WINEPREFIX/drive_c" && find . -iname '*brennick*' |
    grep -vxF -e "./$(realpath --relative-to="$WINEPREFIX/drive_c" "$data")" -e "./My Tools/Brennick" || true)
[ -z "$stray_files" ] || fail "left on disk: $stray_files"

if [ "$status" = 0 ]; then
    echo "PASS"
fi
exit $status
