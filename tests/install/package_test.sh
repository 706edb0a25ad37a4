#!/usr/bin/env bash
# Makes the Debian package of a build tree, unpacks it into a scratch root,
# runs the packaged program once and renders its manual page.
# Usage: package_test.sh BUILD-DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
deb=$(echo "$work"/package/*.deb)
[ -f "$deb" ] || { echo "no .deb made"; exit 1; }
echo "$(basename "$deb"):"
dpkg-deb -c "$deb"
dpkg -x "$deb" "$work/root"

mkdir "$work/run"
(cd "$work/run" && "$work/root/usr/bin/kronvar" -A -Q >/dev/null)
lines=$(grep -c $'\r$' "$work/run/KRONENV.CMD")
[ "$lines" = 16 ] || { echo "the packaged program wrote $lines lines for -A"; exit 1; }

page=$(MANWIDTH=80 man -l "$work/root/usr/share/man/man1/kronvar.1" 2>"$work/man.err")
[ ! -s "$work/man.err" ] || { cat "$work/man.err"; exit 1; }
grep -q 'kronvar - write a script that sets the date and time as variables' <<<"$page" ||
    { echo "the manual page did not render"; exit 1; }
echo "packaged program ran, and its manual page renders"
