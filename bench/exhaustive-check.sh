#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks Date's conversions against an earlier commit's for every 32-bit
# day number and the fields of every year (exhaustive_check.cpp): the
# calendar headers of REVISION are taken from git into a scratch folder, put
# in namespace kronvar_reference, and built beside the working tree's in one
# program, optimised and with the undefined-behaviour sanitizer. A few
# minutes on 15 cores; too long for CI, so run by hand after a change to the
# conversions.
# Usage: [CXX=clang++] exhaustive-check.sh [REVISION] (default d4f882c, the last commit
# before the 32-bit way)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
revision=${1:-d4f882c}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/reference"
git archive "$revision" src/calendar/kronvar | tar -x -C "$scratch" --strip-components=2
mv "$scratch/kronvar" "$scratch/reference/kronvar"
find "$scratch/reference" -name '*.h' -exec sed -i \
    -e 's/\bkronvar\b\(::\| {\|$\)/kronvar_reference\1/g' -e 's#include "kronvar/#include "reference/kronvar/#' {} +
"${CXX:-g++}" -std=c++20 -O2 -fsanitize=undefined -fno-sanitize-recover=all -pthread -Isrc/calendar -I"$scratch" \
    -o "$scratch/check" bench/exhaustive_check.cpp
echo "against $revision ($(git log -1 --format=%s "$revision" | cut -c1-60)...):"
time "$scratch/check"
