# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2034
# Sourced by every shell test: how a check reports, and what a whole script
# is, the same rule as script_reader.h's.

failed=0
# A check that failed, counted in $failed; the test goes on.
fail() {
    echo "FAIL $*"
    failed=$((failed + 1))
}
ok() { echo "ok   $*"; }

# The variables of a script, in its order: with no option but -Q, and with -A.
script_names_default="KVDATE KVDAY KVMONTH KVYEAR"
script_names_all="KVDATE KVMONTHL KVMONTHS KVDAYL KVDAYS KVDOW KVDOY KVFFDOY KVFDOY KVDAY KVMONTH KVYEAR KVHOUR KVMINUTE KVSECONDS"

# Whether file $1 is a whole script: "@ECHO OFF", then lines "SET
# KV<capitals>=<value>" with a value that is not empty, every line ended by
# CR LF, nothing after the last and no NUL anywhere. Given more arguments,
# its variables are, in order, exactly those of one of them (a list such
# as $script_names_all).
whole_script() {
    local file=$1 names want
    shift
    [ -f "$file" ] && [ "$(tail -c 2 "$file" | od -An -tx1 | tr -d ' \n')" = 0d0a ] &&
        [ "$(tr -d '\0' <"$file" | wc -c)" = "$(wc -c <"$file")" ] || return 1
    names=$(LC_ALL=C awk 'NR == 1 { if ($0 != "@ECHO OFF\r") exit 1; next }
        !/^SET KV[A-Z]+=[^\r]+\r$/ { exit 1 }
        { sub(/^SET /, ""); sub(/=.*/, ""); printf "%s%s", sep, $0; sep = " " }' "$file") || return 1
    if (($# == 0)); then return 0; fi
    for want; do
        if [ "$names" = "$want" ]; then return 0; fi
    done
    return 1
}

# Waits until process $1 is in its open of a FIFO that no writer has opened
# yet (at most 2 s, where the kernel does not say): a run started before its
# reader is there rightly finds no reader, and that reader then waits for ever.
in_fifo_open() {
    local i
    for ((i = 0; i < 200; i++)); do
        [ "$(cat "/proc/$1/wchan" 2>/dev/null)" = wait_for_partner ] && return 0
        sleep 0.01
    done
}
