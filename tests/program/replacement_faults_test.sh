#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What file systems and other users do to a replacement, with the real
# program: a file mounted at the name, a disk that fills or fails during a
# write in place, a signal that never stops interrupting, a folder path
# near the system's limit, a failed check of the new file, another user's
# thousand files, a file system without locks, and another run's file
# taking the name between the checks and the open. Every write in place
# says so in a warning.
# Usage: replacement_faults_test.sh PROGRAM DYNAMIC-PROGRAM WRITE-FAULT-LIBRARY
# Exits with 77 (skipped) unless run as root with setpriv, strace, perl and
# the user nobody.
set -euo pipefail
program=$(realpath "$1") dynamic=$(realpath "$2") shim=$(realpath "$3")
export TZ=UTC LC_ALL=C
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"  # LeakSanitizer cannot run under ptrace
source "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/replacement.sh"
needs_root_and perl timeout
work=$(mktemp -d)
mounted=""
trap '[ -z "$mounted" ] || umount "$mounted"; rm -rf "$work"' EXIT
chmod 755 "$work"
now() { date +%s%N; }
warning() { echo "kronvar: warning: \"$1\" written in place ($2): a reader at that moment may see a mix of the old and the new script"; }
# A folder nobody may not create files in, holding nobody's writable T.CMD.
closed() {
    rm -rf "$1" && mkdir "$1" && printf '%s' "$old" >"$1/T.CMD" && chmod 666 "$1/T.CMD" && chmod 555 "$1"
}
# SYSCALL PATTERN TRACE: the number of the first SYSCALL line of TRACE that
# matches PATTERN, counted as strace's when= counts.
callNumber() {
    awk -v call="$1(" -v pattern="$2" 'index($0, call) == 1 { ++n; if ($0 ~ pattern) { print n; exit } }' "$3"
}

# A file mounted at the name cannot be renamed over (EBUSY; EXDEV from a
# mount of another file system): written in place, nothing left beside it.
dir=$work/mounted && mkdir "$dir" && printf '%s' "$old" >"$work/volume.cmd" && : >"$dir/T.CMD"
mountPoint=$(warning T.CMD 'it is a mount point and cannot be renamed over')
if mount --bind "$work/volume.cmd" "$dir/T.CMD" 2>/dev/null; then
    mounted=$dir/T.CMD
    status=0; (cd "$dir" && "$program" -Q T.CMD >/dev/null 2>"$work/err") || status=$?
    [ "$status" = 0 ] && whole_script "$work/volume.cmd" "$short" && [ "$(ls -A "$dir")" = T.CMD ] &&
        [ "$(cat "$work/err")" = "$mountPoint" ] && ok "a file bind-mounted at the name: 0, written in place, and the warning" ||
        fail "a bind-mounted file: status $status, $(cat "$work/err")"
    umount "$mounted" && mounted=""
else
    echo "SKIPPED the bind mount: mount --bind is refused here (EXDEV below stands for it)"
fi
dir=$work/exdev && mkdir "$dir" && printf '%s' "$old" >"$dir/T.CMD" && before=$(inode "$dir/T.CMD")
status=0; (cd "$dir" && strace -qq -o /dev/null -e trace=renameat -e inject=renameat:error=EXDEV "$program" -Q T.CMD \
    >/dev/null 2>"$work/err") || status=$?
[ "$status" = 0 ] && whole_script "$dir/T.CMD" "$short" && [ "$(inode "$dir/T.CMD")" = "$before" ] &&
    [ "$(ls -A "$dir")" = T.CMD ] && [ "$(cat "$work/err")" = "$mountPoint" ] &&
    ok "EXDEV from the rename: 0, written in place, nothing left, and the warning" ||
    fail "EXDEV from the rename: status $status, $(ls -A "$dir" | tr '\n' ' '), $(cat "$work/err")"

# In place, space is reserved before the first byte is overwritten, and the
# file written from its start and then cut: a full disk or quota, or a
# failed first write, leaves the old script byte for byte. A disk that
# fails half way leaves the new beginning before the old end, and says so.
dir=$work/closed
closed "$dir"
touch "$work/trace" && chmod 666 "$work/trace"
(cd "$dir" && asNobody strace -qq -o "$work/trace" -e trace=write "$program" -Q T.CMD >/dev/null 2>&1)
script=$(callNumber write '"@ECHO OFF' "$work/trace")
[ -n "$script" ] || fail "no write of the script in the trace"
# fault|status|the error stream
for row in "fallocate:error=ENOSPC|99|kronvar: cannot write \"T.CMD\": No space left on device" \
    "fallocate:error=EDQUOT|99|kronvar: cannot write \"T.CMD\": Disk quota exceeded" \
    "write:error=ENOSPC:when=$script|99|kronvar: cannot write \"T.CMD\": No space left on device" \
    "write:error=EDQUOT:when=$script|99|kronvar: cannot write \"T.CMD\": Disk quota exceeded" \
    "write:error=EIO:when=$script|99|kronvar: cannot write \"T.CMD\": Input/output error" \
    "fallocate:error=EOPNOTSUPP|0|$(warning T.CMD 'the folder is not writable; its space could not be reserved first')"; do
    IFS='|' read -r fault want errors <<<"$row"
    closed "$dir"
    status=0; (cd "$dir" && asNobody strace -qq -o /dev/null -e trace="${fault%%:*}" -e inject="$fault" \
        "$program" -Q T.CMD >/dev/null 2>"$work/err") || status=$?
    { [ "$want" = 99 ] && isOld "$dir/T.CMD" || { [ "$want" = 0 ] && whole_script "$dir/T.CMD" "$short"; }; } &&
        [ "$status" = "$want" ] && [ "$(cat "$work/err")" = "$errors" ] &&
        ok "$fault in place: $status, the $([ "$want" = 0 ] && echo new || echo old) script whole, and why" ||
        fail "$fault in place: status $status, $(wc -c <"$dir/T.CMD") bytes, $(cat "$work/err")"
done
# Half a write, then EIO: the old script is longer, so its end stays after
# the new beginning; nothing is cut, and the run says what it leaves.
closed "$dir" && chmod 755 "$dir" && (cd "$dir" && "$program" -Q -A T.CMD >/dev/null) && chmod 666 "$dir/T.CMD" && chmod 555 "$dir"
cp "$dir/T.CMD" "$work/longer"
(cd "$work" && "$program" -Q new.cmd >/dev/null)
half=$(($(wc -c <"$work/new.cmd") / 2))
status=0; (cd "$dir" && asNobody env LD_PRELOAD="$shim" ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0" \
    "$dynamic" -Q T.CMD >/dev/null 2>"$work/err") || status=$?
[ "$status" = 99 ] && cmp -s <(head -c "$half" "$work/new.cmd") <(head -c "$half" "$dir/T.CMD") &&
    cmp -s <(tail -c +$((half + 1)) "$work/longer") <(tail -c +$((half + 1)) "$dir/T.CMD") &&
    [ "$(cat "$work/err")" = 'kronvar: cannot write "T.CMD": Input/output error, part way through the write in place: the file may hold the new beginning before the old end' ] &&
    ok "half a write in place, then EIO: 99, the new beginning before the old end, and the run says so" ||
    fail "half a write in place: status $status, $(wc -c <"$dir/T.CMD") bytes, $(cat "$work/err")"
rm -f "$work/new.cmd"

# A write interrupted for ever gives up with the run's wait: 99 after 5 s,
# replacing and in place, the old script as it was. (In place the
# interruptions are aimed at the script's file alone; replacing, at every
# write from the script's on, which a sanitizer's own writes cannot bear.)
mkdir "$work/open" && printf '%s' "$old" >"$work/open/T.CMD"
(cd "$work/open" && strace -qq -o "$work/trace" -e trace=write "$program" -Q T.CMD >/dev/null 2>&1)
replacing=$(callNumber write '"@ECHO OFF' "$work/trace")
printf '%s' "$old" >"$work/open/T.CMD" && closed "$work/interrupted"
rows=("interrupted|-P T.CMD -e inject=write:error=EINTR|asNobody")
if ldd "$program" 2>/dev/null | grep -q libasan; then
    echo "SKIPPED EINTR on every write while replacing: the sanitizer's own writes would never end"
else
    rows+=("open|-e inject=write:error=EINTR:when=$replacing+|")
fi
pids=()
for row in "${rows[@]}"; do
    IFS='|' read -r where options runner <<<"$row"
    (
        start=$(now)
        # shellcheck disable=SC2086 # the options are words
        status=0; cd "$work/$where" && $runner timeout -k 1 20 strace -qq -o /dev/null -e trace=write $options \
            "$program" -Q T.CMD >/dev/null 2>&1 || status=$?
        echo "$status $((($(now) - start) / 1000000))" >"$work/$where.took"
    ) &
    pids+=($!)
done
wait "${pids[@]}"
for row in "${rows[@]}"; do
    where=${row%%|*}
    read -r status took <"$work/$where.took"
    [ "$status" = 99 ] && ((took >= 4900 && took < 6000)) && isOld "$work/$where/T.CMD" && [ "$(ls -A "$work/$where")" = T.CMD ] &&
        ok "EINTR on every write ($where folder): 99 after $took ms, the old script whole" ||
        fail "EINTR on every write ($where folder): status $status after $took ms"
done

# EIO while the path is walked (a folder on the way, a link's text, the
# root that an absolute link starts from, ".."): 99 with the system's reason,
# the old script whole.
dir=$work/walk && mkdir -p "$dir/sub" && ln -s "$dir/sub" "$dir/abs"
for row in "sub/T.CMD|openat|openat\\(AT_FDCWD, \"sub\"" "abs/T.CMD|readlinkat|readlinkat\\(AT_FDCWD, \"abs\"" \
    "abs/T.CMD|openat|openat\\(AT_FDCWD, \"/\"" "sub/../sub/T.CMD|openat|\"\\.\\.\""; do
    IFS='|' read -r path call pattern <<<"$row"
    printf '%s' "$old" >"$dir/sub/T.CMD"
    (cd "$dir" && strace -qq -o "$work/trace" -e trace="$call" "$program" -Q "$path" >/dev/null 2>&1)
    number=$(callNumber "$call" "$pattern" "$work/trace")
    printf '%s' "$old" >"$dir/sub/T.CMD"
    status=0; (cd "$dir" && strace -qq -o /dev/null -e trace="$call" -e inject="$call:error=EIO:when=$number" "$program" -Q "$path" \
        >/dev/null 2>"$work/err") || status=$?
    [ -n "$number" ] && [ "$status" = 99 ] && isOld "$dir/sub/T.CMD" && [ "$(ls -A "$dir/sub")" = T.CMD ] &&
        [ "$(cat "$work/err")" = "kronvar: cannot write \"$path\": Input/output error" ] &&
        ok "EIO on the $call #$number of $path: 99 and why" || fail "EIO on the $call #$number of $path: status $status, $(cat "$work/err")"
done

# A folder part of 4081 bytes: every step works by a short name in the
# open folder, so the run replaces the file at once.
folder=L
while ((${#folder} < 4081 - 201)); do folder+=/$(printf 'd%.0s' $(seq 1 200)); done
folder+=/$(printf 'e%.0s' $(seq 1 $((4081 - ${#folder} - 1))))
# (The test's own tools take the path relative to $work: absolute, it is
# past the system's limit.)
(cd "$work" && mkdir -p "$folder" && printf '%s' "$old" >"$folder/T.CMD")
before=$(cd "$work" && inode "$folder/T.CMD")
start=$(now)
status=0; (cd "$work" && "$program" -Q "$folder/T.CMD" >/dev/null 2>"$work/err") || status=$?
took=$((($(now) - start) / 1000000))
[ "${#folder}" = 4081 ] && [ "$status" = 0 ] && ((took < 1000)) && [ "$(cd "$work" && inode "$folder/T.CMD")" != "$before" ] &&
    (cd "$work" && whole_script "$folder/T.CMD" "$short") && ok "a folder part of ${#folder} bytes: 0 in $took ms, replaced" ||
    fail "a folder part of ${#folder} bytes: status $status after $took ms, $(cat "$work/err")"
rm -rf "${work:?}/L"
# A name still refused fails at once with its own reason, nothing left.
dir=$work/refused && mkdir "$dir" && printf '%s' "$old" >"$dir/T.CMD"
start=$(now)
status=0; (cd "$dir" && strace -qq -o /dev/null -e trace=linkat -e inject=linkat:error=ENAMETOOLONG "$program" -Q T.CMD \
    >/dev/null 2>"$work/err") || status=$?
took=$((($(now) - start) / 1000000))
[ "$status" = 99 ] && ((took < 1000)) && isOld "$dir/T.CMD" && [ "$(ls -A "$dir")" = T.CMD ] &&
    [ "$(cat "$work/err")" = 'kronvar: cannot write "T.CMD": File name too long' ] &&
    ok "ENAMETOOLONG for the new file's name: 99 in $took ms, and why" || fail "ENAMETOOLONG: status $status after $took ms, $(cat "$work/err")"

# On the path with named new files too, an error but "exists" fails at
# once with its own reason: EOPNOTSUPP on every open from the O_TMPFILE on.
dir=$work/refused
(cd "$dir" && strace -qq -o "$work/trace" -e trace=openat "$program" -Q T.CMD >/dev/null)
unnamed=$(callNumber openat O_TMPFILE "$work/trace")
printf '%s' "$old" >"$dir/T.CMD"
start=$(now)
status=0; (cd "$dir" && strace -qq -o /dev/null -e trace=openat -e inject="openat:error=EOPNOTSUPP:when=$unnamed+" "$program" -Q T.CMD \
    >/dev/null 2>"$work/err") || status=$?
took=$((($(now) - start) / 1000000))
[ "$status" = 99 ] && ((took < 1000)) && isOld "$dir/T.CMD" && [ "$(ls -A "$dir")" = T.CMD ] &&
    [ "$(cat "$work/err")" = 'kronvar: cannot write "T.CMD": Operation not supported' ] &&
    ok "EOPNOTSUPP for the named new file too: 99 in $took ms, and why" || fail "EOPNOTSUPP for the named new file: status $status after $took ms, $(cat "$work/err")"
# The old file's attributes that cannot be read (their list, or one of
# them) cannot be carried: written in place, and the warning says so.
# (An attribute whose value changes between its size and its reading, the
# second reading's length other than the first's, is not carried whole either.)
for fault in llistxattr:error=EIO lgetxattr:error=EIO lgetxattr:retval=0:when=2; do
    call=${fault%%:*}
    printf '%s' "$old" >"$dir/T.CMD"
    if [ $call = lgetxattr ] && ! setfattr -n user.kept -v 1 "$dir/T.CMD" 2>/dev/null; then
        echo "SKIPPED $fault: no user attributes here"
        continue
    fi
    status=0; (cd "$dir" && strace -qq -o /dev/null -e trace=$call -e inject=$fault "$program" -Q T.CMD \
        >/dev/null 2>"$work/err") || status=$?
    [ "$status" = 0 ] && whole_script "$dir/T.CMD" "$short" && [ "$(ls -A "$dir")" = T.CMD ] &&
        [ "$(cat "$work/err")" = "$(warning T.CMD 'its owner or attributes cannot be kept')" ] &&
        ok "$fault on the old file: 0, written in place, and the warning" ||
        fail "$fault on the old file: status $status, $(cat "$work/err")"
done
rm -f "$dir/T.CMD" && printf '%s' "$old" >"$dir/T.CMD"

# EIO on each look at a name or a file in turn, with a new file without a
# name and with one (O_TMPFILE refused): 0 or 99, never a file beside the
# target.
dir=$work/looks && mkdir "$dir" && printf '%s' "$old" >"$dir/T.CMD"
(cd "$dir" && strace -qq -o "$work/trace" -e trace=openat,newfstatat,statx "$program" -Q T.CMD >/dev/null)
unnamed=$(callNumber openat O_TMPFILE "$work/trace")
[ -n "$unnamed" ] && grep -q '^openat(.*O_TMPFILE' "$work/trace" && ! grep -q '^openat(.*O_EXCL' "$work/trace" &&
    ok "the new file is made with O_TMPFILE, without O_EXCL" || fail "no O_TMPFILE create in the trace"
for path in unnamed named; do
    fallback=(); [ $path = named ] && fallback=(-e inject="openat:error=EOPNOTSUPP:when=$unnamed")
    (cd "$dir" && strace -qq -o "$work/trace" -e trace=newfstatat,statx,openat "${fallback[@]}" "$program" -Q T.CMD >/dev/null)
    # Counted from the first that names the target: the dynamic loader's own come before.
    first=$(awk '/^(newfstatat|statx)\(/ { ++n } /T\.CMD/ { print n; exit }' "$work/trace")
    looks=$(grep -c '^\(newfstatat\|statx\)(' "$work/trace" || true)
    [ $path = unnamed ] || grep -q '^openat(.*kronvar-.*O_EXCL' "$work/trace" || fail "EOPNOTSUPP on O_TMPFILE: no named file made"
    # The first look is at the target itself: what it holds is unknown, so
    # nothing may be written (it is no missing file to be made).
    firstCall=$(awk '/^(newfstatat|statx)\(/ && /T\.CMD/ { sub(/\(.*/, ""); print; exit }' "$work/trace")
    left=""
    for number in $(seq "$first" "$looks"); do
        for call in newfstatat statx; do
            printf '%s' "$old" >"$dir/T.CMD"
            status=0; (cd "$dir" && strace -qq -o /dev/null -e trace=openat,$call "${fallback[@]}" -e inject="$call:error=EIO:when=$number" \
                "$program" -Q T.CMD >/dev/null 2>&1) || status=$?
            case $status in
            0) [ "$call $number" != "$firstCall $first" ] && whole_script "$dir/T.CMD" "$short" || left+=" $call #$number: 0" ;;
            99) isOld "$dir/T.CMD" || left+=" $call #$number: 99 and not the old script" ;;
            *) left+=" $call #$number: status $status" ;;
            esac
            [ "$(ls -A "$dir")" = T.CMD ] || left+=" $call #$number: $(ls -A "$dir" | tr '\n' ' ')"
            rm -f "$dir"/.kronvar-*
        done
    done
    [ -z "$left" ] && ((looks >= first)) && ok "EIO on each of the $((looks - first + 1)) looks, new file $path: 0 and the new script or 99 and the old, nothing left beside the target" ||
        fail "EIO on a look, new file $path:$left"
done
# A named new file gone before its check (another run took it for a
# leftover) leaves its name free: the run tries another, 0.
(cd "$dir" && strace -qq -o "$work/trace" -e trace=newfstatat,openat "${fallback[@]}" "$program" -Q T.CMD >/dev/null)
check=$(awk '/^openat\(.*kronvar-.*O_EXCL/ { made = 1 } /^newfstatat\(/ { ++n; if (made && /kronvar-/) { print n; exit } }' "$work/trace")
printf '%s' "$old" >"$dir/T.CMD"
status=0; (cd "$dir" && strace -qq -o /dev/null -e trace=newfstatat,openat "${fallback[@]}" -e inject="newfstatat:error=ENOENT:when=$check" \
    "$program" -Q T.CMD >/dev/null 2>"$work/err") || status=$?
[ -n "$check" ] && [ "$status" = 0 ] && whole_script "$dir/T.CMD" "$short" && [ "$(ls -A "$dir")" = T.CMD ] &&
    ok "a named new file gone before its check: another name, 0" ||
    fail "a named new file gone before its check (#$check): status $status, $(ls -A "$dir" | tr '\n' ' '), $(cat "$work/err")"

# A script made where there was none has the mode any new file gets, the
# umask taken off 0666, by either path.
for path in unnamed named; do
    fallback=(); [ $path = named ] && fallback=(-e inject="openat:error=EOPNOTSUPP:when=$unnamed")
    rm -f "$dir/N.CMD"
    (cd "$dir" && umask 027 && strace -qq -o /dev/null -e trace=openat "${fallback[@]}" "$program" -Q N.CMD >/dev/null)
    [ "$(stat -c %a "$dir/N.CMD")" = 640 ] && whole_script "$dir/N.CMD" "$short" && ok "a new script, new file $path: mode 640 under umask 027" ||
        fail "a new script, new file $path: mode $(stat -c %a "$dir/N.CMD")"
done

# Another user holding a thousand files of the names' form, each locked,
# in a shared sticky folder: a run that reads the folder (forced here by a
# draw of zeros, whose name is then drawn afresh: one of zeros is held
# too) leaves them, replaces the file and takes under a second.
dir=$work/crowd && mkdir "$dir" && chmod 1777 "$dir" && printf '%s' "$old" >"$dir/T.CMD"
(cd "$dir" && strace -qq -o "$work/trace" -e trace=getrandom "$program" -Q T.CMD >/dev/null)
draw=$(callNumber getrandom ', 16, ' "$work/trace")
readFolder=(strace -qq -o /dev/null -e trace=getrandom -e inject="getrandom:retval=16:when=$draw")
(cd "$dir" && exec setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups perl -e 'use Fcntl ":flock"; my @held;
    for (0 .. 1000) { my $n = $_ ? sprintf(".kronvar-%08x%08x.tmp", int(rand(2**32)), int(rand(2**32))) : ".kronvar-0000000000000000.tmp";
        open(my $f, ">", $n) or die "$n: $!"; flock($f, LOCK_EX) or die "$n: $!"; push @held, $f }
    $| = 1; print "ready\n"; sleep 60' </dev/null >"$work/held") &
holder=$!
for _ in $(seq 1 200); do grep -q ready "$work/held" 2>/dev/null && break; sleep 0.05; done
before=$(inode "$dir/T.CMD")
start=$(now)
status=0; (cd "$dir" && "${readFolder[@]}" "$program" -Q T.CMD >/dev/null 2>"$work/err") || status=$?
took=$((($(now) - start) / 1000000))
count=$(ls -A "$dir" | grep -c '^\.kronvar-' || true)  # 1001: and the name a draw of zeros would give
kill $holder 2>/dev/null || true
wait $holder 2>/dev/null || true
[ "$status" = 0 ] && ((took < 1000)) && [ "$count" = 1001 ] && [ "$(inode "$dir/T.CMD")" != "$before" ] && whole_script "$dir/T.CMD" "$short" &&
    ok "1001 locked files of another user's ($count there): replaced in $took ms, reading the folder" ||
    fail "1001 locked files of another user's: status $status after $took ms, $count there, $(cat "$work/err")"

# Without locks (flock answers ENOLCK), nothing is taken for "locked": ten
# writers in place at once all write, and each warns that runs at once may
# mix. Replacing, a new file's name then carries its maker's boot, pid
# namespace, process and start, and the path with named new files reads
# the folder on every run, once its script is in place: 64 runs killed one
# after another at their rename leave 64 such files, without a wait, which
# the next run removes at once. A live process's mark stays, and one whose
# start is not its process's goes.
closed "$work/nolocks"
pids=()
for i in $(seq 1 10); do
    (cd "$work/nolocks" && exec setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups strace -qq -o /dev/null \
        -e trace=flock -e inject=flock:error=ENOLCK "$program" -Q T.CMD >/dev/null 2>"$work/nolocks$i.err") &
    pids+=($!)
done
bad=0
for i in "${!pids[@]}"; do
    status=0; wait "${pids[$i]}" || status=$?
    [ "$status" = 0 ] && [ "$(cat "$work/nolocks$((i + 1)).err")" = "$(warning T.CMD 'the folder is not writable; this file system keeps no locks: runs at once may mix')" ] ||
        bad=$((bad + 1))
done
((bad == 0)) && ok "ENOLCK, ten writers in place at once: all 0, each with the warning" ||
    fail "ENOLCK, ten writers in place: $bad without 0 and the warning ($(cat "$work/nolocks1.err"))"
# A lock interrupted once is tried again: 0.
closed "$work/nolocks"
status=0; (cd "$work/nolocks" && asNobody strace -qq -o /dev/null -e trace=flock -e inject=flock:error=EINTR:when=1 "$program" -Q T.CMD \
    >/dev/null 2>"$work/err") || status=$?
[ "$status" = 0 ] && whole_script "$work/nolocks/T.CMD" "$short" && [ "$(cat "$work/err")" = "$(warning T.CMD 'the folder is not writable')" ] &&
    ok "EINTR on the lock in place: tried again, 0" || fail "EINTR on the lock in place: status $status, $(cat "$work/err")"
dir=$work/unlocked && mkdir "$dir" && printf '%s' "$old" >"$dir/T.CMD"
(cd "$dir" && strace -qq -o "$work/trace" -e trace=openat "$program" -Q T.CMD >/dev/null)
unnamed=$(callNumber openat O_TMPFILE "$work/trace")
named=(-e trace=openat,flock,renameat -e inject="openat:error=EOPNOTSUPP:when=$unnamed" -e inject=flock:error=ENOLCK)
survived=""
begin=$(now)
for i in $(seq 1 64); do
    (cd "$dir" && exec strace -qq -o /dev/null "${named[@]}" -e inject=renameat:signal=SIGKILL "$program" -Q T.CMD >/dev/null 2>&1) &
    status=0; wait $! 2>/dev/null || status=$?
    [ "$status" = 137 ] || survived+=" $status"
done
took=$((($(now) - begin) / 1000000))
boot=$(tr -d '-' </proc/sys/kernel/random/boot_id) space=$(stat -L -c %i /proc/self/ns/pid)
marked=$(ls -A "$dir" | grep -cE "^\\.kronvar-[0-9a-f]{16}-$boot-$space-[0-9]+-[0-9]+\\.tmp\$" || true)
[ "$marked" = 64 ] && [ -z "$survived" ] && ((took < 64 * 1000)) &&
    ok "no locks: 64 runs killed one after another left 64 marked files, in $took ms in all" ||
    fail "no locks: 64 killed runs left $marked marked files in $took ms, not killed:$survived"
sleep 60 &
live=$!
start=$(awk '{ sub(/.*\) /, ""); print $20 }' /proc/$live/stat)
touch "$dir/.kronvar-0123456789abcdef-$boot-$space-$live-$start.tmp" "$dir/.kronvar-0123456789abcdee-$boot-$space-$live-$((start + 1)).tmp"
# A process gone here proves nothing of a mark of another boot or pid
# namespace (another machine or container sharing the folder): both stay,
# as does a mark whose process is no number.
true & gone=$! && wait $gone
otherBoot=$(printf '%s' "$boot" | tr 0-9a-f 1-9a-f0) otherSpace=$((space + 1))
kept=(".kronvar-0123456789abcded-$otherBoot-$space-$gone-1.tmp" ".kronvar-0123456789abcdec-$boot-$otherSpace-$gone-1.tmp"
    ".kronvar-0123456789abcdeb-$boot-$space-${gone}x-1.tmp")  # and no process id proves nothing
(cd "$dir" && touch "${kept[@]}")
begin=$(now)
status=0; (cd "$dir" && strace -qq -o /dev/null "${named[@]}" "$program" -Q T.CMD >/dev/null 2>"$work/err") || status=$?
took=$((($(now) - begin) / 1000000))
kill $live && wait $live 2>/dev/null || true
[ "$status" = 0 ] && ((took < 1000)) && whole_script "$dir/T.CMD" "$short" &&
    [ "$(ls -A "$dir" | sort | tr '\n' ' ')" = "$(printf '%s\n' "${kept[@]}" ".kronvar-0123456789abcdef-$boot-$space-$live-$start.tmp" T.CMD | sort | tr '\n' ' ')" ] &&
    ok "no locks: the next run removed the 65 files of dead makers in $took ms; a live process's mark stays, and those of another boot or namespace" ||
    fail "no locks: status $status after $took ms: $(ls -A "$dir" | tr '\n' ' ')"

# Every write in place says why in one warning, with -Q; a replacement says
# nothing.
dir=$work/shared && mkdir "$dir" && chmod 777 "$dir" && printf '%s' "$old" >"$dir/T.CMD" && chmod 666 "$dir/T.CMD"
closed "$work/closed"
# (The owner's file, where a new one could be made, on both paths: the
# new file goes before the write in place.)
for row in "$work/closed|the folder is not writable|" "$dir|its owner or attributes cannot be kept|" \
    "$dir|its owner or attributes cannot be kept|-e inject=openat:error=EOPNOTSUPP:when=$unnamed"; do
    IFS='|' read -r where why fallback <<<"$row"
    # shellcheck disable=SC2086 # the options are words
    status=0; (cd "$where" && asNobody strace -qq -o /dev/null -e trace=openat $fallback "$program" -Q T.CMD >/dev/null 2>"$work/err") || status=$?
    [ "$status" = 0 ] && whole_script "$where/T.CMD" "$short" && [ "$(cat "$work/err")" = "$(warning T.CMD "$why")" ] &&
        [ "$(ls -A "$where")" = T.CMD ] && ok "written in place, $why${fallback:+ (new file named)}: 0 and the warning, nothing beside" ||
        fail "in place, $why${fallback:+ (new file named)}: status $status, $(ls -A "$where" | tr '\n' ' '), $(cat "$work/err")"
done
(cd "$dir" && "$program" -Q T.CMD >/dev/null 2>"$work/err") && [ ! -s "$work/err" ] &&
    ok "replaced in one step: nothing on standard error" || fail "a replacement said: $(cat "$work/err")"

# An in-place writer held before its open while another run replaces the
# file finds another file at the name: it starts over within its wait and
# writes its own script, 0.
closed "$work/changed"
(cd "$work/changed" && asNobody strace -qq -o "$work/trace" -e trace=openat "$program" -Q T.CMD >/dev/null 2>&1)
open=$(callNumber openat '"T\.CMD", O_WRONLY' "$work/trace")
(cd "$work/changed" && exec setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups strace -qq -o /dev/null \
    -e trace=openat -e inject="openat:delay_enter=800000:when=$open" "$program" -Q T.CMD >/dev/null 2>"$work/err") &
a=$!
sleep 0.3
(cd "$work/changed" && "$program" -Q -A T.CMD >/dev/null 2>&1)  # root may create files here: replaces
status=0; wait $a || status=$?
[ "$status" = 0 ] && whole_script "$work/changed/T.CMD" "$short" &&
    [ "$(cat "$work/err")" = "$(warning T.CMD 'the folder is not writable')" ] &&
    ok "another run's file at the name between the checks and the open: started over, 0, its script" ||
    fail "changed while checked: status $status, $(cat "$work/err")"

echo "$failed failed"
exit $((failed > 0))
