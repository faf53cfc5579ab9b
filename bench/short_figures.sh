#!/usr/bin/env bash
# The redirected run's speed in short, printed and never judged: the
# program against the plain C printer (bench/plain_printer.cpp) on 256 MiB
# of blanks and on 500 000 refused sections, CPU time (user + system), medians
# of 5 runs taken in turns.
#   short_figures.sh PROGRAM PRINTER
set -euo pipefail
program=$1 printer=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 268435456 /dev/zero | tr '\0' ' ' >"$work/blanks"
{
    printf '150\n0.3\n'
    awk 'BEGIN { for (i = 0; i < 1000000; i++) print "0.1" }'
    printf '1.3\n0.7\n0.45\n26\n\n\n\n'
} >"$work/sections"
cpu() {  # the CPU seconds of a command, its output and status aside
    /usr/bin/time -o "$work/time" -f '%U %S' "$@" >/dev/null 2>&1 || true
    awk 'END { printf "%.3f\n", $1 + $2 }' "$work/time"  # the last line: a status may come first
}
median() { sort -n | sed -n 3p; }
for input in blanks sections; do
    a=() b=()
    for ((i = 0; i < 5; i++)); do
        a+=("$(cpu "$program" "$work/$input")")
        b+=("$(cpu "$printer" <"$work/$input")")
    done
    ma=$(printf '%s\n' "${a[@]}" | median) mb=$(printf '%s\n' "${b[@]}" | median)
    awk -v what="$input" -v a="$ma" -v b="$mb" 'BEGIN {
        printf "%s: the program %.3f s of CPU, the plain C printer %.3f s: ratio %.2f\n", what, a, b, (b > 0 ? a / b : 0) }'
done
