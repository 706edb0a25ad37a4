#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# kronvar.exe under Wine against other processes: two runs at once creating
# a missing script never leave it hidden; a pipe that no one reads ends a
# run with 99 within its wait; and while runs replace the script, readers
# of each kind open it: cmd's CALL and a reader that shares deleting never
# fail, and the opens that fail for the others are counted and printed.
#
# Usage: windows_readers_test.sh PROGRAM.exe HELPER.exe
# Exits with 77 (skipped) where Wine is not installed.
set -euo pipefail
program=$(realpath "$1")
helper=$(realpath "$2")
unset WINEPREFIX  # a prefix of the test's own: it holds pipes and runs at once
source "$(dirname "${BASH_SOURCE[0]}")/wine_scratch.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
cd "$work"
cp "$program" kronvar.exe
cp "$helper" helper.exe
wineboot -i >/dev/null 2>&1 || true

# 200 pairs of runs, ten pairs at a time, each pair creating its own
# missing script at once: the second to rename puts its file over the
# first's, and neither may leave the script hidden.
mkdir pairs
for round in $(seq 0 19); do
    pids=()
    for pair in $(seq 1 10); do
        name="pairs/N$((round * 10 + pair)).CMD"
        wine kronvar.exe -Q "$name" >/dev/null 2>&1 & pids+=($!)
        wine kronvar.exe -Q "$name" >/dev/null 2>&1 & pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid" || true; done
done
made=0 torn=0
for file in pairs/*.CMD; do
    made=$((made + 1))
    whole_script "$file" || torn=$((torn + 1))
done
hidden=$(wine helper.exe hidden pairs/*.CMD 2>/dev/null | tr -d '\r' | wc -l)
((made == 200 && torn == 0 && hidden == 0)) &&
    ok "200 pairs of runs at once creating a script: $made scripts, $torn torn, $hidden hidden" ||
    fail "200 pairs of runs at once creating a script: $made scripts, $torn torn, $hidden hidden"

# A pipe with four instances, no buffer and no reader: the run's write
# blocks, and is cancelled when the 5-second wait is over.
wine helper.exe pipe kronvar-stuck 30 >pipe.out 2>/dev/null &
server=$!
for _ in $(seq 1 100); do
    grep -q ready pipe.out 2>/dev/null && break
    sleep 0.1
done
start=$(date +%s%N)
status=0
wine kronvar.exe -Q -A '\\.\pipe\kronvar-stuck' >/dev/null 2>pipe.err || status=$?
took=$((($(date +%s%N) - start) / 1000000))
kill "$server" 2>/dev/null || true
wait "$server" 2>/dev/null || true
((status == 99 && took < 6000)) && grep -q 'did not take the script' pipe.err &&
    ok "a pipe no one reads: 99 after $took ms: $(tr -d '\r' <pipe.err)" ||
    fail "a pipe no one reads: status $status after $took ms: $(tr -d '\r' <pipe.err)"

# Readers while runs, 20 at once, replace K.CMD: 20,000 opens with the C
# runtime's fopen, 20,000 with CreateFileW sharing reading, 20,000 sharing
# reading, writing and deleting, and 2,000 CALLs by cmd; with 20 runs and
# with 300.
printf '@ECHO OFF\r\nFOR /L %%%%i IN (1,1,2000) DO (SET KVSECONDS=& CALL K.CMD & IF NOT DEFINED KVSECONDS ECHO torn)\r\nECHO done\r\n' >caller.cmd
for runs in 20 300; do
    wine kronvar.exe -Q -A K.CMD >/dev/null
    readers=()
    for mode in fopen share-read share-all; do
        wine helper.exe read "$mode" 20000 K.CMD >"$mode.out" 2>&1 & readers+=($!)
    done
    wine cmd /c caller.cmd >caller.out 2>&1 & readers+=($!)
    statuses=" "
    for _ in $(seq 1 $((runs / 20))); do
        pids=()
        for _ in $(seq 1 20); do wine kronvar.exe -Q -A K.CMD >/dev/null 2>&1 & pids+=($!); done
        for pid in "${pids[@]}"; do
            status=0; wait "$pid" || status=$?
            [[ "$statuses" == *" $status "* ]] || statuses+="$status "
        done
    done
    for pid in "${readers[@]}"; do wait "$pid" || true; done
    calls=$(tr -d '\r' <caller.out | grep -c -v -e '^wine: ' -e '^done$' -e '^$' || true)
    counts="fopen $(tr -d '\r' <fopen.out), CreateFileW sharing reading $(tr -d '\r' <share-read.out),"
    counts+=" sharing reading, writing and deleting $(tr -d '\r' <share-all.out), CALLs failed $calls"
    case $statuses in " 0 " | " 0 99 " | " 99 0 ") statusesOk=yes ;; *) statusesOk=no ;; esac
    whole_script K.CMD "$script_names_all" && [ "$calls" = 0 ] && [ "$(tr -d '\r' <share-all.out | cut -d' ' -f1)" = 0 ] &&
        [ $statusesOk = yes ] &&
        ok "$runs runs (statuses$statuses) against readers, failed opens of 20,000: $counts" ||
        fail "$runs runs (statuses$statuses) against readers, failed opens of 20,000: $counts"
done
echo "$((4 - failed)) passed, $failed failed"
((failed == 0))
