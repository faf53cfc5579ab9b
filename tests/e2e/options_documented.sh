#!/usr/bin/env bash
# --help and the manual pages name the same options, both ways: every
# option of --help's option lines (up to the description) is in each page's
# option list (the paragraph tags of its OPTIONS section), and every option
# there is in --help; each page's synopsis shows every option that takes a
# file (in one of its forms), and the README's table of options names the same options as --help.
#   options_documented.sh PROGRAM README PAGE...
set -euo pipefail
program=$1 readme=$2
shift 2
# "-x" and "--name" where they begin a word, and a lone "--".
options_in() { grep -oE -- '(^|[ ,(])--?([A-Za-z][a-z]*)?($|[ ,=)])' | grep -oE -- '--?([A-Za-z][a-z]*)?' | sort -u; }
help=$("$program" --help | grep -E '^  +-' | sed -e 's/^ *//' -e 's/  .*//' | options_in)
[ -n "$help" ] || { echo "FAILED: no option found in --help"; exit 1; }
failures=0
for page in "$@"; do
    # The line after each .TP of the section that begins .SH OPTIONS or
    # .SH OPZIONI, its roff escapes undone.
    listed=$(sed -n '/^\.SH OP[TZ]I/,/^\.SH /p' "$page" | sed -n '/^\.TP/{n;p}' |
        sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' -e 's/^\.[A-Z]* //' -e 's/"//g' | options_in)
    for option in $help; do
        grep -qxF -- "$option" <<<"$listed" ||
            { echo "FAILED: $page does not list $option, which --help names"; failures=$((failures + 1)); }
    done
    for option in $listed; do
        grep -qxF -- "$option" <<<"$help" ||
            { echo "FAILED: --help does not name $option, which $page lists"; failures=$((failures + 1)); }
    done
    # The synopsis: the lines between .SH SYNOPSIS (SINTASSI) and the next .SH.
    synopsis=$(sed -n '/^\.SH S[YI]N/,/^\.SH /p' "$page" | sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' -e 's/"//g' |
        tr ' ' '\n' | grep -oE -- '^\[?--?[A-Za-z][a-z]*' | tr -d '[' | sort -u)
    while IFS= read -r line; do  # one of each option's forms
        grep -qxF -f <(options_in <<<"$line") <<<"$synopsis" ||
            { echo "FAILED: the synopsis of $page does not show $line"; failures=$((failures + 1)); }
    done < <("$program" --help | grep -E '^  +-.*FILE' | sed -e 's/^ *//' -e 's/  .*//')
done
# The README's table: its rows that begin with an option in backquotes.
table=$(grep -E '^\| `-' "$readme" | sed -e 's/^| //' -e 's/ | .*//' | tr -d '`' | tr ',' '\n' |
    sed 's/^ *//' | options_in)
[ "$table" = "$help" ] || {
    echo "FAILED: the README's table of options names:" $table "; --help:" $help
    failures=$((failures + 1))
}
echo "options of --help and of the manual pages:" $help
[ $failures = 0 ]
