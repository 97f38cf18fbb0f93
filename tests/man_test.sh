#!/bin/sh
# SPDX-License-Identifier: ISC
# Every page is lint-clean, has the sections a reader looks for, and names
# every message that its program's own source reports; its translations
# are lint-clean.
# Usage: man_test.sh SOURCEDIR TOOL...
set -eu
dir=$1/man
tools=$1/tools
shift
status=0
fail() { echo "$page: $*"; status=1; }
for tool in "$@"; do
	page=$dir/$tool.1
	[ -f "$page" ] || { fail "missing"; continue; }
	lint=$(groff -man -ww -z "$page" 2>&1)
	[ -z "$lint" ] || fail "groff: $lint"
	for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" DIAGNOSTICS EXAMPLES "SEE ALSO"; do
		grep -q "^\.SH \"*$section\"*\$" "$page" || fail "no $section section"
	done
	case $tool in hole) ;; *) grep -q '^\.SH OUTPUT$' "$page" || fail "no OUTPUT section" ;; esac
	case $tool in graba | escribe | hole) grep -q '^\.SH FILES$' "$page" || fail "no FILES section" ;; esac
	grep -o -E '(die|fail)\("[^"]*"' "$tools/$tool.cpp" | sed 's/^[a-z]*("//; s/"$//' |
		while IFS= read -r message; do
			grep -qF -- "$message" "$page" || { echo "$page: does not name \"$message\""; exit 1; }
		done || status=1
	rendered=$(MANWIDTH=200 man -l "$page" 2>&1)
	echo "$rendered" | grep -q "^ *$tool  *- " || fail "man does not render its NAME line"
	# Its translations, lint-clean too (their text is UTF-8: -k).
	for page in "$dir"/*/"$tool".1; do
		lint=$(groff -k -man -ww -z "$page" 2>&1)
		[ -z "$lint" ] || fail "groff: $lint"
	done
done
exit $status
