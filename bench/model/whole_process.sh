#!/usr/bin/env bash
# Check and Convert as whole processes against a plain read of the same file:
# brennick-cli check and convert on a 256 MiB model with 19,200 references,
# the model and the state folder (where Convert keeps its journal) both in
# memory (/dev/shm), against cat reading the file.
#
#   bench/model/whole_process.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR defaults to build/release, RUNS to 11. Each Convert gets a fresh
# copy of the model and no journal of it yet (made outside the timing).
# Prints the median wall and processor time of each and its ratio to the
# plain read.
set -euo pipefail

build=${1:-build/release}
runs=${2:-11}
cli=$build/src/cli/brennick-cli
[[ -x $cli ]] || { echo "no $cli: build first" >&2; exit 1; }
[[ -d /dev/shm ]] || { echo "needs /dev/shm" >&2; exit 1; }

work=$(mktemp -d /dev/shm/brennick-whole-XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME=$work/state

# Random bytes with 19,200 store records at random even offsets.
python3 - "$work/model.mdl" <<'EOF'
import os, random, struct, sys
size, records = 256 << 20, 19200
data = bytearray(os.urandom(size))
rng = random.Random(42)
for i in range(records):
    at = rng.randrange(0, size - 20) & ~1
    data[at:at + 2] = b"\x63\x00"
    data[at + 16:at + 18] = struct.pack("<H", 0xDC8E + i % 3)
open(sys.argv[1], "wb").write(data)
EOF

# Runs "$@" RUNS times, each after prepare (untimed); prints the medians of
# the wall time and of the processor time (user + system), in ms. On a busy
# or virtual machine the processor time is the steadier of the two.
median() {
    local prepare=$1
    shift
    local walls=() cpus=()
    local TIMEFORMAT='%R %U %S'
    for ((i = 0; i < runs; i++)); do
        $prepare
        local line
        line=$( { time "$@" >/dev/null 2>&1; } 2>&1 )
        read -r real user sys <<<"$line"
        walls+=("$real")
        cpus+=("$(awk -v u="$user" -v s="$sys" 'BEGIN {print u + s}')")
    done
    local wall cpu
    wall=$(printf '%s\n' "${walls[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)] * 1000}')
    cpu=$(printf '%s\n' "${cpus[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)] * 1000}')
    echo "$wall $cpu"
}

nothing() { :; }
fresh() {
    cp "$work/model.mdl" "$work/copy.mdl"
    rm -rf "$XDG_STATE_HOME"
    mkdir -p "$XDG_STATE_HOME/brennick"
}

cp "$work/model.mdl" "$work/copy.mdl"
read -r read_wall read_cpu <<<"$(median nothing cat "$work/copy.mdl")"
read -r check_wall check_cpu <<<"$(median nothing "$cli" check "$work/copy.mdl")"
read -r convert_wall convert_cpu <<<"$(median fresh "$cli" convert "$work/copy.mdl")"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2fx", a / b}'; }
printf '%-36s %10s %10s\n' "median of $runs runs" "wall ms" "cpu ms"
printf '%-36s %10.0f %10.0f\n' "plain read (cat)" "$read_wall" "$read_cpu"
printf '%-36s %10.0f %10.0f   %s wall, %s cpu\n' "brennick-cli check" "$check_wall" "$check_cpu" \
    "$(ratio "$check_wall" "$read_wall")" "$(ratio "$check_cpu" "$read_cpu")"
printf '%-36s %10.0f %10.0f   %s wall, %s cpu\n' "brennick-cli convert (with journal)" \
    "$convert_wall" "$convert_cpu" "$(ratio "$convert_wall" "$read_wall")" \
    "$(ratio "$convert_cpu" "$read_cpu")"
