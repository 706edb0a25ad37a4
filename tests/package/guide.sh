# SPDX-License-Identifier: MIT
# Sourced by the tests that read the guide for cmd users (README.txt): its
# blocks are a heading "R1. Title" (a recipe) or "W1. Title" (lines of
# other tools), then the block's lines, indented by four blanks.

# The names of the blocks in guide $1, one a line: R1, R2, ..., W1, ...
guideBlocks() { tr -d '\r' <"$1" | sed -n 's/^\([RW][0-9][0-9]*\)\. .*/\1/p'; }

# The lines of block $2 of guide $1, without their indent.
guideBlock() {
    tr -d '\r' <"$1" | awk -v name="$2." '
        /^[RW][0-9]+\. / { on = $1 == name; next }
        on && /^    / { print substr($0, 5); next }
        on && $0 != "" { on = 0 }'
}
