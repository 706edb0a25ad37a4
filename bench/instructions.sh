#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Instructions per conversion, Date's beside <chrono>'s, counted by callgrind
# over one pass of each loop of the benchmark (conversion_cost.cpp) on the
# column of random days of years 1 to 9999, for GCC and clang at -O3 and
# -O2, and the conditional jumps callgrind's branch simulation predicts
# wrongly, per 100 conversions (a jump on the calendar or the month shows
# there). The loop and the optimisation barriers are included, alike for
# both sides. Unlike the timings, the counts are the same on every run of
# the same build, whatever else the machine is doing.
# Usage: instructions.sh [BUILD-DIR...] (default: the bench and bench-clang
# presets, built first)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
if (($# == 0)); then
    for preset in bench bench-clang; do cmake --workflow --preset "$preset" >/dev/null; done
    set -- build/bench build/bench-clang
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dates=65536  # bench::columnLength

printf '%-35s %-24s %s\n' '' 'instructions per date' 'mispredicted per 100'
printf '%-14s %-8s %-11s %8s %8s %6s %6s %8s\n' build view way Date '<chrono>' ratio Date '<chrono>'
for build in "$@"; do
    compiler=$(basename "$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")")
    for program in date_conversion_cost date_conversion_cost_O2; do
        level=-O3
        [[ $program == *_O2 ]] && level=-O2
        valgrind --tool=callgrind --branch-sim=yes --callgrind-out-file="$scratch/out" "$build/$program" >/dev/null 2>&1
        callgrind_annotate --inclusive=yes --threshold=100 --show=Ir,Bcm "$scratch/out" >"$scratch/annotated"
        # A function's inclusive counts: "N (P%) M (Q%)  ???:void (anonymous namespace)::countBulk<bench::DateSide, (bench::Direction)1>(...)":
        # $4 1 for the instructions, 2 for the mispredicted conditional jumps.
        count() {
            sed -n "s/^ *\([0-9,]*\) ([^)]*) *\([0-9,]*\) .*count$1<bench::$2, (bench::Direction)$3>.*/\\$4/p" \
                "$scratch/annotated" | tr -d ,
        }
        for view in PerCall Bulk; do
            for direction in 0 1 2; do
                ways=(forward backward "round trip")
                ours=$(count "$view" DateSide "$direction" 1) theirs=$(count "$view" ChronoSide "$direction" 1)
                missed=$(count "$view" DateSide "$direction" 2) theirsMissed=$(count "$view" ChronoSide "$direction" 2)
                awk -v b="$compiler $level" -v v="$view" -v w="${ways[direction]}" -v a="$ours" -v c="$theirs" -v n="$dates" \
                    -v m="$missed" -v p="$theirsMissed" \
                    'BEGIN { printf "%-14s %-8s %-11s %8.1f %8.1f %6.2f %6.2f %8.2f\n", b, (v == "Bulk" ? "bulk" : "per call"), w,
                                    a / n, c / n, a / c, 100 * m / n, 100 * p / n }'
            done
        done
    done
done
