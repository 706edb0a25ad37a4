#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# kronvar.exe replacing its script under Wine while cmd runs that very
# script: every run replaces the file (a new inode holding a whole script,
# seen from Linux) or ends with 99 leaving it as it was, never writes it in
# place. Runs killed at random moments leave nothing that DIR /A lists
# once one more run has passed. An option keeps the ANSI code page's byte.
#
# Usage: windows_replacement_test.sh PROGRAM.exe
# Exits with 77 (skipped) where Wine is not installed.
set -euo pipefail
program=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/wine_scratch.sh"
cd "$work"
cp "$program" kronvar.exe
failed=0
fail() { echo "FAIL $*"; failed=$((failed + 1)); }
ok() { echo "ok   $*"; }
# Dot files listed as on NTFS, where a leading dot hides nothing.
wine reg add 'HKCU\Software\Wine' /v ShowDotFiles /d Y /f >/dev/null 2>&1

# cmd CALLs the script over and over while runs replace it.
wine kronvar.exe -Q K.CMD >/dev/null
printf '@ECHO OFF\r\nFOR /L %%%%i IN (1,1,300) DO CALL K.CMD\r\nECHO done\r\n' >reader.cmd
wine cmd /c reader.cmd >reader.out 2>&1 &
reader=$!
inodes=() statuses=()
for i in $(seq 1 20); do
    before=$(stat -c %i K.CMD)
    status=0; wine kronvar.exe -Q -A K.CMD >/dev/null 2>&1 || status=$?
    after=$(stat -c %i K.CMD)
    statuses+=("$status")
    if [ "$status" = 0 ]; then
        [ "$after" != "$before" ] && [ "$(grep -c $'\r$' K.CMD)" = 16 ] || fail "run $i: 0, but not a new whole file"
    elif [ "$status" = 99 ]; then
        [ "$after" = "$before" ] || fail "run $i: 99, but the file changed"
    else
        fail "run $i: status $status"
    fi
done
wait $reader || true
# Wine's cmd finds a CALLed file by reading the folder, which misses a name
# at the moment another process renames a file over it (one rename(2),
# as strace shows): "File not found." then, not a script run half-written.
tr -d '\r' <reader.out | grep -v -e '^wine: ' -e '^done$' -e '^File not found\.$' -e '^$' >reader.txt || true
[ -s reader.txt ] && fail "cmd, running the script meanwhile, printed: $(head -3 reader.txt)"
ok "20 runs while cmd CALLed the script 300 times: statuses ${statuses[*]}, each a new file or none"

# Killed at random moments, then the leftovers made old, then one more run.
for i in $(seq 1 20); do
    wine kronvar.exe -Q -A K.CMD >/dev/null 2>&1 &
    sleep "0.$((RANDOM % 4))$((RANDOM % 10))"  # Wine starts in about 0.1 to 0.3 s
    pkill -KILL -f 'kronvar.exe -Q -A K.CMD' 2>/dev/null || true
    wait 2>/dev/null || true
done 2>/dev/null
left=$(ls -A | grep -c '^\.kronvar-' || true)
find . -maxdepth 1 -name '.kronvar-*' -exec touch -d '2 minutes ago' {} +
wine kronvar.exe -Q K.CMD >/dev/null
listed=$(wine cmd /c 'DIR /A /B' 2>/dev/null | tr -d '\r' | grep -v -e '^kronvar.exe$' -e '^reader' -e '^wine$' | sort | tr '\n' ' ')
[ "$listed" = "K.CMD " ] && ok "20 runs killed at random left $left files; after one more, DIR /A lists: $listed" ||
    fail "after killed runs and one more, DIR /A lists: $listed"

# An option argument keeps the byte of the ANSI code page: é is 0xE9.
LANG=C.UTF-8 LC_ALL= wine kronvar.exe -Q -é ansi.cmd >/dev/null 2>&1
grep -q $'KVDATE=[0-9][0-9]\xe9[0-9][0-9]\xe9[0-9][0-9]\r$' ansi.cmd && ok "-é gives the separator byte 0xE9" ||
    fail "-é gave: $(grep KVDATE ansi.cmd | od -c | head -2)"
echo "$((3 - failed)) passed, $failed failed"
((failed == 0))
