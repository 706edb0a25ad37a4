#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# kronvar.exe under Wine gives the hour and minute of the system's time
# zone, as %TIME% does, and that zone's UTC offset, whatever a TZ variable
# in cmd's environment says. Wine takes the system's zone from the TZ it is
# started with: with the clock frozen and Wine started under TZ=UTC, a run
# with TZ=EST5EDT, and one with TZ=CET-1CEST on 20 March 2027 (summer time
# by the US rules only), writes what a run with TZ cleared writes; started
# under TZ=America/New_York on either side of its change on 14 March 2027,
# 06:30Z is 01:30 at -0500 and 07:30Z is 03:30 at -0400, with TZ cleared
# and with TZ=Asia/Tokyo in cmd's environment.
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

# The hour, minute and offset lines of a script, on one line.
timeLines() { tr -d '\r' <"$1" | grep -E 'KVHOUR|KVMINUTE|KVUTCOFFSET' | tr '\n' ' ' | sed 's/ $//'; }

# Runs kronvar.exe in cmd twice, with TZ cleared and with TZ=$2 in cmd's
# environment, at instant $1 in the local time of the TZ Wine starts with,
# $3, and checks both scripts against $4.
check() {
    local instant=$1 zone=$2 system=$3 want=$4 plain zoned
    printf '@ECHO OFF\r\nSET TZ=\r\nkronvar.exe -Q -T -I plain.cmd >NUL\r\nSET TZ=%s\r\nkronvar.exe -Q -T -I zoned.cmd >NUL\r\n' "$zone" >zone.cmd
    TZ=$system LD_PRELOAD=$faketime FAKETIME="$instant" FAKETIME_DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1 \
        wine cmd /c zone.cmd >/dev/null 2>&1 || true
    plain=$(timeLines plain.cmd) zoned=$(timeLines zoned.cmd)
    if [ "$plain" = "$want" ] && [ "$zoned" = "$want" ]; then
        ok "$instant $system, TZ=$zone in cmd: $zoned"; passed=$((passed + 1))
    else
        fail "$instant $system, TZ=$zone in cmd: '$zoned', TZ cleared: '$plain', the system's: '$want'"
    fi
    rm -f plain.cmd zoned.cmd
}

for instant in "2027-01-05 17:03:09" "2027-03-20 12:30:00" "2027-07-01 23:59:00"; do
    for zone in EST5EDT CET-1CEST; do
        check "$instant" "$zone" UTC "$(date -u -d "$instant" '+SET KVHOUR=%H SET KVMINUTE=%M SET KVUTCOFFSET=+0000')"
    done
done
check "2027-03-14 01:30:00" Asia/Tokyo America/New_York "SET KVHOUR=01 SET KVMINUTE=30 SET KVUTCOFFSET=-0500"
check "2027-03-14 03:30:00" Asia/Tokyo America/New_York "SET KVHOUR=03 SET KVMINUTE=30 SET KVUTCOFFSET=-0400"
echo "$passed passed, $failed failed"
((failed == 0))
