#!/bin/bash
# SPDX-License-Identifier: ISC
# The quiz marks answers by what the runs showed: its own key, fed back,
# gives full marks and wrong answers none; it leaves no scratch folder; and
# it works in a real terminal, answers typed there.
# Usage: quiz_test.sh SOURCEDIR TOOLSDIR
set -eu
export TOUR_TOOLS=$2 TMPDIR
TMPDIR=$(mktemp -d)
trap 'rm -rf "$TMPDIR"' EXIT
quiz=$1/scripts/quiz
status=0
fail() { echo "quiz: $*"; status=1; }

started=$SECONDS
answers=$("$quiz" --seed 7 --answers </dev/null | sed -n 's/^Answer: //p')
took=$((SECONDS - started))
[ "$(printf '%s\n' "$answers" | wc -l)" -eq 7 ] || fail "the key has not seven answers: $answers"
score=$(printf '%s\n' "$answers" | "$quiz" --seed 7 | tail -n 1)
[ "$score" = "Score: 7 of 7" ] || fail "its own key gave $score"
score=$(printf 'x\n%.0s' 1 2 3 4 5 6 7 | "$quiz" --seed 7 | tail -n 1)
[ "$score" = "Score: 0 of 7" ] || fail "wrong answers gave $score"
[ -z "$(ls "$TMPDIR")" ] || fail "scratch folder left: $(ls "$TMPDIR")"

if command -v tmux >/dev/null; then
	sock=$TMPDIR/tmux
	tmux -S "$sock" -f /dev/null new-session -d -x 150 -y 50 \
	    "TOUR_TOOLS='$2' '$quiz' --seed 7; tmux -S '$sock' wait-for -S quiz; sleep 60"
	# Each answer typed once its prompt is on the screen.
	asked=0
	while IFS= read -r answer; do
		asked=$((asked + 1))
		for ((wait = 0; wait < 10 * (3 * took + 60); wait++)); do
			[ "$(tmux -S "$sock" capture-pane -p -S - -E - | grep -c 'Your answer:')" -lt $asked ] || break
			sleep 0.1
		done
		tmux -S "$sock" send-keys -l "$answer" && tmux -S "$sock" send-keys Enter
	done <<<"$answers"
	timeout $((3 * took + 60)) tmux -S "$sock" wait-for quiz || fail "the quiz did not end in a terminal"
	screen=$(tmux -S "$sock" capture-pane -p -e -S - -E -)
	tmux -S "$sock" kill-server
	printf "%s\n" "$screen" | grep -q "$(printf '\033\\[1m')Score: 7 of 7" || fail "in a terminal: $screen"
fi
exit $status
