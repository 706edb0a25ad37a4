#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the scripts KRONVAR writes in a real command processor, Wine's cmd,
# and checks that every variable holds exactly its value and that nothing
# else ran. The values expected come from GNU date at the same instant.
#
# Usage: cmd_test.sh linux PROGRAM LETTERS     the Linux program writes the scripts
#        cmd_test.sh windows PROGRAM LETTERS   kronvar.exe runs inside cmd itself
# LETTERS are the option letters (tests/support/rules.h), which are no separators.
# Exits with 77 (skipped) where Wine is not installed.
set -euo pipefail
mode=$1 program=$(realpath "$2") letters=$3

source "$(dirname "${BASH_SOURCE[0]}")/wine_scratch.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
export LC_ALL=C

# Each case: name, arguments, separator, layout and lines, split by $us.
# lines: base (KVDATE KVDAY KVMONTH KVYEAR), all (-A), all12 (-A -P), long (-A -L),
# iso (-A -I)
us=$'\x1f'
cases=("all${us}-A${us}/${us}0${us}all" "all12${us}-A -P${us}/${us}0${us}all12" "long${us}-A -L${us}/${us}0${us}long"
       "iso${us}-A -I${us}/${us}0${us}iso")
for layout in 0 1 2 3 4 5 6 7 8 9; do cases+=("layout$layout${us}-F$layout${us}/${us}$layout${us}base"); done
# Every printable character that is no option letter, as the separator of
# layout 2; each goes through the command line as one argument, "-X".
for code in $(seq 32 126); do
    printf -v separator "\\x$(printf %x "$code")"
    [[ $letters == *"$separator"* ]] && continue
    cases+=("sep$code${us}-F2${us}${separator}${us}2${us}base")
done

templates=("%m%c%d%c%y" "%m%c%d%c%Y" "%d%c%b%c%Y" "%d%c%B%c%Y" "%a %d%c%b%c%Y"
           "%a %d%c%B%c%Y" "%A %d%c%B%c%Y" "%b %d, %Y" "%B %d, %Y" "%A %B %d, %Y")

# The variables one case must hold at epoch second $1, as sorted NAME=value
# lines; -I's milliseconds are those the processor set, if three digits.
expected() {
    local t=$1 separator=$2 layout=$3 lines=$4 msec=${5:-}
    local format=${templates[layout]} literal=$separator
    [ "$literal" != % ] || literal=%%  # the separator is text to date as well
    format=${format//%c/"$literal"}  # quoted: a bare & would stand for the match
    d() { date -u -d "@$t" "+$1"; }
    {
        echo "KVDATE=$(d "$format")"
        echo "KVDAY=$(d %-d)"
        echo "KVMONTH=$(d %-m)"
        echo "KVYEAR=$(d %Y)"
        if [ "$lines" != base ]; then
            [ "$lines" = long ] || { echo "KVMONTHS=$(d %b)"; echo "KVDAYS=$(d %a)"; }
            echo "KVMONTHL=$(d %B)"
            echo "KVDAYL=$(d %A)"
            echo "KVDOW=$(d %u)"
            echo "KVDOY=$(d %-j)"
            echo "KVFFDOY=$(d %j)"
            echo "KVFDOY=$(d %j | cut -c2-)"
            echo "KVMINUTE=$(d %M)"
            echo "KVSECONDS=$(d %S)"
            if [ "$lines" = all12 ]; then
                echo "KVHOUR=$(d %I)"
                echo "KVAMPM=$(d %p)"
            else
                echo "KVHOUR=$(d %H)"
            fi
        fi
        if [ "$lines" = iso ]; then
            echo "KVISODATE=$(d %F)"
            echo "KVISOWEEK=$(d %G-W%V)"
            echo "KVLASTDAY=$(date -u -d "$(d %Y-%m-01) 1 month -1 day" +%-d)"
            echo "KVDAYNUM=$((t / 86400 + 719165))"  # day number of 1 January 1970, UTC's days
            echo "KVISOTIME=$(d %T)"
            echo "KVSECOFDAY=$((t % 86400))"
            echo "KVMSEC=$msec"
            echo "KVUTCOFFSET=$(d %z)"
        fi
    } | LC_ALL=C sort
}

# A word as it must stand on a cmd command line to reach the program whole,
# inside an IF command too: cmd's escapes first (a bare parenthesis would
# open or close a block there), then the C runtime's rule that \" is a quote.
cmdWord() {
    local word=$1
    case $word in
        *' '*) printf '"%s"' "$word" ;;
        *) word=${word//^/^^}; word=${word//&/^&}; word=${word//|/^|}
           word=${word//</^<}; word=${word//>/^>}; word=${word//(/^(}; word=${word//)/^)}
           word=${word//\"/\\^\"}; printf '%s' "${word//%/%%}" ;;
    esac
}

cd "$work"
if [ "$mode" = windows ]; then cp "$program" kronvar.exe; fi
driver=$'@ECHO OFF\r\n'
declare -A before after
for entry in "${cases[@]}"; do
    IFS=$us read -r name args separator layout lines <<<"$entry"
    mkdir "$name"
    read -ra words <<<"$args"
    if [ "$mode" = linux ]; then
        before[$name]=$(date +%s)
        (cd "$name" && "$program" -Q "${words[@]}" "-$separator" >/dev/null)
        after[$name]=$(date +%s)
    else
        line="kronvar.exe -Q"
        for w in "${words[@]}" "-$separator"; do line+=" $(cmdWord "$w")"; done
        # Under load Wine's cmd now and then fails to start a program it has
        # (errorlevel 9009, "Can't recognize"): one more try, whose errors show.
        driver+="$line $name\\KRONENV.CMD >NUL 2>NUL"$'\r\n'"IF ERRORLEVEL 9009 $line $name\\KRONENV.CMD >NUL"$'\r\n'
    fi
    # The script CALLed from a caller with delayed expansion off, and again
    # with it on, where a "!" separator cannot work (see the manual).
    for expansion in off on; do
        [ "$expansion" = on ] && [ "$separator" = '!' ] && continue
        keyword=DISABLEDELAYEDEXPANSION; [ "$expansion" = on ] && keyword=ENABLEDELAYEDEXPANSION
        driver+="ECHO ==$name:$expansion"$'\r\n'"SETLOCAL $keyword"$'\r\n'"CALL $name\\KRONENV.CMD"$'\r\n'
        driver+="SET KV"$'\r\n'"ENDLOCAL"$'\r\n'
    done
done
printf '%s' "$driver" > driver.cmd

wine cmd /c driver.cmd >/dev/null 2>&1 || true  # a first start may set up the prefix
# The scripts that run wrote must not stand in for those of the run below.
if [ "$mode" = windows ]; then rm -f -- */KRONENV.CMD; fi
start=$(date +%s)
wine cmd /c driver.cmd >out.raw 2>err.raw || { echo "cmd failed"; cat err.raw; exit 1; }
finish=$(date +%s)
tr -d '\r' <out.raw >out.txt
# The program's warnings of a letter or digit as separator are no error of cmd's.
grep -v -e '^wine: ' -e 'rundll32' -e '^kronvar: warning: ' err.raw >err.txt || true

[ -s err.txt ] && fail "the command processor reported errors: $(cat err.txt)"
checked=0
for entry in "${cases[@]}"; do
    IFS=$us read -r name args separator layout lines <<<"$entry"
    from=${before[$name]:-$start} to=${after[$name]:-$finish}
    for expansion in off on; do
        [ "$expansion" = on ] && [ "$separator" = '!' ] && continue
        actual=$(awk -v name="==$name:$expansion" '$0 == name { on = 1; next } /^==/ { on = 0 } on' out.txt)
        matched=0
        msec=$(sed -n 's/^KVMSEC=\([0-9][0-9][0-9]\)$/\1/p' <<<"$actual")
        # From a second before: the program's clock (under Wine, Windows'
        # system time) and date's need not tick at the same moment.
        for ((t = from - 1; t <= to + 1; ++t)); do
            if [ "$actual" = "$(expected "$t" "$separator" "$layout" "$lines" "$msec")" ]; then matched=1; break; fi
        done
        checked=$((checked + 1))
        if ((matched)); then
            ok "$name, delayed expansion $expansion ($args -$separator)"
        else
            fail "$name, delayed expansion $expansion ($args -$separator): the processor set"
            printf '%s\n' "$actual" | sed 's/^/       /'
            echo "     expected"; expected "$from" "$separator" "$layout" "$lines" "$msec" | sed 's/^/       /'
        fi
    done
done
# Nothing but the cases' own lines may reach the output.
if grep -v -e '^==' -e '^KV[A-Z]*=' out.txt; then fail "unexpected output above"; fi
echo "$((checked - failed)) passed, $failed failed"
((failed == 0))
