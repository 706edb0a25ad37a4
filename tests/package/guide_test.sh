#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The guide for cmd users, README.txt of the Windows package, as a user
# takes it: every recipe, pasted from the unpacked zip as it stands, runs in
# Wine's cmd from another current folder, kept in a plain folder and in
# C:\R&D tools\, under five frozen clocks, and prints in both what GNU date
# gives at that instant; the month's days on the days where they change; how
# long a command took across midnight and across a change of summer time; a
# help option between two runs brings back nothing of the first; the lines
# that replace WMIC's and PowerShell's give what those give; the table of
# variables holds what GNU date and the program give; the script is the
# same in three locales, whose %DATE% differs. R8 (forfiles) is not run:
# Debian's Wine has no forfiles.exe.
# Usage: guide_test.sh BUILD-DIR
# Exits with 77 (skipped) where Wine or faketime is not installed.
set -euo pipefail
build=$(realpath "$1")
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/unpacked_zip.sh"
source "$here/guide.sh"
source "$here/../support/lib.sh"
[ -f "$faketimeLibrary" ] || { echo "SKIPPED: faketime is not installed"; exit 77; }
guide=$unpacked/README.txt

# All fields below 10; two digits everywhere; a year's end; midnight on a
# Saturday (12 AM); noon on a Sunday (12 PM).
clocks=("2027-01-05 08:04:09" "2026-12-23 21:54:59" "2026-12-31 23:59:59" "2027-01-09 00:04:09" "2026-12-27 12:30:00")
d() { date -d "$clock" "+$1"; }
lastDay() { date -d "$(d %Y-%m-01) 1 month -1 day" +%-d; }

# Each recipe's own folder: the unpacked zip, and one whose name has & and a blank.
drive=$(winepath -u 'C:\' 2>/dev/null)
special="$drive/R&D tools"
mkdir -p "$special"
cp "$unpacked/kronvar.exe" "$special/"
folders=("$unpacked" "$special")
windowsFolders=("$(windowsPath "$unpacked")" 'C:\R&D tools')

# What block $1 prints at $clock from folder $2 (a Windows path), as written down here.
expected() {
    case $1 in
        R1) d '%Y-%m-%d %Y%m%d %Y%m%d_%H%M%S week-%G-W%V.log' ;;
        R2) ;;  # its log is checked below
        R3) if (($(d %u) <= 5)); then echo "weekday: the step runs"; else echo "weekend: no step"; fi ;;
        R4) d '%I:%M %p' ;;
        R5) d 'first run at %H:%M:%S'; d 'second run at %H:%M:%S' ;;
        R6) date -d "$clock 1 day ago" +%Y-%m-%d ;;
        R7) echo "removed \"$2\\backup-$(date -d "$clock 7 days ago" +%Y-%m-%d).log\"" ;;
        R9)
            local dom dow last
            dom=$(d %-d) dow=$(d %u) last=$(lastDay)
            if ((dom == last)); then echo "the month's last day"; fi
            if ((dow == 1 && dom <= 7)); then echo "the first Monday"; fi
            if ((dow == 2 && dom >= 8 && dom <= 14)); then echo "the second Tuesday"; fi
            if ((dow == 5 && last - dom < 7)); then echo "the last Friday"; fi ;;
        R10) printf 'step\nECHO step took 0 ms\n' ;;
        R11) d '%Y%m%d%H%M%S %Y-%m-%d %H:%M:%S 000 0 %Y-%m-%dT%H:%M:%S.0000000+00:00' ;;
        W1) d '%Y%m%d%H%M%S %Y-%m-%d %H:%M:%S 000' ;;
        *) return 1 ;;
    esac
}

# The lines printed under "==$2" in output file $1.
section() { awk -v name="==$2" '$0 == name { on = 1; next } /^==/ { on = 0 } on' "$1" | sed 's/ *$//'; }

# A batch file's line that sets the frozen clock of the next programs to $1.
setClock() { printf 'ECHO %s>"%s"\r\n' "$1" "$(windowsPath "$work/clock.txt")"; }

before=$failed
# The file itself: CR LF, ASCII, at most 260 lines, and no KV name the program does not write.
[ "$(grep -c $'\r$' "$guide")" = "$(wc -l <"$guide")" ] || fail "README.txt does not end every line with CR LF"
LC_ALL=C grep -q '[^ -~'$'\r'']' "$guide" && fail "README.txt has characters other than printable ASCII"
(($(wc -l <"$guide") <= 260)) || fail "README.txt has $(wc -l <"$guide") lines, more than 260"
(cd "$work" && atInstant "${clocks[0]}" wine "$(windowsPath "$unpacked/kronvar.exe")" -A -P -I all.cmd >/dev/null 2>&1)
written=$(tr -d '\r' <"$work/all.cmd" | sed -n 's/^SET \([A-Z]*\)=.*/\1/p' | sort)
for name in $(grep -oE '(^ *|[%!])KV[A-Z]+' "$guide" | tr -d ' %!' | sort -u); do
    grep -qx "$name" <<<"$written" || fail "README.txt names $name, which kronvar does not write"
done

# The table of variables: each value as GNU date gives it at the table's
# instant, and as the program writes it with -A -P -I then.
clock=${clocks[0]}
declare -A formats=([KVDATE]=%m/%d/%y [KVMONTHL]=%B [KVMONTHS]=%b [KVDAYL]=%A [KVDAYS]=%a [KVDOW]=%u
    [KVDOY]=%-j [KVFFDOY]=%j [KVFDOY]=%j [KVDAY]=%-d [KVMONTH]=%-m [KVYEAR]=%Y [KVHOUR]=%I [KVMINUTE]=%M
    [KVSECONDS]=%S [KVAMPM]=%p [KVISODATE]=%F [KVISOWEEK]=%G-W%V [KVISOTIME]=%T [KVMSEC]=%3N [KVUTCOFFSET]=%z)
header=$(tr -d '\r' <"$guide" | grep -E '^    Variable +Switch +Value$')
column=$(awk '{ print index($0, "Value") }' <<<"$header")
table=$(tr -d '\r' <"$guide" | awk -v header="$header" '$0 == header { on = 1; next } on && !/^    KV/ { exit } on')
[ "$(wc -l <<<"$table")" = 24 ] || fail "the table of variables has $(wc -l <<<"$table") rows, not 24"
while read -r name; do
    value=$(grep "^    $name " <<<"$table" | cut -c"$column"- | sed 's/ (.*//')
    case $name in
        KVLASTDAY) want=$(lastDay) ;;
        KVDAYNUM) want=$(($(d %s) / 86400 + 719165)) ;;  # the day number of 1 January 1970
        KVSECOFDAY) want=$(($(d %s) % 86400)) ;;
        *) want=$(d "${formats[$name]}"); [ "$name" != KVFDOY ] || want=${want:1} ;;
    esac
    [ "$value" = "$want" ] || fail "the table gives $name=$value, GNU date $want"
    grep -qx "SET $name=$value" <(tr -d '\r' <"$work/all.cmd") || fail "the table gives $name=$value, kronvar -A -P -I $(grep "^SET $name=" <(tr -d '\r' <"$work/all.cmd"))"
done <<<"$written"
templates=("%m/%d/%y" "%m/%d/%Y" "%d/%b/%Y" "%d/%B/%Y" "%a %d/%b/%Y" "%a %d/%B/%Y" "%A %d/%B/%Y" "%b %d, %Y" "%B %d, %Y" "%A %B %d, %Y")
layouts=$(tr -d '\r' <"$guide" | grep -E '^    -F[0-9] ' | grep -oE -- '-F[0-9] [^ ]+( [^ ]+)*')
for layout in 0 1 2 3 4 5 6 7 8 9; do
    shown=$(sed -n "s/^-F$layout //p" <<<"$layouts")
    [ "$shown" = "$(d "${templates[layout]}")" ] || fail "README.txt shows layout $layout as '$shown'"
done
((failed > before)) || ok "README.txt: CR LF, ASCII, $(wc -l <"$guide") lines, the names kronvar writes, the table and the layouts of $clock"

# Every block, pasted into a batch file beside kronvar.exe in both folders;
# the lines of other tools get the frame a recipe has and print what they
# set. One start of cmd runs them all, from another folder, under each clock.
blocks=$(guideBlocks "$guide")
mkdir "$work/elsewhere"
driver=$'@ECHO OFF\r\n'
for clock in "${clocks[@]}"; do
    driver+=$(setClock "$clock")$'\r\n'
    for i in 0 1; do
        touch "${folders[i]}/backup-$(date -d "$clock 7 days ago" +%Y-%m-%d).log"  # for R7 to remove
        for name in $blocks; do
            # Wine's powershell prints nothing: its lines are checked by their formats below.
            [ "$name" = W2 ] || [ "$name" = R8 ] && continue
            arguments=""; [ "$name" != R10 ] || arguments=" ECHO step"
            driver+="ECHO ==$clock $i $name"$'\r\n'"CALL \"${windowsFolders[i]}\\$name.cmd\"$arguments"$'\r\n'
        done
    done
done
for folder in "${folders[@]}"; do
    for name in $blocks; do
        if [[ $name == W* ]]; then
            { printf '@ECHO OFF\nSETLOCAL\n'; guideBlock "$guide" "$name"; echo 'ECHO %stamp% %today% %now% %ms%'; } | sed 's/$/\r/' >"$folder/$name.cmd"
        else
            guideBlock "$guide" "$name" | sed 's/$/\r/' >"$folder/$name.cmd"
        fi
    done
done
for name in $blocks; do
    [ "$name" = W2 ] || [ "$name" = R8 ] && continue
    expected "$name" 'C:' >/dev/null || fail "no expected output for README.txt's block $name"
done
printf '%s' "$driver" >"$work/elsewhere/driver.cmd"
echo "${clocks[0]}" >"$work/clock.txt"
runBatch "$work/elsewhere/driver.cmd" "$work/elsewhere" "$work/out" atClockFile "$work/clock.txt" || true
for clock in "${clocks[@]}"; do
    for i in 0 1; do
        folder=${folders[i]} where=${windowsFolders[i]}
        shown=$([ "$i" = 0 ] && echo "a plain folder" || echo "$where")
        for name in $blocks; do
            [ "$name" = W2 ] || [ "$name" = R8 ] || [ "$name" = R2 ] && continue
            actual=$(section "$work/out" "$clock $i $name")
            want=$(expected "$name" "$where")
            if [ "$actual" = "$want" ]; then ok "$name at $clock in $shown: ${actual//$'\n'/ | }"
            else fail "$name at $clock in $shown printed '${actual//$'\n'/ | }', not '${want//$'\n'/ | }'"; fi
        done
        log=$folder/log-$(d %Y-%m-%d).log
        if [ "$(tr -d '\r' <"$log" 2>/dev/null)" = "$(d '%Y-%m-%dT%H:%M:%S.000+00:00 job started')" ]; then
            ok "R2 at $clock in $shown: $(basename "$log"): $(tr -d '\r' <"$log")"
        else fail "R2 at $clock in $shown: $(ls "$folder"/log-*.log 2>/dev/null | xargs -r -n1 basename | tr '\n' ' ')"; fi
    done
done
for folder in "${folders[@]}"; do
    [ -z "$(ls "$folder"/backup-*.log 2>/dev/null)" ] || fail "R7 left $(ls "$folder"/backup-*.log | xargs -n1 basename)"
    rm -f "$folder"/log-*.log
done

# The month's days where they change (R9): the 1st, 7th, 8th, 9th, 14th,
# 24th, 25th and last of February in a common and a leap year, of April
# and of December; and yesterday (R6) where it is hardest: those months'
# last days and the days before them, the 1st of January and of March 2028.
days=()
for month in 2027-02 2028-02 2027-04 2026-12; do
    for day in 01 07 08 09 14 24 25; do days+=("$month-$day 10:00:00|R9"); done
    last=$(date -d "$month-01 1 month -1 day" +%F)
    days+=("$last 23:59:59|R6 R9" "$(date -d "$last 1 day ago" +%F) 00:00:00|R6")
done
days+=("2028-01-01 00:00:00|R6" "2028-03-01 08:00:00|R6")
driver=$'@ECHO OFF\r\n'
for day in "${days[@]}"; do
    clock=${day%|*}
    driver+=$(setClock "$clock")$'\r\n'
    for name in ${day#*|}; do driver+="ECHO ==$clock $name"$'\r\n'"CALL \"$(windowsPath "$unpacked/$name.cmd")\""$'\r\n'; done
done
printf '%s' "$driver" >"$work/elsewhere/days.cmd"
runBatch "$work/elsewhere/days.cmd" "$work/elsewhere" "$work/out" atClockFile "$work/clock.txt" || true
for day in "${days[@]}"; do
    clock=${day%|*}
    for name in ${day#*|}; do
        actual=$(section "$work/out" "$clock $name")
        want=$(expected "$name")
        [ "$actual" = "$want" ] && ok "$name at $clock: ${actual//$'\n'/ | }" || fail "$name at $clock printed '${actual//$'\n'/ | }', not '${want//$'\n'/ | }'"
    done
done

# How long a command took, the command moving the clock: across midnight
# and a year's end, and across New York's change to summer time (01:59:59
# EST to 03:00:01 EDT, two seconds, though the clock's face moves an hour).
for span in "UTC|2026-12-31 23:59:59|2027-01-01 00:00:01" "America/New_York|2027-03-14 01:59:59|2027-03-14 03:00:01"; do
    IFS='|' read -r zone from to <<<"$span"
    setClock "$to" >"$work/later.cmd"
    later=$(windowsPath "$work/later.cmd")
    printf '@ECHO OFF\r\nCALL "%s" CALL "%s"\r\n' 'C:\R&D tools\R10.cmd' "$later" >"$work/elsewhere/span.cmd"
    echo "$from" >"$work/clock.txt"
    runBatch "$work/elsewhere/span.cmd" "$work/elsewhere" "$work/out" atClockFile "$work/clock.txt" env TZ="$zone" || true
    want="CALL \"$later\" took 2000 ms"
    [ "$(cat "$work/out")" = "$want" ] && ok "R10 from $from to $to in $zone: $want" ||
        fail "R10 from $from to $to in $zone printed '$(cat "$work/out")', not '$want'"
done

# A help option where the options were: each recipe stops with 1 and shows
# nothing, though a run a moment before left its script in %TEMP%.
driver=$'@ECHO OFF\r\n'
for name in $blocks; do
    [[ $name == R* ]] && [ "$name" != R8 ] || continue
    sed 's/kronvar\.exe" -Q /kronvar.exe" -? -Q /' "$unpacked/$name.cmd" >"$unpacked/$name-help.cmd"
    grep -q -- ' -? -Q ' "$unpacked/$name-help.cmd" || fail "$name has no kronvar line to give -? to"
    driver+="CALL \"$(windowsPath "$unpacked/$name.cmd")\" ECHO step >NUL"$'\r\n'
    driver+="ECHO ==$name"$'\r\n'"CALL \"$(windowsPath "$unpacked/$name-help.cmd")\" ECHO step"$'\r\n'"ECHO errorlevel %ERRORLEVEL%"$'\r\n'
done
printf '%s' "$driver" >"$work/elsewhere/help.cmd"
echo "${clocks[0]}" >"$work/clock.txt"
runBatch "$work/elsewhere/help.cmd" "$work/elsewhere" "$work/out" atClockFile "$work/clock.txt" || true
for name in $blocks; do
    [[ $name == R* ]] && [ "$name" != R8 ] || continue
    actual=$(section "$work/out" "$name")
    [ "$actual" = "errorlevel 1" ] && ok "$name with -? after a run: nothing shown, errorlevel 1" ||
        fail "$name with -? after a run printed '${actual//$'\n'/ | }'"
done
rm -f "$unpacked"/*.log

# A folder whose name holds & or a letter beyond ASCII: R2 keeps its log
# there and leaves nothing elsewhere.
for folder in "R&D" "Données test"; do
    mkdir -p "$work/$folder"
    cp "$unpacked/kronvar.exe" "$unpacked/R2.cmd" "$work/$folder/"
    clock=${clocks[0]}
    before=$(ls -A "$work" | sort | tr '\n' ' ')
    # A name with & is CALLed in quotes from another batch file; one beyond
    # ASCII is given on cmd's command line, which is not read in a code page.
    if [[ $folder == *"&"* ]]; then
        printf '@ECHO OFF\r\nCALL "%s"\r\n' "$(windowsPath "$work/$folder/R2.cmd")" >"$work/elsewhere/call.cmd"
        runBatch "$work/elsewhere/call.cmd" "$work/elsewhere" "$work/out" atInstant "$clock" || true
    else
        runBatch "$work/$folder/R2.cmd" "$work/elsewhere" "$work/out" atInstant "$clock" || true
    fi
    log="$work/$folder/log-$(d %Y-%m-%d).log"
    [ "$(tr -d '\r' <"$log" 2>/dev/null)" = "$(d '%Y-%m-%dT%H:%M:%S.000+00:00 job started')" ] && [ "$(ls -A "$work" | sort | tr '\n' ' ')" = "$before" ] &&
        ok "R2 in a folder named $folder: its log there, no stray file" ||
        fail "R2 in $folder: $(ls -A "$work/$folder" | tr '\n' ' '); beside it: $(ls -A "$work" | tr '\n' ' '); printed $(cat "$work/out")"
done

# PowerShell's lines, which Wine cannot run: each Get-Date format, read as
# .NET reads it, gives what the recipe that replaces them sets.
clock=${clocks[0]}
replacement=($(expected R11))
names=(stamp today now ms offset iso)
while read -r line; do
    format=$(sed -n 's/.*Get-Date -Format \([^"]*\)".*/\1/p' <<<"$line")
    name=$(sed -n 's/.* SET \([a-z]*\)=.*/\1/p' <<<"$line")
    gnu=$(sed -e 's/^o$/%Y-%m-%dT%H:%M:%S.%7N%:z/; s/yyyy/%Y/; s/MM/%m/; s/dd/%d/; s/HH/%H/; s/mm/%M/; s/ss/%S/; s/fff/%3N/' <<<"$format")
    for i in "${!names[@]}"; do
        [ "${names[i]}" = "$name" ] || continue
        [ "$(d "$gnu")" = "${replacement[i]}" ] && ok "W2: $format is ${replacement[i]}, as the recipe's $name" ||
            fail "W2: $format gives $(d "$gnu"), the recipe's $name ${replacement[i]}"
    done
done < <(guideBlock "$guide" W2)

# The same script in three locales, whose own date formats differ, and
# every recipe printing the same in each.
locales=(C.UTF-8 de_DE.UTF-8 ja_JP.UTF-8)
present=1
for l in "${locales[@]:1}"; do locale -a | grep -qix "${l/UTF-8/utf8}" || present=0; done
if ((present)); then
    printf '@ECHO OFF\r\nECHO %%DATE%%\r\n"%s" -A -P -I -F9 locale.cmd >NUL\r\n' "$(windowsPath "$unpacked/kronvar.exe")" >"$work/elsewhere/locale-driver.cmd"
    driver=$'@ECHO OFF\r\n'
    for name in $blocks; do
        [ "$name" = W2 ] || [ "$name" = R8 ] || [ "$name" = W1 ] && continue
        arguments=""; [ "$name" != R10 ] || arguments=" ECHO step"
        driver+="ECHO ==$name"$'\r\n'"CALL \"$(windowsPath "$unpacked/$name.cmd")\"$arguments"$'\r\n'
    done
    printf '%s' "$driver" >"$work/elsewhere/recipes.cmd"
    dates=() clock=${clocks[0]}
    for l in "${locales[@]}"; do
        runBatch "$work/elsewhere/locale-driver.cmd" "$work/elsewhere" "$work/date" atInstant "$clock" env LC_ALL="$l" || true
        mv "$work/elsewhere/locale.cmd" "$work/script-$l"
        dates+=("$(cat "$work/date")")
        cmp -s "$work/script-${locales[0]}" "$work/script-$l" || fail "the script written in $l differs from that in ${locales[0]}"
        touch "$unpacked/backup-$(date -d "$clock 7 days ago" +%Y-%m-%d).log"
        runBatch "$work/elsewhere/recipes.cmd" "$work/elsewhere" "$work/out" atInstant "$clock" env LC_ALL="$l" || true
        differ=""
        for name in $blocks; do
            [ "$name" = W2 ] || [ "$name" = R8 ] || [ "$name" = W1 ] || [ "$name" = R2 ] && continue
            [ "$(section "$work/out" "$name")" = "$(expected "$name" "$(windowsPath "$unpacked")")" ] || differ+=" $name"
        done
        [ "$(tr -d '\r' <"$unpacked/log-$(d %Y-%m-%d).log" 2>/dev/null)" = "$(d '%Y-%m-%dT%H:%M:%S.000+00:00 job started')" ] || differ+=" R2"
        rm -f "$unpacked"/*.log
        [ -z "$differ" ] || fail "in $l these recipes printed other than GNU date gives:$differ"
    done
    [ "$(printf '%s\n' "${dates[@]}" | sort -u | wc -l)" = 3 ] || fail "%DATE% is not different in the three locales: ${dates[*]}"
    ok "the same script and what every recipe prints in ${locales[*]}, whose %DATE% is ${dates[*]}"
else
    echo "SKIPPED the locales: de_DE.UTF-8 and ja_JP.UTF-8 are not both generated"
fi

echo "$(wc -w <<<"$blocks") blocks of README.txt (R8 and W2 not run) at ${#clocks[@]} instants in two folders, R6 and R9 at ${#days[@]} more; $failed failed"
((failed == 0))
