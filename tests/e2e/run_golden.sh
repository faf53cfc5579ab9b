#!/usr/bin/env bash
# Runs the program on every answers file NAME.in of a folder, with standard
# input and output redirected, and compares byte for byte: standard output
# with NAME.out, standard error with NAME.err (empty when absent) and the
# exit status with NAME.status (0 when absent). With GOLDEN_PLATFORM=P in
# the environment, NAME.P.out takes the place of NAME.out where it exists:
# the texts that are the platform's own (a NaN is "nan" on Windows, "-nan"
# with glibc when its sign is set).
#   run_golden.sh PROGRAM FOLDER           compare
#   run_golden.sh PROGRAM FOLDER NAME      compare NAME.in's alone
#   run_golden.sh PROGRAM FOLDER --write   write the expected files anew
#                                          (with a platform: NAME.P.out,
#                                          where it differs from NAME.out)
set -u
if [ $# -lt 2 ]; then
    echo "usage: $0 PROGRAM FOLDER [--write | NAME]" >&2
    exit 2
fi
program=$1 folder=$2 mode=${3:-}
inputs=("$folder"/*.in)
if [ -n "$mode" ] && [ "$mode" != --write ]; then
    inputs=("$folder/$mode.in")
    mode=
fi
platform=${GOLDEN_PLATFORM:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
for answers in "${inputs[@]}"; do
    name=$(basename "$answers" .in)
    timeout 10 "$program" <"$answers" >"$work/out" 2>"$work/err"
    echo $? >"$work/status"
    expected_out="$folder/$name.out"
    [ -n "$platform" ] && [ -f "$folder/$name.$platform.out" ] && expected_out="$folder/$name.$platform.out"
    if [ "$mode" = --write ] && [ -n "$platform" ]; then
        if cmp -s "$work/out" "$folder/$name.out"; then rm -f "$folder/$name.$platform.out"; else cp "$work/out" "$folder/$name.$platform.out"; fi
        continue
    fi
    if [ "$mode" = --write ]; then
        cp "$work/out" "$folder/$name.out"
        if [ -s "$work/err" ]; then cp "$work/err" "$folder/$name.err"; else rm -f "$folder/$name.err"; fi
        if [ "$(cat "$work/status")" != 0 ]; then cp "$work/status" "$folder/$name.status"; else rm -f "$folder/$name.status"; fi
        continue
    fi
    [ -f "$folder/$name.err" ] && expected_err="$folder/$name.err" || expected_err=/dev/null
    expected_status=$(cat "$folder/$name.status" 2>/dev/null || echo 0)
    if cmp -s "$work/out" "$expected_out" && cmp -s "$work/err" "$expected_err" &&
        [ "$(cat "$work/status")" = "$expected_status" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $name (status $(cat "$work/status"), expected $expected_status)"
        diff <(od -c "$expected_out") <(od -c "$work/out") | head -20
        diff "$expected_err" "$work/err" | head -5
    fi
done
[ "$mode" = --write ] && exit 0
echo "golden transcripts: $passed passed, $failed failed"
[ "$failed" = 0 ]
