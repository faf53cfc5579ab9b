#!/usr/bin/env bash
# Test programs leave the terminal they are started from alone: each one
# runs with a pseudo-terminal as its standard input and controlling
# terminal (script(1) makes it), its output going to a file, and nothing
# may reach that terminal.
#   terminal_untouched.sh TEST_PROGRAM...
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
for program in "$@"; do
    name=$(basename "$program")
    # What reaches the terminal is in the typescript, between script's own
    # first and last lines.
    script -q -e -c "'$program' --gtest_brief=1 >'$work/output' 2>&1" "$work/typescript" </dev/null >/dev/null ||
        { echo "FAILED: $name failed:"; cat "$work/output"; failures=$((failures + 1)); continue; }
    sent=$(sed '1d;$d' "$work/typescript" | head -c -1 | od -An -c | tr -s ' \n' ' ')
    if [ -n "${sent// /}" ]; then
        echo "FAILED: $name wrote to the terminal it was started from:$sent"
        failures=$((failures + 1))
    else
        echo "$name: nothing reached the terminal"
    fi
done
echo "terminal untouched: $(( $# - failures )) passed, $failures failed"
[ $failures = 0 ]
