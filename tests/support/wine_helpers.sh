# Helpers for the end-to-end scripts that drive Windows programs under Wine;
# sourced, never run.

# windows PATH / unix PATH: a path in the other system's form. winepath can
# come back empty while the prefix's server is busy starting or ending a
# program: it is asked again a few times, and a path that never comes is an
# error (on standard error), never an empty argument handed on.
wine_path() {
    local flag=$1 path=$2 out try
    for try in 1 2 3 4 5; do
        out=$(winepath "$flag" "$path" 2>/dev/null | tr -d '\r') || out=
        if [ -n "$out" ]; then
            printf '%s\n' "$out"
            return 0
        fi
        sleep "$try"
    done
    echo "FAIL: winepath $flag \"$path\" gave no path" >&2
    return 1
}
windows() { wine_path -w "$1"; }
unix() { wine_path -u "$1"; }

# wait_for SECONDS WHAT COMMAND...: runs COMMAND every fifth of a second
# until it succeeds; after SECONDS it says what it waited for and fails.
wait_for() {
    local limit=$1 what=$2
    shift 2
    local deadline=$((SECONDS + limit))
    until "$@"; do
        if ((SECONDS >= deadline)); then
            echo "FAIL: waited ${limit} s for $what"
            return 1
        fi
        sleep 0.2
    done
}
