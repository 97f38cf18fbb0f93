#!/bin/bash
# SPDX-License-Identifier: ISC
# The tour runs every program, shows the calls each one made, ends with
# status 0 and leaves nothing behind; colour only on a terminal.
# Usage: tour_test.sh SOURCEDIR TOOLSDIR; OTHER_TOOLS_DIR may name the other
# word size's build, whose calls the tour then shows beside this one's.
set -eu
# From a shell a program's first descriptor is 3; ctest leaves its log open
# there, which would shift every descriptor in the traces.
for fd in $(ls /proc/$$/fd); do
	[ "$fd" -le 2 ] || eval "exec $fd>&-"
done
export TOUR_TOOLS="$2" TOUR_TOOLS_OTHER="${OTHER_TOOLS_DIR:-}"
out=$("$1/scripts/tour" 2>&1) || { printf "%s\n" "$out"; echo "tour: status $?"; exit 1; }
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
[ -n "$scratch" ] && [ ! -e "$scratch" ] || fail "scratch folder left: $scratch"
printf "%s\n" "$out" | grep -q "$(printf '\033')" && fail "colour through a pipe"

# The calls shown after "$ strace ... $1": the indented lines that follow.
excerpt() {
	printf "%s\n" "$out" | awk -v cmd=" $1 " 'index($0, "$ strace ") == 1 && index($0 " ", cmd) { f = 1; next }
		f && /^    / { seen = 1; print; next } seen { exit }'
}
# Program, command, then what its excerpt must hold (extended regular
# expressions, one per argument; a leading ! for what it must not).
calls() {
	program=$1 trace=$(excerpt "$2")
	shift 2
	[ -n "$trace" ] || { fail "$program: no calls shown"; return; }
	printf "%s\n" "$trace" | head -n 1 | grep -q '^ *\([0-9]* \)\{0,1\}poll(' || fail "$program: not cut at its first own call"
	printf "%s\n" "$trace" | grep -q 'exit_group' || fail "$program: not shown to its exit"
	for want in "$@"; do
		case $want in
		!*) ! printf "%s\n" "$trace" | grep -Eq -- "${want#!}" || fail "$program: shows ${want#!}" ;;
		*) printf "%s\n" "$trace" | grep -Eq -- "$want" || fail "$program: does not show $want" ;;
		esac
	done
}
if strace -o /dev/null true 2>/dev/null; then
	calls graba "graba datos" '"datos", O_RDWR\|O_CREAT.*, 0600\) = 3' "4\) = 4
    \.\.\. 96 more calls like these, left out \.\.\."
	calls lee "lee datos" 'mmap2?\(NULL, 1024, PROT_READ, MAP_SHARED, 3, 0\) = 0x[0-9a-f]+$' '!read\('
	calls escribe "escribe datos" "mmap2?\(NULL, 1024, PROT_WRITE, MAP_SHARED, 3, 0\) = 0x[0-9a-f]+
    close\(3\)"
	excerpt "escribe datos" | sed '1,/mmap/d' | grep -q 'write(3' && fail "escribe: writes the array"
	calls vigila "vigila p1 p2" 'select[a-z0-9_]*\(1024, \[3 4\], NULL, NULL, \{tv_sec=10, .* = 1 \(in \[4\]'
	calls hereda "hereda letras" '^    [0-9]+ clone' '^    [0-9]+ .*"jkl", 3\) = 3'
	calls hole "hole hueco" 'write\(3, "abcdefghij", 10\)' 'seek\(3, 40'
	calls inodos "inodos carpeta" 'getdents64\(3, .* /\* 4 entries \*/'
	if [ -n "$TOUR_TOOLS_OTHER" ]; then
		both=$(excerpt "$TOUR_TOOLS/escribe datos")$(excerpt "$TOUR_TOOLS_OTHER/escribe datos")
		for call in '    lseek(3' '    mmap(' '    _llseek(3' '    mmap2('; do
			printf "%s\n" "$both" | grep -qF "$call" || fail "the two word sizes: no $call"
		done
	fi
else
	traces=7
	[ -z "$TOUR_TOOLS_OTHER" ] || traces=9
	shown=$(printf "%s\n" "$out" | grep -c '^(The calls are not shown: strace ')
	[ "$shown" -eq $traces ] || fail "$shown of $traces traces say why they are missing"
fi

# Once in a real terminal: there the headings and commands are coloured.
if command -v tmux >/dev/null; then
	sock=$(mktemp -u /tmp/tour-tmux.XXXXXX)
	conf=$sock.conf
	printf 'set -g history-limit 10000\nset -g remain-on-exit on\nset -g default-terminal screen\n' >"$conf"
	tmux -S "$sock" -f "$conf" new-session -d -x 150 -y 50 \
	    "'$1/scripts/tour'; tmux -S '$sock' wait-for -S tour"
	timeout 120 tmux -S "$sock" wait-for tour || fail "the tour did not end in a terminal"
	screen=$(tmux -S "$sock" capture-pane -p -e -S - -E -)
	tmux -S "$sock" kill-server
	rm -f "$sock" "$conf"
	printf "%s\n" "$screen" | grep -q "$(printf '\033\\[1m')== graba" || fail "no colour on a terminal"
	printf "%s\n" "$screen" | grep -qF "Done." || fail "the tour did not reach its end in a terminal"
fi
[ $status -eq 0 ] || printf "%s\n" "$out"
exit $status
