# bash completion for dissabbiatore: its options, and file names for the
# report, the relazione, the results table and the answers.
_dissabbiatore() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} word
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        [ "$word" = -- ] && { COMPREPLY=($(compgen -f -- "$cur")); return; }
    done
    case $prev in
    -r | --rapporto | --relazione | --risultati)
        COMPREPLY=($(compgen -f -- "$cur"))
        return
        ;;
    esac
    case $cur in
    --rapporto=* | --relazione=* | --risultati=*) COMPREPLY=($(compgen -f -- "${cur#*=}")) ;;
    -*) COMPREPLY=($(compgen -W '-r --rapporto --relazione --risultati -h --help -V --version --' -- "$cur")) ;;
    *) COMPREPLY=($(compgen -f -- "$cur")) ;;
    esac
}
complete -o filenames -F _dissabbiatore dissabbiatore
