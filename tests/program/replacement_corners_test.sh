#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The corners of replacing a script, with the real program, as root and as
# an unprivileged user: writers at once where the file is written in place,
# a file-size limit, the old file's owner, group, mode bits, ACL and
# extended attributes, link loops and hard links, runs killed at each step
# and what they leave, a live run's file made to look old, faults injected
# where the trace shows the call; then what another user can plant (links,
# FIFOs, every name), the process's own descriptors, signals and a rival
# run during a write in place, a link swapped in, a folder's default ACL,
# a lease, and each rule by an input that breaks it.
# Usage: replacement_corners_test.sh PROGRAM
# Exits with 77 (skipped) unless run as root with setpriv, strace and
# the user nobody, which the cases need.
set -euo pipefail
program=$(realpath "$1")
export TZ=UTC LC_ALL=C
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"  # LeakSanitizer cannot run under ptrace
source "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/replacement.sh"
needs_root_and taskset prlimit flock
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

# (The program is static, so faketime cannot freeze its clock.)

# 1. Writers at once where the file is written in place: a folder that
# takes no new file, and another user's file in a sticky folder. Every run
# ends with 0 and the file is always exactly one run's script.
writersAtOnce() {  # FOLDER FILE
    local dir=$1 file=$2 round torn=0 bad=0
    for round in $(seq 1 50); do
        local pids=()
        for i in $(seq 1 24); do
            if ((i % 2)); then args=(-Q); else args=(-Q -A -F9); fi
            (cd "$dir" && exec taskset -c 0,1 setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
                "$program" "${args[@]}" "$file" >/dev/null 2>&1) &
            pids+=($!)
        done
        for pid in "${pids[@]}"; do wait "$pid" || bad=$((bad + 1)); done
        whole_script "$dir/$file" "$short" "$long" || torn=$((torn + 1))
    done
    echo "$bad $torn"
}
mkdir "$work/closed" && printf '%s' "$old" >"$work/closed/T.CMD" && chmod 666 "$work/closed/T.CMD"
read -r bad torn <<<"$(writersAtOnce "$work/closed" T.CMD)"
((bad == 0 && torn == 0)) && ok "24 writers at once, 50 rounds, in a folder that takes no new file: all 0, never torn" ||
    fail "writers in place in a closed folder: $bad runs not 0, $torn rounds torn"
mkdir "$work/sticky" && chmod 1777 "$work/sticky"
printf '%s' "$old" >"$work/sticky/T.CMD" && chmod 666 "$work/sticky/T.CMD"  # root's file
read -r bad torn <<<"$(writersAtOnce "$work/sticky" T.CMD)"
((bad == 0 && torn == 0)) && ok "24 writers at once, 50 rounds, on root's file in a sticky folder: all 0, never torn" ||
    fail "writers in place in a sticky folder: $bad runs not 0, $torn rounds torn"

# A writer that holds the lock is waited for; one stuck past the wait of
# 5 seconds gives 99 with the file as it was.
dir=$work/held && mkdir "$dir" && printf '%s' "$old" >"$dir/T.CMD" && chmod 666 "$dir/T.CMD"  # a closed folder
for hold in 1 8; do
    printf '%s' "$old" >"$dir/T.CMD"
    flock "$dir/T.CMD" sleep $hold &
    holder=$!
    sleep 0.2
    start=$(date +%s%N)
    status=0; (cd "$dir" && asNobody "$program" -Q T.CMD >/dev/null 2>&1) || status=$?
    waited=$((($(date +%s%N) - start) / 1000000))
    wait $holder
    if [ $hold = 1 ]; then
        [ "$status" = 0 ] && whole_script "$dir/T.CMD" "$short" "$long" && ok "a lock held for 1 s: waited ${waited} ms, then written" ||
            fail "a lock held for 1 s: status $status after $waited ms"
    else
        [ "$status" = 99 ] && isOld "$dir/T.CMD" && ((waited >= 4900 && waited < 7500)) &&
            ok "a lock held for 8 s: 99 after ${waited} ms, the file as it was" ||
            fail "a lock held for 8 s: status $status after $waited ms"
    fi
done

# 2. A file-size limit: no signal, 99 with the old file whole and nothing
# left, in both modes; a console past the limit changes nothing.
for where in open closed; do
    dir=$work/limit-$where && mkdir "$dir" && printf '%s' "$old" >"$dir/T.CMD"
    chown nobody "$dir" "$dir/T.CMD"
    if [ $where = closed ]; then chmod 555 "$dir"; fi
    status=0; (cd "$dir" && asNobody bash -c "ulimit -f 0; exec '$program' -Q -A T.CMD" >/dev/null 2>&1) || status=$?
    [ "$status" = 99 ] && isOld "$dir/T.CMD" && [ "$(ls -A "$dir")" = T.CMD ] &&
        ok "ulimit -f 0, $where folder: 99, the old script whole, nothing left" ||
        fail "ulimit -f 0, $where folder: status $status, $(ls -A "$dir" | tr '\n' ' ')"
    chmod 755 "$dir"
    head -c 4096 /dev/zero >"$dir/console.log" && chown nobody "$dir/console.log"
    [ $where = closed ] && chmod 555 "$dir"
    status=0; (cd "$dir" && asNobody bash -c "ulimit -f 2; exec '$program' -A T.CMD >>console.log") || status=$?
    [ "$status" = 0 ] && whole_script "$dir/T.CMD" "$short" "$long" && [ "$(stat -c %s "$dir/console.log")" = 4096 ] &&
        ok "a console past the limit, $where folder: 0 and the script written" ||
        fail "a console past the limit, $where folder: status $status"
    chmod 755 "$dir"
done
# In place where no space can be reserved, the limit is checked before
# the first byte: 99, the old script whole, and why.
closedLimit=$work/limit-unreserved && mkdir "$closedLimit" && printf '%s' "$old" >"$closedLimit/T.CMD" && chmod 666 "$closedLimit/T.CMD"
status=0; (cd "$closedLimit" && asNobody prlimit --fsize=100 strace -qq -o /dev/null -e trace=fallocate -e inject=fallocate:error=EOPNOTSUPP \
    "$program" -Q -A T.CMD >/dev/null 2>"$work/err") || status=$?
[ "$status" = 99 ] && isOld "$closedLimit/T.CMD" && [ "$(cat "$work/err")" = 'kronvar: cannot write "T.CMD": the script would pass the file-size limit' ] &&
    ok "a 100-byte limit in place, no space reserved: 99 before the first byte, and why" ||
    fail "a 100-byte limit in place, no space reserved: status $status, $(wc -c <"$closedLimit/T.CMD") bytes, $(cat "$work/err")"
# A write cut short is taken as incomplete: a 100-byte limit with the console on a pipe.
dir=$work/short && mkdir "$dir" && printf '%s' "$old" >"$dir/T.CMD"
status=0; (cd "$dir" && prlimit --fsize=100 "$program" -A T.CMD | cat >/dev/null; exit "${PIPESTATUS[0]}") || status=$?
[ "$status" = 99 ] && isOld "$dir/T.CMD" && [ "$(ls -A "$dir")" = T.CMD ] &&
    ok "a 100-byte limit: the short write fails the run, 99, the old script whole" || fail "a 100-byte limit: status $status"

# 3. What the old file has, the new one carries.
dir=$work/owner && mkdir "$dir" && chmod 755 "$dir"
printf '%s' "$old" >"$dir/u.cmd" && chown nobody:nogroup "$dir/u.cmd" 2>/dev/null || chown nobody "$dir/u.cmd"
chmod 644 "$dir/u.cmd"
owner=$(stat -c %U:%G "$dir/u.cmd")
(cd "$dir" && "$program" -Q -A u.cmd >/dev/null)
status=0; (cd "$dir" && asNobody "$program" -Q u.cmd >/dev/null 2>&1) || status=$?
[ "$(stat -c %U:%G "$dir/u.cmd")" = "$owner" ] && [ "$status" = 0 ] &&
    ok "root rewrites nobody's file: still $owner, and nobody's next run 0" ||
    fail "root rewrites nobody's file: $(stat -c %U:%G "$dir/u.cmd"), nobody's run $status"
for mode in 2754 1754 640; do
    printf '%s' "$old" >"$dir/m.cmd" && chmod $mode "$dir/m.cmd"
    (cd "$dir" && "$program" -Q m.cmd >/dev/null)
    [ "$(stat -c %a "$dir/m.cmd")" = $mode ] && ok "mode $mode kept" || fail "mode $mode became $(stat -c %a "$dir/m.cmd")"
done
if command -v setfacl >/dev/null && command -v setfattr >/dev/null &&
    touch "$dir/a.cmd" && setfacl -m u:nobody:rw- "$dir/a.cmd" 2>/dev/null && setfattr -n user.kv -v kept "$dir/a.cmd" 2>/dev/null; then
    (cd "$dir" && "$program" -Q a.cmd >/dev/null)
    getfacl -p "$dir/a.cmd" 2>/dev/null | grep -q '^user:nobody:rw-' && [ "$(getfattr --only-values -n user.kv "$dir/a.cmd" 2>/dev/null)" = kept ] &&
        ok "an ACL entry and a user. attribute kept" || fail "the ACL entry or the user. attribute is gone"
else
    echo "SKIPPED ACLs and extended attributes: acl and attr are not installed, or the file system takes neither"
fi
# A colleague's file in a shared folder: the same file, still the colleague's.
dir=$work/shared && mkdir "$dir" && chmod 777 "$dir"
printf '%s' "$old" >"$dir/c.cmd" && chmod 666 "$dir/c.cmd"  # root's: the colleague
before=$(inode "$dir/c.cmd")
status=0; (cd "$dir" && asNobody "$program" -Q c.cmd >/dev/null 2>&1) || status=$?
[ "$status" = 0 ] && [ "$(inode "$dir/c.cmd")" = "$before" ] && [ "$(stat -c %U "$dir/c.cmd")" = root ] &&
    whole_script "$dir/c.cmd" "$short" "$long" &&
    ok "nobody rewrites a colleague's 0666 file in a 0777 folder: written in place, still root's" ||
    fail "a colleague's file: status $status, $(stat -c '%i %U' "$dir/c.cmd") (was $before root)"
# A read-only file is not the user's to write: 99, not replaced.
dir=$work/readonly && mkdir "$dir" && chmod 777 "$dir" && printf '%s' "$old" >"$dir/r.cmd" && chmod 444 "$dir/r.cmd"
chown nobody:nogroup "$dir/r.cmd"  # group root would refuse it for another reason
status=0; (cd "$dir" && asNobody "$program" -Q r.cmd >/dev/null 2>"$work/err") || status=$?
[ "$status" = 99 ] && isOld "$dir/r.cmd" && grep -qx 'kronvar: cannot write "r.cmd": Permission denied' "$work/err" &&
    ok "nobody's own 0444 file: 99, untouched, and standard error says why" ||
    fail "a read-only file: status $status"

# 4. Links: loops and over-long chains are refused with every link as it
# was; a chain of 40 works; relative links in a subfolder resolve there.
dir=$work/links && mkdir -p "$dir/sub"
ln -s loop2 "$dir/loop1" && ln -s loop1 "$dir/loop2" && ln -s self "$dir/self"
printf '%s' "$old" >"$dir/end.cmd"
previous=end.cmd
for i in $(seq 1 41); do ln -s "$previous" "$dir/chain$i"; previous=chain$i; done
for name in loop1 self chain41; do
    status=0; (cd "$dir" && "$program" -Q $name >/dev/null 2>"$work/err") || status=$?
    [ "$status" = 99 ] && [ -L "$dir/$name" ] && [ -L "$dir/chain1" ] &&
        grep -qx "kronvar: cannot write \"$name\": its links loop or are too many" "$work/err" && ok "$name: 99, links intact" ||
        fail "$name: status $status"
done
(cd "$dir" && "$program" -Q chain40 >/dev/null) && [ -L "$dir/chain40" ] && [ -L "$dir/chain1" ] &&
    whole_script "$dir/end.cmd" "$short" "$long" && ok "a chain of 40 links: the file at its end replaced" ||
    fail "a chain of 40 links"
printf '%s' "$old" >"$dir/sub/target.cmd" && ln -s target.cmd "$dir/sub/link.cmd" && ln -s link.cmd "$dir/sub/twice.cmd"
(cd "$dir" && "$program" -Q sub/twice.cmd >/dev/null)
[ -L "$dir/sub/link.cmd" ] && [ -L "$dir/sub/twice.cmd" ] && [ ! -e "$dir/target.cmd" ] &&
    whole_script "$dir/sub/target.cmd" "$short" "$long" &&
    ok "two relative links in a subfolder, followed there" || fail "relative links in a subfolder"
# A hard link keeps the old script under its other name.
printf '%s' "$old" >"$dir/a.cmd" && ln "$dir/a.cmd" "$dir/b.cmd"
(cd "$dir" && "$program" -Q a.cmd >/dev/null)
isOld "$dir/b.cmd" && [ "$(inode "$dir/a.cmd")" != "$(inode "$dir/b.cmd")" ] &&
    ok "a hard link: the named file new, the other name the old script" || fail "a hard link"

# 5. Runs killed at each call from the new file's creation to the rename
# leave at most the file of one killed between its link and its rename;
# its lock is free, so a run that reads the folder removes it at once. One
# run in 64 reads it, chosen by a random draw, which readingFolder makes
# zeros (the buffer left as it was, 16 bytes told).
dir=$work/killed && mkdir "$dir" && printf '%s' "$old" >"$dir/K.CMD"
(cd "$dir" && strace -qq -o "$work/trace" -e trace=openat,flock,fchmod,write,dup,close,linkat,renameat,getrandom "$program" -A -Q K.CMD >/dev/null)
draw=$(awk 'index($0, "getrandom(") == 1 { ++n; if ($0 ~ /, 16, /) { print n; exit } }' "$work/trace")
readingFolder() { strace -qq -o /dev/null -e trace=getrandom -e inject="getrandom:retval=16:when=$draw" "$@"; }
# Each call from the create to the rename, as "name number" (the number
# counts that call's lines in the trace, as strace's when= does).
calls=$(awk '{ name = $0; sub(/\(.*/, "", name); ++n[name] }
    /^openat\(.*O_TMPFILE/ { on = 1 } on { print name, n[name] } on && name == "renameat" { exit }' "$work/trace")
[ -n "$calls" ] && [ -n "$draw" ] || fail "no calls traced from the create to the rename, or no draw"
while read -r call number; do
    (cd "$dir" && exec strace -qq -o /dev/null -e trace="$call" -e inject="$call:signal=SIGKILL:when=$number" \
        "$program" -A -Q K.CMD >/dev/null 2>&1) &
    wait $! 2>/dev/null || true
    whole_script "$dir/K.CMD" "$short" "$long" || isOld "$dir/K.CMD" || fail "killed at $call #$number: the script is neither the old nor a new one"
done <<<"$calls"
left=$(ls -A "$dir" | grep -vc '^K\.CMD$' || true)
(cd "$dir" && readingFolder "$program" -Q K.CMD >/dev/null)
[ "$(ls -A "$dir")" = K.CMD ] && ((left == 1)) && ok "runs killed at each call left $left file; a run reading the folder removed it" ||
    fail "leftovers after one more run: $(ls -A "$dir" | tr '\n' ' ') (left $left)"
# 64 runs killed one after another at their rename leave up to 64 files,
# which cost the next run nothing; one that reads the folder removes them.
survived=""  # the status and words of a run not killed, which would leave nothing
for i in $(seq 1 64); do
    (cd "$dir" && exec strace -qq -o /dev/null -e trace=renameat -e inject=renameat:signal=SIGKILL "$program" -Q K.CMD >/dev/null 2>"$work/err") &
    status=0; wait $! 2>/dev/null || status=$?
    [ "$status" = 137 ] || survived+=" $status: $(head -c 200 "$work/err")"
done
left=$(ls -A "$dir" | grep -vc '^K\.CMD$' || true)
times=""
for how in plain reading; do
    runner=(); [ $how = reading ] && runner=(readingFolder)
    start=$(date +%s%N)
    status=0; (cd "$dir" && "${runner[@]}" "$program" -Q K.CMD >/dev/null) || status=$?
    took=$((($(date +%s%N) - start) / 1000000))
    [ "$status" = 0 ] && ((took < 1000)) || fail "after 64 killed runs, a $how run: status $status in $took ms"
    times+=" $took"
done
[ "$(ls -A "$dir")" = K.CMD ] && whole_script "$dir/K.CMD" "$short" "$long" && ((left > 0)) && [ -z "$survived" ] &&
    ok "64 runs killed at their rename left $left files; runs after them took$times ms, the one reading the folder removed them" ||
    fail "64 killed runs left $left files, then $(ls -A "$dir" | wc -l) entries; not killed:$survived"

# A live run's new file goes never, however old it looks: run A held at
# its rename while its file is aged two minutes (a clock ahead, or a run
# paused), then run B, reading the folder. Before, B took it for a
# leftover, A renamed B's half-made file over the script and exited 0, B
# exited 99.
for i in 1 2; do
    printf '%s' "$old" >"$dir/K.CMD"
    (cd "$dir" && exec strace -qq -o /dev/null -e trace=renameat -e inject=renameat:delay_enter=1500000 \
        "$program" -Q K.CMD >/dev/null 2>"$work/errA") &
    a=$!
    for _ in $(seq 1 100); do ls "$dir"/.kronvar-* >/dev/null 2>&1 && break; sleep 0.01; done
    touch -d '2 minutes ago' "$dir"/.kronvar-*
    statusB=0; (cd "$dir" && readingFolder "$program" -A -Q K.CMD >/dev/null 2>"$work/errB") || statusB=$?
    afterB=$(whole_script "$dir/K.CMD" "$short" "$long" && echo whole || echo not)
    statusA=0; wait $a || statusA=$?
    names=$(tail -n +2 "$dir/K.CMD" | sed -n 's/^SET \(KV[A-Z]*\)=.*/\1/p' | tr '\n' ' ')
    [ "$statusA" = 0 ] && [ "$statusB" = 0 ] && [ "$afterB" = whole ] && whole_script "$dir/K.CMD" "$short" &&
        [ "$(ls -A "$dir")" = K.CMD ] && ok "a live run's file aged 2 minutes stays: both runs 0, the last rename's script whole" ||
        fail "a live run's aged file: A $statusA ($(cat "$work/errA")), B $statusB ($(cat "$work/errB")), after B $afterB, names $names"
done
# What is no leftover stays: a FIFO, a link and a folder of the names'
# form, and files whose names are not of it. A dead run's file for another
# target goes, and so does one an older version named after its target.
first=.kronvar-00000000000000a1.tmp second=.kronvar-00000000000000a2.tmp third=.kronvar-00000000000000a3.tmp
mkfifo "$dir/$first" && ln -s K.CMD "$dir/$second" && mkdir "$dir/$third"
touch "$dir/.kronvar-notes.txt" "$dir/.kronvar-Upper.tmp" "$dir/.kronvar-00000000000000b1.tmp" "$dir/.kronvar-e50533408f91a151-07.tmp"
(cd "$dir" && readingFolder "$program" -Q K.CMD >/dev/null)
[ "$(ls -A "$dir" | tr '\n' ' ')" = "$first $second $third .kronvar-Upper.tmp .kronvar-notes.txt K.CMD " ] &&
    whole_script "$dir/K.CMD" "$short" "$long" &&
    ok "a FIFO, a link and a folder of the names' form, and other names, stay; dead runs' files of any target go" ||
    fail "what is no leftover: $(ls -A "$dir" | tr '\n' ' ')"
rm -rf "${dir:?}"/.kronvar-*
sticky=$work/sticky-left && mkdir "$sticky" && chmod 1777 "$sticky" && printf '%s' "$old" >"$sticky/K.CMD" && chmod 666 "$sticky/K.CMD"
touch "$sticky/$first" && chmod 666 "$sticky/$first"  # root's, as a killed root run leaves it
(cd "$sticky" && asNobody strace -qq -o /dev/null -e trace=getrandom -e inject="getrandom:retval=16:when=$draw" "$program" -Q K.CMD >/dev/null)
[ -e "$sticky/$first" ] && ok "root's leftover stays for nobody, who may not remove it" || fail "nobody removed root's leftover"
chown nobody "$sticky/$first"
(cd "$sticky" && readingFolder "$program" -Q K.CMD >/dev/null)
[ ! -e "$sticky/$first" ] && ok "nobody's leftover goes for root" || fail "root did not remove nobody's leftover"

# 6. Faults where the trace shows the call: a name taken (EEXIST) when the
# new file is given its name is tried again under another; EPERM on the
# create is a refusal like EACCES; EINTR on the script's write is tried again.
dir=$work/faults && mkdir "$dir" && printf '%s' "$old" >"$dir/K.CMD"
(cd "$dir" && strace -qq -o "$work/trace" -e trace=openat,write "$program" -Q K.CMD >/dev/null)
create=$(awk 'index($0, "openat(") == 1 { ++n } /^openat\(.*O_TMPFILE/ { print n; exit }' "$work/trace")
(cd "$dir" && strace -qq -o "$work/trace2" -e trace=linkat -e inject="linkat:error=EEXIST:when=1" "$program" -Q K.CMD >/dev/null)
tried=$(grep '^linkat(' "$work/trace2" | sed 's/.*"\(\.kronvar-[^"]*\)".*/\1/' | sort -u | wc -l)
grep -q 'EEXIST (File exists) (INJECTED)' "$work/trace2" && ((tried == 2)) && [ "$(ls -A "$dir")" = K.CMD ] &&
    ok "EEXIST on the new file's name: tried again under another" || fail "EEXIST on the name: $tried names tried"
status=0; (cd "$dir" && strace -qq -o /dev/null -e trace=openat -e inject="openat:error=EPERM:when=$create" "$program" -Q K.CMD >/dev/null 2>&1) || status=$?
[ "$status" = 0 ] && [ "$(ls -A "$dir")" = K.CMD ] && ok "EPERM on the create: written in place" || fail "EPERM on the create: status $status"
script=$(awk 'index($0, "write(") == 1 { ++n } /^write\([0-9]+, "@ECHO OFF/ { print n; exit }' "$work/trace")
status=0; (cd "$dir" && strace -qq -o /dev/null -e trace=write -e inject="write:error=EINTR:when=$script" "$program" -Q K.CMD >/dev/null) || status=$?
[ "$status" = 0 ] && whole_script "$dir/K.CMD" "$short" "$long" && ok "EINTR on the script's write: tried again" ||
    fail "EINTR on the script's write: status $status"

# 7. What another user can plant, and what a run must not wait for.
# A link another user plants in a sticky folder anyone may write is not
# followed by root, whatever fs.protected_symlinks says, wherever it stands
# in the path: at its end, as a folder on the way (absolute or relative),
# two folders down, or reached through a link of root's own. Neither root's
# file nor root's private folder is touched.
dir=$work/planted && mkdir "$dir" && chmod 1777 "$dir"
mkdir "$work/private" && chmod 700 "$work/private" && printf 'secret\n' >"$work/private/secret.conf"
asNobody ln -s "$work/private/secret.conf" "$dir/KRONENV.CMD"
asNobody ln -s "$work/private/new.conf" "$dir/new.cmd"
asNobody ln -s "$work/private" "$dir/evil"
asNobody ln -s ../private "$dir/relevil"
mkdir -p "$work/outer/inner" && chmod 1777 "$work/outer/inner" && asNobody ln -s "$work/private" "$work/outer/inner/evil"
mkdir "$work/via" && ln -s ../planted/evil "$work/via/evil"  # root's link to nobody's
for row in "$dir|KRONENV.CMD" "$dir|new.cmd" "$dir|evil/secret.conf" "$dir|relevil/new.conf" \
    "$work|outer/inner/evil/secret.conf" "$work/via|evil/secret.conf"; do
    IFS='|' read -r from path <<<"$row"
    status=0; (cd "$from" && "$program" -Q "$path" >/dev/null 2>"$work/err") || status=$?
    [ "$status" = 99 ] && [ "$(cat "$work/private/secret.conf")" = secret ] && [ ! -e "$work/private/new.conf" ] &&
        grep -qx "kronvar: cannot write \"$path\": a link in a sticky folder anyone may write, owned by another user, is not followed" "$work/err" &&
        ok "root, $path through nobody's link in a sticky folder: 99, not followed, and why" ||
        fail "root, $path through nobody's link in a sticky folder: status $status, $(cat "$work/err")"
done
# What the rule lets through: a link of the user's own, or of the
# folder's owner, in a sticky folder anyone may write, and any link in a
# sticky folder that only its group may write. The link stays a link.
mkdir "$work/nobodys" && chown nobody "$work/nobodys" && printf '%s' "$old" >"$work/nobodys/t.cmd" && chown nobody "$work/nobodys/t.cmd"
ln -s "$work/private/own.cmd" "$dir/own.cmd"
ln -s "$work/nobodys/t.cmd" "$dir/owners.cmd"
asNobody ln -s "$work/nobodys/mine.cmd" "$dir/mine.cmd"
mkdir "$work/theirs" && chown nobody "$work/theirs" && chmod 1777 "$work/theirs" && asNobody ln -s "$work/private" "$work/theirs/evil"
mkdir "$work/closed-sticky" && chmod 1775 "$work/closed-sticky"
ln -s "$work/private/others.cmd" "$work/closed-sticky/others.cmd" && chown -h nobody "$work/closed-sticky/others.cmd"
# user|from|path|the file written|what the row shows
for row in "root|$dir|own.cmd|$work/private/own.cmd|root's own link in a sticky folder" \
    "nobody|$dir|owners.cmd|$work/nobodys/t.cmd|the folder owner's link in a sticky folder" \
    "nobody|$dir|mine.cmd|$work/nobodys/mine.cmd|nobody's own link in root's sticky folder" \
    "root|$work/theirs|evil/theirs.cmd|$work/private/theirs.cmd|the folder owner's link to a folder in a sticky folder" \
    "root|$work/closed-sticky|others.cmd|$work/private/others.cmd|nobody's link in a sticky folder only its group may write"; do
    IFS='|' read -r user from path file what <<<"$row"
    runner=(); [ "$user" = nobody ] && runner=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
    status=0; (cd "$from" && "${runner[@]}" "$program" -Q "$path" >/dev/null 2>"$work/err") || status=$?
    [ "$status" = 0 ] && whole_script "$file" "$short" && [ -L "$from/${path%%/*}" ] &&
        ok "$what, followed for $user: 0, the file written, the link kept" ||
        fail "$what, for $user: status $status, $(cat "$work/err")"
done
# A hard link to another's file in such a folder is never written in
# place: nobody's run, which may not replace root's file there, gives 99.
printf '%s' "$old" >"$work/private/linked.cmd" && chmod 666 "$work/private/linked.cmd" && chmod 711 "$work/private"
ln "$work/private/linked.cmd" "$dir/linked.cmd"
status=0; (cd "$dir" && asNobody "$program" -Q linked.cmd >/dev/null 2>"$work/err") || status=$?
[ "$status" = 99 ] && isOld "$work/private/linked.cmd" &&
    grep -qx 'kronvar: cannot write "linked.cmd": a file with other links in a sticky folder anyone may write is not written in place' "$work/err" &&
    ok "a multiply linked file in a sticky folder: 99, not written in place" ||
    fail "a multiply linked file in a sticky folder: status $status, $(cat "$work/err")"
chmod 700 "$work/private"
# A file or FIFO another user owns in a sticky folder anyone may write is
# not written, unless that user owns the folder: its owner could change the
# script between its write and its CALL, or read it from the FIFO. Root and
# a third user (uid 4242, no account) alike; the file keeps its bytes and
# owner, the FIFO's reader gets nothing.
dir=$work/others && mkdir "$dir" && chmod 1777 "$dir"
printf '%s' "$old" >"$dir/theirs.cmd" && chown nobody:nogroup "$dir/theirs.cmd" 2>/dev/null || chown nobody "$dir/theirs.cmd"
chmod 666 "$dir/theirs.cmd" && owner=$(stat -c %U:%G "$dir/theirs.cmd")
asNobody mkfifo -m 666 "$dir/fifo.cmd"
refusal='a file in a sticky folder anyone may write, owned by another user'
for user in root 4242; do
    runner=(); [ "$user" = 4242 ] && runner=(setpriv --reuid=4242 --regid=4242 --clear-groups)
    status=0; (cd "$dir" && "${runner[@]}" "$program" -Q theirs.cmd >/dev/null 2>"$work/err") || status=$?
    [ "$status" = 99 ] && isOld "$dir/theirs.cmd" && [ "$(stat -c %U:%G:%a "$dir/theirs.cmd")" = "$owner:666" ] &&
        grep -qx "kronvar: cannot write \"theirs.cmd\": $refusal" "$work/err" &&
        ok "$user's run on nobody's file in a sticky folder: 99, its bytes and owner kept, and why" ||
        fail "$user's run on nobody's file in a sticky folder: status $status, $(stat -c %U:%G:%a "$dir/theirs.cmd"), $(cat "$work/err")"
    (exec setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups cat "$dir/fifo.cmd" >"$work/read") &
    reader=$!
    in_fifo_open $reader
    status=0; (cd "$dir" && "${runner[@]}" timeout 20 "$program" -Q fifo.cmd >/dev/null 2>"$work/err") || status=$?
    exec 9<>"$dir/fifo.cmd" && exec 9>&-  # the reader's end of file
    wait $reader || true
    [ "$status" = 99 ] && [ ! -s "$work/read" ] && grep -qx "kronvar: cannot write \"fifo.cmd\": $refusal" "$work/err" &&
        ok "$user's run on nobody's FIFO with a reader in a sticky folder: 99, the reader got nothing, and why" ||
        fail "$user's run on nobody's FIFO in a sticky folder: status $status, the reader got $(wc -c <"$work/read") bytes, $(cat "$work/err")"
done
# Root's own file there, and the folder owner's file in a folder of
# theirs, are written; so is another user's file in a sticky folder that
# only its group may write.
printf '%s' "$old" >"$dir/roots.cmd"
printf '%s' "$old" >"$work/theirs/t.cmd" && chown nobody "$work/theirs/t.cmd"
printf '%s' "$old" >"$work/closed-sticky/t.cmd" && chown nobody "$work/closed-sticky/t.cmd"
for file in "$dir/roots.cmd" "$work/theirs/t.cmd" "$work/closed-sticky/t.cmd"; do
    owner=$(stat -c %U "$file")
    status=0; (cd "$(dirname "$file")" && "$program" -Q "$(basename "$file")" >/dev/null 2>"$work/err") || status=$?
    [ "$status" = 0 ] && whole_script "$file" "$short" && [ "$(stat -c %U "$file")" = "$owner" ] &&
        ok "root's run on $owner's ${file#"$work"/} in a folder of $(stat -c '%U, mode %a' "$(dirname "$file")"): written, still $owner's" ||
        fail "root's run on $owner's ${file#"$work"/}: status $status, $(stat -c %U "$file"), $(cat "$work/err")"
done

# A FIFO at the target: no reader, 99 at once; a reader, the script; a
# reader that never reads a full pipe, 99 after the wait.
dir=$work/fifo && mkdir "$dir" && mkfifo -m 666 "$dir/K.CMD"
start=$(date +%s%N)
status=0; (cd "$dir" && timeout 20 "$program" -Q K.CMD >/dev/null 2>"$work/err") || status=$?
took=$((($(date +%s%N) - start) / 1000000))
[ "$status" = 99 ] && ((took < 1000)) && grep -qx 'kronvar: cannot write "K.CMD": a pipe with no reader' "$work/err" &&
    ok "a FIFO without a reader: 99 in ${took} ms, and why" || fail "a FIFO without a reader: status $status after $took ms"
cat "$dir/K.CMD" >"$work/read" &
reader=$!
in_fifo_open $reader
status=0; (cd "$dir" && timeout 20 "$program" -Q -A K.CMD >/dev/null) || status=$?
# A run that never opened the FIFO leaves the reader in its open: let it go.
if kill -0 $reader 2>/dev/null; then timeout 2 sh -c ': >"$1"' sh "$dir/K.CMD" || true; fi
wait $reader || true
[ "$status" = 0 ] && whole_script "$work/read" "$short" "$long" && ok "a FIFO with a reader: 0, the reader has the whole script" ||
    fail "a FIFO with a reader: status $status"
exec 8<>"$dir/K.CMD"
head -c 65536 /dev/zero >&8  # the pipe's buffer, full
start=$(date +%s%N)
status=0; (cd "$dir" && timeout 20 "$program" -Q K.CMD >/dev/null 2>"$work/err") || status=$?
took=$((($(date +%s%N) - start) / 1000000))
exec 8>&-
[ "$status" = 99 ] && ((took >= 4900 && took < 7000)) &&
    grep -qx 'kronvar: cannot write "K.CMD": the device or pipe did not take the script before the 5-second wait ran out' "$work/err" &&
    ok "a full FIFO whose reader never reads: 99 after ${took} ms, and why" || fail "a full FIFO: status $status after $took ms, $(cat "$work/err")"

# Things of the new files' names' form that another user plants (links,
# FIFOs, folders) in a sticky folder change nothing: root's run, reading
# the folder, leaves them and replaces the file at once.
dir=$work/squatted && mkdir "$dir" && chmod 1777 "$dir" && printf '%s' "$old" >"$dir/K.CMD"
for slot in $(seq 10 73); do
    case $((slot % 3)) in
    0) asNobody mkdir "$dir/.kronvar-00000000000000$slot.tmp" ;;
    1) asNobody ln -s /etc/passwd "$dir/.kronvar-00000000000000$slot.tmp" ;;
    2) asNobody mkfifo "$dir/.kronvar-00000000000000$slot.tmp" ;;
    esac
done
before=$(inode "$dir/K.CMD")
start=$(date +%s%N)
status=0; (cd "$dir" && readingFolder timeout 20 "$program" -Q K.CMD >/dev/null 2>"$work/err") || status=$?
took=$((($(date +%s%N) - start) / 1000000))
[ "$status" = 0 ] && whole_script "$dir/K.CMD" "$short" "$long" && ((took < 1000)) && [ "$(ls -A "$dir" | wc -l)" = 65 ] &&
    [ "$(inode "$dir/K.CMD")" != "$before" ] && ok "64 things of the names' form planted by nobody: root's run replaced the file in ${took} ms" ||
    fail "64 things planted: status $status after $took ms, $(cat "$work/err")"

# The process's own descriptors, given as relative paths (a leading / is
# an option): standard output on a pipe, on a file (appended to, after the
# banner), and a file already deleted.
dir=$work/descriptors && mkdir "$dir"
up=$(realpath -s --relative-to="$dir" /dev)
status=0; (cd "$dir" && "$program" -Q "$up/stdout" | cat >"$work/piped"; exit "${PIPESTATUS[0]}") || status=$?
sed -n '/^@ECHO OFF\r$/,$p' "$work/piped" >"$work/script"
[ "$status" = 0 ] && whole_script "$work/script" "$short" "$long" && [ -z "$(ls -A "$dir")" ] &&
    ok "$up/stdout on a pipe: 0, the script on the pipe" || fail "$up/stdout on a pipe: status $status"
status=0; (cd "$dir" && "$program" -Q "$up/stdout" >"$work/filed") || status=$?
sed -n '/^@ECHO OFF\r$/,$p' "$work/filed" >"$work/script"
[ "$status" = 0 ] && [ "$(head -n2 "$work/filed" | tail -n1 | cut -c1-8)" = "KRONVAR " ] && whole_script "$work/script" "$short" "$long" &&
    ok "$up/stdout on a file: the banner, then the script after it" || fail "$up/stdout on a file: status $status, $(head -c 40 "$work/filed" | od -c | head -2)"
# A descriptor that is no folder, on the way: 99 and why.
status=0; (cd "$dir" && "$program" -Q "$up/stdout/x.cmd" >/dev/null 2>"$work/err") || status=$?
[ "$status" = 99 ] && [ "$(cat "$work/err")" = "kronvar: cannot write \"$up/stdout/x.cmd\": Not a directory" ] && [ -z "$(ls -A "$dir")" ] &&
    ok "$up/stdout/x.cmd: 99, not a folder" || fail "$up/stdout/x.cmd: status $status, $(cat "$work/err")"
(
    cd "$dir" && exec 7<>gone.cmd && rm gone.cmd
    status=0; "$program" -Q "$up/fd/7" >/dev/null || status=$?
    cat <&7 >"$work/gone"
    [ "$status" = 0 ] && whole_script "$work/gone" "$short" "$long" && [ -z "$(ls -A)" ] || exit 1
) && ok "$up/fd/7 on a deleted file: 0, written to it, no new file" || fail "$up/fd/7 on a deleted file: $(ls -A "$dir")"

# With standard input closed, a descriptor the run opens may be 0: a
# device (a node of the null device made here, so that no run can replace
# the system's), a replacement that reads the folder and a write in place
# still work.
printf '%s' "$old" >"$dir/closed.cmd" && closed=$work/closed-stdin && mkdir "$closed" && cp "$dir/closed.cmd" "$closed/"
chmod 666 "$closed/closed.cmd" && chmod 555 "$closed"
rows=("$dir|closed.cmd|readingFolder" "$closed|closed.cmd|asNobody")
: >"$dir/.kronvar-1111111111111111.tmp"  # a leftover, which the run reading the folder removes
if mknod "$work/null" c 1 3 2>/dev/null && echo >"$work/null" 2>/dev/null; then
    rows+=("$work|null|")
    # A device the user may not write is refused at once, not waited for.
    mknod -m 600 "$work/unwritable" c 1 3
    start=$(date +%s%N)
    status=0; (cd "$work" && asNobody "$program" -Q unwritable >/dev/null 2>"$work/err") || status=$?
    took=$((($(date +%s%N) - start) / 1000000))
    [ "$status" = 99 ] && ((took < 1000)) && [ "$(cat "$work/err")" = 'kronvar: cannot write "unwritable": Permission denied' ] &&
        ok "a device nobody may not write: 99 in $took ms, and why" || fail "a device nobody may not write: status $status after $took ms, $(cat "$work/err")"
else
    echo "SKIPPED a device with standard input closed: no device node can be made and opened here"
fi
for row in "${rows[@]}"; do
    IFS='|' read -r where name runner <<<"$row"
    status=0; (cd "$where" && $runner "$program" -Q "$name" <&- >/dev/null 2>"$work/err") || status=$?
    [ "$status" = 0 ] && { [ "$name" = null ] && [ -c "$where/null" ] || whole_script "$where/$name" "$short"; } &&
        ok "standard input closed, $where/$name: 0" || fail "standard input closed, $where/$name: status $status, $(cat "$work/err")"
done
[ ! -e "$dir/.kronvar-1111111111111111.tmp" ] && ok "standard input closed: the folder read, the leftover gone" ||
    fail "standard input closed: the leftover stays"
rm -f "$dir/closed.cmd"

# In place, a signal from the first byte written to the cut acts only
# after the cut: over a longer script, the file is the whole new one, never
# its beginning before the old end.
dir=$work/signals && mkdir "$dir" && (cd "$dir" && "$program" -Q -A T.CMD >/dev/null) && chmod 666 "$dir/T.CMD"  # a closed folder
cp "$dir/T.CMD" "$work/longer"
touch "$work/trace" && chmod 666 "$work/trace"
(cd "$dir" && asNobody strace -qq -o "$work/trace" -e trace=write "$program" -Q T.CMD >/dev/null 2>&1)
write=$(awk 'index($0, "write(") == 1 { ++n; if (/"@ECHO OFF/) { print n; exit } }' "$work/trace")
for signal in SIGINT SIGTERM SIGHUP SIGUSR1; do
    cp "$work/longer" "$dir/T.CMD"
    status=0; (cd "$dir" && asNobody strace -qq -o /dev/null -e trace=write -e inject="write:signal=$signal:when=$write" \
        "$program" -Q T.CMD >/dev/null 2>&1) || status=$?
    [ -n "$write" ] && [ "$status" -gt 128 ] && whole_script "$dir/T.CMD" "$short" &&
        ok "$signal at the write in place: the whole script, then the signal ($status)" ||
        fail "$signal at the write in place (#$write): status $status, $(wc -c <"$dir/T.CMD") bytes"
done

# An in-place writer held at its cut, after its write, while another run
# replaces the file: its bytes went to a file that lost the name, so it
# starts over within its wait and writes its own script, 0.
dir=$work/overtaken && mkdir "$dir" && printf '%s' "$old" >"$dir/T.CMD" && chmod 666 "$dir/T.CMD"
(cd "$dir" && exec setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups strace -qq -o /dev/null \
    -e trace=ftruncate -e inject=ftruncate:delay_enter=800000:when=1 "$program" -Q T.CMD >/dev/null 2>"$work/err") &
a=$!
sleep 0.3
(cd "$dir" && "$program" -Q -A T.CMD >/dev/null)  # root may create files here: replaces
statusA=0; wait $a || statusA=$?
names=$(tail -n +2 "$dir/T.CMD" | sed -n 's/^SET \(KV[A-Z]*\)=.*/\1/p' | tr '\n' ' ')
[ "$statusA" = 0 ] && whole_script "$dir/T.CMD" "$short" &&
    ok "an in-place writer overtaken by a replacement started over: 0, its script whole" ||
    fail "an overtaken in-place writer: status $statusA, names $names, $(cat "$work/err")"

# A link swapped in for the name while an in-place run is held between
# its checks and its open is not followed: the open answers ELOOP, so the
# victim is not even opened (its identity is no check of that).
dir=$work/swapped && mkdir "$dir" && printf '%s' "$old" >"$dir/T.CMD" && chmod 666 "$dir/T.CMD"
printf 'victim\n' >"$work/victim" && chmod 666 "$work/victim"
touch "$work/trace" && chmod 666 "$work/trace"
(cd "$dir" && asNobody strace -qq -o "$work/trace" -e trace=openat "$program" -Q T.CMD >/dev/null 2>&1)
number=$(awk 'index($0, "openat(") == 1 { ++n } /^openat\([^"]*"T\.CMD", O_WRONLY/ { print n; exit }' "$work/trace")
(cd "$dir" && exec setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups strace -qq -o "$work/trace" \
    -e trace=openat -e inject=openat:delay_enter=800000:when=$number "$program" -Q T.CMD >/dev/null 2>"$work/err") &
a=$!
sleep 0.3
ln -sf "$work/victim" "$dir/T.CMD"
status=0; wait $a || status=$?
[ "$status" = 99 ] && [ "$(cat "$work/victim")" = victim ] &&
    grep -q '^openat([^"]*"T\.CMD", O_WRONLY.* = -1 ELOOP' "$work/trace" &&
    grep -qx 'kronvar: cannot write "T.CMD": the file changed while it was being checked' "$work/err" &&
    ok "a link swapped in after the checks: 99, not followed (ELOOP), and why" ||
    fail "a link swapped in: status $status, $(cat "$work/err"), $(grep '"T\.CMD", O_WRONLY' "$work/trace")"

# A FIFO with a reader swapped in there opens, but is no regular file: 99
# at once, nothing written to it.
rm -f "$dir/T.CMD" && printf '%s' "$old" >"$dir/T.CMD" && chmod 666 "$dir/T.CMD"
(cd "$dir" && exec setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups strace -qq -o /dev/null \
    -e trace=openat -e inject=openat:delay_enter=800000:when=$number "$program" -Q T.CMD >/dev/null 2>"$work/err") &
a=$!
start=$(date +%s%N)
mkfifo -m 666 "$dir/fifo" && exec 8<>"$dir/fifo" && sleep 0.3 && mv "$dir/fifo" "$dir/T.CMD"
status=0; wait $a || status=$?
took=$((($(date +%s%N) - start) / 1000000))
read -r -t 0.1 -u 8 line || line=""
exec 8<&-
[ "$status" = 99 ] && ((took < 3000)) && [ -z "$line" ] &&
    grep -qx 'kronvar: cannot write "T.CMD": the file changed while it was being checked' "$work/err" &&
    ok "a FIFO with a reader swapped in after the checks: 99 in $took ms, nothing written to it, and why" ||
    fail "a FIFO swapped in: status $status after $took ms, read \"$line\", $(cat "$work/err")"

# A FIFO at the name swapped, while the run is held before its open, for
# another with a reader or for a link to one: 99 at once, nothing written
# to either.
dir=$work/fifo-swapped && mkdir "$dir" && mkfifo "$dir/T.CMD" && exec 8<>"$dir/T.CMD"
(cd "$dir" && strace -qq -o "$work/trace" -e trace=openat "$program" -Q T.CMD >/dev/null 2>&1)
timeout 1 cat <&8 >/dev/null || true  # what that run wrote
number=$(awk 'index($0, "openat(") == 1 { ++n } /^openat\([^"]*"T\.CMD", O_WRONLY/ { print n; exit }' "$work/trace")
mkfifo "$dir/other" && exec 9<>"$dir/other"
for swap in "mv other T.CMD" "ln -sfn other T.CMD"; do
    rm -f "$dir/T.CMD" && mkfifo "$dir/T.CMD" && exec 8<>"$dir/T.CMD"
    (cd "$dir" && exec strace -qq -o /dev/null -e trace=openat -e inject=openat:delay_enter=800000:when=$number \
        "$program" -Q T.CMD >/dev/null 2>"$work/err") &
    a=$!
    start=$(date +%s%N)
    sleep 0.3 && (cd "$dir" && $swap)
    status=0; wait $a || status=$?
    took=$((($(date +%s%N) - start) / 1000000))
    read -r -t 0.1 -u 9 line || line=""
    [ -n "$number" ] && [ "$status" = 99 ] && ((took < 3000)) && [ -z "$line" ] &&
        grep -qx 'kronvar: cannot write "T.CMD": the file changed while it was being checked' "$work/err" &&
        ok "a FIFO swapped after the checks ($swap): 99 in $took ms, nothing written, and why" ||
        fail "a FIFO swapped ($swap): status $status after $took ms, read \"$line\", $(cat "$work/err")"
    [ -e "$dir/other" ] || { mkfifo "$dir/other" && exec 9<>"$dir/other"; }
done
exec 8<&- 9<&-

# A folder's default ACL is not what the old file had: the new one carries
# the old file's ACL, here none.
if command -v setfacl >/dev/null && mkdir "$work/acl" && setfacl -d -m u:nobody:rw "$work/acl" 2>/dev/null; then
    dir=$work/acl && printf '%s' "$old" >"$dir/p.cmd" && setfacl -b "$dir/p.cmd" && chmod 660 "$dir/p.cmd"
    (cd "$dir" && "$program" -Q p.cmd >/dev/null)
    acl=$(getfacl -pc "$dir/p.cmd" 2>/dev/null | grep . | tr '\n' ' ')
    [ "$acl" = "user::rw- group::rw- other::--- " ] && [ "$(stat -c %a "$dir/p.cmd")" = 660 ] && whole_script "$dir/p.cmd" "$short" "$long" &&
        ok "a folder's default ACL: the new file has exactly the old one's entries" || fail "a folder's default ACL: $acl"
else
    echo "SKIPPED the default ACL: acl is not installed, or the file system takes none"
fi

# A lease another process holds and will not give up: the open in place
# answers at once, is tried again within the wait, and gives 99 after it,
# not after the kernel's 45 s.
dir=$work/leased && mkdir "$dir" && printf '%s' "$old" >"$dir/T.CMD" && chmod 666 "$dir/T.CMD"  # a closed folder
perl -e 'open(my $f, "<", $ARGV[0]) or die; fcntl($f, 1024, 0) or die "F_SETLEASE: $!"; $SIG{IO} = "IGNORE"; sleep 8' \
    "$dir/T.CMD" &
holder=$!
sleep 0.3
start=$(date +%s%N)
status=0; (cd "$dir" && asNobody timeout 30 "$program" -Q T.CMD >/dev/null 2>"$work/err") || status=$?
took=$((($(date +%s%N) - start) / 1000000))
kill $holder 2>/dev/null || true
wait $holder 2>/dev/null || true
[ "$status" = 99 ] && ((took >= 4900 && took < 7000)) && isOld "$dir/T.CMD" &&
    grep -qx 'kronvar: cannot write "T.CMD": another process held the file until the 5-second wait ran out' "$work/err" &&
    ok "a lease held on the file: 99 after ${took} ms, the file as it was, and why" ||
    fail "a lease held on the file: status $status after $took ms, $(cat "$work/err")"

# 8. Each rule of the replacement, shown by an input that breaks it.
dir=$work/rules && mkdir "$dir" && printf '%s' "$old" >"$dir/K.CMD"
# Where the new file is made with its name (O_TMPFILE refused), it is this
# run's only once locked and found still at its name: a run held at that
# lock while its file is swapped for another (here a live run's, locked)
# moves on to another name and leaves the other file alone.
taken=$work/taken && mkdir "$taken" && printf '%s' "$old" >"$taken/K.CMD"
(cd "$taken" && strace -qq -o "$work/trace" -e trace=openat "$program" -Q K.CMD >/dev/null)
create=$(awk 'index($0, "openat(") == 1 { ++n } /^openat\(.*O_TMPFILE/ { print n; exit }' "$work/trace")
(cd "$taken" && exec strace -qq -o /dev/null -e trace=openat,flock -e inject="openat:error=EOPNOTSUPP:when=$create" \
    -e inject=flock:delay_enter=800000:when=1 "$program" -Q K.CMD >/dev/null 2>"$work/err") &
a=$!
for _ in $(seq 1 100); do ls "$taken"/.kronvar-* >/dev/null 2>&1 && break; sleep 0.01; done
first=$(cd "$taken" && ls -A | grep '^\.kronvar-' | head -n1 || true)
sleep 0.2
rm -f "$taken/$first" && : >"$taken/$first" && flock "$taken/$first" sleep 2 &  # another run's
holder=$!
status=0; wait $a || status=$?
wait $holder || true
[ -n "$first" ] && [ "$status" = 0 ] && whole_script "$taken/K.CMD" "$short" "$long" && [ -e "$taken/$first" ] && [ ! -s "$taken/$first" ] &&
    ok "a file swapped at its name before its lock: the run moved on, the other file stays" ||
    fail "a file swapped before the lock: status $status, $(cat "$work/err"), $(ls -A "$taken" | tr '\n' ' ')"
# A group of its own is carried too: root on a root:nogroup file.
printf '%s' "$old" >"$dir/g.cmd" && chgrp nogroup "$dir/g.cmd" 2>/dev/null || chgrp nobody "$dir/g.cmd"
group=$(stat -c %G "$dir/g.cmd")
(cd "$dir" && "$program" -Q g.cmd >/dev/null)
[ "$(stat -c %U:%G "$dir/g.cmd")" = "root:$group" ] && whole_script "$dir/g.cmd" "$short" "$long" && ok "root's file of group $group keeps its group" ||
    fail "root's file of group $group became $(stat -c %U:%G "$dir/g.cmd")"
# What needs no call gets none, and what a file system cannot do sends no
# run to the in-place write: an equal mode is not set (EPERM injected on
# fchmod changes nothing), EOPNOTSUPP (ENOTSUP) from llistxattr is no refusal, ENOLCK on
# the new file's lock is no failure.
for fault in fchmod:error=EPERM llistxattr:error=EOPNOTSUPP flock:error=ENOLCK; do
    chmod 644 "$dir/K.CMD" && before=$(inode "$dir/K.CMD")
    status=0; (cd "$dir" && strace -qq -o /dev/null -e trace="${fault%%:*}" -e inject="$fault" "$program" -Q K.CMD >/dev/null 2>&1) || status=$?
    [ "$status" = 0 ] && [ "$(inode "$dir/K.CMD")" != "$before" ] && whole_script "$dir/K.CMD" "$short" "$long" && [ "$(ls -A "$dir" | grep -c kronvar- || true)" = 0 ] &&
        ok "$fault injected: replaced all the same" || fail "$fault injected: status $status, same inode $([ "$(inode "$dir/K.CMD")" = "$before" ] && echo yes || echo no)"
done
# An attribute that cannot be set is not dropped: the file is written in place.
if command -v setfattr >/dev/null && setfattr -n user.kv -v kept "$dir/K.CMD" 2>/dev/null; then
    before=$(inode "$dir/K.CMD")
    status=0; (cd "$dir" && strace -qq -o /dev/null -e trace=fsetxattr -e inject=fsetxattr:error=EPERM "$program" -Q K.CMD >/dev/null 2>&1) || status=$?
    [ "$status" = 0 ] && [ "$(inode "$dir/K.CMD")" = "$before" ] && [ "$(getfattr --only-values -n user.kv "$dir/K.CMD" 2>/dev/null)" = kept ] && whole_script "$dir/K.CMD" "$short" "$long" &&
        ok "fsetxattr refused: written in place, the attribute kept" || fail "fsetxattr refused: status $status"
    # Without /proc, where llistxattr through /proc/self/cwd answers ENOENT,
    # the attributes are read from the old file opened for reading.
    before=$(inode "$dir/K.CMD")
    status=0; (cd "$dir" && strace -qq -o /dev/null -e trace=llistxattr -e inject=llistxattr:error=ENOENT "$program" -Q K.CMD >/dev/null 2>&1) || status=$?
    [ "$status" = 0 ] && [ "$(inode "$dir/K.CMD")" != "$before" ] && [ "$(getfattr --only-values -n user.kv "$dir/K.CMD" 2>/dev/null)" = kept ] &&
        ok "no /proc: replaced, the attribute read through the old file and kept" || fail "no /proc: status $status"
    setfattr -x user.kv "$dir/K.CMD"
fi
# One the new file has already (here the folder's default ACL, which the
# old file has too) is not set again.
if command -v setfacl >/dev/null && mkdir "$dir/acl" && setfacl -d -m u:nobody:rw "$dir/acl" 2>/dev/null; then
    printf '%s' "$old" >"$dir/acl/K.CMD" && before=$(inode "$dir/acl/K.CMD")
    status=0; (cd "$dir/acl" && strace -qq -o /dev/null -e trace=fsetxattr -e inject=fsetxattr:error=EPERM "$program" -Q K.CMD >/dev/null 2>&1) || status=$?
    [ "$status" = 0 ] && [ "$(inode "$dir/acl/K.CMD")" != "$before" ] && getfacl -p "$dir/acl/K.CMD" 2>/dev/null | grep -q '^user:nobody:rw-' &&
        ok "an ACL the new file has already is not set again" || fail "an ACL the new file has already: status $status"
fi
# The file-size limit: a script of exactly the limit is written, one byte
# more is refused before anything is truncated.
(cd "$dir" && "$program" -Q -F1 K.CMD >/dev/null)
length=$(wc -c <"$dir/K.CMD")
status=0; (cd "$dir" && prlimit --fsize="$length" "$program" -Q -F1 K.CMD >/dev/null 2>"$work/err") || status=$?
[ "$status" = 0 ] && whole_script "$dir/K.CMD" "$short" "$long" && ok "a file-size limit of the script's own $length bytes: written" || fail "a limit of exactly $length bytes: status $status"
printf '%s' "$old" >"$dir/K.CMD"
status=0; (cd "$dir" && prlimit --fsize=$((length - 1)) "$program" -Q -F1 K.CMD >/dev/null 2>"$work/err") || status=$?
[ "$status" = 99 ] && isOld "$dir/K.CMD" && grep -qx 'kronvar: cannot write "K.CMD": the script would pass the file-size limit' "$work/err" &&
    ok "a limit one byte short: 99, the old script whole, and why" || fail "a limit one byte short: status $status, $(cat "$work/err")"
# A lock held for a second is waited for with short sleeps: tried many
# times, with little processor time.
dir=$work/polled && mkdir "$dir" && printf '%s' "$old" >"$dir/T.CMD" && chmod 666 "$dir/T.CMD"  # a closed folder
flock "$dir/T.CMD" sleep 1 &
holder=$!
sleep 0.2
touch "$work/trace" && chmod 666 "$work/trace"
cpu=$( { TIMEFORMAT='%3U %3S'; time (cd "$dir" && asNobody strace -qq -o "$work/trace" -e trace=flock "$program" -Q T.CMD >/dev/null); } 2>&1)
wait $holder
tries=$(grep -c '^flock(' "$work/trace" || true)
read -r user system <<<"$cpu"
whole_script "$dir/T.CMD" "$short" "$long" && ((tries >= 40)) && awk -v u="$user" -v s="$system" 'BEGIN { exit !(u + s < 0.5) }' &&
    ok "a lock held for a second: $tries tries, $user s user and $system s system time" ||
    fail "a lock held for a second: $tries tries, cpu $cpu"
# No descriptor is closed twice, whatever the path taken.
dir=$work/closes && mkdir "$dir" && printf '%s' "$old" >"$dir/K.CMD" && chmod 666 "$dir/K.CMD"
for how in replace inplace; do
    touch "$work/trace" && chmod 666 "$work/trace"
    if [ $how = replace ]; then
        (cd "$dir" && strace -qq -o "$work/trace" -e trace=close "$program" -Q K.CMD >/dev/null)
    else
        chmod 555 "$dir"
        (cd "$dir" && asNobody strace -qq -o "$work/trace" -e trace=close "$program" -Q K.CMD >/dev/null 2>&1)
        chmod 755 "$dir"
    fi
    ! grep -q EBADF "$work/trace" && whole_script "$dir/K.CMD" "$short" "$long" && ok "written by $how: no descriptor closed twice" ||
        fail "written by $how: $(grep EBADF "$work/trace" | head -2)"
done

echo "$failed failed"
exit $((failed > 0))
