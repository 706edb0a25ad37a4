#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The hot loops of each conversion benchmark in a benchmark binary: the
# instructions from the target of a loop's closing jump to that jump, and
# among them every conditional jump and call, for reading what the compiler
# made of the conversions. Jumps into a function's cold part are marked.
# Usage: hot-loops.sh BINARY [SIDE] (SIDE: DateSide or ChronoSide; both by default)
set -euo pipefail
binary=$1
sides=${2:-DateSide ChronoSide}
listing=$(objdump -d --no-show-raw-insn -C "$binary")
for side in $sides; do
    for view in perCall bulk; do
        for direction in 0 1 2; do
            # The pass of columns.h where the compiler kept it a function of
            # its own, else the benchmark function it was inlined into.
            pass="bench::${view}Pass<bench::$side, (bench::Direction)$direction>(bench::Column const&)>:"
            name="(anonymous namespace)::$view<bench::$side, (bench::Direction)$direction>(benchmark::State&, bench::ColumnKind, bool)>:"
            grep -qF "$pass" <<<"$listing" && name=$pass
            body=$(awk -v head="$name" 'index($0, head) { on = 1; next } on && /^$/ { exit } on' <<<"$listing")
            # The loops of the function that multiply and call nothing
            # through the PLT (the benchmark's bookkeeping does): the
            # conversion's loop, a vectorised one beside it, and the loop
            # around it over the benchmark's iterations.
            directions=(forward backward "round trip")
            awk -v what="$side ${directions[direction]} ($view)" '
                function hex(text,    i, value) { value = 0; text = tolower(text)
                    for (i = 1; i <= length(text); ++i) value = value * 16 + index("0123456789abcdef", substr(text, i, 1)) - 1
                    return value }
                { n = NR; line[n] = $0; addr[n] = hex($1); op[n] = $2; arg[n] = $3 }
                END {
                    start = addr[1]
                    for (j = 1; j <= n; ++j) {
                        if (op[j] !~ /^j/ || op[j] == "jmp") continue
                        target = hex(arg[j]); if (target >= addr[j] || target < start) continue
                        body = ""; count = 0; plt = 0; multiplies = 0
                        for (i = 1; i <= j; ++i) if (addr[i] >= target) {
                            ++count
                            if (line[i] ~ /@plt/) plt = 1
                            if (op[i] ~ /mul/) multiplies = 1
                            if ((op[i] ~ /^j/ && op[i] != "jmp") || op[i] == "call") {
                                text = line[i]; sub(/<.*/, "", text); note = line[i]
                                if (note ~ /cold/) text = text " (to the cold path)"
                                else if (i == j) text = text " (the loop)"
                                body = body "     " text "\n"
                            }
                        }
                        if (!plt && multiplies) printf "== %s: a loop of %d instructions, its jumps and calls:\n%s", what, count, body
                    }
                }' <<<"$(sed 's/:\t/ /; s/^ *//' <<<"$body")"
        done
    done
done
