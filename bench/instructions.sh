#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Instructions per conversion, Date's beside <chrono>'s, counted by callgrind
# over one pass of each loop of the benchmark (conversion_cost.cpp) on the
# column of random days of years 1 to 9999, for GCC and clang at -O3 and
# -O2. The loop and the optimisation barriers are included, alike for both
# sides. Unlike the timings, the counts are the same on every run of the
# same build, whatever else the machine is doing.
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

printf '%-14s %-8s %-11s %8s %8s %6s\n' build view way Date '<chrono>' ratio
for build in "$@"; do
    compiler=$(basename "$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")")
    for program in date_conversion_cost date_conversion_cost_O2; do
        level=-O3
        [[ $program == *_O2 ]] && level=-O2
        valgrind --tool=callgrind --callgrind-out-file="$scratch/out" "$build/$program" >/dev/null 2>&1
        callgrind_annotate --inclusive=yes --threshold=100 "$scratch/out" >"$scratch/annotated"
        # A function's inclusive count: "N (P%)  ???:void (anonymous namespace)::countBulk<bench::DateSide, (bench::Direction)1>(...)".
        count() {
            sed -n "s/^ *\([0-9,]*\) .*count$1<bench::$2, (bench::Direction)$3>.*/\1/p" "$scratch/annotated" | tr -d ,
        }
        for view in PerCall Bulk; do
            for direction in 0 1 2; do
                ways=(forward backward "round trip")
                ours=$(count "$view" DateSide "$direction") theirs=$(count "$view" ChronoSide "$direction")
                awk -v b="$compiler $level" -v v="$view" -v w="${ways[direction]}" -v a="$ours" -v c="$theirs" -v n="$dates" \
                    'BEGIN { printf "%-14s %-8s %-11s %8.1f %8.1f %6.2f\n", b, (v == "Bulk" ? "bulk" : "per call"), w, a / n, c / n, a / c }'
            done
        done
    done
done
