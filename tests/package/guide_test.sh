#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The guide for cmd users, README.txt of the Windows package, as a user
# takes it: every recipe, pasted from the unpacked zip as it stands, runs in
# Wine's cmd from another current folder under five frozen clocks and
# prints what GNU date gives at that instant; the lines that replace WMIC's
# and PowerShell's give what those give; the table of variables holds what
# GNU date and the program give; the script is the same in three locales,
# whose %DATE% differs.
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

# What each block prints at $clock, as written down here.
expected() {
    case $1 in
        R1) d '%Y-%m-%d %Y%m%d %Y%m%d_%H%M%S' ;;
        R2) ;;  # its log is checked below
        R3) if (($(d %u) <= 5)); then echo "weekday: the step runs"; else echo "weekend: no step"; fi ;;
        R4) d '%I:%M %p' ;;
        R5) d 'report-%Y-%m-%d.txt' ;;
        R6) d 'first run at %H:%M:%S'; d 'second run at %H:%M:%S' ;;
        R7 | W1) d '%Y%m%d%H%M%S %Y-%m-%d %H:%M:%S' ;;
        R8) date -d "$clock 1 day ago" +%Y-%m-%d ;;
        R9) echo "removed \"$(windowsPath "$unpacked")\\backup-$(date -d "$clock 7 days ago" +%Y-%m-%d).log\"" ;;
        R10) if [ "$(date -d "$clock 1 day" +%-d)" = 1 ]; then echo "the month's last day: the step runs"; else echo "not the last day"; fi ;;
        *) return 1 ;;
    esac
}

before=$failed
# The file itself: CR LF, ASCII, and no KV name the program does not write.
[ "$(grep -c $'\r$' "$guide")" = "$(wc -l <"$guide")" ] || fail "README.txt does not end every line with CR LF"
LC_ALL=C grep -q '[^ -~'$'\r'']' "$guide" && fail "README.txt has characters other than printable ASCII"
(cd "$work" && atInstant "${clocks[0]}" wine "$(windowsPath "$unpacked/kronvar.exe")" -A -P all.cmd >/dev/null 2>&1)
written=$(tr -d '\r' <"$work/all.cmd" | sed -n 's/^SET \([A-Z]*\)=.*/\1/p' | sort)
for name in $(grep -oE '(^ *|[%!])KV[A-Z]+' "$guide" | tr -d ' %!' | sort -u); do
    grep -qx "$name" <<<"$written" || fail "README.txt names $name, which kronvar does not write"
done

# The table of variables: each value as GNU date gives it at the table's
# instant, and as the program writes it with -A -P then.
clock=${clocks[0]}
declare -A formats=([KVDATE]=%m/%d/%y [KVMONTHL]=%B [KVMONTHS]=%b [KVDAYL]=%A [KVDAYS]=%a [KVDOW]=%u
    [KVDOY]=%-j [KVFFDOY]=%j [KVFDOY]=%j [KVDAY]=%-d [KVMONTH]=%-m [KVYEAR]=%Y [KVHOUR]=%I [KVMINUTE]=%M
    [KVSECONDS]=%S [KVAMPM]=%p)
header=$(tr -d '\r' <"$guide" | grep -E '^    Variable +Switch +Value$')
column=$(awk '{ print index($0, "Value") }' <<<"$header")
table=$(tr -d '\r' <"$guide" | awk -v header="$header" '$0 == header { on = 1; next } on && !/^    KV/ { exit } on')
[ "$(wc -l <<<"$table")" = 16 ] || fail "the table of variables has $(wc -l <<<"$table") rows, not 16"
while read -r name; do
    value=$(grep "^    $name " <<<"$table" | cut -c"$column"- | sed 's/ (.*//')
    want=$(d "${formats[$name]}"); [ "$name" != KVFDOY ] || want=${want:1}
    [ "$value" = "$want" ] || fail "the table gives $name=$value, GNU date $want"
    grep -qx "SET $name=$value" <(tr -d '\r' <"$work/all.cmd") || fail "the table gives $name=$value, kronvar -A -P $(grep "^SET $name=" <(tr -d '\r' <"$work/all.cmd"))"
done <<<"$written"
templates=("%m/%d/%y" "%m/%d/%Y" "%d/%b/%Y" "%d/%B/%Y" "%a %d/%b/%Y" "%a %d/%B/%Y" "%A %d/%B/%Y" "%b %d, %Y" "%B %d, %Y" "%A %B %d, %Y")
layouts=$(tr -d '\r' <"$guide" | grep -E '^    -F[0-9] ' | grep -oE -- '-F[0-9] [^ ]+( [^ ]+)*')
for layout in 0 1 2 3 4 5 6 7 8 9; do
    shown=$(sed -n "s/^-F$layout //p" <<<"$layouts")
    [ "$shown" = "$(d "${templates[layout]}")" ] || fail "README.txt shows layout $layout as '$shown'"
done
((failed > before)) || ok "README.txt: CR LF, ASCII, the names kronvar writes, the table and the layouts of $clock"

# Every block, pasted into a batch file beside kronvar.exe; the lines of
# other tools get the frame a recipe has and print what they set.
driver=$'@ECHO OFF\r\n'
blocks=$(guideBlocks "$guide")
for name in $blocks; do
    if [[ $name == W* ]]; then
        { printf '@ECHO OFF\nSETLOCAL\n'; guideBlock "$guide" "$name"; echo 'ECHO %stamp% %today% %now%'; } | sed 's/$/\r/' >"$unpacked/$name.cmd"
    else
        guideBlock "$guide" "$name" | sed 's/$/\r/' >"$unpacked/$name.cmd"
    fi
    # Wine's powershell prints nothing: its lines are checked by their formats below.
    [ "$name" = W2 ] && continue
    clock=${clocks[0]}; expected "$name" >/dev/null || fail "no expected output for README.txt's block $name"
    driver+="ECHO ==$name"$'\r\n'"CALL \"$(windowsPath "$unpacked/$name.cmd")\""$'\r\n'
done
mkdir "$work/elsewhere"
printf '%s' "$driver" >"$work/elsewhere/driver.cmd"

for clock in "${clocks[@]}"; do
    touch "$unpacked/backup-$(date -d "$clock 7 days ago" +%Y-%m-%d).log"  # for R9 to remove
    runBatch "$work/elsewhere/driver.cmd" "$work/elsewhere" "$work/out" atInstant "$clock" || true
    [ -z "$(ls "$unpacked"/backup-*.log 2>/dev/null)" ] || fail "R9 at $clock left $(ls "$unpacked"/backup-*.log | xargs -n1 basename)"
    for name in $blocks; do
        [ "$name" = W2 ] || [ "$name" = R2 ] && continue
        actual=$(awk -v name="==$name" '$0 == name { on = 1; next } /^==/ { on = 0 } on' "$work/out" | sed 's/ *$//')
        want=$(expected "$name")
        if [ "$actual" = "$want" ]; then ok "$name at $clock: ${actual//$'\n'/ | }"
        else fail "$name at $clock printed '${actual//$'\n'/ | }', not '${want//$'\n'/ | }'"; fi
    done
    log=$unpacked/log-$(d %Y-%m-%d).log
    if [ "$(tr -d '\r' <"$log" 2>/dev/null)" = "$(d '%H:%M:%S job started')" ]; then ok "R2 at $clock: $(basename "$log")"
    else fail "R2 at $clock: $(ls "$unpacked"/*.log 2>/dev/null | xargs -r -n1 basename | tr '\n' ' ')"; fi
    rm -f "$unpacked"/*.log
done

# Yesterday and the month's last day where they are hardest: the month's
# last days of February in a common and a leap year, of December and of
# April, and the day before each; the 1st of January and of March 2028.
printf '@ECHO OFF\r\nECHO ==R8\r\nCALL "%s"\r\nECHO ==R10\r\nCALL "%s"\r\n' \
    "$(windowsPath "$unpacked/R8.cmd")" "$(windowsPath "$unpacked/R10.cmd")" >"$work/elsewhere/days.cmd"
for clock in "2027-02-28 10:00:00" "2027-02-27 10:00:00" "2028-02-29 10:00:00" "2028-02-28 10:00:00" \
    "2026-12-31 23:59:59" "2026-12-30 00:00:00" "2027-04-30 12:00:00" "2027-04-29 12:00:00" \
    "2028-01-01 00:00:00" "2028-03-01 08:00:00"; do
    runBatch "$work/elsewhere/days.cmd" "$work/elsewhere" "$work/out" atInstant "$clock" || true
    for name in R8 R10; do
        actual=$(awk -v name="==$name" '$0 == name { on = 1; next } /^==/ { on = 0 } on' "$work/out" | sed 's/ *$//')
        want=$(expected "$name")
        [ "$actual" = "$want" ] && ok "$name at $clock: $actual" || fail "$name at $clock printed '$actual', not '$want'"
    done
done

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
    [ "$(tr -d '\r' <"$log" 2>/dev/null)" = "$(d '%H:%M:%S job started')" ] && [ "$(ls -A "$work" | sort | tr '\n' ' ')" = "$before" ] &&
        ok "R2 in a folder named $folder: its log there, no stray file" ||
        fail "R2 in $folder: $(ls -A "$work/$folder" | tr '\n' ' '); beside it: $(ls -A "$work" | tr '\n' ' '); printed $(cat "$work/out")"
done

# PowerShell's lines, which Wine cannot run: each Get-Date format, read as
# .NET reads it, gives what the recipe that replaces them sets.
clock=${clocks[0]}
replacement=($(expected R7))
names=(stamp today now)
while read -r line; do
    format=$(sed -n 's/.*Get-Date -Format \([^"]*\)".*/\1/p' <<<"$line")
    name=$(sed -n 's/.* SET \([a-z]*\)=.*/\1/p' <<<"$line")
    gnu=$(sed -e 's/yyyy/%Y/; s/MM/%m/; s/dd/%d/; s/HH/%H/; s/mm/%M/; s/ss/%S/' <<<"$format")
    for i in 0 1 2; do
        [ "${names[i]}" = "$name" ] || continue
        [ "$(d "$gnu")" = "${replacement[i]}" ] && ok "W2: $format is ${replacement[i]}, as the recipe's $name" ||
            fail "W2: $format gives $(d "$gnu"), the recipe's $name ${replacement[i]}"
    done
done < <(guideBlock "$guide" W2)

# The same script in three locales, whose own date formats differ.
locales=(C.UTF-8 de_DE.UTF-8 ja_JP.UTF-8)
present=1
for l in "${locales[@]:1}"; do locale -a | grep -qix "${l/UTF-8/utf8}" || present=0; done
if ((present)); then
    printf '@ECHO OFF\r\nECHO %%DATE%%\r\n"%s" -A -P -F9 locale.cmd >NUL\r\n' "$(windowsPath "$unpacked/kronvar.exe")" >"$work/elsewhere/locale-driver.cmd"
    dates=()
    for l in "${locales[@]}"; do
        runBatch "$work/elsewhere/locale-driver.cmd" "$work/elsewhere" "$work/date" atInstant "${clocks[0]}" env LC_ALL="$l" || true
        mv "$work/elsewhere/locale.cmd" "$work/script-$l"
        dates+=("$(cat "$work/date")")
        cmp -s "$work/script-${locales[0]}" "$work/script-$l" || fail "the script written in $l differs from that in ${locales[0]}"
    done
    [ "$(printf '%s\n' "${dates[@]}" | sort -u | wc -l)" = 3 ] || fail "%DATE% is not different in the three locales: ${dates[*]}"
    ok "the same script in ${locales[*]}, whose %DATE% is ${dates[*]}"
else
    echo "SKIPPED the locales: de_DE.UTF-8 and ja_JP.UTF-8 are not both generated"
fi

echo "$(($(wc -w <<<"$blocks") - 1)) blocks of README.txt run at ${#clocks[@]} instants; $failed failed"
((failed == 0))
