#!/usr/bin/env bash
# The README's install path, on this machine: installs the packages with apt,
# runs the installed tool and finds its manual page, then removes them again
# and checks that none of their files is left. Changes the system, so it runs
# as its own step of scripts/test (the package leg), never from ctest.
#
#   apt_test.sh BRENNICK_DEB BRENNICK_DEV_DEB
#
# Runs as root or through sudo. When either package is installed already, it
# is someone's own installation: the check says so and leaves it alone.
# Runs of this check wait for one another (a lock), so that one never removes
# what another has just installed.
set -euo pipefail
deb=$(realpath "$1")
dev=$(realpath "$2")
sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
apt() {
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=300 -y \
        --no-install-recommends "$@"
}

exec 9>"${TMPDIR:-/tmp}/brennick-apt-test.lock"
flock 9

for package in brennick brennick-dev; do
    if installed "$package"; then
        echo "SKIP: $package $(dpkg-query -W -f='${Version}' "$package") is installed on this" \
            "machine already; this check would replace and then remove it. Remove it first" \
            "(sudo apt remove $package) to run the check." >&2
        exit 0
    fi
done

apt install "$deb" "$dev" >/dev/null || fail "apt could not install the packages"
files=$(dpkg-query -L brennick brennick-dev | LC_ALL=C sort -u)
removed=0
cleanup() {
    if [ "$removed" = 0 ]; then apt remove brennick brennick-dev >/dev/null || true; fi
}
trap cleanup EXIT

[ "$(command -v brennick-cli)" = /usr/bin/brennick-cli ] ||
    fail "brennick-cli on PATH is $(command -v brennick-cli || echo nothing)"
version=$(dpkg-deb -f "$deb" Version)
brennick-cli --version | grep -q "^brennick-cli $version\$" ||
    fail "brennick-cli --version says: $(brennick-cli --version 2>&1)"
page=$(man -w brennick-cli) || fail "man -w finds no page for brennick-cli"
[ "$page" = /usr/share/man/man1/brennick-cli.1.gz ] || fail "man -w brennick-cli: $page"
[ -x /usr/bin/brennick ] || fail "no /usr/bin/brennick"
echo "installed: $(brennick-cli --version), manual page $page"

apt remove brennick brennick-dev >/dev/null || fail "apt could not remove the packages"
removed=1
for package in brennick brennick-dev; do
    ! installed "$package" || fail "$package is still installed"
done
left=$(while IFS= read -r path; do
    if [ -f "$path" ] || [ -L "$path" ]; then echo "$path"; fi
done <<<"$files")
[ -z "$left" ] || fail "files left after removal:
$left"
echo "removed: no file of the packages is left"
echo "PASS"
