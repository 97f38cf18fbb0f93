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

if command -v tmux >/dev/null; then
	# shellcheck source=tests/terminal.sh
	. "$(dirname "$0")/terminal.sh"
	# As long as the run above took, and more: a slow machine is no failure.
	terminal $((3 * took + 60)) tour "$(printf "%q " "${tour[@]}")"
	timeout $((3 * took + 90)) tmux -S "$sock" wait-for tour || fail "the tour did not end in a terminal"
	screen=$(terminal_screen)
	terminal_end
	printf "%s\n" "$screen" | grep -q "$(printf '\033\\[1m')== graba" || fail "no colour on a terminal"
	printf "%s\n" "$screen" | grep -qF "Done." || fail "the tour did not reach its end in a terminal"
fi
[ $status -eq 0 ] || printf "%s\n" "$spanish"
exit $status
