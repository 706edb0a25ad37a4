#!/bin/sh
# SPDX-License-Identifier: MIT
# The documents of the Windows package: the manual page as README.txt
# (plain text with CR LF, without the overstrikes that make bold on a
# terminal) and as kronvar.html, and the licence as LICENSE.txt with CR LF.
# Usage: windows-docs.sh MANDOC MANUAL LICENSE OUTPUT-DIR
set -eu
mandoc=$1 manual=$2 license=$3 out=$4
sed 's/$/\r/' "$license" >"$out/LICENSE.txt"
"$mandoc" -T ascii -O width=78 "$manual" | sed -e 's/.\x08//g' -e 's/$/\r/' >"$out/README.txt"
"$mandoc" -T html "$manual" >"$out/kronvar.html"
