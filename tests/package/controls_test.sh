#!/usr/bin/env bash
# Installs the Development component into a scratch prefix and builds a
# program of someone else's against it (tests/package/consumer): the headers
# in their module layout, the CMake package, the library, and the Designer
# plugin in Qt's plugin folder.
#   controls_test.sh BUILD_DIR CONSUMER_SOURCE_DIR CXX_COMPILER
set -euo pipefail
build=$1
consumer=$2
compiler=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/usr
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" --component Development >/dev/null
headers=$(cd "$prefix/include" && find . -type f | LC_ALL=C sort | paste -sd' ')
[ "$headers" = "./brennick/controls/ExeButtn.h ./brennick/controls/customcontrol.h ./brennick/controls/picbutton.h ./brennick/platform/colors.h" ] ||
    fail "installed headers: $headers"
plugin=$(find "$prefix" -path '*/qt6/plugins/designer/libbrennick_designer.so')
[ -n "$plugin" ] || fail "no Designer plugin under qt6/plugins/designer"

cmake -S "$consumer" -B "$scratch/consumer" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null ||
    fail "configuring against the installed package"
cmake --build "$scratch/consumer" || fail "building against the installed package"
QT_QPA_PLATFORM=offscreen "$scratch/consumer/consumer" "$plugin" || fail "the consumer"
echo "PASS"
