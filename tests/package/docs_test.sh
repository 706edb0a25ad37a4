#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The documents: the manual page and the manual for Windows made from its
# source pass groff's and mandoc's lint, each with its own system's matter; the
# tables of the README and HACKING.md render as tables (every row with its
# header's cells, and the text after a table outside it); the README shows
# the very example script that the manual page and the Windows package
# carry, and recipes of the guide for cmd users as they stand there; every
# source file names its licence, and no include climbs with "..".
# Usage: docs_test.sh SOURCE-DIR MANUAL WINDOWS-MANUAL
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
source=$1 manual=$2 windowsManual=$3

for page in "$manual" "$windowsManual"; do
    warnings=$(groff -ww -z -man "$page" 2>&1)
    [ -z "$warnings" ] || fail "groff, $(basename "$page"): $warnings"
    if command -v mandoc >/dev/null; then
        mandoc -T lint -W style "$page" || fail "mandoc's lint of $(basename "$page"), above"
    else
        echo "SKIPPED mandoc's lint: mandoc is not installed"
    fi
done

if command -v cmark-gfm >/dev/null; then
    # Cells per row of each table, against its header's.
    for document in README.md HACKING.md; do
        cmark-gfm -e table "$source/$document" | awk -v document="$document" '/<table>/ { ++table } /<\/tr>/ { if (head) want[table] = cells; else if (cells != want[table]) { print document ": table " table " has a row of " cells " cells, its header " want[table]; bad = 1 } cells = 0; head = 0 }
             /<th[ >]/ { ++cells; head = 1 } /<td[ >]/ { ++cells } END { exit bad }' || fail "the tables of $document, above"
    done
    html=$(cmark-gfm -e table "$source/README.md")
    if grep -q '<td>.*Values are written' <<<"$html" || ! grep -q '<p>Values are written' <<<"$html"; then
        fail "the paragraph after the variable table renders inside it"
    fi
else
    echo "SKIPPED the README's rendering: cmark-gfm is not installed"
fi

# Each bat block of the README is the example script or a recipe of the
# guide for cmd users, and the first is the example.
source "$(dirname "${BASH_SOURCE[0]}")/guide.sh"
guide=$source/man/README.txt
example=$(tr -d '\r' <"$source/man/example.cmd")
blocks=$(awk '/^```bat$/ { ++n; on = 1; next } /^```$/ { on = 0 } on { print n "\t" $0 }' "$source/README.md")
showsExample=0
for n in $(cut -f1 <<<"$blocks" | sort -un); do
    shown=$(awk -F'\t' -v n="$n" '$1 == n { sub(/^[^\t]*\t/, ""); print }' <<<"$blocks")
    if [ "$shown" = "$example" ]; then showsExample=1; continue; fi
    found=0
    for name in $(guideBlocks "$guide"); do
        [ "$shown" = "$(guideBlock "$guide" "$name")" ] && { found=1; break; }
    done
    ((found)) || { fail "the README's bat block $n is neither man/example.cmd nor a block of man/README.txt:"; echo "$shown"; }
done
((showsExample)) || fail "the README does not show man/example.cmd"
# The Debian manual speaks of POSIX systems and not of errorlevel 9009, the
# Windows one the other way round; both show every recipe of the guide.
grep -q '^\.SH POSIX SYSTEMS' "$manual" || fail "the manual page has no POSIX SYSTEMS section"
grep -q '^\.B 9009' "$manual" && fail "the manual page explains errorlevel 9009, cmd's"
grep -q 'POSIX' "$windowsManual" && fail "the manual for Windows speaks of POSIX"
grep -q '^\.B 9009' "$windowsManual" || fail "the manual for Windows does not explain errorlevel 9009"
for name in $(guideBlocks "$guide" | grep '^R'); do
    title=$(tr -d '\r' <"$guide" | sed -n "s/^$name\. //p" | sed 's/ -/ \\-/g')
    for page in "$manual" "$windowsManual"; do
        grep -qxF "$title" "$page" || fail "$(basename "$page") lacks recipe $name: $title"
    done
done
# The guide is plain ASCII: cmd and Notepad read it in the OEM code page.
if LC_ALL=C grep -n '[^ -~]' "$guide"; then fail "man/README.txt has characters other than printable ASCII"; fi
# The licence named at the top of every source file.
unmarked=$(cd "$source" && find src tests fuzz bench cmake man .ci -type f \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.in' -o -name '*.sh' -o -name '*.cmake' -o -name CMakeLists.txt -o -name run \) \
    ! -name changelog.in -exec grep -L 'SPDX-License-Identifier: MIT' {} + || true)
[ -z "$unmarked" ] || { fail "no SPDX-License-Identifier in:"; echo "$unmarked"; }

# Include roots keep each layer to what it links; a relative include would
# go round them.
climbing=$(cd "$source" && git ls-files -- '*.cpp' '*.h' '*.in' 2>/dev/null | xargs -r grep -n '#include "[^"]*\.\./' || true)
[ -z "$climbing" ] || { fail "an include climbs with ..:"; echo "$climbing"; }

((failed == 0)) && echo "the manual page lints clean, the README renders, both show man/example.cmd, its recipes are the guide's, every source file names its licence, and no include climbs with .."
exit $((failed > 0))
