#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The corners of replacing a script, with the real program, as root and as
# an unprivileged user: writers at once where the file is written in place,
# a file-size limit, the old file's owner, group, mode bits, ACL and
# extended attributes, link loops and hard links, runs killed at each step
# and what they leave, and faults injected where the trace shows the call.
# Usage: replacement_corners_test.sh PROGRAM
# Exits with 77 (skipped) unless run as root with setpriv, strace and
# the user nobody, which the cases need.
set -euo pipefail
program=$(realpath "$1")
export TZ=UTC LC_ALL=C
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"  # LeakSanitizer cannot run under ptrace
for tool in setpriv strace taskset prlimit flock; do
    command -v $tool >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
[ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1 || { echo "SKIPPED: needs root and the user nobody"; exit 77; }
strace -qq -o /dev/null true 2>/dev/null || { echo "SKIPPED: strace may not trace here"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
failed=0
fail() { echo "FAIL $*"; failed=$((failed + 1)); }
ok() { echo "ok   $*"; }
asNobody() { setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups "$@"; }
inode() { stat -c %i "$1"; }
old=$'@ECHO OFF\r\nSET KVDATE=previous\r\n'
isOld() { cmp -s "$1" <(printf '%s' "$old"); }

# Whether file $1 is one whole script of the short or the long run: its
# lines all end with CR LF and name exactly the variables of one of them.
# (The program is static, so faketime cannot freeze its clock.)
short="KVDATE KVDAY KVMONTH KVYEAR "
long="KVDATE KVMONTHL KVMONTHS KVDAYL KVDAYS KVDOW KVDOY KVFFDOY KVFDOY KVDAY KVMONTH KVYEAR KVHOUR KVMINUTE KVSECONDS "
isWhole() {
    [ "$(head -n1 "$1")" = $'@ECHO OFF\r' ] && [ "$(grep -c $'\r$' "$1")" = "$(wc -l <"$1")" ] &&
        [ "$(tail -c 2 "$1" | od -An -c | tr -d ' ')" = '\r\n' ] || return 1
    local names; names=$(tail -n +2 "$1" | sed -n 's/^SET \(KV[A-Z]*\)=[^\r]\{1,\}\r$/\1/p' | tr '\n' ' ')
    [ "$(($(wc -l <"$1") - 1))" = "$(wc -w <<<"$names")" ] && { [ "$names" = "$short" ] || [ "$names" = "$long" ]; }
}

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
                "$program" "${args[@]}" "$file" >/dev/null) &
            pids+=($!)
        done
        for pid in "${pids[@]}"; do wait "$pid" || bad=$((bad + 1)); done
        isWhole "$dir/$file" || torn=$((torn + 1))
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
    status=0; (cd "$dir" && asNobody "$program" -Q T.CMD >/dev/null) || status=$?
    waited=$((($(date +%s%N) - start) / 1000000))
    wait $holder
    if [ $hold = 1 ]; then
        [ "$status" = 0 ] && isWhole "$dir/T.CMD" && ok "a lock held for 1 s: waited ${waited} ms, then written" ||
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
    [ "$status" = 0 ] && head -c 11 "$dir/T.CMD" | cmp -s - <(printf '@ECHO OFF\r\n') && [ "$(stat -c %s "$dir/console.log")" = 4096 ] &&
        ok "a console past the limit, $where folder: 0 and the script written" ||
        fail "a console past the limit, $where folder: status $status"
    chmod 755 "$dir"
done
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
status=0; (cd "$dir" && asNobody "$program" -Q u.cmd >/dev/null) || status=$?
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
status=0; (cd "$dir" && asNobody "$program" -Q c.cmd >/dev/null) || status=$?
[ "$status" = 0 ] && [ "$(inode "$dir/c.cmd")" = "$before" ] && [ "$(stat -c %U "$dir/c.cmd")" = root ] &&
    head -c 11 "$dir/c.cmd" | cmp -s - <(printf '@ECHO OFF\r\n') &&
    ok "nobody rewrites a colleague's 0666 file in a 0777 folder: written in place, still root's" ||
    fail "a colleague's file: status $status, $(stat -c '%i %U' "$dir/c.cmd") (was $before root)"
# A read-only file is not the user's to write: 99, not replaced.
dir=$work/readonly && mkdir "$dir" && chmod 777 "$dir" && printf '%s' "$old" >"$dir/r.cmd" && chmod 444 "$dir/r.cmd"
chown nobody "$dir/r.cmd"
status=0; (cd "$dir" && asNobody "$program" -Q r.cmd >/dev/null) || status=$?
[ "$status" = 99 ] && isOld "$dir/r.cmd" && ok "nobody's own 0444 file: 99, untouched" ||
    fail "a read-only file: status $status"

# 4. Links: loops and over-long chains are refused with every link as it
# was; a chain of 40 works; relative links in a subfolder resolve there.
dir=$work/links && mkdir -p "$dir/sub"
ln -s loop2 "$dir/loop1" && ln -s loop1 "$dir/loop2" && ln -s self "$dir/self"
printf '%s' "$old" >"$dir/end.cmd"
previous=end.cmd
for i in $(seq 1 41); do ln -s "$previous" "$dir/chain$i"; previous=chain$i; done
for name in loop1 self chain41; do
    status=0; (cd "$dir" && "$program" -Q $name >/dev/null) || status=$?
    [ "$status" = 99 ] && [ -L "$dir/$name" ] && [ -L "$dir/chain1" ] && ok "$name: 99, links intact" ||
        fail "$name: status $status"
done
(cd "$dir" && "$program" -Q chain40 >/dev/null) && [ -L "$dir/chain40" ] && [ -L "$dir/chain1" ] &&
    head -c 11 "$dir/end.cmd" | cmp -s - <(printf '@ECHO OFF\r\n') && ok "a chain of 40 links: the file at its end replaced" ||
    fail "a chain of 40 links"
printf '%s' "$old" >"$dir/sub/target.cmd" && ln -s target.cmd "$dir/sub/link.cmd" && ln -s link.cmd "$dir/sub/twice.cmd"
(cd "$dir" && "$program" -Q sub/twice.cmd >/dev/null)
[ -L "$dir/sub/link.cmd" ] && [ -L "$dir/sub/twice.cmd" ] && [ ! -e "$dir/target.cmd" ] &&
    head -c 11 "$dir/sub/target.cmd" | cmp -s - <(printf '@ECHO OFF\r\n') &&
    ok "two relative links in a subfolder, followed there" || fail "relative links in a subfolder"
# A hard link keeps the old script under its other name.
printf '%s' "$old" >"$dir/a.cmd" && ln "$dir/a.cmd" "$dir/b.cmd"
(cd "$dir" && "$program" -Q a.cmd >/dev/null)
isOld "$dir/b.cmd" && [ "$(inode "$dir/a.cmd")" != "$(inode "$dir/b.cmd")" ] &&
    ok "a hard link: the named file new, the other name the old script" || fail "a hard link"

# 5. Runs killed at each call from the new file's creation to the rename
# leave nothing once the leftovers are old and one more run has passed.
dir=$work/killed && mkdir "$dir" && printf '%s' "$old" >"$dir/K.CMD"
(cd "$dir" && strace -qq -o "$work/trace" -e trace=openat,fchmod,write,close,rename "$program" -A -Q K.CMD >/dev/null)
# Each call from the create to the rename, as "name number" (the number
# counts that call's lines in the trace, as strace's when= does).
calls=$(awk '{ name = $0; sub(/\(.*/, "", name); ++n[name] }
    /^openat\(.*kronvar-/ { on = 1 } on { print name, n[name] } on && name == "rename" { exit }' "$work/trace")
[ -n "$calls" ] || fail "no calls traced from the create to the rename"
while read -r call number; do
    (cd "$dir" && exec strace -qq -o /dev/null -e trace="$call" -e inject="$call:signal=SIGKILL:when=$number" \
        "$program" -A -Q K.CMD >/dev/null 2>&1) &
    wait $! 2>/dev/null || true
    head -c 11 "$dir/K.CMD" | cmp -s - <(printf '@ECHO OFF\r\n') || isOld "$dir/K.CMD" ||
        fail "killed at $call #$number: the script is neither the old nor a new one"
done <<<"$calls"
left=$(ls -A "$dir" | grep -vc '^K\.CMD$' || true)
find "$dir" -name '.kronvar-*' -exec touch -d '2 minutes ago' {} +
(cd "$dir" && "$program" -Q K.CMD >/dev/null)
[ "$(ls -A "$dir")" = K.CMD ] && ok "runs killed at each call left $left files; one more run removed them" ||
    fail "leftovers after one more run: $(ls -A "$dir" | tr '\n' ' ')"
# Only this user's files of this target, over a minute old, go: a fresh
# one (a live run's) stays, and so does another user's old one, and one of
# another target. The names are those the run tries, from a trace.
first=$(cd "$dir" && strace -qq -o /dev/stdout -e trace=openat "$program" -Q K.CMD 2>/dev/null |
    sed -n 's/^openat([^"]*"\([^"]*kronvar-[^"]*\)".*O_EXCL.*/\1/p' | head -n1)
second=${first%-00.tmp}-01.tmp
[ -n "$first" ] || fail "no name of a new file in the trace"
touch "$dir/$first" "$dir/.kronvar-0000000000000000-00.tmp"
touch -d '2 minutes ago' "$dir/$second" && chown nobody "$dir/$second"
(cd "$dir" && "$program" -Q K.CMD >/dev/null)
[ -e "$dir/$first" ] && [ -e "$dir/$second" ] && [ -e "$dir/.kronvar-0000000000000000-00.tmp" ] &&
    ok "a fresh file of this target, another user's old one and one of another target stay" ||
    fail "removed: $(for f in "$first" "$second" .kronvar-0000000000000000-00.tmp; do [ -e "$dir/$f" ] || printf '%s ' "$f"; done)"
rm -f "$dir/$first" "$dir/$second" "$dir/.kronvar-0000000000000000-00.tmp"

# 6. Faults where the trace shows the call: a name taken (EEXIST) is tried
# again under another, created with O_EXCL; EPERM on the create is a
# refusal like EACCES; EINTR on the script's write is tried again.
dir=$work/faults && mkdir "$dir" && printf '%s' "$old" >"$dir/K.CMD"
(cd "$dir" && strace -qq -o "$work/trace" -e trace=openat,write "$program" -Q K.CMD >/dev/null)
create=$(awk 'index($0, "openat(") == 1 { ++n } /^openat\(.*kronvar-/ { print n; exit }' "$work/trace")
grep -q '^openat(.*kronvar-.*O_EXCL' "$work/trace" && ok "the new file is created with O_EXCL" || fail "no O_EXCL on the create"
(cd "$dir" && strace -qq -o "$work/trace2" -e trace=openat -e inject="openat:error=EEXIST:when=$create" "$program" -Q K.CMD >/dev/null)
tried=$(grep -c '^openat(.*kronvar-' "$work/trace2" || true)
grep -q 'kronvar-.*EEXIST (File exists) (INJECTED)' "$work/trace2" && ((tried >= 2)) && [ "$(ls -A "$dir")" = K.CMD ] &&
    ok "EEXIST on the create: tried again under another name" || fail "EEXIST on the create: $tried tries"
status=0; (cd "$dir" && strace -qq -o /dev/null -e trace=openat -e inject="openat:error=EPERM:when=$create" "$program" -Q K.CMD >/dev/null) || status=$?
[ "$status" = 0 ] && [ "$(ls -A "$dir")" = K.CMD ] && ok "EPERM on the create: written in place" || fail "EPERM on the create: status $status"
script=$(awk 'index($0, "write(") == 1 { ++n } /^write\([0-9]+, "@ECHO OFF/ { print n; exit }' "$work/trace")
status=0; (cd "$dir" && strace -qq -o /dev/null -e trace=write -e inject="write:error=EINTR:when=$script" "$program" -Q K.CMD >/dev/null) || status=$?
[ "$status" = 0 ] && head -c 11 "$dir/K.CMD" | cmp -s - <(printf '@ECHO OFF\r\n') && ok "EINTR on the script's write: tried again" ||
    fail "EINTR on the script's write: status $status"

echo "$failed failed"
exit $((failed > 0))
