# shellcheck shell=bash
# SPDX-License-Identifier: ISC
# What the tour and the quiz share, sourced by both from the top of the
# tree: the check of the folder they run the programs from and why the
# calls cannot be shown here, if they cannot, and the colours and folded
# sentences of their output.

me=${0##*/}
programs="graba lee escribe vigila hereda hole inodos"

# Before anything runs from a folder: it holds the seven programs, and each
# runs here (with no argument it prints its usage line and nothing else).
# Otherwise one line says which folder and what is wrong, and the script
# ends with status 2: a run that could not start is never shown as one.
# The folder goes first on PATH, and untraceable says why the calls cannot
# be shown, if they cannot: strace needs ptrace, which a container without
# the capability or user-mode emulation refuses, and under emulation it
# would trace the emulator. Asked here, once scripts/deps has had its turn.
untraceable=""
use_tools() { # folder
	local p missing="" how said why
	for p in $programs; do
		[ -f "$1/$p" ] && [ -x "$1/$p" ] || missing="$missing $p"
	done
	if [ -n "$missing" ]; then
		echo "$me: $1 does not hold the programs (missing:$missing); build them, or name their folder in TOUR_TOOLS" >&2
		exit 2
	fi
	if ! command -v strace >/dev/null; then
		untraceable="strace is not installed"
	elif ! why=$(strace -o /dev/null true 2>&1); then
		untraceable="strace cannot trace here: $(echo "$why" | head -n 1)"
	fi
	how=$(scripts/how-it-runs "$1/hole")
	case $how in
	none:*)
		echo "$me: the programs in $1 cannot run on this machine: ${how#none: }" >&2
		exit 2
		;;
	emulated:*) [ -n "$untraceable" ] || untraceable=${how#emulated: } ;;
	esac
	for p in $programs; do
		said=$("$1/$p" </dev/null 2>&1) || true
		case $said in
		[Uu]"so: "*) ;;
		*)
			echo "$me: $1/$p does not run as it should: it printed no usage line" >&2
			exit 2
			;;
		esac
	done
	PATH="$1:$PATH"
}

# The host's byte order, which the integer array file follows: od reads a
# word as the host stores it.
# shellcheck disable=SC2034 # for the scripts that source this file
little_endian=true
[ "$(printf '\1\0\0\0' | od -A n -t u4 | tr -d ' ')" = 1 ] || little_endian=false

# Colour only on a terminal.
# shellcheck disable=SC2034 # for the scripts that source this file
bold="" cmd="" reset=""
# shellcheck disable=SC2034 # for the scripts that source this file
if [ -t 1 ]; then
	bold=$(tput bold 2>/dev/null || true)
	cmd=$(tput setaf 6 2>/dev/null || true)
	reset=$(tput sgr0 2>/dev/null || true)
fi
# fold -s leaves the blank it breaks at on the line it ends.
say() { printf '%s\n' "$*" | fold -s -w 78 | sed 's/ *$//'; }
