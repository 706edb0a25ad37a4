# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2034
# Sourced, after lib.sh, by the shell tests of the replacement that run as
# root and as another user: what they may run with, and the old script
# their cases start from.

# Exits with 77 (skipped) unless each TOOL is installed, the test runs as
# root, the user nobody exists and strace may trace here.
needs_root_and() {
    local tool
    for tool in strace setpriv "$@"; do
        command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
    done
    [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1 || { echo "SKIPPED: needs root and the user nobody"; exit 77; }
    strace -qq -o /dev/null true 2>/dev/null || { echo "SKIPPED: strace may not trace here"; exit 77; }
}
asNobody() { setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups "$@"; }
inode() { stat -c %i "$1"; }
old=$'@ECHO OFF\r\nSET KVDATE=previous\r\n'
isOld() { cmp -s "$1" <(printf '%s' "$old"); }
# The runs write the short script (-Q) or the long one (-Q -A), and a whole
# file is one of them.
short=$script_names_default long=$script_names_all
