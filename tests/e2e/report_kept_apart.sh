#!/usr/bin/env bash
# The report never takes the answers file's place, nor that of a standard
# stream's file; one that replaces an earlier report leaves the folder as it
# was but for the report itself; a folder and a read-only file are refused
# before the dialogue.
#   report_kept_apart.sh PROGRAM GOLDEN_FOLDER [WINDOWS_EXE]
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

# Refused at once, before the dialogue, as cmd's `>` would refuse them: a
# folder, a read-only file.
expect_refused() {  # what, the line standard error must hold, then the arguments
    local what=$1 line=$2
    shift 2
    "$program" "$@" risposte.txt >output.txt 2>errors.txt
    status=$?
    [ "$status" = 2 ] || { echo "FAILED: status $status for $what"; failed=1; }
    [ "$(cat errors.txt)" = "$line" ] || { echo "FAILED: for $what standard error says: $(cat errors.txt)"; failed=1; }
    [ ! -s output.txt ] || { echo "FAILED: for $what the dialogue ran"; failed=1; }
}
mkdir cartella
expect_refused "a folder" "dissabbiatore: cartella: Access denied." -r cartella
echo earlier >sola-lettura.txt
chmod 444 sola-lettura.txt
expect_refused "a read-only file" "dissabbiatore: sola-lettura.txt: Access denied." -r sola-lettura.txt
[ "$(cat sola-lettura.txt)" = earlier ] || { echo "FAILED: the read-only file was changed"; failed=1; }

# The standard streams' files, redirected by cmd (Wine gives no identity
# for the handles a Unix shell's redirections make).
if [ -n "${3:-}" ] && command -v winepath >/dev/null; then
    exe=$(winepath -w "$(realpath "$3")" 2>/dev/null)
    for stream in "<:input" ">:output" "2>:error"; do
        redirection=${stream%%:*} name=${stream#*:}
        cp risposte.txt flusso.txt
        answers=risposte.txt
        [ "$name" != input ] || answers=""  # the answers come from standard input
        line=$(wine cmd /c "$exe -r flusso.txt $answers $redirection flusso.txt" 2>&1 </dev/null | tr -d '\r' |
            grep dissabbiatore || cat flusso.txt)
        [ "$line" = "dissabbiatore: flusso.txt: il rapporto non puo' essere lo standard $name" ] ||
            { echo "FAILED: a report that is standard $name's file, through cmd: $line"; failed=1; }
        [ "$name" != input ] || cmp -s flusso.txt risposte.txt || { echo "FAILED: standard input's file was changed"; failed=1; }
    done
fi
[ $failed = 0 ] && echo "report kept apart: passed"
exit $failed
