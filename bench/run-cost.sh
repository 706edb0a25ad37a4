#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The cost of one whole run of `kronvar -A -Q` beside GNU `date +%m/%d/%y`,
# measured in the same run: user-space instructions under callgrind (which
# is deterministic) and, where hyperfine is installed, the median wall time.
# Fails only when the instruction ratio leaves its wide margin.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

goal=0.5    # kronvar's instructions over date's
limit=0.75  # what fails the script: the goal with room for other libc builds

cmake --workflow --preset release >/dev/null
program="$PWD/build/release/kronvar"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

# Both commands get the same small environment. date loads the locale that
# LANG names and kronvar never does, so both a UTF-8 locale (the usual
# default, and the one the ratio is judged by) and plain C are shown.
run() { env -i PATH=/usr/bin:/bin LANG="$locale" "$@"; }
instructions() {
    run valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

for locale in C.UTF-8 C; do
    ours=$(instructions "$program" -A -Q)
    theirs=$(instructions date +%m/%d/%y)
    this=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')
    printf 'instructions  LANG=%-8s kronvar -A -Q %7d   date +%%m/%%d/%%y %7d   ratio %s\n' \
        "$locale" "$ours" "$theirs" "$this"
    ratio=${ratio:-$this}
done
echo "              goal: ratio at most $goal with LANG=C.UTF-8; fails above $limit"

# A folder of 10,000 entries, as a busy %TEMP% or /tmp is: the run looks
# for leftovers of killed runs by name, so it costs what it costs in an
# empty one, where listing the folder would cost several runs.
mkdir crowded
(cd crowded && seq -f 'file-%05g' 1 10000 | xargs touch)
crowded=$(cd crowded && instructions "$program" -A -Q)
printf 'instructions  LANG=C.UTF-8 kronvar -A -Q in a folder of 10,000 entries %7d\n' "$crowded"

if command -v hyperfine >/dev/null; then
    locale=C.UTF-8
    for folder in . crowded; do
        (cd "$folder" && run hyperfine -N --warmup 50 --runs 500 --export-csv "$scratch/times.csv" \
            "$program -A -Q" 'date +%m/%d/%y' 'ls -f' >/dev/null 2>&1)
        # Columns: command, mean, stddev, median, ... in seconds; one row each.
        awk -F, -v folder="$([ "$folder" = . ] && echo 'an empty folder' || echo '10,000 entries')" \
            'NR == 2 { ours = $4 } NR == 3 { theirs = $4 } NR == 4 { listing = $4 }
            END { printf "wall time     %-15s kronvar -A -Q %5.0f us   date +%%m/%%d/%%y %5.0f us   ratio %.2f;   ls -f %5.0f us (medians of 500 runs, not gated)\n",
                         folder, ours * 1e6, theirs * 1e6, ours / theirs, listing * 1e6 }' "$scratch/times.csv"
    done
fi

awk -v r="$ratio" -v l="$limit" 'BEGIN { exit !(r <= l) }' || { echo "instruction ratio $ratio is above $limit"; exit 1; }
