#!/bin/sh
# SPDX-License-Identifier: MIT
# The documents of the Windows package, with CR LF line ends: README.txt,
# the guide for cmd users; kronvar.html, the manual for Windows (made from
# the manual page's source, man/CMakeLists.txt), whose title carries no
# manual section, which means nothing on Windows; LICENSE.txt.
# Usage: windows-docs.sh MANDOC WINDOWS-MANUAL GUIDE LICENSE OUTPUT-DIR
set -eu
mandoc=$1 manual=$2 guide=$3 license=$4 out=$5
sed 's/$/\r/' "$license" >"$out/LICENSE.txt"
sed 's/$/\r/' "$guide" >"$out/README.txt"
"$mandoc" -T html "$manual" | sed 's/KRONVAR(1)/KRONVAR/g' >"$out/kronvar.html"
