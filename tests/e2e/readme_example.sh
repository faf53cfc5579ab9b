#!/usr/bin/env bash
# The README's worked example is the program's own: each block of the
# README's "What it does" section is, line for line, a run of consecutive
# lines of the worked example's report (blank ends of lines aside; "..."
# stands for the rows left out of a table).
#   readme_example.sh README REPORT
set -euo pipefail
readme=$1 report=$2
trimmed() { tr -d '\r' | sed 's/ *$//'; }
failures=0
blocks=$(sed -n '/^## What it does/,/^## /p' "$readme" | awk '/^```/ { inside = !inside; if (!inside) print "\f"; next } inside')
[ -n "$blocks" ] || { echo "FAILED: no example in the README's What it does"; exit 1; }
lines=$(trimmed <"$report")
count=0
while IFS= read -r -d $'\f' block; do
    block=${block#$'\n'}
    [ -n "$block" ] || continue
    count=$((count + 1))
    # Each piece between "..." rows stands whole, in order, in the report.
    pattern=$(trimmed <<<"$block" | sed 's/^ *\.\.\.$/\f/')
    rest=$lines
    while IFS= read -r -d $'\f' piece || [ -n "$piece" ]; do
        piece=$(sed -e '/^$/{1d}' <<<"$piece")
        piece=${piece%$'\n'}
        [ -n "$piece" ] || continue
        if [[ $rest != *"$piece"* ]]; then
            echo "FAILED: the README's example $count is not the program's; it shows:"
            sed 's/^/    /' <<<"$piece"
            failures=$((failures + 1))
            break
        fi
        rest=${rest#*"$piece"}
    done <<<"$pattern"
done <<<"$blocks"$'\f'
echo "the README's $count example blocks are the worked example's report"
[ $failures = 0 ]
