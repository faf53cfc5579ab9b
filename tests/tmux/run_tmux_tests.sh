#!/usr/bin/env bash
# Real-terminal tests: the program runs in a private tmux server, keys go in
# with send-keys, and every check waits by polling the screen.
#   run_tmux_tests.sh PROGRAM            run the tests
#   run_tmux_tests.sh PROGRAM --write    capture the expected screens anew
#   run_tmux_tests.sh --list             the scenarios' names, for ONLY=NAME
set -u
# Each scenario is the function NAME_; ONLY=NAME runs that one alone.
scenarios=(dialogue_screens editing_narrow key_family typed_locale way_out suspend_resume resize_follows
    resize_typing history_kept report_typed redirected_record orphaned_stop alt_keypad code_pages)
if [ "${1:-}" = --list ]; then
    printf '%s\n' "${scenarios[@]}"
    exit 0
fi
program=$(realpath "$1")
mode=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
# The worked example's answers, one a line: the keys of the dialogue's
# scenarios here and in the page's tests, against the screens in screens/.
worked_answers=$here/../golden/worked_example.in
server="dissabbiatore-$$"
sessions=0
work=$(mktemp -d)
trap 'tmux -L "$server" kill-server 2>/dev/null; sleep 0.2; rm -rf "$work"' EXIT
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# A tmux server of our own, not the one this may run inside (whose pane a
# client would take for its target), with its socket in our folder.
unset TMUX TMUX_PANE
export TMUX_TMPDIR=$work

passed=0
failed=0
tm() { tmux -L "$server" -f /dev/null "$@"; }
screen() { tm capture-pane -p -t t 2>/dev/null | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'; }
pane() { tm display-message -p -t t "$1"; }
fail() {
    echo "FAILED: $*"
    screen | sed 's/^/    | /'
    failed=$((failed + 1))
}
pass() { passed=$((passed + 1)); }

# Polls until the command, given the screen, succeeds (up to 10 s).
wait_for() {
    local i
    for i in $(seq 400); do
        screen | "$@" && return 0
        sleep 0.025
    done
    return 1
}
wait_text() { wait_for grep -qF -- "$1"; }
wait_row() { wait_for grep -qxF -- "$1"; }
not_shown() { ! grep -qF -- "$1"; }
wait_gone() { wait_for not_shown "$1"; }
# Polls until the screen equals the file (up to 10 s).
wait_screen() {
    local i
    for i in $(seq 400); do
        screen >"$work/screen"
        cmp -s "$work/screen" "$1" && return 0
        sleep 0.025
    done
    return 1
}
# For --write: waits until the screen has changed and then stays the same.
wait_settled() {
    local before=$1 last now i
    for i in $(seq 400); do
        now=$(screen)
        [ "$now" != "$before" ] && break
        sleep 0.025
    done
    last=$now
    for i in $(seq 40); do
        sleep 0.1
        now=$(screen)
        [ "$now" = "$last" ] && return 0
        last=$now
    done
}

# A shell in a new terminal of COLUMNS x ROWS, with the locale LANG (C.UTF-8
# when not given; "-" for none).
start_shell() {
    local lang=${3:-C.UTF-8}
    [ "$lang" = - ] && lang= || lang="LANG=$lang"
    tm kill-server 2>/dev/null
    sessions=$((sessions + 1))
    server="dissabbiatore-$$-$sessions"
    # Wine's settings go through, for a program that runs under Wine.
    local wine=
    for v in WINEPREFIX WINEDEBUG WINEDLLOVERRIDES; do [ -n "${!v:-}" ] && wine="$wine $v='${!v}'"; done
    tm new-session -d -s t -x "$1" -y "$2" \
        "env -i PATH='$PATH' HOME='$work' HISTFILE=/dev/null TERM=screen $lang$wine PS1='$ ' bash --norc --noprofile -i"
    wait_text '$' || fail "no shell"
}
# Runs the program from the shell, recording the terminal's settings before
# and after it and its exit status; the program's pid goes to $work/pid.
# (The wrapper catches Ctrl+C and Ctrl+\ for itself, so that it goes on after
# them; a caught signal, unlike an ignored one, is the default again in the
# program.)
cat >"$work/run.sh" <<WRAPPER
trap true INT QUIT
stty -g >"$work/before"
sh -c 'echo \$\$ >"$work/pid"; exec "$program" "\$@"' sh "\$@"
echo rc=\$? >"$work/status"
stty -g >"$work/after"
WRAPPER
# Arguments go to the program.
run_program() {
    rm -f "$work/status" "$work/after"
    tm send-keys -t t "bash $work/run.sh $*" Enter
}
wait_exit() {
    local i
    for i in $(seq 400); do
        [ -s "$work/after" ] && return 0
        sleep 0.025
    done
    return 1
}
answer() { tm send-keys -t t -l "$1" && tm send-keys -t t Enter; }
# Keys from a file that the page's tests read too, one a line: "=TEXT" is
# text typed as it is, anything else a key by name.
send_steps() {
    local step
    while IFS= read -r step; do
        case $step in
        =*) tm send-keys -t t -l "${step#=}" ;;
        Delete) tm send-keys -t t DC ;;
        Backspace) tm send-keys -t t BSpace ;;
        *) tm send-keys -t t "$step" ;;
        esac
    done <"$1"
}

# The whole dialogue, compared screen by screen with screens/NAME/NN.txt.
dialogue_screens_() {
    local name=$1 columns=$2 rows=$3 step=0 expected
    local answers
    mapfile -t answers <"$worked_answers"
    mkdir -p "$here/screens/$name"
    start_shell "$columns" "$rows"
    local before
    before=$(screen)
    run_program
    for ((step = 0; step <= ${#answers[@]}; step++)); do
        expected=$(printf '%s/screens/%s/%02d.txt' "$here" "$name" "$step")
        if [ "$mode" = --write ]; then
            [ "$step" = "${#answers[@]}" ] && wait_exit
            wait_settled "$before"
            screen >"$expected"
            before=$(screen)
        elif ! wait_screen "$expected"; then
            fail "$name: screen $step differs from $expected"
            diff "$expected" "$work/screen" | sed 's/^/    /'
            return
        fi
        [ "$step" -lt "${#answers[@]}" ] && answer "${answers[$step]}"
    done
    wait_exit && [ "$(cat "$work/status")" = rc=0 ] || { fail "$name: exit $(cat "$work/status" 2>/dev/null)"; return; }
    cmp -s "$work/before" "$work/after" || { fail "$name: terminal settings changed"; return; }
    pass
}

# Compares the screen with screens/NAME.txt (or captures it with --write).
expect_screen() {
    local expected="$here/screens/$1.txt"
    if [ "$mode" = --write ]; then
        wait_settled ""
        screen >"$expected"
    elif ! wait_screen "$expected"; then
        fail "$1: the screen differs"
        diff "$expected" "$work/screen" | sed 's/^/    /'
        return 1
    fi
}
expect_text() { wait_text "$2" || { fail "$1: no '$2' on the screen"; return 1; }; }
expect_restored() {
    wait_exit || { fail "$1: the program did not end"; return 1; }
    [ "$(cat "$work/status")" = "rc=$2" ] || { fail "$1: $(cat "$work/status"), expected rc=$2"; return 1; }
    cmp -s "$work/before" "$work/after" || { fail "$1: terminal settings changed"; return 1; }
    [ "$(pane '#{cursor_flag}')" = 1 ] || { fail "$1: the cursor is hidden"; return 1; }
    [ "$(pane '#{keypad_flag}')" = 0 ] || { fail "$1: the keypad mode stayed"; return 1; }
}

# An answer that wraps on a narrow terminal, edited with the editor's keys;
# the dialogue goes on with the value that the edited text gives.
editing_narrow_() {
    start_shell 30 14
    run_program
    expect_text editing "Q[l/s]=?" || return
    tm send-keys -t t 9 9 9
    expect_text editing "=? 9" || return
    # A lone ESC is Esc only when nothing follows it at once.
    tm send-keys -t t Escape
    wait_gone "=? 9" || { fail "editing: Esc did not empty the line"; return; }
    send_steps "$here/screens/narrow_edited.keys"
    expect_screen narrow_edited || return
    tm send-keys -t t Enter
    answer 0.3
    answer 0.5
    answer 0.5
    expect_text editing "Q/A= 0.6 m/s > u= 0.3 m/s" || return
    tm send-keys -t t C-c
    expect_restored editing 130 && pass
}

# The editing keys of each terminal family, as raw bytes: each run types
# "50", Home, "1", End, "9", Backspace, Left, Left, Delete, "5", giving 150.
key_family_() {
    local name=$1 home=$2 end=$3 left=$4 delete=$5 backspace=$6
    start_shell 80 25
    run_program
    expect_text "$name" "Q[l/s]=?" || return
    tm send-keys -t t -H 35 30 $home 31 $end 39 $backspace $left $left $delete 35 0d
    answer 0.3
    answer 0.5
    answer 0.5
    expect_text "$name" "Q/A= 0.6 m/s > u= 0.3 m/s" || return
    tm send-keys -t t C-c
    expect_restored "$name" 130 && pass
}

# What the screen shows is what the answer holds, whatever the locale says:
# "1è50", Left, Left, Backspace. Where the locale names UTF-8 (even one not
# installed here) "è" is one character of the code page and the answer is
# 150; without a locale it is two bytes, each shown as "?", and Backspace
# takes one of them: the answer reads as 1.
typed_locale_() {
    local name=$1 lang=$2 shown=$3 verdict=$4
    start_shell 80 25 "$lang"
    run_program
    expect_text "$name" "Q[l/s]=?" || return
    tm send-keys -t t -l '1è50'
    tm send-keys -t t Left Left BSpace
    expect_text "$name" "Q[l/s]=? $shown" || return
    tm send-keys -t t Enter
    answer 0.3
    answer 0.5
    answer 0.5
    expect_text "$name" "$verdict" || return
    tm send-keys -t t C-c
    expect_restored "$name" 130 && pass
}

# Every way out leaves the terminal as it was found.
way_out_() {
    local name=$1 status=$2
    start_shell 80 25
    run_program
    expect_text "$name" "Q[l/s]=?" || return
    tm send-keys -t t 1 5
    expect_text "$name" "Q[l/s]=? 15" || return
    case $name in
    C-c | 'C-\') tm send-keys -t t "$name" ;;
    *) kill -s "$name" "$(cat "$work/pid")" ;;
    esac
    expect_restored "$name" "$status" && pass
}

# Ctrl+Z gives the shell its terminal back; fg goes on with the same answer.
suspend_resume_() {
    start_shell 80 25
    run_program
    expect_text suspend "Q[l/s]=?" || return
    tm send-keys -t t 1 5
    expect_text suspend "Q[l/s]=? 15" || return
    tm send-keys -t t C-z
    expect_text suspend "Stopped" || return
    tm send-keys -t t "stty -g >$work/stopped" Enter
    local i
    for i in $(seq 400); do [ -s "$work/stopped" ] && break; sleep 0.025; done
    cmp -s "$work/before" "$work/stopped" || { fail "suspend: the shell did not get its settings back"; return; }
    [ "$(pane '#{cursor_flag}')" = 1 ] || { fail "suspend: the cursor is hidden"; return; }
    tm send-keys -t t fg Enter
    wait_gone "Stopped" || { fail "suspend: the screen was not drawn again"; return; }
    expect_text suspend "Q[l/s]=? 15" || return
    answer 0
    answer 0.3
    answer 0.5
    answer 0.5
    expect_text suspend "Q/A= 0.6 m/s > u= 0.3 m/s" || return
    tm send-keys -t t C-c
    expect_restored suspend 130 && pass
}

# Alt with keypad digits enters a character by its code: Alt+6, Alt+5 is "A";
# the keypad's own digits are digits.
alt_keypad_() {
    start_shell 80 25
    run_program
    expect_text alt-keypad "Q[l/s]=?" || return
    [ "$(pane '#{keypad_flag}')" = 1 ] || { fail "alt-keypad: the keypad is not in application mode"; return; }
    tm send-keys -t t M-KP6 M-KP5 KP1 KP5 KP0
    expect_text alt-keypad "Q[l/s]=? A150" || return
    tm send-keys -t t C-c
    expect_restored alt-keypad 130 && pass
}

# Resizes the terminal and polls until its tty has the new size (tmux applies
# it a moment after the command returns).
resize_to() {
    tm resize-window -t t -x "$1" -y "$2"
    local tty i
    tty=$(pane '#{pane_tty}')
    for i in $(seq 400); do
        [ "$(stty -F "$tty" size 2>/dev/null)" = "$2 $1" ] && return 0
        sleep 0.025
    done
    fail "resize: the terminal did not take $1 x $2"
    return 1
}

# A terminal resized while the dialogue runs: text wraps at the new width,
# nothing is drawn outside the screen, and the dialogue ends normally.
resize_follows_() {
    start_shell 80 25
    run_program
    expect_text resize "Q[l/s]=?" || return
    answer 150
    expect_text resize "u[m/s]=?" || return
    resize_to 40 10 || return
    # The prompt wraps at the new width, whole.
    expect_row resize "0-0.50 m/s), u[m/s]=?" || return
    answer 0.3
    answer 0.5
    answer 0.5
    expect_text resize "Q/A= 0.6 m/s > u= 0.3 m/s" || return
    [ "$(pane '#{cursor_y}')" -lt 10 ] || { fail "resize: the cursor left the screen"; return; }
    resize_to 100 30 || return
    local a
    for a in 1.3 0.7 0.45 26 "" "" ""; do answer "$a"; done
    expect_text resize "Ltot=L+H e' quindi 3.253498 m" || return
    expect_restored resize 0 && pass
}

expect_row() { wait_row "$2" || { fail "$1: no row '$2' on the screen"; return 1; }; }

# Answers typed across resizes: after a narrowing the prompt and its answer
# wrap at the new width, whole, and the keys typed next land after it; after
# a widening they join again as they were typed, and the dialogue goes on
# with the values typed.
resize_typing_() {
    local zeros=000000000000000000000000000000000000000000
    start_shell 80 25
    run_program
    expect_text resize-typing "Q[l/s]=?" || return
    answer 150
    expect_text resize-typing "u[m/s]=?" || return
    resize_to 40 10 || return
    tm send-keys -t t -l 0.3
    expect_row resize-typing "0-0.50 m/s), u[m/s]=? 0.3" || return
    resize_to 80 25 || return
    expect_row resize-typing "Velocita' di riduzione da garantire (0.30-0.50 m/s), u[m/s]=? 0.3" || return
    tm send-keys -t t -l 5
    expect_row resize-typing "Velocita' di riduzione da garantire (0.30-0.50 m/s), u[m/s]=? 0.35" || return
    tm send-keys -t t Enter
    expect_text resize-typing "B[m]=?" || return
    resize_to 40 10 || return
    tm send-keys -t t -l "0.5$zeros"
    expect_row resize-typing "Larghezza utile del dissabbiatore B[m]=?" || return
    expect_row resize-typing " 0.5${zeros:0:36}" || return
    resize_to 80 25 || return
    expect_row resize-typing "Larghezza utile del dissabbiatore B[m]=? 0.5${zeros:0:36}" || return
    expect_row resize-typing "${zeros:0:6}" || return
    tm send-keys -t t Home
    tm send-keys -t t -l 1
    expect_row resize-typing "Larghezza utile del dissabbiatore B[m]=? 10.5${zeros:0:35}" || return
    tm send-keys -t t Enter
    answer 0.5
    expect_text resize-typing "Q/A= 0.02857143 m/s < u= 0.35 m/s" || return
    tm send-keys -t t C-c
    expect_restored resize-typing 130 && pass
}

# The terminal's history is kept: what the screen showed before the program,
# and every screen of the dialogue, can be scrolled back to at the end.
history_kept_() {
    start_shell 80 25
    tm send-keys -t t "seq 1 40" Enter
    wait_row 40 || { fail "history: no seq"; return; }
    run_program
    expect_text history "Q[l/s]=?" || return
    local a
    for a in 150 0.3 0.5 0.5 1.3 0.7 0.45 26 "" "" ""; do answer "$a"; done
    wait_exit || { fail "history: the program did not end"; return; }
    local history
    history=$(tm capture-pane -p -t t -S - -E -)
    for line in 1 17 40 "Portata in ingresso Q[l/s]=? 150" "Diametro particella da considerare (0.4-0.5 mm), D[mm]? 0.45" " 2.041453      0.08741221    39.33549      2.043154" \
        "CONVERGENZA RAGGIUNTA, PREMI INVIO PER CONTINUARE" "W= 0.08741221 m/s           U= 0.3 m/s    V= 0.04637253 m/s" \
        "La lunghezza totale del dissabbiatore Ltot=L+H e' quindi 3.253498 m"; do
        grep -qxF -- "$line" <<<"$history" || { fail "history: no line '$line' in the pane's history"; return; }
    done
    pass
}

# The report of a typed dialogue holds the answers as they were used: Q is
# typed as 1500 and mended with Backspace.
report_typed_() {
    start_shell 80 25
    run_program -r "$work/rapporto.txt"
    expect_text report "Q[l/s]=?" || return
    tm send-keys -t t -l 1500
    tm send-keys -t t BSpace Enter
    local a
    for a in 0.3 0.5 0.5 1.3 0.7 0.45 26 "" "" ""; do answer "$a"; done
    expect_restored report 0 || return
    cmp -s "$work/rapporto.txt" "$here/../golden/worked_example.report" ||
        { fail "report: the file differs from tests/golden/worked_example.report"; return; }
    pass
}

# Standard output redirected at the terminal (or the console): the dialogue
# is shown and edited there all the same, and the file gets its record, as
# -r writes it.
redirected_record_() {
    start_shell 80 25
    rm -f "$work/verifica.txt" "$work/status"
    tm send-keys -t t "'$program' >'$work/verifica.txt'; echo rc=\$? >'$work/status'" Enter
    expect_text redirected "Q[l/s]=?" || return
    answer 150
    expect_text redirected "Portata in ingresso Q[l/s]=? 150" || return  # shown, not written to the file
    local a
    for a in 0.3 0.5 0.5 1.3 0.7 0.45 26; do
        answer "$a"
        sleep 0.1
    done
    expect_text redirected "CONTINUARE" || return
    for a in "" "" ""; do
        answer "$a"
        sleep 0.3
    done
    local i
    for i in $(seq 200); do [ -s "$work/status" ] && break; sleep 0.05; done
    [ "$(cat "$work/status" 2>/dev/null)" = rc=0 ] || { fail "redirected: exit $(cat "$work/status" 2>/dev/null)"; return; }
    cmp -s "$work/verifica.txt" "$here/../golden/worked_example.report" ||
        { fail "redirected: the file differs from tests/golden/worked_example.report"; return; }
    pass
}

# Ctrl+Z where nothing can stop the program: it is the pane's own command,
# with no shell, so its process group is orphaned and the kernel drops the
# stop. The editor's mode comes straight back: Left moves the cursor (in
# line mode it would show as ^[[D) and each key echoes at once.
orphaned_stop_() {
    tm kill-server 2>/dev/null
    sessions=$((sessions + 1))
    server="dissabbiatore-$$-$sessions"
    tm new-session -d -s t -x 80 -y 25 "env -i PATH='$PATH' TERM=screen LANG=C.UTF-8 '$program'; sleep 60"
    expect_text orphaned-stop "Q[l/s]=?" || return
    tm send-keys -t t 1 5
    expect_text orphaned-stop "Q[l/s]=? 15" || return
    tm send-keys -t t C-z
    tm send-keys -t t Left 0
    expect_text orphaned-stop "Q[l/s]=? 105" || return
    tm send-keys -t t Enter
    answer 0.3
    answer 0.5
    answer 0.5
    expect_text orphaned-stop "Q/A= 0.42 m/s > u= 0.3 m/s" || return
    pass
}

# Under Wine, with the program given as its .exe and the probe beside it:
# the console's code pages are the ones found (437) after the program,
# whichever way it ends: the last prompt, Ctrl+C, a file of answers that
# cannot be opened.
code_pages_() {
    local way=$1 probe
    probe="$(dirname "$program")/tests/code_pages_probe.exe"
    start_shell 100 30
    case $way in
    last-prompt) tm send-keys -t t "wine '$probe' '$(winepath -w "$program")' '$(winepath -w "$here/../golden/worked_example.in")'" Enter ;;
    missing-answers) tm send-keys -t t "wine '$probe' '$(winepath -w "$program")' nonexistent.txt" Enter ;;
    ctrl-c)
        tm send-keys -t t "wine '$probe' '$(winepath -w "$program")'" Enter
        expect_text "code pages, $way" "Q[l/s]=?" || return
        tm send-keys -t t C-c
        ;;
    esac
    wait_text "after the program" || { fail "code pages, $way: the probe said nothing"; return; }
    wait_text "input code page 437, output code page 437" || { fail "code pages, $way: not as found"; return; }
    pass
}

# ONLY=NAME runs just the scenarios whose function name is NAME.
only=${ONLY:-}
if [ -n "$only" ] && ! printf '%s\n' "${scenarios[@]}" | grep -qxF -- "$only"; then
    echo "run_tmux_tests.sh: no scenario '$only'" >&2
    exit 2
fi
selected() { [ -z "$only" ] || [ "$only" = "$1" ]; }
for scenario in "${scenarios[@]}"; do
    eval "$scenario() { selected $scenario && ${scenario}_ \"\$@\"; }"
done

if [ "$only" = code_pages ]; then
    for way in last-prompt missing-answers ctrl-c; do code_pages_ "$way"; done
    echo "terminal tests: $passed passed, $failed failed"
    [ "$failed" = 0 ]
    exit
fi
dialogue_screens worked_example_80x25 80 25
dialogue_screens worked_example_50x16 50 16
editing_narrow
[ "$mode" = --write ] && exit 0
key_family xterm "1b 5b 48" "1b 5b 46" "1b 5b 44" "1b 5b 33 7e" 7f
key_family xterm-application "1b 4f 48" "1b 4f 46" "1b 4f 44" "1b 5b 33 7e" 08
key_family vt220-tmux-screen "1b 5b 31 7e" "1b 5b 34 7e" "1b 5b 44" "1b 5b 33 7e" 7f
key_family rxvt "1b 5b 37 7e" "1b 5b 38 7e" "1b 5b 44" "1b 5b 33 7e" 7f
key_family modified-xterm "1b 5b 31 3b 32 48" "1b 5b 31 3b 32 46" "1b 5b 31 3b 32 44" "1b 5b 33 3b 32 7e" 7f
typed_locale locale-not-installed xx_XX.UTF-8 "150" "Q/A= 0.6 m/s > u= 0.3 m/s"
typed_locale no-locale - "1?50" "Q/A= 0.004 m/s < u= 0.3 m/s"
way_out C-c 130
way_out 'C-\' 131
way_out TERM 143
way_out HUP 129
way_out SEGV 139
way_out USR1 138
way_out USR2 140
way_out ALRM 142
way_out PIPE 141
way_out VTALRM 154
way_out XCPU 152
way_out RTMIN 162
suspend_resume
resize_follows
resize_typing
history_kept
report_typed
redirected_record
orphaned_stop
alt_keypad

echo "terminal tests: $passed passed, $failed failed"
[ "$failed" = 0 ]
