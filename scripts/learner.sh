# shellcheck shell=bash
# SPDX-License-Identifier: ISC
# What the tour and the quiz share, sourced by both from the top of the
# tree: the check of the folder they run the programs from and why the
# calls cannot be shown here, if they cannot, and the colours and folded
# sentences of their output, in the reader's language.
# shellcheck disable=SC2016,SC2034 # eval_gettext fills in the variables that a text names

. scripts/i18n.sh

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
	local p missing="" how said why folder program
	for p in $programs; do
		[ -f "$1/$p" ] && [ -x "$1/$p" ] || missing="$missing $p"
	done
	if [ -n "$missing" ]; then
		folder=$1
		complain '$folder does not hold the programs (missing:$missing); build them, or name their folder in TOUR_TOOLS'
		exit 2
	fi
	if ! command -v strace >/dev/null; then
		untraceable=$(gettext 'strace is not installed')
	elif ! why=$(strace -o /dev/null true 2>&1); then
		why=$(echo "$why" | head -n 1)
		untraceable=$(eval_gettext 'strace cannot trace here: $why')
	fi
	how=$(scripts/how-it-runs "$1/hole")
	case $how in
	none:*)
		folder=$1 why=${how#none: }
		complain 'the programs in $folder cannot run on this machine: $why'
		exit 2
		;;
	emulated:*) [ -n "$untraceable" ] || untraceable=${how#emulated: } ;;
	esac
	for p in $programs; do
		said=$("$1/$p" </dev/null 2>&1) || true
		case $said in
		[Uu]"so: "*) ;;
		*)
			program=$1/$p
			complain '$program does not run as it should: it printed no usage line'
			exit 2
			;;
		esac
	done
	PATH="$1:$PATH"
}

# The host's byte order, which the integer array file follows: od reads a
# word as the host stores it.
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
# A sentence in the reader's language, its variables filled in, folded to
# 78 columns; one that begins with a blank (in a picture) keeps the blank on
# every line. fold -s leaves the blank it breaks at on the line it ends, and
# counts bytes, so a line with accented letters may end a little short.
say() {
	local text indent=""
	text=$(eval_gettext "$1")
	[ "${text# }" = "$text" ] || indent=" " text=${text# }
	printf '%s\n' "$text" | fold -s -w $((78 - ${#indent})) | sed "s/ *\$//; s/^/$indent/"
}
