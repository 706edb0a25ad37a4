#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes each step of replacing a script fail in turn on the real program,
# through strace's fault injection, and checks that the previous script is
# left byte for byte, that no temporary file stays behind and that the run
# ends with 99, saying why on standard error. Then the cases written where they are: a refused create or
# rename, a writable script in a directory that takes no new file, and the
# folder owner's in a sticky directory, run as an unprivileged user, since
# root passes every permission check.
#
# Usage: failure_test.sh PROGRAM
# Exits with 77 (skipped) where strace is missing or may not trace.
set -euo pipefail
program=$(realpath "$1")
export TZ=UTC LC_ALL=C
# LeakSanitizer cannot work under ptrace; the sanitizer build runs without it here.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

if ! command -v strace >/dev/null || ! strace -qq -o /dev/null true 2>/dev/null; then
    echo "SKIPPED: strace is not installed or may not trace here"
    exit 77
fi

source "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '@ECHO OFF\r\nSET KVDATE=previous\r\n' >"$work/old"

# A fresh directory holding the previous script, K.CMD.
fresh() {
    rm -rf "$work/dir" && mkdir "$work/dir"
    cp "$work/old" "$work/dir/K.CMD"
}

# Which call of each traced system call the run makes on its temporary file:
# the program is deterministic, so the Nth call is the same in every run.
fresh
(cd "$work/dir" && strace -qq -o "$work/trace" -e trace=openat,write,close,linkat,renameat,dup "$program" -A -Q K.CMD >/dev/null)
# SYSCALL PATTERN [FROM]: the number of the first SYSCALL line matching
# PATTERN after the line matching FROM, by default the create.
callNumber() {
    awk -v call="$1(" -v pattern="$2" -v from="${3:-^openat\\(.*O_TMPFILE}" '$0 ~ from { created = 1 }
        index($0, call) == 1 { ++n; if (created && $0 ~ pattern) { print n; exit } }' "$work/trace"
}
# The new file is made without a name, written, given one, and renamed.
fd=$(awk '/^openat\(.*O_TMPFILE.*= [0-9]+$/ { print $NF; exit }' "$work/trace")
[ -n "$fd" ] || { echo "the run created no new file:"; cat "$work/trace"; exit 1; }
# Its close is checked on a second descriptor, closed before the rename.
second=$(awk -v fd="$fd" 'index($0, "dup(" fd ")") == 1 { print $NF; exit }' "$work/trace")
steps=("create openat $(callNumber openat 'O_TMPFILE')"
       "write write $(callNumber write "^write\\($fd,")"
       "dup dup $(callNumber dup "^dup\\($fd\\)")"
       "close close $(callNumber close "^close\\($second\\)" "^dup\\($fd\\)")"
       "link linkat $(callNumber linkat 'kronvar-')"
       "rename renameat $(callNumber renameat 'kronvar-')")

printf '%-8s %-7s %-16s %s\n' step status "old file intact" "temporary file left"
for step in "${steps[@]}"; do
    read -r name call number <<<"$step"
    [ -n "$number" ] || { fail "$name: no such call in the trace"; continue; }
    fresh
    set +e
    output=$(cd "$work/dir" && strace -qq -o /dev/null -e trace="$call" -e inject="$call:error=EIO:when=$number" \
             "$program" -A -Q K.CMD 2>"$work/err")
    status=$?
    set -e
    intact=no; cmp -s "$work/old" "$work/dir/K.CMD" && intact=yes
    left=$(cd "$work/dir" && ls -A | grep -v '^K\.CMD$' || true)
    printf '%-8s %-7s %-16s %s\n' "$name" "$status" "$intact" "${left:-none}"
    [ "$status" = 99 ] || fail "$name: status $status"
    [ "$intact" = yes ] || fail "$name: the previous script changed"
    [ -z "$left" ] || fail "$name: left $left"
    grep -qx 'ERROR: UNABLE TO CREATE FILE' <<<"$output" || fail "$name: no error message"
    grep -qx 'kronvar: cannot write "K.CMD": Input/output error' "$work/err" || fail "$name: standard error: $(cat "$work/err")"
done

# A write that takes no byte at all (which a device may answer) is an
# error of its own, not progress nor a wait: 99, the old script, nothing
# left. (The next write too takes none: that of a run that went on.)
fresh
status=0
write=$(callNumber write "^write\\($fd,")
(cd "$work/dir" && timeout 20 strace -qq -o /dev/null -e trace=write -e inject="write:retval=0:when=$write..$((write + 1))" \
    "$program" -A -Q K.CMD >/dev/null 2>"$work/err") || status=$?
[ "$status" = 99 ] && cmp -s "$work/old" "$work/dir/K.CMD" && [ "$(ls -A "$work/dir")" = K.CMD ] &&
    grep -qx 'kronvar: cannot write "K.CMD": Input/output error' "$work/err" &&
    echo "a write of no byte: status 99" || fail "a write of no byte: status $status, $(cat "$work/err")"

# Killed part way, the run cannot tidy up, but the previous script stands.
fresh
# In the background, so that the shell does not announce the kill.
(cd "$work/dir" && exec strace -qq -o /dev/null -e trace=write \
    -e inject="write:signal=SIGKILL:when=$(callNumber write "^write\\($fd,")" "$program" -A -Q K.CMD >/dev/null) &
wait $! 2>/dev/null || true
intact=no; cmp -s "$work/old" "$work/dir/K.CMD" && intact=yes
printf '%-8s %-7s %-16s %s\n' killed - "$intact" "$(cd "$work/dir" && ls -A | grep -vc '^K\.CMD$') (a killed run cannot tidy up)"
[ "$intact" = yes ] || fail "killed: the previous script changed"

# No file can be created in the directory: the existing file is written
# where it is, as before.
check_written_in_place() {  # WHAT STATUS
    [ "$2" = 0 ] || fail "$1: status $2"
    whole_script "$work/dir/K.CMD" "$script_names_default" || fail "$1: the script was not written"
    [ "$(cd "$work/dir" && ls -A)" = K.CMD ] || fail "$1: other files left"
}
for refused in "openat $(callNumber openat 'O_TMPFILE')" "renameat $(callNumber renameat 'kronvar-')"; do
    read -r call number <<<"$refused"
    fresh
    set +e
    (cd "$work/dir" && strace -qq -o /dev/null -e trace="$call" -e inject="$call:error=EACCES:when=$number" \
        "$program" -Q K.CMD >/dev/null 2>&1)
    status=$?
    set -e
    check_written_in_place "$call refused" "$status"
    echo "$call refused: status $status, written in place"
done

# Written in place (the rename refused), an open or a close that fails is
# a failure too: 99, with the system's reason.
rename=$(callNumber renameat 'kronvar-')
inPlace=(-e inject="renameat:error=EACCES:when=$rename")
fresh
(cd "$work/dir" && strace -qq -o "$work/trace" -e trace=openat,close,renameat "${inPlace[@]}" "$program" -Q K.CMD >/dev/null 2>&1)
open=$(awk '/^openat\(/ { ++n } /^openat\([^"]*"K\.CMD", O_WRONLY/ { print n; exit }' "$work/trace")
close=$(awk '/^openat\([^"]*"K\.CMD", O_WRONLY.*= [0-9]+$/ { fd = $NF }
    fd != "" && index($0, "close(" fd ")") == 1 { print n + 1; exit } index($0, "close(") == 1 { ++n }' "$work/trace")
for step in "open openat $open" "close close $close"; do
    read -r name call number <<<"$step"
    fresh
    status=0
    (cd "$work/dir" && strace -qq -o /dev/null -e trace=$call,renameat "${inPlace[@]}" \
        -e inject="$call:error=EIO:when=$number" "$program" -Q K.CMD >/dev/null 2>"$work/err") || status=$?
    [ -n "$number" ] && [ "$status" = 99 ] && grep -qx 'kronvar: cannot write "K.CMD": Input/output error' "$work/err" &&
        echo "$name in place fails: status 99" || fail "EIO on the $name in place (#$number): status $status, $(cat "$work/err")"
done

if [ "$(id -u)" = 0 ]; then
    user=nobody
    command -v setpriv >/dev/null && id "$user" >/dev/null 2>&1 || { echo "SKIPPED the unprivileged case: no setpriv or user $user"; exit $((failed > 0)); }
    as_user() { setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups "$@"; }
else
    as_user() { "$@"; }
fi
# A writable file in a directory that takes no new file, and the folder
# owner's writable file in a sticky directory, which no one else may
# rename over: both are written where they are.
chmod 755 "$work"
for case in read-only sticky; do
    fresh
    if [ "$case" = read-only ]; then
        [ "$(id -u)" = 0 ] && chown "$user" "$work/dir/K.CMD"
        chmod 555 "$work/dir"
    else
        chmod 666 "$work/dir/K.CMD"
        chmod 1777 "$work/dir"
    fi
    set +e
    (cd "$work/dir" && as_user "$program" -Q K.CMD >/dev/null 2>&1)
    status=$?
    set -e
    chmod 755 "$work/dir"
    check_written_in_place "$case directory" "$status"
    echo "$case directory, writable file: status $status, written in place"
done
exit $((failed > 0))
