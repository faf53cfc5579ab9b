#!/usr/bin/env bash
# The shell completions: bash's completes what a user types, word by word
# (the options, file names after -r and for the answers, only file names
# after "--"); each of bash's, zsh's and fish's names every option of
# --help; zsh and fish, where they are there, read their files cleanly.
#   completions.sh PROGRAM COMPLETIONS_DIR
set -euo pipefail
program=$(realpath "$1")
dir=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch rapporto.txt risposte.txt -- -strano.txt
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# What bash offers for the words typed, the last one being completed.
offered() {
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _dissabbiatore; echo "${COMPREPLY[*]}"' \
        bash "$dir/dissabbiatore.bash" "$@"
}
while IFS='|' read -r words expected; do
    # shellcheck disable=SC2086
    got=$(offered dissabbiatore $words)
    [ "$got" = "$expected" ] || fail "bash, for 'dissabbiatore $words': '$got', not '$expected'"
done <<'EOF_CASES'
--|--rapporto --relazione --risultati --help --version --
--ve|--version
-|-r --rapporto --relazione --risultati -h --help -V --version --
-r ra|rapporto.txt
--rapporto ri|risposte.txt
--relazione ri|risposte.txt
--relazione=ri|risposte.txt
--risultati ri|risposte.txt
--risultati=ri|risposte.txt
ri|risposte.txt
-- -s|-strano.txt
-r r.txt -- -s|-strano.txt
EOF_CASES

# Every option of --help in every completion.
options=$("$program" --help | grep -E '^  +-' | sed -e 's/^ *//' -e 's/  .*//' | grep -oE -- '--?[A-Za-z][a-z]+|-[A-Za-z]')
for option in $options; do
    grep -qF -- "$option" "$dir/dissabbiatore.bash" || fail "bash's completion lacks $option"
    grep -qF -- "$option" "$dir/_dissabbiatore" || fail "zsh's completion lacks $option"
    case $option in
    --*) fish_form="-l ${option#--}" ;;
    *) fish_form="-s ${option#-}" ;;
    esac
    grep -qF -- "$fish_form" "$dir/dissabbiatore.fish" || fail "fish's completion lacks $option"
done
if command -v zsh >/dev/null; then zsh -n "$dir/_dissabbiatore" || fail "zsh -n"; fi
if command -v fish >/dev/null; then fish -n "$dir/dissabbiatore.fish" || fail "fish -n"; fi

echo "completions: the options" $options "in bash's, zsh's and fish's; bash completes as typed"
[ $failures = 0 ]
