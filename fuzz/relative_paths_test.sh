#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The run fuzzer given its corpus and its output folder as relative paths,
# as a developer types them: it executes every seed, and what it finds
# lands in the output folder, not in the scratch folder of its runs.
# Usage: relative_paths_test.sh FUZZER CORPUS
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tests/support/lib.sh"
fuzzer=$(realpath "$1") corpus=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/seeds" "$work/found"
cp "$corpus"/* "$work/seeds/"
cd "$work"
seeds=$(find seeds -type f -size +0 | wc -l)
"$fuzzer" -runs=0 seeds >out.txt 2>&1 || { cat out.txt; exit 1; }
inited=$(sed -n 's/^#\([0-9]*\)[[:space:]]*INITED.*/\1/p' out.txt)
[ "$inited" = "$((seeds + 1))" ] || { cat out.txt; echo "INITED after $inited inputs, not $((seeds + 1)) of $seeds seeds"; exit 1; }
"$fuzzer" -runs=3000 -seed=1 found seeds >out.txt 2>&1 || { cat out.txt; exit 1; }
[ -n "$(ls found)" ] || { cat out.txt; echo "nothing written to the relative output folder"; exit 1; }
echo "every one of $seeds seeds executed (#$inited INITED); $(ls found | wc -l) inputs found and written to found/"
