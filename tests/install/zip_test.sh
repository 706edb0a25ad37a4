#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows package as a user gets it: the .zip holds exactly the
# program, its documents and the example; kronvar.exe is stripped and
# carries its version resource; the text files end lines with CR LF; and
# the example script, unpacked into an empty folder, runs in Wine's cmd with
# the kronvar.exe from the zip.
# Usage: zip_test.sh BUILD-DIR
# Exits with 77 (skipped) where Wine is not installed.
set -euo pipefail
build=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/../cmd/wine_scratch.sh"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")

cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
zip="$work/package/kronvar-$version-windows-x86_64.zip"
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
echo "$(basename "$zip"):"
(cd "$work/unpacked" && find . -type f -printf '  %8s  %P\n' | sort -k2)
contents=$(cd "$work/unpacked" && find . -type f -printf '%P\n' | sort | tr '\n' ' ')
[ "$contents" = "LICENSE.txt README.txt example.cmd kronvar.exe kronvar.html " ] || { echo "the zip holds: $contents"; exit 1; }

exe="$work/unpacked/kronvar.exe"
if x86_64-w64-mingw32-objdump -h "$exe" | grep -q '\.debug'; then echo "kronvar.exe has debug sections"; exit 1; fi
resource=$(strings -el -n 3 "$exe")
for value in KRONVAR "$version" "The KRONVAR authors" kronvar.exe; do
    grep -qxF "$value" <<<"$resource" || { echo "the version resource lacks '$value'"; exit 1; }
done
for text in README.txt LICENSE.txt example.cmd; do
    [ "$(grep -c $'\r$' "$work/unpacked/$text")" = "$(wc -l <"$work/unpacked/$text")" ] ||
        { echo "$text does not end every line with CR LF"; exit 1; }
done
grep -q 'KRONENV.CMD' "$work/unpacked/README.txt" && grep -q '<html' "$work/unpacked/kronvar.html" ||
    { echo "the manual is not in README.txt and kronvar.html"; exit 1; }
echo "stripped, with its version resource; the texts end lines with CR LF"

before=$(date -u +%s)
# Under load Wine's cmd now and then fails to start a program it has
# ("Can't recognize"); such a run is tried once more.
for try in 1 2; do
    (cd "$work/unpacked" && wine cmd /c example.cmd >"$work/example.raw" 2>"$work/example.err") || true
    grep -q "Can't recognize 'kronvar" "$work/example.raw" "$work/example.err" || break
done
output=$(tr -d '\r' <"$work/example.raw")
names=$(grep -o '^KV[A-Z]*=' <<<"$output" | tr -d '=' | tr '\n' ' ')
[ "$names" = "KVDATE KVDAY KVHOUR KVMINUTE KVMONTH KVSECONDS KVYEAR " ] || { echo "example.cmd showed:"; echo "$output"; exit 1; }
grep -qx "KVYEAR=$(date -u -d "@$before" +%Y)" <<<"$output" || { echo "example.cmd showed:"; echo "$output"; exit 1; }
log=$(cd "$work/unpacked" && ls backup-*.log)
grep -q ' backup started' "$work/unpacked/$log" || { echo "example.cmd wrote no log entry"; exit 1; }
echo "example.cmd ran in cmd with the kronvar.exe from the zip, showed:"
sed 's/^/  /' <<<"$output"
echo "  and wrote $log: $(tr -d '\r' <"$work/unpacked/$log")"
