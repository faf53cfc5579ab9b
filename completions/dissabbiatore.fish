# fish completion for dissabbiatore: its options, and file names for the
# report, the relazione, the results table and the answers.
complete -c dissabbiatore -s h -l help -d "Mostra l'aiuto ed esce"
complete -c dissabbiatore -s V -l version -d 'Mostra la versione ed esce'
complete -c dissabbiatore -s r -l rapporto -r -F -d 'Scrive in FILE il rapporto del dialogo'
complete -c dissabbiatore -l relazione -r -F -d 'Scrive in FILE la relazione di calcolo (HTML)'
complete -c dissabbiatore -l risultati -r -F -d 'Aggiunge a FILE (CSV) la riga dei risultati'
