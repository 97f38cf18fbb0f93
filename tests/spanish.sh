# shellcheck shell=bash
# SPDX-License-Identifier: ISC
# What the tour and quiz tests share for their Spanish runs: the lines of a
# script's own that still read as English. Commands as typed ("$ "), calls
# and evidence (indented by four) and lee's lines (a[) are not the script's;
# what the programs print reads as none of these words.
english_left() { # output
	printf '%s\n' "$1" | grep -v -e '^\$ ' -e '^    ' -e '^a\[' |
		grep -wiE 'the|and|with|which|was|were|is|are|its|of|to' || true
}
