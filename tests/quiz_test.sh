#!/bin/bash
# SPDX-License-Identifier: ISC
# The quiz marks answers by what the runs showed: its own key, fed back,
# gives full marks and wrong answers none; it leaves no scratch folder; and
# it works in a real terminal, answers typed there.
# Usage: quiz_test.sh SOURCEDIR TOOLSDIR; LLAMADAS_TOOLS, where set, names
# the programs' folder in place of TOOLSDIR (/usr/bin, for the package).
set -eu
set -- "$1" "${LLAMADAS_TOOLS:-$2}"
export TOUR_TOOLS=$2 TMPDIR
TMPDIR=$(mktemp -d)
trap 'rm -rf "$TMPDIR"' EXIT
quiz=$1/scripts/quiz
status=0
fail() { echo "quiz: $*"; status=1; }

started=$SECONDS
key=$("$quiz" --seed 7 --answers </dev/null)
answers=$(printf '%s\n' "$key" | sed -n 's/^=> //p')
# Seed 7 asks graba's length: the picture of the file it left.
printf '%s\n' "$key" | grep -qE '^ 0 +400 +1024 +1025$' || fail "no picture of graba's file"
took=$((SECONDS - started))
[ "$(printf '%s\n' "$answers" | wc -l)" -eq 7 ] || fail "the key has not seven answers: $answers"
score=$(printf '%s\n' "$answers" | "$quiz" --seed 7 | tail -n 1)
[ "$score" = "Score: 7 of 7" ] || fail "its own key gave $score"
score=$(printf 'x\n%.0s' 1 2 3 4 5 6 7 | "$quiz" --seed 7 | tail -n 1)
[ "$score" = "Score: 0 of 7" ] || fail "wrong answers gave $score"
[ -z "$(ls "$TMPDIR")" ] || fail "scratch folder left: $(ls "$TMPDIR")"

# In Spanish, under a locale that this machine never generated: the same
# key after the same prefix, and a wrong answer marked in Spanish.
# shellcheck source=tests/spanish.sh
. "$(dirname "$0")/spanish.sh"
spanish=$(env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=es_ES.UTF-8 "$quiz" --seed 7 --answers </dev/null)
[ "$(printf '%s\n' "$spanish" | sed -n 's/^=> //p')" = "$answers" ] || fail "the Spanish key differs"
spanish=$(printf '%s\n' "$answers" | sed '1s/.*/x/' |
	env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=es_ES.UTF-8 "$quiz" --seed 7)
[ "$(printf '%s\n' "$spanish" | tail -n 1)" = "Puntuación: 6 de 7" ] || fail "in Spanish, one wrong: $spanish"
english=$(english_left "$spanish")
[ -z "$english" ] || fail "left in English: $english"

# No key from runs that could not be made: a folder without the programs
# and an unknown option end at once, in one line, with status 2; a program
# that dies ends the quiz, with status 1, before its question is marked.
mkdir "$TMPDIR/dies"
for tool in graba lee escribe vigila hereda inodos; do ln -s "$2/$tool" "$TMPDIR/dies/"; done
printf '#!/bin/sh\n[ $# -gt 0 ] || exec "%s/hole"\nkill -SEGV $$\n' "$2" >"$TMPDIR/dies/hole"
chmod +x "$TMPDIR/dies/hole"
# Fields apart by "|": a folder's name may hold a blank.
while IFS='|' read -r tools option want; do
	got=0
	said=$(TOUR_TOOLS=$tools "$quiz" --seed 7 "$option" 2>&1 >/dev/null </dev/null) || got=$?
	if [ "$got" -ne "$want" ] || [ "$(printf '%s\n' "$said" | wc -l)" -ne 1 ]; then
		fail "TOUR_TOOLS=$tools quiz $option: status $got: $said"
	fi
done <<EOF
/nowhere|--answers|2
$2|--bogus|2
$TMPDIR/dies|--answers|1
EOF
rm -r "$TMPDIR/dies"

if command -v tmux >/dev/null; then
	# shellcheck source=tests/terminal.sh
	. "$(dirname "$0")/terminal.sh"
	terminal $((3 * took + 60)) quiz "TOUR_TOOLS='$2' '$quiz' --seed 7"
	# Each answer typed once its prompt is on the screen.
	asked=0
	while IFS= read -r answer; do
		asked=$((asked + 1))
		for ((wait = 0; wait < 10 * (3 * took + 60); wait++)); do
			[ "$(terminal_screen | grep -c 'Your answer:')" -lt $asked ] || break
			sleep 0.1
		done
		tmux -S "$sock" send-keys -t 0 -l "$answer" && tmux -S "$sock" send-keys -t 0 Enter
	done <<<"$answers"
	timeout $((3 * took + 90)) tmux -S "$sock" wait-for quiz || fail "the quiz did not end in a terminal"
	screen=$(terminal_screen)
	terminal_end
	printf "%s\n" "$screen" | grep -q "$(printf '\033\\[1m')Score: 7 of 7" || fail "in a terminal: $screen"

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
