#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# kronvar.exe's warnings of arguments read otherwise than written, in Wine's
# cmd: the lines the Linux program gives, on standard error, so that 2>NUL
# hides them and >NUL does not; an option's byte of the ANSI code page shows
# as ?, a file name as typed; they come before a failure's line, and a help
# option says nothing there at all.
#
# Usage: windows_warnings_test.sh PROGRAM.exe
# Exits with 77 (skipped) where Wine is not installed.
set -euo pipefail
program=$(realpath "$1")

source "$(dirname "${BASH_SOURCE[0]}")/wine_scratch.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
cd "$work"
cp "$program" kronvar.exe
# Wine's ANSI code page is then 1252, where é is the byte 0xE9.
export LANG=C.UTF-8 LC_ALL=

# Runs command line $1 in cmd: its standard output in out.txt and its
# standard error in err.txt, without CRs and Wine's own lines; the exit
# status in $status. One more try where Wine's cmd fails to start the
# program it has.
inCmd() {
    local try
    for try in 1 2; do
        status=0
        wine cmd /c "$1" >out.raw 2>err.raw || status=$?
        grep -q "Can't recognize" err.raw || break
    done
    tr -d '\r' <out.raw >out.txt
    tr -d '\r' <err.raw | grep -v -e '^wine: ' -e 'rundll32' >err.txt || true
}

warnings='kronvar: warning: "-yesterday" is read as "-y"; the rest is ignored
kronvar: warning: "-?" is read as the date separator byte 0xE9
kronvar: warning: "Дом.cmd" is a second file name and is ignored; the script goes to "a.cmd"'

inCmd 'kronvar.exe -Q -yesterday -é a.cmd Дом.cmd >NUL'
if [ "$status" = 0 ] && [ "$(cat err.txt)" = "$warnings" ] && [ ! -s out.txt ] && [ -f a.cmd ] && [ ! -e Дом.cmd ]; then
    ok ">NUL: status 0, a.cmd written, and on standard error: $(tr '\n' '|' <err.txt)"
else
    fail ">NUL: status $status, standard output '$(cat out.txt)', standard error:"; cat err.txt
fi
rm -f a.cmd

inCmd 'kronvar.exe -Q -yesterday -é a.cmd Дом.cmd 2>NUL'
if [ "$status" = 0 ] && [ ! -s err.txt ] && [ "$(wc -l <out.txt)" = 2 ] && [ -z "$(head -n 1 out.txt)" ] && [[ $(tail -n 1 out.txt) == "KRONVAR "* ]] && [ -f a.cmd ]; then
    ok "2>NUL: status 0, the banner alone, nothing on standard error"
else
    fail "2>NUL: status $status, standard output '$(cat out.txt)', standard error '$(cat err.txt)'"
fi

inCmd 'kronvar.exe -Q -X missing\x.cmd >NUL'
first=$(head -n 1 err.txt) second=$(tail -n +2 err.txt)
if [ "$status" = 99 ] && [ "$first" = 'kronvar: warning: "-X" is read as the date separator "X"' ] &&
    [[ $second == 'kronvar: cannot write "missing\x.cmd": '* ]] && [ "$(wc -l <err.txt)" = 2 ]; then
    ok "a warning, then the failure: status 99, $(tr '\n' '|' <err.txt)"
else
    fail "a warning, then the failure: status $status, standard error:"; cat err.txt
fi

inCmd 'kronvar.exe -X a.cmd b.cmd -?'
if [ "$status" = 0 ] && [ ! -s err.txt ] && grep -qx ' Syntax:  ' out.txt && ! grep -q '^KRONVAR' out.txt; then
    ok "help after mistyped arguments: the usage text, nothing on standard error"
else
    fail "help after mistyped arguments: status $status, standard error '$(cat err.txt)'"
fi
echo "$failed failed"
((failed == 0))
