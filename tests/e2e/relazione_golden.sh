#!/usr/bin/env bash
# Runs the program with --relazione on every answers file NAME.in of a
# folder and compares the relazione, its date masked, with NAME.html byte
# for byte, and the exit status with NAME.status (0 when absent). Where
# there is no NAME.html the run reaches no results: the file that was
# there before must be there as it was. With GOLDEN_PLATFORM=P in the
# environment, NAME.P.html takes the place of NAME.html where it exists (a
# NaN is "nan" on Windows).
#   relazione_golden.sh PROGRAM FOLDER           compare
#   relazione_golden.sh PROGRAM FOLDER NAME      compare NAME.in's alone
#   relazione_golden.sh PROGRAM FOLDER --write   write the expected files anew
set -u
if [ $# -lt 2 ]; then
    echo "usage: $0 PROGRAM FOLDER [--write | NAME]" >&2
    exit 2
fi
program=$(realpath "$1") folder=$(realpath "$2") mode=${3:-}
platform=${GOLDEN_PLATFORM:-}
inputs=("$folder"/*.in)
if [ -n "$mode" ] && [ "$mode" != --write ]; then
    inputs=("$folder/$mode.in")
    mode=
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
mask() { sed 's|<span id="data">[^<]*</span>|<span id="data">DATA</span>|' "$1"; }
for answers in "${inputs[@]}"; do
    name=$(basename "$answers" .in)
    echo earlier >"$work/relazione.html"
    (cd "$work" && timeout 20 "$program" --relazione relazione.html <"$answers" >/dev/null 2>"$work/err")
    status=$?
    expected="$folder/$name.html"
    [ -n "$platform" ] && [ -f "$folder/$name.$platform.html" ] && expected="$folder/$name.$platform.html"
    if [ "$mode" = --write ] && [ -n "$platform" ]; then
        if mask "$work/relazione.html" | cmp -s - "$folder/$name.html"; then rm -f "$folder/$name.$platform.html"
        elif [ -f "$folder/$name.html" ]; then mask "$work/relazione.html" >"$folder/$name.$platform.html"; fi
        continue
    fi
    if [ "$mode" = --write ]; then
        if [ "$(cat "$work/relazione.html")" = earlier ]; then rm -f "$folder/$name.html"; else mask "$work/relazione.html" >"$folder/$name.html"; fi
        if [ $status != 0 ]; then echo $status >"$folder/$name.status"; else rm -f "$folder/$name.status"; fi
        continue
    fi
    expected_status=$(cat "$folder/$name.status" 2>/dev/null || echo 0)
    problem=
    if [ $status != "$expected_status" ]; then
        problem="status $status, not $expected_status ($(head -c 300 "$work/err"))"
    elif [ -f "$folder/$name.html" ]; then
        mask "$work/relazione.html" | cmp -s - "$expected" ||
            problem="the relazione differs: $(mask "$work/relazione.html" | diff "$expected" - | head -20)"
    elif [ "$(cat "$work/relazione.html")" != earlier ]; then
        problem="a run without results changed the file that was there"
    fi
    if [ -n "$problem" ]; then
        echo "FAILED: $name: $problem"
        failed=$((failed + 1))
    else
        passed=$((passed + 1))
    fi
done
echo "relazione goldens: $passed passed, $failed failed"
[ $failed = 0 ]
