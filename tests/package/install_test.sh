#!/usr/bin/env bash
# Installs the Runtime component the way the package does (prefix /usr, into a
# scratch DESTDIR) and checks what lands there: the exact file list, the
# desktop entry and the AppStream metadata against their validators, one
# version everywhere, the manual pages against the tool's --help, and the bash
# completion.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
usr=$root/usr
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

DESTDIR=$root cmake --install "$build" --prefix /usr --component Runtime >/dev/null

id=example.halvane.Brennick
expected="./usr/bin/brennick
./usr/bin/brennick-cli
./usr/share/applications/$id.desktop
./usr/share/bash-completion/completions/brennick-cli
./usr/share/doc/brennick/changelog.gz
./usr/share/doc/brennick/copyright
$(for size in 16 32 48 64 96 128 256 512; do
    echo "./usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
done)
./usr/share/man/man1/brennick-cli.1.gz
./usr/share/man/man1/brennick.1.gz
./usr/share/metainfo/$id.metainfo.xml
./usr/share/mime/packages/$id.xml"
actual=$(cd "$root" && find . ! -type d | LC_ALL=C sort)
expected=$(LC_ALL=C sort <<<"$expected")
[ "$actual" = "$expected" ] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$actual") || true)"
echo "files: $(wc -l <<<"$actual") as expected"

desktop=$usr/share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
grep -qx 'Exec=brennick %f' "$desktop" || fail "the desktop entry does not hand over the file"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry names another icon"
grep -qx 'MimeType=application/x-cfs-mdl;' "$desktop" || fail "the desktop entry lacks the model type"
grep -q '<mediatype>application/x-cfs-mdl</mediatype>' "$usr/share/metainfo/$id.metainfo.xml" ||
    fail "the AppStream metadata lacks the model type"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" \
    "$usr/share/metainfo/$id.metainfo.xml" || fail "the AppStream metadata names another entry"

# One version: the tool's, the AppStream release's and the manual page's.
version=$("$usr/bin/brennick-cli" --version | grep -oE '[0-9]+\.[0-9]+\.[0-9]+')
grep -q "<release version=\"$version\"" "$usr/share/metainfo/$id.metainfo.xml" ||
    fail "the AppStream release is not $version"
zcat "$usr/share/man/man1/brennick-cli.1.gz" | grep -q "^\.TH .*$version" ||
    fail "the manual page is not of version $version"

# The file type, in a database of its own: one case-blind glob.
mkdir -p "$scratch/mime/packages"
cp "$usr/share/mime/packages/$id.xml" "$scratch/mime/packages/"
XDG_DATA_DIRS=$scratch update-mime-database "$scratch/mime" || fail "update-mime-database"
globs=$(grep -v '^#' "$scratch/mime/globs2")
[ "$globs" = "50:application/x-cfs-mdl:*.mdl" ] || fail "unexpected globs: $globs"
grep -q 'Flight simulator aircraft model' "$scratch/mime/application/x-cfs-mdl.xml" ||
    fail "the file type's description"

# The manual page says what --help says: every command and every option.
page=$(MANWIDTH=100 man -l "$usr/share/man/man1/brennick-cli.1.gz" 2>/dev/null)
grep -q '^NAME' <<<"$page" || fail "brennick-cli.1 has no NAME section"
grep -qE '^ +brennick-cli - count and remove' <<<"$page" || fail "brennick-cli.1 has no one-line description"
[ "$(MANPATH=$usr/share/man man -w brennick-cli)" = "$usr/share/man/man1/brennick-cli.1.gz" ] ||
    fail "man -w does not find brennick-cli.1"
man -l "$usr/share/man/man1/brennick.1.gz" 2>/dev/null | grep -q 'brennick' ||
    fail "brennick.1 does not render"
# The options a help text lists: the words starting with "-" in the first
# column of its lines that start with blanks and a "-".
help_options() {
    sed -nE 's/^ +(-[^ ]*( [^ ]+)?) .*/\1/p' | tr ', ' '\n\n' | grep -- '^-' | sort -u
}
help=$("$usr/bin/brennick-cli" --help)
commands=$(sed -n '/^Commands:/,/^$/s/^  \([a-z][-a-z0-9]*\) .*/\1/p' <<<"$help")
[ -n "$commands" ] || fail "no commands found in --help"
for command in $commands; do
    grep -qE "^ +$command\$" <<<"$page" || fail "the manual page lacks the command $command"
    for option in $("$usr/bin/brennick-cli" "$command" --help | help_options); do
        grep -qF -- "$option" <<<"$page" || fail "the manual page lacks $command $option"
    done
done
for option in $(help_options <<<"$help"); do
    grep -qF -- "$option" <<<"$page" || fail "the manual page lacks $option"
done
echo "manual page: commands $(echo $commands)"

# Bash completion, with the installed tool on PATH.
source "$usr/share/bash-completion/completions/brennick-cli"
export PATH=$usr/bin:$PATH
complete_line() {  # the words of a command line, the last one being completed
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _brennick_cli
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd' '
}
mkdir -p "$scratch/models/sub"
touch "$scratch/models/a.mdl" "$scratch/models/B.MDL" "$scratch/models/notes.txt"
cd "$scratch/models"
check() {
    local want=$1
    shift
    local got
    got=$(complete_line "$@")
    [ "$got" = "$want" ] || fail "completing '$*': '$got', expected '$want'"
}
check "check convert" brennick-cli c
check "$(echo $commands | tr ' ' '\n' | LC_ALL=C sort | paste -sd' ')" brennick-cli ""
check "--json" brennick-cli --j
check "--dry-run" brennick-cli convert --dr
check "" brennick-cli check --dr            # taken by convert only
check "" brennick-cli --dr                  # not before a command
check "--version" brennick-cli check --v    # the program's, after a command too
check "B.MDL a.mdl sub" brennick-cli check ""
check "B.MDL a.mdl sub" brennick-cli --json convert -n ""
check "B.MDL a.mdl notes.txt sub" brennick-cli version ""
check "B.MDL a.mdl notes.txt sub" brennick-cli convert --any-name ""   # any name, then
check "B.MDL a.mdl sub" brennick-cli undo -- --any-name ""              # a name, after --
# Each command is offered the options its help lists, each once, and the
# program's.
for command in $commands; do
    want=$( ("$usr/bin/brennick-cli" "$command" --help; echo "  --version x") | help_options |
        LC_ALL=C sort | paste -sd' ')
    check "$want" brennick-cli "$command" -
done
touch -- "-x.mdl"
check "-x.mdl" brennick-cli check -- -x    # after --, names only
echo "bash completion ok"
echo "PASS"
