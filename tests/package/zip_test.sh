#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows package as a user gets it: the .zip holds exactly the
# program, its documents and the example; kronvar.exe is stripped and
# carries its version resource; the text files end lines with CR LF; and
# example.cmd, unpacked into an empty folder and started by its full path
# from another folder, keeps its sortable log with the kronvar.exe beside
# it, and tells a missing kronvar.exe (9009) from a script it cannot write
# (99).
# Usage: zip_test.sh BUILD-DIR
# Exits with 77 (skipped) where Wine is not installed.
set -euo pipefail
build=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/unpacked_zip.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"

echo "$(basename "$zip"):"
(cd "$unpacked" && find . -type f -printf '  %8s  %P\n' | sort -k2)
contents=$(cd "$unpacked" && find . -type f -printf '%P\n' | sort | tr '\n' ' ')
[ "$contents" = "LICENSE.txt README.txt example.cmd kronvar.exe kronvar.html " ] || { echo "the zip holds: $contents"; exit 1; }

exe="$unpacked/kronvar.exe"
if x86_64-w64-mingw32-objdump -h "$exe" | grep -q '\.debug'; then echo "kronvar.exe has debug sections"; exit 1; fi
resource=$(strings -el -n 3 "$exe")
for value in KRONVAR "$version" "The KRONVAR authors" kronvar.exe; do
    grep -qxF "$value" <<<"$resource" || { echo "the version resource lacks '$value'"; exit 1; }
done
for text in README.txt LICENSE.txt example.cmd; do
    [ "$(grep -c $'\r$' "$unpacked/$text")" = "$(wc -l <"$unpacked/$text")" ] ||
        { echo "$text does not end every line with CR LF"; exit 1; }
done
head -n1 "$unpacked/README.txt" | grep -q "^KRONVAR $version - the date and time for batch files" &&
    grep -q '<html' "$unpacked/kronvar.html" || { echo "README.txt is not the guide, or kronvar.html not the manual"; exit 1; }
# The manual for Windows: no manual section anywhere, not even in its
# title, nothing of POSIX systems or Wine; its examples, its environment and
# the errorlevels a batch file meets.
html=$unpacked/kronvar.html
if grep -noE '[A-Za-z]+\([0-9]\)' "$html"; then echo "kronvar.html refers to manual sections"; exit 1; fi
for word in 'kill -9' SIGKILL POSIX Unix Wine sticky 'symbolic link' /dev/; do
    if grep -nF -- "$word" "$html"; then echo "kronvar.html speaks of $word"; exit 1; fi
done
for text in EXAMPLES ENVIRONMENT '<b>9009</b>' '<b>99</b>' 'The system cannot find the path specified.' KVUTCOFFSET; do
    grep -qF -- "$text" "$html" || { echo "kronvar.html lacks $text"; exit 1; }
done
echo "stripped, with its version resource; the texts end lines with CR LF"

mkdir "$work/elsewhere"
example=$unpacked/example.cmd
# kronvar.exe is not on PATH: a bare kronvar fails in another folder, which
# is why the example calls the one beside itself.
printf '@ECHO OFF\r\nkronvar -Q -TS -F1\r\nECHO errorlevel %%ERRORLEVEL%%\r\n' >"$work/bare.cmd"
runBatch "$work/bare.cmd" "$work/elsewhere" "$work/bare" || true
grep -qx 'errorlevel 9009' "$work/bare" || { echo "a bare kronvar from another folder gave:"; cat "$work/bare"; exit 1; }

# Under frozen clocks the log beside the example has the sortable name.
for instant in "2026-12-31 23:59:59" "2027-01-05 08:04:09"; do
    runBatch "$example" "$work/elsewhere" "$work/example" atInstant "$instant" ||
        { echo "example.cmd failed:"; cat "$work/example"; exit 1; }
    day=$(date -d "$instant" +%Y-%m-%d)
    want="Logged to backup-$day.log
KVDATE=$(date -d "$instant" +%m/%d/%y)
KVDAY=$(date -d "$instant" +%-d)
KVDAYNUM=$(($(date -d "$instant" +%s) / 86400 + 719165))
KVHOUR=$(date -d "$instant" +%H)
KVISODATE=$day
KVISOTIME=$(date -d "$instant" +%T)
KVISOWEEK=$(date -d "$instant" +%G-W%V)
KVLASTDAY=$(date -d "$(date -d "$instant" +%Y-%m-01) 1 month -1 day" +%-d)
KVMINUTE=$(date -d "$instant" +%M)
KVMONTH=$(date -d "$instant" +%-m)
KVMSEC=000
KVSECOFDAY=$(($(date -d "$instant" +%s) % 86400))
KVSECONDS=$(date -d "$instant" +%S)
KVUTCOFFSET=+0000
KVYEAR=$(date -d "$instant" +%Y)"
    [ "$(cat "$work/example")" = "$want" ] || { echo "example.cmd at $instant showed:"; cat "$work/example"; exit 1; }
    logs=$(cd "$unpacked" && ls ./*.log)
    [ "$logs" = "./backup-$day.log" ] && [ "$(tr -d '\r' <"$unpacked/backup-$day.log")" = "$(date -d "$instant" '+%Y-%m-%d %H:%M:%S') backup started" ] ||
        { echo "example.cmd at $instant left $logs"; exit 1; }
    rm "$unpacked/backup-$day.log"
done
echo "example.cmd, run from another folder, showed at $instant:"
sed 's/^/  /' "$work/example"

# A TEMP with & in it (a user named T&T): the same log, no stray file.
drive=$(winepath -u 'C:\' 2>/dev/null)
mkdir -p "$drive/T&T"
printf '@ECHO OFF\r\nSET "TEMP=C:\\T&T"\r\nCALL "%s"\r\n' "$(windowsPath "$example")" >"$work/amp.cmd"
instant="2027-01-05 08:04:09"
status=0; runBatch "$work/amp.cmd" "$work/elsewhere" "$work/amp" atInstant "$instant" || status=$?
[ "$status" = 0 ] && [ "$(head -n1 "$work/amp")" = "Logged to backup-2027-01-05.log" ] && [ -e "$unpacked/backup-2027-01-05.log" ] &&
    [ ! -e "$drive/T" ] && [ -e "$drive/T&T/example-kv.cmd" ] ||
    { echo "example.cmd with TEMP=C:\T&T ended with $status: $(cat "$work/amp"); C:\ holds $(ls "$drive" | tr '\n' ' ')"; exit 1; }
rm -f "$unpacked/backup-2027-01-05.log"
echo "example.cmd with TEMP=C:\T&T: its script there, its log beside it, no stray file"

# A folder where its script should go: 99. No kronvar.exe beside it: 9009.
rm -f "$wineTemp/example-kv.cmd"; mkdir "$wineTemp/example-kv.cmd"
status=0; runBatch "$example" "$work/elsewhere" "$work/folder" || status=$?
rmdir "$wineTemp/example-kv.cmd"
grep -q '^kronvar could not write ".*example-kv.cmd" (errorlevel 99)$' "$work/folder" && ((status == 99)) ||
    { echo "example.cmd with a folder in its script's place ended with $status:"; cat "$work/folder"; exit 1; }
rm "$exe"
status=0; runBatch "$example" "$work/elsewhere" "$work/missing" || status=$?
grep -qx 'kronvar.exe is not beside example.cmd (errorlevel 9009)' "$work/missing" && ((status == 9009 % 256)) ||
    { echo "example.cmd without kronvar.exe ended with $status:"; cat "$work/missing"; exit 1; }
echo "example.cmd says: $(cat "$work/folder"); and $(grep errorlevel "$work/missing")"
