#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# kronvar.exe replacing its script under Wine while cmd runs that very
# script: every CALL finds a whole script, and every run replaces the
# file or ends with 99 leaving a whole one. Runs killed at random moments
# leave nothing that DIR /A lists once one more run has passed. An option
# keeps the ANSI code page's byte.
#
# Usage: windows_replacement_test.sh PROGRAM.exe
# Exits with 77 (skipped) where Wine is not installed.
set -euo pipefail
program=$(realpath "$1")
# A prefix of the test's own, whatever the build tree shares: it kills its
# runs and changes the registry, and other tests run in the shared one.
unset WINEPREFIX
source "$(dirname "${BASH_SOURCE[0]}")/wine_scratch.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
cd "$work"
cp "$program" kronvar.exe
# Dot files listed as on NTFS, where a leading dot hides nothing.
wine reg add 'HKCU\Software\Wine' /v ShowDotFiles /d Y /f >/dev/null 2>&1

# cmd CALLs the script 2,000 times while runs, 20 at once, replace it:
# every CALL finds a whole script, since the new file is shared for
# reading while it is renamed. Every run replaces the file or ends with
# 99 leaving a whole one, never writes it in place.
wine kronvar.exe -Q -A K.CMD >/dev/null
printf '@ECHO OFF\r\nFOR /L %%%%i IN (1,1,2000) DO (SET KVSECONDS=& CALL K.CMD & IF NOT DEFINED KVSECONDS ECHO torn)\r\nECHO done\r\n' >reader.cmd
wine cmd /c reader.cmd >reader.out 2>&1 &
reader=$!
runs=0 statuses=() relaunched=0
while kill -0 $reader 2>/dev/null && ((runs < 2000)); do
    pids=()
    for i in $(seq 1 20); do wine kronvar.exe -Q -A K.CMD >/dev/null 2>"run$i.err" & pids+=($!); done
    for i in "${!pids[@]}"; do
        status=0; wait "${pids[$i]}" || status=$?
        runs=$((runs + 1))
        # kronvar ends with 0 or 99 and says why on standard error; a bare 1
        # with nothing said is Wine failing to start it under this load
        # (seen once in about 1,500 starts). That run is started again.
        if [ "$status" = 1 ] && [ ! -s "run$((i + 1)).err" ] && ((relaunched < 3)); then
            relaunched=$((relaunched + 1))
            status=0; wine kronvar.exe -Q -A K.CMD >/dev/null 2>"run$((i + 1)).err" || status=$?
        fi
        case $status in 0|99) ;; *) echo "a run ended with $status: $(tr '\r\n' '  ' <"run$((i + 1)).err")" ;; esac
        [[ " ${statuses[*]} " == *" $status "* ]] || statuses+=("$status")
    done
    whole_script K.CMD "$script_names_all" || fail "after a round of 20 runs, not a whole script"
done
wait $reader || true
rm -f run*.err
tr -d '\r' <reader.out | grep -v -e '^wine: ' -e '^done$' -e '^$' | sort | uniq -c >reader.txt || true
[ -s reader.txt ] && fail "cmd, CALLing the script meanwhile, printed: $(tr '\n' ' ' <reader.txt)"
[[ "${statuses[*]}" =~ ^(0|0 99|99 0)$ ]] || fail "statuses: ${statuses[*]}"
ok "$runs runs, 20 at once, while cmd CALLed the script 2,000 times: statuses ${statuses[*]}, every CALL a whole script ($relaunched silent starts of Wine tried again)"

# Killed at random moments, then one more run: a dead run's file is
# deleted, whatever its age (a live run's cannot be). Each run is killed by
# its own id, at a moment drawn from the time a whole run takes here, and
# the block counts only if runs were killed.
longest=1
for _ in 1 2 3; do
    start=$(date +%s%N)
    wine kronvar.exe -Q -A K.CMD >/dev/null 2>&1
    took=$((($(date +%s%N) - start) / 1000000))
    if ((took > longest)); then longest=$took; fi
done
killed=0
for i in $(seq 1 20); do
    wine kronvar.exe -Q -A K.CMD >/dev/null 2>&1 &
    run=$!
    sleep "$(printf '0.%03d' $((RANDOM % longest % 1000)))"
    kill -KILL $run 2>/dev/null || true
    status=0; wait $run 2>/dev/null || status=$?
    if ((status == 137)); then killed=$((killed + 1)); fi
done 2>/dev/null
left=$(ls -A | grep -c '^\.kronvar-' || true)
wine kronvar.exe -Q K.CMD >/dev/null
listed=$(wine cmd /c 'DIR /A /B' 2>/dev/null | tr -d '\r' | grep -v -e '^kronvar.exe$' -e '^reader' -e '^wine$' | sort | tr '\n' ' ')
[ "$listed" = "K.CMD " ] && ((killed > 0)) &&
    ok "$killed of 20 runs killed at random (a run takes up to $longest ms) left $left files; after one more, DIR /A lists: $listed" ||
    fail "$killed of 20 runs killed; after them and one more, DIR /A lists: $listed"

# An option argument keeps the byte of the ANSI code page: é is 0xE9.
LANG=C.UTF-8 LC_ALL= wine kronvar.exe -Q -é ansi.cmd >/dev/null 2>&1
grep -q $'KVDATE=[0-9][0-9]\xe9[0-9][0-9]\xe9[0-9][0-9]\r$' ansi.cmd && ok "-é gives the separator byte 0xE9" ||
    fail "-é gave: $(grep KVDATE ansi.cmd | od -c | head -2)"
echo "$((3 - failed)) passed, $failed failed"
((failed == 0))
