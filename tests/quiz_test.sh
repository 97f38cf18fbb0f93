#!/bin/bash
# SPDX-License-Identifier: ISC
# The quiz marks answers by what the runs showed: its own key, fed back,
# gives full marks, with Windows's line ends too, and wrong answers none;
# answers that end early are marked as far as they go; through a pipe it
# prompts for nothing; it leaves no scratch folder; and it works in a real
# terminal, answers typed there, one asked again, and stopped with Ctrl-C.
# What it refuses is in llamadas_test.cpp.
# Usage: quiz_test.sh SOURCEDIR TOOLSDIR; LLAMADAS_TOOLS, where set, names
# the programs' folder in place of TOOLSDIR (/usr/bin, for the package).
set -eu
set -- "$1" "${LLAMADAS_TOOLS:-$2}"
export TMPDIR
TMPDIR=$(mktemp -d)
trap 'rm -rf "$TMPDIR"' EXIT
quiz() { "$tools/llamadas" quiz --tools "$tools" "$@"; }
tools=$2
status=0
fail() { echo "quiz: $*"; status=1; }

started=$SECONDS
key=$(quiz --seed 7 --answers </dev/null)
answers=$(printf '%s\n' "$key" | sed -n 's/^=> //p')
# Seed 7 asks graba's length: the picture of the file it left. It needs
# no trace, so that every machine gives it full marks.
printf '%s\n' "$key" | grep -qE '^ 0 +400 +1024 +1025( +[0-9]+)?$' || fail "no picture of graba's file"
took=$((SECONDS - started))
[ "$(printf '%s\n' "$answers" | wc -l)" -eq 7 ] || fail "the key has not seven answers: $answers"
out=$(printf '%s\n' "$answers" | quiz --seed 7)
[ "$(printf '%s\n' "$out" | tail -n 1)" = "Score: 7 of 7" ] || fail "its own key gave $(printf '%s\n' "$out" | tail -n 1)"
! printf '%s\n' "$out" | grep -q 'Your answer:' || fail "a prompt through a pipe"
score=$(printf '%s\n' "$answers" | sed 's/$/\r/' | quiz --seed 7 | tail -n 1)
[ "$score" = "Score: 7 of 7" ] || fail "its own key, CRLF, gave $score"
score=$(printf '999999\n%.0s' 1 2 3 4 5 6 7 | quiz --seed 7 | tail -n 1)
[ "$score" = "Score: 0 of 7" ] || fail "wrong answers gave $score"
ended=0
score=$(set -o pipefail; printf '%s\n' "$answers" | head -n 3 | quiz --seed 7 | tail -n 1) || ended=$?
[ "$score:$ended" = "Score: 3 of 7; 4 not answered:3" ] || fail "three answers gave $score, status $ended"
[ -z "$(ls "$TMPDIR")" ] || fail "scratch folder left: $(ls "$TMPDIR")"

# In Spanish, under a locale that this machine never generated: the same
# key after the same prefix, and a wrong answer marked in Spanish.
# shellcheck source=tests/spanish.sh
. "$(dirname "$0")/spanish.sh"
spanish=$(env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=es_ES.UTF-8 "$tools/llamadas" quiz --tools "$tools" --seed 7 --answers </dev/null)
[ "$(printf '%s\n' "$spanish" | sed -n 's/^=> //p')" = "$answers" ] || fail "the Spanish key differs"
spanish=$(printf '%s\n' "$answers" | sed '1s/.*/999999/' |
	env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=es_ES.UTF-8 "$tools/llamadas" quiz --tools "$tools" --seed 7)
[ "$(printf '%s\n' "$spanish" | tail -n 1)" = "Puntuación: 6 de 7" ] || fail "in Spanish, one wrong: $spanish"
english=$(english_left "$spanish")
[ -z "$english" ] || fail "left in English: $english"

if command -v tmux >/dev/null; then
	# shellcheck source=tests/terminal.sh
	. "$(dirname "$0")/terminal.sh"
	# Each answer typed once its prompt is on the screen, the first after
	# one that cannot be read.
	type_answers() { # answers
		asked=0
		while IFS= read -r answer; do
			asked=$((asked + 1))
			for ((wait = 0; wait < 10 * (3 * took + 60); wait++)); do
				[ "$(terminal_screen | grep -c 'Your answer:')" -lt $asked ] || break
				sleep 0.1
			done
			tmux -S "$sock" send-keys -t 0 -l "$answer" && tmux -S "$sock" send-keys -t 0 Enter
		done <<<"$1"
	}
	terminal $((3 * took + 60)) quiz "$(printf "%q " "$2/llamadas" quiz --tools "$2" --seed 7)"
	type_answers "$(printf 'five hundred\n%s\n' "$answers")"
	timeout $((3 * took + 90)) tmux -S "$sock" wait-for quiz || fail "the quiz did not end in a terminal"
	screen=$(terminal_screen)
	terminal_end
	printf "%s\n" "$screen" | grep -q "$(printf '\033\\[1m')Score: 7 of 7" || fail "in a terminal: $screen"
	printf "%s\n" "$screen" | grep -q '^"five hundred" cannot be read as a number of bytes. Answer again.$' ||
		fail "an answer that cannot be read, in a terminal: $screen"

	# Ctrl-C at the third question: the two answered are marked, and the
	# quiz ends as the interrupt ends it. The shell around it ignores the
	# interrupt, to say how it ended.
	terminal $((3 * took + 60)) interrupted "trap '' INT; $(printf "%q " "$2/llamadas" quiz --tools "$2" --seed 7); echo \"status \$?\""
	type_answers "$(printf '%s\n' "$answers" | head -n 2)"
	for ((wait = 0; wait < 10 * (3 * took + 60); wait++)); do
		[ "$(terminal_screen | grep -c 'Your answer:')" -lt 3 ] || break
		sleep 0.1
	done
	tmux -S "$sock" send-keys -t 0 C-c
	timeout $((3 * took + 90)) tmux -S "$sock" wait-for interrupted || fail "the interrupted quiz did not end"
	screen=$(terminal_screen)
	terminal_end
	printf "%s\n" "$screen" | grep -q "Score: 2 of 7; 5 not answered" || fail "interrupted: $screen"
	printf "%s\n" "$screen" | grep -q "status 130$" || fail "interrupted, its status: $screen"

	# A test killed midway, as by a time limit, leaves no terminal behind.
	bash -c '. "$1"; terminal 60 never "sleep 60"; echo "$sock"; sleep 60' sh "$(dirname "$0")/terminal.sh" \
	    >"$TMPDIR/killed" &
	for ((wait = 0; wait < 100; wait++)); do [ ! -s "$TMPDIR/killed" ] || break; sleep 0.1; done
	kill -KILL $!
	for ((wait = 0; wait < 50; wait++)); do
		tmux -S "$(cat "$TMPDIR/killed")" has-session 2>/dev/null || break
		sleep 0.1
	done
	! tmux -S "$(cat "$TMPDIR/killed")" has-session 2>/dev/null || fail "a killed test left its terminal"
	rm -f "$TMPDIR/killed"
fi
exit $status
