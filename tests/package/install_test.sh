#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs a build tree into a scratch prefix and runs the installed
# program; then builds a consumer project, whose shared library links the
# calendar library, four ways: against the installed CMake package, against
# the build tree, with pkg-config (as C++2b), and with add_subdirectory
# (where the project gets the library alone, and installs it only with
# KRONVAR_INSTALL); its sources, with fmt and without, under strict
# warnings, both compilers and two standards; each install component holds
# its own files alone; and
# the README's library example prints what the README shows.
# Usage: install_test.sh BUILD-DIR SOURCE-DIR [LINKER-FLAGS]
# LINKER-FLAGS are those the library needs, such as a sanitizer's runtime.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
build=$(realpath "$1") source=$(realpath "$2") linkerFlags=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cacheValue() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
libdir=$(cacheValue CMAKE_INSTALL_LIBDIR) cxx=$(cacheValue CMAKE_CXX_COMPILER) version=$(cacheValue CMAKE_PROJECT_VERSION)

# The library's headers: the interface, and the steps it includes.
headers="include/kronvar/date.h include/kronvar/date_fmt.h include/kronvar/detail/calendar.h include/kronvar/detail/easter.h include/kronvar/detail/text.h"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
for file in bin/kronvar share/man/man1/kronvar.1.gz $headers "$libdir/libkronvar-calendar.a" \
            "$libdir/cmake/kronvar/kronvarConfig.cmake" "$libdir/cmake/kronvar/kronvarConfigVersion.cmake" \
            "$libdir/pkgconfig/kronvar-calendar.pc"; do
    [ -f "$work/prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
includes=$(sed -n 's/.*INTERFACE_INCLUDE_DIRECTORIES "\(.*\)"/\1/p' "$work/prefix/$libdir/cmake/kronvar/kronvarTargets.cmake")
[ "$includes" = '${_IMPORT_PREFIX}/include' ] || { echo "exported include directories: $includes"; exit 1; }
mkdir "$work/run"
(cd "$work/run" && "$work/prefix/bin/kronvar" -Q >/dev/null)
whole_script "$work/run/KRONENV.CMD" "$script_names_default" || { echo "the installed program wrote no whole script"; exit 1; }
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
# Taken in by another project: the library alone, whose install rules only
# KRONVAR_INSTALL adds; the consumer's own targets do not clash with any.
for install in OFF ON; do
    consumer "subdirectory-$install" "the source, added as a subdirectory with KRONVAR_INSTALL=$install" \
        -DKRONVAR_SOURCE="$source" -DKRONVAR_INSTALL=$install -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
        -DCMAKE_INSTALL_PREFIX="$work/subdirectory-$install-prefix" -DCMAKE_INSTALL_LIBDIR=lib
    targets=$(ninja -C "$work/subdirectory-$install" -t targets all | sed -n 's/^\([a-z_]*\): phony$/\1/p' | sort | tr '\n' ' ')
    [[ " $targets " == *" kronvar_calendar "* ]] && ! grep -qE '(^| )(kronvar|kronvar_front|kronvar_script|kronvar_manual)( |$)|_test ' <<<"$targets" ||
        { echo "the consumer has the targets: $targets"; exit 1; }
    cmake --install "$work/subdirectory-$install" >/dev/null
    installed=$(cd "$work/subdirectory-$install-prefix" && find . -type f | sort | tr '\n' ' ')
    want="./bin/consumer ./lib/libdates.so "
    [ "$install" = OFF ] ||
        want="$(sed 's|include/|./include/|g' <<<"$headers") ./lib/cmake/kronvar/kronvarConfig.cmake ./lib/cmake/kronvar/kronvarConfigVersion.cmake ./lib/cmake/kronvar/kronvarTargets-noconfig.cmake ./lib/cmake/kronvar/kronvarTargets.cmake ./lib/libkronvar-calendar.a ./lib/pkgconfig/kronvar-calendar.pc ./bin/consumer ./lib/libdates.so "
    [ "$installed" = "$(tr ' ' '\n' <<<"$want" | sort | grep . | tr '\n' ' ')" ] ||
        { echo "with KRONVAR_INSTALL=$install the consumer installed: $installed"; exit 1; }
    echo "  and installed: $installed"
done

# Each component holds what belongs to it, and nothing Debian's alone.
for component in program development; do
    cmake --install "$build" --prefix "$work/$component" --component $component >/dev/null
    files=$(cd "$work/$component" && find . -type f | sort | tr '\n' ' ')
    case $component in
        program) want="./bin/kronvar ./share/doc/kronvar/README.md ./share/man/man1/kronvar.1.gz " ;;
        development) want="./$libdir/cmake/kronvar/kronvarConfig.cmake ./$libdir/cmake/kronvar/kronvarConfigVersion.cmake ./$libdir/cmake/kronvar/kronvarTargets-$(cacheValue CMAKE_BUILD_TYPE | tr A-Z a-z).cmake ./$libdir/cmake/kronvar/kronvarTargets.cmake ./$libdir/libkronvar-calendar.a ./$libdir/pkgconfig/kronvar-calendar.pc $(sed 's|include/|./include/|g' <<<"$headers") " ;;
    esac
    [ "$files" = "$(tr ' ' '\n' <<<"$want" | sort | grep . | tr '\n' ' ')" ] || { echo "--component $component installed: $files"; exit 1; }
done
echo "--component program and --component development install their own files alone"

if command -v pkg-config >/dev/null; then
    pc="$work/prefix/$libdir/pkgconfig"
    read -ra flags <<<"$(PKG_CONFIG_PATH=$pc pkg-config --cflags --libs kronvar-calendar)"
    [[ " ${flags[*]} " != *" -std="* ]] || { echo "pkg-config sets the standard: ${flags[*]}"; exit 1; }
    mkdir "$work/pkg-config"
    # The newest standard both compilers here know, which the header must keep.
    "$cxx" -std=c++2b -DCONSUMER_NEWER_THAN_CXX20 -fPIC -shared -o "$work/pkg-config/libdates.so" \
        "$source/tests/package/consumer/dates.cpp" "${flags[@]}" $linkerFlags
    "$cxx" -o "$work/pkg-config/consumer" "$source/tests/package/consumer/main.cpp" -L"$work/pkg-config" -ldates $linkerFlags
    actual=$(LD_LIBRARY_PATH="$work/pkg-config" "$work/pkg-config/consumer")
    [ "$actual" = "$expected" ] || { echo "pkg-config: the consumer printed '$actual'"; exit 1; }
    echo "consumer built as C++2b with pkg-config ${flags[*]}: $actual"

    # The headers under every warning a consumer may turn on, with both
    # compilers, as C++20 and as the newest standard both know, without fmt
    # and with it (kronvar/date_fmt.h); then the fmt consumer linked and run.
    strict=(-Wall -Wextra -Wpedantic -Wconversion -Werror)
    read -ra cflags <<<"$(PKG_CONFIG_PATH=$pc pkg-config --cflags kronvar-calendar)"
    withFmt=()
    if pkg-config --exists fmt; then
        withFmt=(-DCONSUMER_WITH_FMT $(pkg-config --cflags fmt))
    else
        echo "SKIPPED the fmt consumer: fmt is not installed (Debian's libfmt-dev)"
    fi
    for compiler in g++ clang++; do
        command -v "$compiler" >/dev/null || { echo "SKIPPED the consumer built with $compiler: not installed"; continue; }
        for standard in c++20 c++2b; do
            for fmt in without with; do
                [ "$fmt" = without ] || ((${#withFmt[@]})) || continue
                options=("-std=$standard" "${strict[@]}" "${cflags[@]}")
                [ "$fmt" = without ] || options+=("${withFmt[@]}")
                for file in dates main; do
                    "$compiler" "${options[@]}" -c -o "$work/pkg-config/$file-strict.o" \
                        "$source/tests/package/consumer/$file.cpp" ||
                        { echo "$file.cpp did not build with $compiler -std=$standard $fmt fmt and ${strict[*]}"; exit 1; }
                done
            done
            echo "consumer's sources built with $compiler -std=$standard ${strict[*]}, without fmt$( ((${#withFmt[@]})) && echo ' and with it')"
        done
    done
    if ((${#withFmt[@]})); then
        "$cxx" -std=c++20 "${strict[@]}" "${withFmt[@]}" -o "$work/pkg-config/fmt-consumer" \
            "$source/tests/package/consumer/dates.cpp" "$source/tests/package/consumer/main.cpp" \
            "${flags[@]}" $(pkg-config --libs fmt) $linkerFlags
        actual=$("$work/pkg-config/fmt-consumer")
        [ "$actual" = "$expected"$'\n'"Thursday 14 September 1752" ] || { echo "the fmt consumer printed '$actual'"; exit 1; }
        echo "the fmt consumer printed: $(tr '\n' '|' <<<"$actual")"
    fi

    # The README's library example, built as it stands, prints what the README shows.
    awk '/^## Use the library/ { on = 1 } on && /^```cpp$/ { code = 1; next } code && /^```$/ { exit } code' \
        "$source/README.md" >"$work/pkg-config/example.cpp"
    shown=$(awk '/^## Use the library/ { on = 1 } on && /^```text$/ { text = 1; next } text && /^```$/ { exit } text' "$source/README.md")
    "$cxx" -std=c++20 -o "$work/pkg-config/example" "$work/pkg-config/example.cpp" "${flags[@]}" $linkerFlags
    printed=$("$work/pkg-config/example")
    [ -n "$shown" ] && [ "$printed" = "$shown" ] || { echo "the README's example printed:"; echo "$printed"; echo "and the README shows:"; echo "$shown"; exit 1; }
    echo "the README's library example prints what the README shows"
else
    echo "SKIPPED the pkg-config consumer: pkg-config is not installed"
fi

# A plain configure where GoogleTest is not to be found succeeds, with the
# tests left out and said so; asked for, they fail the configure.
output=$(cmake -S "$source" -B "$work/no-gtest" -G Ninja -DCMAKE_IGNORE_PREFIX_PATH="/usr;/" 2>&1) ||
    { echo "a configure without GoogleTest failed:"; echo "$output"; exit 1; }
grep -q 'GoogleTest was not found, so the tests are not built' <<<"$output" ||
    { echo "a configure without GoogleTest did not say the tests are left out"; exit 1; }
if cmake -S "$source" -B "$work/no-gtest-asked" -G Ninja -DCMAKE_IGNORE_PREFIX_PATH="/usr;/" -DKRONVAR_BUILD_TESTS=ON >/dev/null 2>&1; then
    echo "-DKRONVAR_BUILD_TESTS=ON without GoogleTest configured"; exit 1
fi
echo "without GoogleTest the configure succeeds and leaves the tests out; asked for, they fail it"
