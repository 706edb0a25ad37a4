# SPDX-License-Identifier: MIT
# Sourced by the tests of the Windows package: makes the .zip of build tree
# $build and unpacks it into the empty folder $unpacked (inside the scratch
# folder $work of wine_scratch.sh, which also skips where Wine is missing);
# $version is the project's version. Wine's own programs are warmed up once.
source "$(dirname "${BASH_SOURCE[0]}")/../program/wine_scratch.sh"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
zip="$work/package/kronvar-$version-windows-x86_64.zip"
unpacked=$work/unpacked
mkdir "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$zip")
wine cmd /c exit >/dev/null 2>&1 || true  # a first start may set up the prefix

# The Windows path of Unix path $1, on Wine's drive Z:.
windowsPath() { local path; path=$(realpath -m "$1"); printf 'Z:%s' "${path//\//\\}"; }

# Runs command $2... with the clock of every process frozen at local time $1
# (a running fake clock would move during Wine's start-up, and a faked stat
# makes Wine rebuild its prefix).
faketimeLibrary=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
atInstant() {
    local instant=$1; shift
    LD_PRELOAD=$faketimeLibrary FAKETIME="$instant" FAKETIME_DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1 "$@"
}

# Runs command $2... with the clock of every process frozen at the local
# time that file $1 holds when the process starts ("2027-01-05 08:04:09"),
# so that one batch file can move the clock between the programs it runs.
atClockFile() {
    local file=$1; shift
    LD_PRELOAD=$faketimeLibrary FAKETIME_TIMESTAMP_FILE="$file" FAKETIME_NO_CACHE=1 FAKETIME_DONT_FAKE_MONOTONIC=1 \
        NO_FAKE_STAT=1 "$@"
}

# Batch file $1 in cmd, from current folder $2, output in $3 with LF ends;
# one more try where Wine under load fails to start a program it has: cmd
# says it cannot recognise it, or Wine says why it could not start it (its
# own "wine: " lines, which are left out of $3, but for the ones about the
# prefix's configuration). Each such line is shown, so that a failure that
# stays says what Wine said.
# Extra arguments go before the command, such as atInstant and its instant.
runBatch() {
    local batch=$1 folder=$2 out=$3; shift 3
    local try status unstarted
    for try in 1 2; do
        status=0
        (cd "$folder" && "$@" wine cmd /c "$(windowsPath "$batch")" >"$out.raw" 2>&1) || status=$?
        unstarted=$(grep -e "Can't recognize '.*kronvar" -e '^wine: ' "$out.raw" | grep -v '^wine: .*configuration' |
            head -3 | tr -d '\r' | tr '\n' ' ') || true
        [ -n "$unstarted" ] || break
        echo "try $try of $(basename "$batch"): $unstarted"
    done
    tr -d '\r' <"$out.raw" | grep -v -e '^wine: ' -e 'rundll32' >"$out" || true
    return $status
}

# Where %TEMP% of Wine's user is, as a Unix path.
wineTemp=$(wine cmd /c 'echo %TEMP%' 2>/dev/null | tr -d '\r')
wineTemp=$(winepath -u "$wineTemp" 2>/dev/null)
