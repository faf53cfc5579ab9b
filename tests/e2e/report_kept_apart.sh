#!/usr/bin/env bash
# The report never takes the answers file's place, and one that replaces an
# earlier report leaves the folder as it was but for the report itself.
#   report_kept_apart.sh PROGRAM GOLDEN_FOLDER
set -u
program=$(realpath "$1") golden=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$golden/worked_example.in" risposte.txt
"$program" -r risposte.txt risposte.txt >/dev/null 2>errors.txt
status=$?
failed=0
[ "$status" = 2 ] || { echo "FAILED: status $status for a report that is the answers file"; failed=1; }
grep -q "il rapporto non puo' essere il file delle risposte" errors.txt ||
    { echo "FAILED: standard error says: $(cat errors.txt)"; failed=1; }
cmp -s risposte.txt "$golden/worked_example.in" || { echo "FAILED: the answers were changed"; failed=1; }
echo earlier >rapporto.txt
"$program" -r rapporto.txt risposte.txt >/dev/null 2>&1 || { echo "FAILED: the run with a report"; failed=1; }
cmp -s rapporto.txt "$golden/worked_example.report" || { echo "FAILED: the report was not replaced whole"; failed=1; }
[ "$(ls | sort | tr '\n' ' ')" = "errors.txt rapporto.txt risposte.txt " ] ||
    { echo "FAILED: the folder holds $(ls | tr '\n' ' ')"; failed=1; }
[ $failed = 0 ] && echo "report kept apart: passed"
exit $failed
