#!/usr/bin/env bash
# The benchmarks' yardstick prints the program's bytes: the plain C printer
# (bench/plain_printer.cpp), a hand copy of the dialogue's text, gives the
# program's transcript for the worked example and for refused sections.
#   plain_printer_agrees.sh PROGRAM PRINTER GOLDEN_FOLDER
set -euo pipefail
program=$1 printer=$2 golden=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$golden/worked_example.in" "$work/worked"
{
    printf '150\n0.3\n'
    awk 'BEGIN { for (i = 0; i < 2000; i++) print (i % 3 ? "0.1" : "0.25") }'
    printf '1.3\n0.7\n0.45\n26\n\n\n\n'
} >"$work/sections"
failures=0
for input in worked sections; do
    "$program" "$work/$input" >"$work/program.out" 2>/dev/null || true
    "$printer" <"$work/$input" >"$work/printer.out" 2>/dev/null || true
    if ! cmp -s "$work/program.out" "$work/printer.out"; then
        echo "FAILED: the plain printer's bytes differ from the program's for $input:"
        cmp "$work/program.out" "$work/printer.out" || true
        failures=$((failures + 1))
    fi
done
echo "the plain printer gives the program's bytes: $((2 - failures)) of 2"
[ $failures = 0 ]
