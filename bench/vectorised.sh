#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What the vectorisers say of the benchmark's bulk loop (bulkPass in
# columns.h), Date's and <chrono>'s, with each compiler at -O3 and -O2:
# GCC's -fopt-info-vec and clang's -Rpass=loop-vectorize remarks, the
# missed ones and their reasons included.
# Each loop is compiled alone, so that each remark is its own; GCC's notes
# are left out, its decisions kept.
# Usage: vectorised.sh [g++ [clang++]]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
gxx=${1:-g++} clangxx=${2:-clang++}
line=$(grep -n 'for (std::size_t i = 0, n = in.size(); i < n; ++i) sum +=' bench/columns.h | cut -d: -f1)
compile() {  # COMPILER LEVEL SIDE WAY FLAGS...
    local compiler=$1 level=$2 side=$3 way=$4; shift 4
    "$compiler" -std=c++20 "$level" -Isrc/calendar -c bench/conversion_cost.cpp -o /dev/null \
        "-DKRONVAR_ONE_BULK_LOOP=bench::$side, bench::$way" "$@" 2>&1 |
        # The loop's remarks, and the reason GCC gives on the line after
        # its "couldn't vectorize loop", which names an inlined statement.
        awk -v at="columns.h:$line:" 'index($0, at) { print; why = /couldn.t vectorize loop/; next }
                                      why && /not vectorized:/ { print } { why = 0 }' |
        sed 's/^[^ ]*: //' | grep -v '^note: *$' | sort -u | sed 's/^/    /'
}
for level in -O3 -O2; do
    for side in DateSide ChronoSide; do
        for way in forward backward roundTrip; do
            echo "== $side $way, bulk, $gxx $level -fopt-info-vec-all"
            compile "$gxx" "$level" $side $way -fopt-info-vec-all | grep -v 'note:' || true
            echo "== $side $way, bulk, $clangxx $level -Rpass=loop-vectorize (and -missed, -analysis)"
            compile "$clangxx" "$level" $side $way -Rpass=loop-vectorize -Rpass-missed=loop-vectorize \
                -Rpass-analysis=loop-vectorize || true
        done
    done
done
