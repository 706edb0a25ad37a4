#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The cost of one whole run of `kronvar -A -Q` beside GNU `date +%m/%d/%y`
# and beside bench/write_beside.c, the least the same job takes in C (a new
# file beside the target, renamed over it), measured in the same run:
# user-space instructions under callgrind (which is deterministic), the
# system calls under strace, and, where hyperfine is installed, wall times
# in a folder of 10 files and in one of 10,000. Fails only when the
# instruction ratio leaves its wide margin, or the replacement's system
# calls leave theirs.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

goal=0.5    # kronvar's instructions over date's
limit=0.75  # what fails the script: the goal with room for other libc builds

cmake --workflow --preset release >/dev/null
program="$PWD/build/release/kronvar"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
floor="$scratch/write_beside"
cc -O2 -static -o "$floor" bench/write_beside.c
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

# A folder of 10,000 entries, as a busy %TEMP% or /tmp is, beside one of
# 10. One run in 64 reads the folder for what killed runs left (at most
# 100 ms of it); the others cost what they cost in a small one.
mkdir ten crowded
(cd ten && seq -f 'file-%02g' 1 10 | xargs touch)
(cd crowded && seq -f 'file-%05g' 1 10000 | xargs touch)
crowded=$(cd crowded && instructions "$program" -A -Q)
printf 'instructions  LANG=C.UTF-8 kronvar -A -Q in a folder of 10,000 entries %7d\n' "$crowded"

# System calls of one run over an existing script in the folder of 10, the
# fewest of three (one run in 64 reads the folder too): all of them, and
# those of the replacement, from the first call that names the script to
# the close after its rename. The path with named new files (where the
# file system makes none without a name) is forced by EOPNOTSUPP on the
# O_TMPFILE create.
count() {  # [STRACE-OPTIONS --] COMMAND...
    local options=()
    if [ "$1" != "${1#-}" ]; then while [ "$1" != -- ]; do options+=("$1"); shift; done; shift; fi
    strace -f -c -o "$scratch/count" "${options[@]}" "$@" >/dev/null 2>&1
    awk '$NF == "total" { print $4 }' "$scratch/count"
}
fewest() { local best=""; for _ in 1 2 3; do n=$("$@"); if [ -z "$best" ] || ((n < best)); then best=$n; fi; done; echo "$best"; }
replacement() {
    strace -o "$scratch/trace" "$@" >/dev/null 2>&1
    awk '!on && /"x\.cmd"/ && !/^execve/ { on = 1 } on { ++n } on && /^renameat.*"x\.cmd"/ { renamed = 1 } renamed && /^close\(/ { print n; exit }' "$scratch/trace"
}
cd ten
"$program" -A -Q x.cmd >/dev/null
strace -o "$scratch/trace" "$program" -A -Q x.cmd >/dev/null
unnamed=$(awk 'index($0, "openat(") == 1 { ++n; if (/O_TMPFILE/) { print n; exit } }' "$scratch/trace")
named=(-e inject="openat:error=EOPNOTSUPP:when=$unnamed")
ours=$(fewest count "$program" -A -Q x.cmd)
ourReplacement=$(fewest replacement "$program" -A -Q x.cmd)
theirs=$(count "$floor" x.cmd)
fallback=$(fewest count "${named[@]}" -- "$program" -A -Q x.cmd)
printf 'system calls  kronvar -A -Q %d, the replacement %d of them (goals: 50 and 20)   write_beside %d   with named new files %d\n' \
    "$ours" "$ourReplacement" "$theirs" "$fallback"
cd ..

if command -v hyperfine >/dev/null; then
    locale=C.UTF-8
    for folder in ten crowded; do
        (cd "$folder" && run hyperfine -N --warmup 50 --runs 500 --export-csv "$scratch/$folder.csv" \
            "$program -A -Q x.cmd" "$floor x.cmd" 'date +%m/%d/%y' 'ls -f' >/dev/null 2>&1)
        # Columns: command, mean, stddev, median, ... in seconds; one row each.
        awk -F, -v folder="$([ "$folder" = ten ] && echo '10 files' || echo '10,000 entries')" \
            'NR == 2 { ours = $4; mean = $2 } NR == 3 { floor = $4 } NR == 4 { theirs = $4 } NR == 5 { listing = $4 }
            END { printf "wall time     %-15s kronvar -A -Q %4.0f us (mean %4.0f)   write_beside %4.0f us   ratio %.2f (goal 1.1)   date %4.0f us   ls -f %5.0f us\n",
                         folder, ours * 1e6, mean * 1e6, floor * 1e6, ours / floor, theirs * 1e6, listing * 1e6 }' "$scratch/$folder.csv"
    done
    awk -F, 'FNR == 2 { median[FILENAME] = $4; mean[FILENAME] = $2 }
        END { printf "wall time     kronvar in 10,000 entries over 10 files: median %.2f, mean %.2f (goal 1.2; medians and means of 500 runs, not gated)\n",
                     median[ARGV[2]] / median[ARGV[1]], mean[ARGV[2]] / mean[ARGV[1]] }' "$scratch/ten.csv" "$scratch/crowded.csv"
fi

awk -v r="$ratio" -v l="$limit" 'BEGIN { exit !(r <= l) }' || { echo "instruction ratio $ratio is above $limit"; exit 1; }
((ourReplacement <= 25)) || { echo "the replacement made $ourReplacement system calls, more than 25"; exit 1; }
