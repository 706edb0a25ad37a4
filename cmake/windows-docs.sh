#!/bin/sh
# SPDX-License-Identifier: MIT
# The documents of the Windows package, with CR LF line ends: README.txt,
# the guide for cmd users; kronvar.html, the manual page without its POSIX
# SYSTEMS section, which a cmd user would only have to skip; LICENSE.txt.
# Usage: windows-docs.sh MANDOC MANUAL GUIDE LICENSE OUTPUT-DIR
set -eu
mandoc=$1 manual=$2 guide=$3 license=$4 out=$5
sed 's/$/\r/' "$license" >"$out/LICENSE.txt"
sed 's/$/\r/' "$guide" >"$out/README.txt"
sed '/^\.SH POSIX SYSTEMS/,/^\.SH /{/^\.SH POSIX SYSTEMS/d;/^\.SH /!d;}' "$manual" |
    "$mandoc" -T html >"$out/kronvar.html"
