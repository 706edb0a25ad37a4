# SPDX-License-Identifier: MIT
# Sourced by the tests that run programs under Wine: skips the test (77)
# where Wine is not installed, makes the scratch folder $work, removed at
# exit, and a Wine prefix of the test's own there unless WINEPREFIX names
# one; TZ is UTC and Wine's debug output is off.
if ! command -v wine >/dev/null; then
    echo "SKIPPED: wine is not installed"
    exit 77
fi
work=$(mktemp -d)
export TZ=UTC WINEDEBUG=-all
if [ -z "${WINEPREFIX:-}" ]; then
    export WINEPREFIX="$work/wine"
    # The prefix's server must be gone before its folder can be removed.
    trap 'wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true; rm -rf "$work"' EXIT
else
    trap 'rm -rf "$work"' EXIT
fi
