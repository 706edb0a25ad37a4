#!/usr/bin/env bash
# Installs a build tree into a scratch prefix, runs the installed program,
# and builds and runs a small project against the installed library.
# Usage: install_test.sh BUILD-DIR SOURCE-DIR [LINKER-FLAGS]
# LINKER-FLAGS are those the library needs, such as a sanitizer's runtime.
set -euo pipefail
build=$1 source=$2 linkerFlags=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for file in bin/kronvar share/man/man1/kronvar.1 include/kronvar/date.h lib/libkronvar-calendar.a \
            lib/cmake/kronvar/kronvarConfig.cmake lib/cmake/kronvar/kronvarConfigVersion.cmake; do
    [ -f "$work/prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done

mkdir "$work/run"
(cd "$work/run" && "$work/prefix/bin/kronvar" -Q >/dev/null)
head -c 11 "$work/run/KRONENV.CMD" | cmp -s - <(printf '@ECHO OFF\r\n') || { echo "the installed program wrote no script"; exit 1; }

cmake -S "$source/tests/consumer" -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" \
    -DCMAKE_EXE_LINKER_FLAGS="$linkerFlags" >"$work/consumer.log" 2>&1 &&
    cmake --build "$work/consumer" >>"$work/consumer.log" 2>&1 || { cat "$work/consumer.log"; exit 1; }
actual=$("$work/consumer/consumer")
[ "$actual" = "718002 4/20/2025" ] || { echo "consumer printed '$actual'"; exit 1; }
echo "installed, ran, and linked a consumer project"
