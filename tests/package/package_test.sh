#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the project as a Debian packager does (prefix /usr, hardening flags
# in CXXFLAGS, no tests), checks that the packager's flags reach the
# compiler beside the project's own warnings, makes the two packages, runs
# lintian on each, and runs the packaged program and renders its page.
# Usage: package_test.sh SOURCE-DIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
source=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

hardening="-O2 -fstack-protector-strong -Wformat -Werror=format-security -D_FORTIFY_SOURCE=2"
CXXFLAGS=$hardening cmake -S "$source" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX=/usr -DKRONVAR_BUILD_TESTS=OFF -DKRONVAR_STATIC=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >"$work/build.log" 2>&1 &&
    cmake --build "$work/build" >>"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
command=$(grep '"command".*date\.cpp' "$work/build/compile_commands.json")
for flag in $hardening -Wconversion -Wold-style-cast; do
    [[ " $command " == *" $flag "* ]] || { echo "not given to the compiler: $flag"; echo "$command"; exit 1; }
done
echo "the packager's CXXFLAGS and the project's warnings both reach the compiler"

(cd "$work/build" && cpack >/dev/null)
debs=("$work"/build/*.deb)
[ "${#debs[@]}" = 2 ] || { echo "expected two packages, made: ${debs[*]}"; exit 1; }
for deb in "${debs[@]}"; do
    echo "$(basename "$deb"):"
    dpkg-deb -c "$deb" | awk '{ print "  " $1, $3, $6 }'
    if command -v lintian >/dev/null; then
        # Every tag shown, with the overrides and why; errors and warnings
        # fail. Not as root, which lintian refuses to judge by.
        lintian=(lintian)
        if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
            chmod 755 "$work" "$work/build" && chmod 644 "$deb"
            lintian=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups env HOME=/tmp lintian)
        fi
        report=$("${lintian[@]}" --fail-on none --show-overrides "$deb" 2>&1) || { echo "$report"; exit 1; }
        [ -z "$report" ] || sed 's/^/  lintian: /' <<<"$report"
        ! grep -q '^[EW]: ' <<<"$report" || { echo "lintian found errors or warnings in $(basename "$deb")"; exit 1; }
        echo "  lintian: no error, no warning"
    else
        echo "  SKIPPED lintian: it is not installed"
    fi
    dpkg -x "$deb" "$work/root"
done

mkdir "$work/run"
(cd "$work/run" && "$work/root/usr/bin/kronvar" -A -Q >/dev/null)
whole_script "$work/run/KRONENV.CMD" "$script_names_all" ||
    { echo "the packaged program wrote no whole script for -A:"; cat -A "$work/run/KRONENV.CMD"; exit 1; }
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
[ -f "$work/root/usr/lib/$multiarch/libkronvar-calendar.a" ] || { echo "the library is not in /usr/lib/$multiarch"; exit 1; }
page=$(MANWIDTH=80 man -l "$work/root/usr/share/man/man1/kronvar.1.gz" 2>"$work/man.err")
[ ! -s "$work/man.err" ] || { cat "$work/man.err"; exit 1; }
grep -q 'kronvar - write a script that sets the date and time as variables' <<<"$page" ||
    { echo "the manual page did not render"; exit 1; }
echo "the packaged program ran, the library is in /usr/lib/$multiarch, and the manual page renders"
