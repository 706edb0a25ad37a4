#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The documents: the manual page passes groff's and mandoc's lint, the
# README's tables render as tables (every row with its header's cells, and
# the text after a table outside it), and the README shows the very example
# script that the manual page and the Windows package carry.
# Usage: docs_test.sh SOURCE-DIR MANUAL
set -euo pipefail
source=$1 manual=$2
failed=0

warnings=$(groff -ww -z -man "$manual" 2>&1)
[ -z "$warnings" ] || { echo "groff: $warnings"; failed=1; }
if command -v mandoc >/dev/null; then
    mandoc -T lint -W style "$manual" || failed=1
else
    echo "SKIPPED mandoc's lint: mandoc is not installed"
fi

if command -v cmark-gfm >/dev/null; then
    html=$(cmark-gfm -e table "$source/README.md")
    # Cells per row of each table, against its header's.
    awk '/<table>/ { ++table } /<\/tr>/ { if (head) want[table] = cells; else if (cells != want[table]) { print "table " table " has a row of " cells " cells, its header " want[table]; bad = 1 } cells = 0; head = 0 }
         /<th[ >]/ { ++cells; head = 1 } /<td[ >]/ { ++cells } END { exit bad }' <<<"$html" || failed=1
    if grep -q '<td>.*Values are written' <<<"$html" || ! grep -q '<p>Values are written' <<<"$html"; then
        echo "the paragraph after the variable table renders inside it"; failed=1
    fi
else
    echo "SKIPPED the README's rendering: cmark-gfm is not installed"
fi

example=$(tr -d '\r' <"$source/man/example.cmd")
shown=$(awk '/^```bat$/ { on = 1; next } /^```$/ { on = 0 } on' "$source/README.md")
[ "$shown" = "$example" ] || { echo "the README's example is not man/example.cmd:"; diff <(echo "$shown") <(echo "$example"); failed=1; }
# The licence named at the top of every source file.
unmarked=$(cd "$source" && find src tests fuzz bench cmake man .ci -type f \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.in' -o -name '*.sh' -o -name '*.cmake' -o -name CMakeLists.txt -o -name run \) \
    ! -name changelog.in -exec grep -L 'SPDX-License-Identifier: MIT' {} + || true)
[ -z "$unmarked" ] || { echo "no SPDX-License-Identifier in:"; echo "$unmarked"; failed=1; }

((failed == 0)) && echo "the manual page lints clean, the README renders, both show man/example.cmd, and every source file names its licence"
exit $failed
