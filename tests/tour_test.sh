#!/bin/bash
# SPDX-License-Identifier: ISC
# The tour runs every program, shows the calls each one made, exactly those
# of the table in calls.txt and in its order, ends with status 0 and leaves
# nothing behind; colour only on a terminal. What it refuses is in
# llamadas_test.cpp.
# Usage: tour_test.sh SOURCEDIR TOOLSDIR NORMALISE [sanitized]; NORMALISE
# puts calls into the table's form through llamadas's one name table;
# OTHER_TOOLS_DIR may name the other word size's build, whose calls the
# tour then shows beside this one's.
# LLAMADAS_TOOLS, where set, names the programs' folder in place of TOOLSDIR.
set -eu
set -- "$1" "${LLAMADAS_TOOLS:-$2}" "${3:-}" "${4:-}"
# From a shell a program's first descriptor is 3; ctest leaves its log open
# there, which would shift every descriptor in the traces.
for fd in "/proc/$$/fd/"*; do
	fd=${fd##*/}
	[ "$fd" -le 2 ] || eval "exec $fd>&-"
done
TOUR_TOOLS=$2 TOUR_TOOLS_OTHER=${OTHER_TOOLS_DIR:-}
normaliser=$3
sanitized=${4:-}
tour=("$TOUR_TOOLS/llamadas" tour --tools "$TOUR_TOOLS")
[ -z "$TOUR_TOOLS_OTHER" ] || tour+=(--other-tools "$TOUR_TOOLS_OTHER")
started=$SECONDS
# Where the character set is not UTF-8 the pictures are plain ASCII.
out=$(LC_ALL=C "${tour[@]}" 2>&1) || { printf "%s\n" "$out"; echo "tour: status $?"; exit 1; }
took=$((SECONDS - started))
status=0
fail() { echo "tour: $*"; status=1; }
for expect in "== graba" "Escrito el arreglo al file datos" "== lee" "a[99]=10099, " \
	"== escribe" "same bytes as graba" "== vigila" "Hay datos ret=1 en p2" "Hay datos ret=1 en p1" \
	"== hereda" "Leyo 3 bytes <jkl>" "== hole" "hueco: 50 bytes" "== inodos" ", dos tres" "Done."; do
	printf "%s\n" "$out" | grep -qF -- "$expect" || fail "missing: $expect"
done
# One command fails on purpose: lee on a file too short to hold the array.
[ "$(printf "%s\n" "$out" | grep -c "^(status")" -eq 1 ] || fail "a command failed"
scratch=$(printf "%s\n" "$out" | sed -n 's/^Scratch folder: \([^ ]*\) .*/\1/p')
[ -n "$scratch" ] || fail "no scratch folder named"
[ ! -e "$scratch" ] || fail "scratch folder left: $scratch"
printf "%s\n" "$out" | grep -q "$(printf '\033')" && fail "colour through a pipe"
# lee's own lines end in a blank; the tour's sentences must not.
printf "%s\n" "$out" | grep -v "^a\[" | grep -q " $" && fail "a line ends in a blank"
printf "%s\n" "$out" | LC_ALL=C grep -q '[^ -~]' && fail "a byte outside ASCII under LC_ALL=C"
# No line of the tour's own (not lee's, not a command as typed, not a call)
# is wider than 78.
wide=$(printf "%s\n" "$out" | grep -v -e "^a\[" -e "^\\$ " -e "^    " | awk 'length > 78' || true)
[ -z "$wide" ] || fail "a line past 78: $wide"

# The calls shown after "$ strace ... $1": the indented lines that follow.
excerpt() {
	printf "%s\n" "$out" | awk -v cmd=" $1 " 'index($0, "$ strace ") == 1 && index($0 " ", cmd) { f = 1; next }
		f && /^    / { seen = 1; print; next } seen { exit }'
}
# The excerpt in the table's form (tests/calls.txt), through llamadas's one
# table of the names each architecture and word size gives a call.
normalise() { sed 's/^    //' | "$normaliser"; }
# The excerpt of a command against the table's section for a program's run.
calls() {
	trace=$(excerpt "$1")
	[ -n "$trace" ] || { fail "$1: no calls shown"; return; }
	want=$(awk -v run="== $2" -v mine="$order " -v theirs="$other_order " '$0 == run { f = 1; next }
		/^== / { f = 0 } index($0, theirs) == 1 { next } index($0, mine) == 1 { $0 = substr($0, 4) } f' "$table")
	# A line marked "? " is made by some C libraries and not by others.
	optional=$(printf "%s\n" "$want" | sed -n 's/^? //p')
	want=$(printf "%s\n" "$want" | grep -v '^? ')
	got=$(printf "%s\n" "$trace" | normalise | grep -vxF -e "$optional")
	[ "$got" = "$want" ] || fail "$1: not the calls in the table:
$(diff <(printf "%s\n" "$want") <(printf "%s\n" "$got") | sed -n 's/^[<>]/  &/p')"
}
table=$(dirname "$0")/calls.txt
# The host's byte order, as od reads a word: the table's "le " or "be " lines.
order=le other_order=be
[ "$(printf '\1\0\0\0' | od -A n -t u4 | tr -d ' ')" = 1 ] || order=be other_order=le
# Where the programs run (scripts/how-it-runs): the other word size's, if
# they run natively, are traced beside these; if not, one sentence says why.
ours=$("$1/scripts/how-it-runs" "$TOUR_TOOLS/hole") theirs=""
[ -z "$TOUR_TOOLS_OTHER" ] || theirs=$("$1/scripts/how-it-runs" "$TOUR_TOOLS_OTHER/escribe")
case $theirs in
none:* | emulated:*)
	printf "%s\n" "$out" | grep -q "^The 32-bit build: [a-z]" ||
		fail "no word on why the 32-bit calls are not shown"
	;;
esac
# Each picture against the run that drew it: the calls in its trace, the
# lines its program printed. The Nth picture under a title, to its end.
picture() {
	printf "%s\n" "$out" | awk -v t="$1" -v n="${2:-1}" 'index($0, t) == 1 { f = (++seen == n) } f && /^$/ { exit } f'
}
result() { excerpt "$1" | sed -n -E "s/^    $2.* = ([^ ]+)( .*)?\$/\1/p"; }
traced=false
if [ "$ours" = native ] && strace -o /dev/null true 2>/dev/null; then
	traced=true
fi
if $traced; then
	picture "datos: 1025 bytes" | grep -qE '^ 0 +400 +1024 +1025$' || fail "graba's picture: no 0 400 1024 1025"
	picture "datos: 1025 bytes" | grep -qF " a[0]=10000 to a[99]=10099, as read back" ||
		fail "graba's picture: not the integers read back"
	address=$(result "lee datos" "mmap2?\(NULL, 1024,")
	picture "datos, 1025 bytes, mapped PROT_READ at $address" | grep -q . || fail "lee's picture: not at $address"
	address=$(result "escribe datos" "mmap2?\(NULL, 1024,")
	picture "datos: 1025 bytes" 2 | grep -qF "shared at $address:" || fail "escribe's picture: not at $address"
	picture "datos: 1025 bytes" 2 | grep -qF "Write calls on the file: 1, the stretch" ||
		fail "escribe's picture: not one write"
	ret=$(result "vigila p1 p2" "p?select")
	fifos=$(picture "The FIFOs")
	if ! grep -qE "^ p2 +fd 4 .* ready$" <<<"$fifos" || ! grep -qE "^ p1 .* not ready$" <<<"$fifos" ||
		! grep -qF "(a writer wrote 5 bytes into it)" <<<"$fifos" || ! grep -qF "ret=$ret:" <<<"$fifos"; then
		fail "vigila's picture: not ready as its select said"
	fi
	got=$(picture "letras: 12 bytes" | sed -n -E 's/^ [0-9]+: [a-z]+ \(([0-9]+)\).*/\1/p')
	want=$(excerpt "hereda letras" | sed -n -E 's/^    ([0-9]+) (read\(3, |<\.\.\. read resumed>)".*/\1/p')
	[ -n "$got" ] || fail "hereda's picture: no reads"
	picture "letras: 12 bytes" | grep -qE "^ child: process [0-9]+," || fail "hereda's picture: no child"
	[ "$got" = "$want" ] || fail "hereda's picture: reads by $got, the trace's by $want"
	seek=$(excerpt "hole hueco" | sed -n -E 's/^    (_ll|l)seek\(3, ([0-9]+),.*/\2/p')
	read -r first second <<<"$(result "hole hueco" "write\(3," | tr '\n' ' ')"
	picture "hueco, " | grep -qE "^ 0 +$first +$seek +$((seek + second))\$" ||
		fail "hole's picture: not 0 $first $seek $((seek + second))"
	uno=$(printf "%s\n" "$out" | sed -n 's/^i-node \([0-9]*\), uno$/\1/p' | head -n 1)
	picture "carpeta: " | grep -qE " i-node $uno +\(2 names, one inode\)$" || fail "inodos's picture: uno is not $uno"
else
	[ "$(printf "%s\n" "$out" | grep -c -e '^(No picture of' -e '^ (The mapped window is not drawn')" -eq 4 ] ||
		fail "not one line for each picture that needs the calls"
fi
if [ -n "$sanitized" ]; then
	echo "tour: the calls are not compared with the table: the sanitizer runtime makes calls of its own"
elif $traced; then
	for run in "graba datos" "lee datos" "escribe datos" "vigila p1 p2" "hereda letras" \
		"hole hueco" "inodos carpeta"; do
		calls "$run" "$run"
	done
	if [ "$theirs" = native ]; then
		# Both word sizes make the same calls, under the names each has.
		calls "$TOUR_TOOLS/escribe datos" "escribe datos"
		calls "$TOUR_TOOLS_OTHER/escribe datos" "escribe datos"
		both=$(excerpt "$TOUR_TOOLS/escribe datos")$(excerpt "$TOUR_TOOLS_OTHER/escribe datos")
		for call in '    _llseek(3' '    mmap2('; do
			printf "%s\n" "$both" | grep -qF "$call" || fail "the two word sizes: no $call"
		done
	fi
else
	traces=7
	case $theirs in native) traces=9 ;; ?*) traces=8 ;; esac
	shown=$(printf "%s\n" "$out" | grep -c '^(The calls are not shown: ')
	[ "$shown" -eq $traces ] || fail "$shown of $traces traces say why they are missing"
fi

# In Spanish, as on a minimal Debian where LANGUAGE alone is set: the same
# runs, and every sentence of the tour's own in Spanish.
# shellcheck source=tests/spanish.sh
. "$(dirname "$0")/spanish.sh"
spanish=$(env -u LC_ALL -u LC_MESSAGES -u LANG LANGUAGE=es "${tour[@]}" 2>&1) || fail "in Spanish: status $?"
for expect in "Escrito el arreglo al file datos" "Hay datos ret=1 en p2" "Leyo 3 bytes <jkl>" "Hecho."; do
	printf "%s\n" "$spanish" | grep -qF -- "$expect" || fail "in Spanish, missing: $expect"
done
english=$(english_left "$spanish")
[ -z "$english" ] || fail "left in English: $english"

# Once in a real terminal: there the headings and commands are coloured.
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
[ $status -eq 0 ] || printf "%s\n" "$out"
exit $status
