#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs a build tree into a scratch prefix and runs the installed
# program; then builds a consumer project, whose shared library links the
# calendar library, four ways: against the installed CMake package, against
# the build tree, with pkg-config, and with add_subdirectory (where the
# project must build no tests and need no GoogleTest).
# Usage: install_test.sh BUILD-DIR SOURCE-DIR [LINKER-FLAGS]
# LINKER-FLAGS are those the library needs, such as a sanitizer's runtime.
set -euo pipefail
build=$(realpath "$1") source=$(realpath "$2") linkerFlags=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cacheValue() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
libdir=$(cacheValue CMAKE_INSTALL_LIBDIR) cxx=$(cacheValue CMAKE_CXX_COMPILER) version=$(cacheValue CMAKE_PROJECT_VERSION)

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for file in bin/kronvar share/man/man1/kronvar.1.gz include/kronvar/date.h "$libdir/libkronvar-calendar.a" \
            "$libdir/cmake/kronvar/kronvarConfig.cmake" "$libdir/cmake/kronvar/kronvarConfigVersion.cmake" \
            "$libdir/pkgconfig/kronvar-calendar.pc"; do
    [ -f "$work/prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
includes=$(sed -n 's/.*INTERFACE_INCLUDE_DIRECTORIES "\(.*\)"/\1/p' "$work/prefix/$libdir/cmake/kronvar/kronvarTargets.cmake")
[ "$includes" = '${_IMPORT_PREFIX}/include' ] || { echo "exported include directories: $includes"; exit 1; }
mkdir "$work/run"
(cd "$work/run" && "$work/prefix/bin/kronvar" -Q >/dev/null)
head -c 11 "$work/run/KRONENV.CMD" | cmp -s - <(printf '@ECHO OFF\r\n') || { echo "the installed program wrote no script"; exit 1; }
echo "installed into lib folder $libdir, and the installed program ran"

expected="718002 4/20/2025"
consumer() {  # DIRECTORY WHAT CMAKE-ARGUMENTS...
    local dir=$1 name=$2; shift 2
    if cmake -S "$source/tests/package/consumer" -B "$work/$dir" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
            -DCMAKE_EXE_LINKER_FLAGS="$linkerFlags" -DCMAKE_SHARED_LINKER_FLAGS="$linkerFlags" \
            -DKRONVAR_VERSION="$version" "$@" \
            >"$work/$dir.log" 2>&1 && cmake --build "$work/$dir" >>"$work/$dir.log" 2>&1; then
        local actual; actual=$("$work/$dir/consumer")
        [ "$actual" = "$expected" ] || { echo "$name: the consumer printed '$actual'"; exit 1; }
        echo "consumer built against $name: $actual"
    else
        cat "$work/$dir.log"; echo "$name: the consumer did not build"; exit 1
    fi
}
consumer installed "the installed package" -DCMAKE_PREFIX_PATH="$work/prefix"
consumer tree "the build tree" -Dkronvar_DIR="$build"
consumer subdirectory "the source, added as a subdirectory" -DKRONVAR_SOURCE="$source" \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
if ninja -C "$work/subdirectory" -t targets all | grep -q '_test\b\|gtest'; then
    echo "add_subdirectory built tests"; exit 1
fi

if command -v pkg-config >/dev/null; then
    pc="$work/prefix/$libdir/pkgconfig"
    read -ra flags <<<"$(PKG_CONFIG_PATH=$pc pkg-config --cflags --libs kronvar-calendar)"
    mkdir "$work/pkg-config"
    "$cxx" -fPIC -shared -o "$work/pkg-config/libdates.so" "$source/tests/package/consumer/dates.cpp" "${flags[@]}" $linkerFlags
    "$cxx" -o "$work/pkg-config/consumer" "$source/tests/package/consumer/main.cpp" -L"$work/pkg-config" -ldates $linkerFlags
    actual=$(LD_LIBRARY_PATH="$work/pkg-config" "$work/pkg-config/consumer")
    [ "$actual" = "$expected" ] || { echo "pkg-config: the consumer printed '$actual'"; exit 1; }
    echo "consumer built with pkg-config ${flags[*]}: $actual"
else
    echo "SKIPPED the pkg-config consumer: pkg-config is not installed"
fi
