#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# kronvar.exe under Wine with paths that need the whole of Unicode: each
# script is created under exactly the name typed (seen from the Linux side,
# where Wine stores names as UTF-8), replaced whole on a second run, and runs
# when CALLed from cmd; a path that cannot be created is printed as typed.
#
# Usage: unicode_test.sh PROGRAM.exe
# Exits with 77 (skipped) where Wine is not installed.
set -euo pipefail
program=$(realpath "$1")

source "$(dirname "${BASH_SOURCE[0]}")/wine_scratch.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
cd "$work"
cp "$program" kronvar.exe

long=$(printf 'long%.0s' {1..30})\\$(printf 'path%.0s' {1..30})\\$(printf 'deep%.0s' {1..10})
names=('Дом' '東京' 'Crème brûlée' '😀 emoji' 'with  blanks' "$long")
passed=0
driver=$'@ECHO OFF\r\n'
for i in "${!names[@]}"; do
    name=${names[i]}
    windows="case$i\\$name\\now.cmd" linux="case$i/${name//\\//}/now.cmd"
    mkdir -p "$(dirname "$linux")"
    set +e
    wine kronvar.exe -Q "$windows" >out.txt 2>/dev/null; first=$?
    wine kronvar.exe -Q -A "$windows" >out.txt 2>/dev/null; second=$?
    set -e
    if [ "$first" != 0 ] || [ "$second" != 0 ]; then fail "$windows: status $first, then $second"; continue; fi
    [ -f "$linux" ] || { fail "$windows: not stored as $linux"; ls -R "case$i"; continue; }
    whole_script "$linux" "$script_names_all" || fail "$windows: the second run did not replace the script whole"
    [ "$(ls -A "$(dirname "$linux")")" = now.cmd ] || fail "$windows: more than the script in its folder"
    ok "${#windows} characters: wine kronvar.exe -Q '$windows' -> 0, stored as $linux"
    passed=$((passed + 1))
    # cmd reads a batch file in its OEM code page, so the driver names no
    # such folder itself: FOR finds it. Wine's cmd cannot CALL a script
    # whose path is longer than 260 characters.
    if ((${#windows} < 260)); then
        driver+="ECHO ==case$i"$'\r\n'"SETLOCAL"$'\r\n'"FOR /D %%d IN (case$i\\*) DO CALL \"%%d\\now.cmd\""$'\r\n'
        driver+="SET KVDOW"$'\r\n'"ENDLOCAL"$'\r\n'
    fi
done

set +e
wine kronvar.exe -Q 'missing\Дом 😀\now.cmd' >out.txt 2>/dev/null; status=$?
set -e
expected=$'ERROR: UNABLE TO CREATE FILE\n<missing\\Дом 😀\\now.cmd>'
if [ "$status" = 99 ] && [ "$(tr -d '\r' <out.txt | tail -n +3)" = "$expected" ]; then
    ok "a missing folder: status 99, the path printed as typed"; passed=$((passed + 1))
else
    fail "a missing folder: status $status, printed"; cat out.txt
fi

printf '%s' "$driver" >driver.cmd
wine cmd /c driver.cmd >calls.raw 2>/dev/null || true
tr -d '\r' <calls.raw >calls.txt
for i in "${!names[@]}"; do
    [ -f "case$i/${names[i]//\\//}/now.cmd" ] && grep -qx "==case$i" calls.txt || continue
    value=$(awk -v name="==case$i" '$0 == name { on = 1; next } /^==/ { on = 0 } on' calls.txt)
    if [ "$value" = "KVDOW=$(date -u +%u)" ]; then
        ok "CALLed from cmd in ${names[i]}: $value"; passed=$((passed + 1))
    else
        fail "CALLed from cmd in ${names[i]}: '$value'"
    fi
done
echo "$passed passed, $failed failed"
((failed == 0))
