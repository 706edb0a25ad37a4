#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# kronvar.exe under Wine gives the hour and minute of the system's time
# zone, as %TIME% does, whatever a TZ variable in cmd's environment says:
# with the clock frozen, a run with TZ=EST5EDT, and one with TZ=CET-1CEST on
# 20 March 2027 (summer time by the US rules only), writes what a run with
# TZ cleared writes.
# Usage: windows_time_zone_test.sh PROGRAM.exe
# Exits with 77 (skipped) where Wine or faketime is not installed.
set -euo pipefail
program=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/wine_scratch.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
faketime=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[ -f "$faketime" ] || { echo "SKIPPED: faketime is not installed"; exit 77; }
cd "$work"
cp "$program" kronvar.exe
passed=0
# The system's zone is the prefix's, UTC here (TZ=UTC for Wine itself).
for instant in "2027-01-05 17:03:09" "2027-03-20 12:30:00" "2027-07-01 23:59:00"; do
    for zone in EST5EDT CET-1CEST; do
        printf '@ECHO OFF\r\nSET TZ=\r\nkronvar.exe -Q -T plain.cmd >NUL\r\nSET TZ=%s\r\nkronvar.exe -Q -T zoned.cmd >NUL\r\n' "$zone" >zone.cmd
        LD_PRELOAD=$faketime FAKETIME="$instant" FAKETIME_DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1 \
            wine cmd /c zone.cmd >/dev/null 2>&1 || true
        want=$(date -u -d "$instant" '+SET KVHOUR=%H SET KVMINUTE=%M')
        plain=$(tr -d '\r' <plain.cmd | grep -E 'KVHOUR|KVMINUTE' | tr '\n' ' ' | sed 's/ $//')
        zoned=$(tr -d '\r' <zoned.cmd | grep -E 'KVHOUR|KVMINUTE' | tr '\n' ' ' | sed 's/ $//')
        if [ "$plain" = "$want" ] && [ "$zoned" = "$want" ]; then
            ok "$instant UTC, TZ=$zone: $zoned"; passed=$((passed + 1))
        else
            fail "$instant UTC, TZ=$zone: '$zoned', TZ cleared: '$plain', the system's: '$want'"
        fi
        rm -f plain.cmd zoned.cmd
    done
done
echo "$passed passed, $failed failed"
((failed == 0))
