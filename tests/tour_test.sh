#!/bin/bash
# SPDX-License-Identifier: ISC
# The tour in Spanish, as on a minimal Debian where LANGUAGE alone is set,
# and in a real terminal, where its headings and commands are coloured. Its
# calls and pictures, through a pipe, are llamadas_test.cpp's.
# Usage: tour_test.sh SOURCEDIR TOOLSDIR; OTHER_TOOLS_DIR may name the other
# word size's build. LLAMADAS_TOOLS, where set, names the programs' folder
# in place of TOOLSDIR.
set -eu
set -- "$1" "${LLAMADAS_TOOLS:-$2}"
tour=("$2/llamadas" tour --tools "$2")
[ -z "${OTHER_TOOLS_DIR:-}" ] || tour+=(--other-tools "$OTHER_TOOLS_DIR")
status=0
fail() { echo "tour: $*"; status=1; }
export TMPDIR
TMPDIR=$(mktemp -d)
trap 'rm -rf "$TMPDIR"' EXIT

started=$SECONDS
# shellcheck source=tests/spanish.sh
. "$(dirname "$0")/spanish.sh"
spanish=$(env -u LC_ALL -u LC_MESSAGES -u LANG LANGUAGE=es "${tour[@]}" 2>&1) || fail "in Spanish: status $?"
took=$((SECONDS - started))
for expect in "Escrito el arreglo al file datos" "Hay datos ret=1 en p2" "Leyo 3 bytes <jkl>" "Hecho."; do
	printf "%s\n" "$spanish" | grep -qF -- "$expect" || fail "in Spanish, missing: $expect"
done
english=$(english_left "$spanish")
[ -z "$english" ] || fail "left in English: $english"
[ -z "$(ls "$TMPDIR")" ] || fail "scratch folder left: $(ls "$TMPDIR")"

# In a real terminal the headings and commands are coloured, and the tour
# stops after each program: Enter goes on, q ends it.
if command -v tmux >/dev/null; then
	# shellcheck source=tests/terminal.sh
	. "$(dirname "$0")/terminal.sh"
	# As long as the run above took, and more: a slow machine is no failure.
	limit=$((3 * took + 60))
	terminal $limit tour "$(printf "%q " "${tour[@]}" graba lee hole); echo \"[status \$?]\""
	shown() { # text: waits until the screen shows it
		for ((wait = 0; wait < 10 * limit; wait++)); do
			! terminal_screen | grep -qF -- "$1" || return 0
			sleep 0.1
		done
		return 1
	}
	shown "[Enter: on to lee; q: end]" || fail "no stop after graba in a terminal"
	tmux -S "$sock" send-keys -t 0 Enter
	shown "[Enter: on to hole; q: end]" || fail "no stop after lee in a terminal"
	tmux -S "$sock" send-keys -t 0 q Enter
	timeout $((limit + 30)) tmux -S "$sock" wait-for tour || fail "the tour did not end in a terminal"
	screen=$(terminal_screen)
	terminal_end
	printf "%s\n" "$screen" | grep -q "$(printf '\033\\[1m')== graba" || fail "no colour on a terminal"
	printf "%s\n" "$screen" | grep -q "== hole" && fail "q did not end the tour"
	printf "%s\n" "$screen" | grep -qF "[status 0]" || fail "q did not end the tour cleanly: $screen"
fi
[ $status -eq 0 ] || printf "%s\n" "$spanish"
exit $status
