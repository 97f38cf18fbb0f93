# shellcheck shell=bash
# SPDX-License-Identifier: ISC
# Pictures of what one run did, drawn from what it left: the calls that
# strace recorded in a trace file, the file's bytes and length, the lines a
# program printed. The tour and the quiz source it after learner.sh, whose
# colours it uses. Nothing in a picture is fixed but its shape: another run,
# or a changed program, draws another picture. At most 78 columns;
# box-drawing characters where the locale's character set is UTF-8, plain
# ASCII otherwise.
# shellcheck disable=SC2154 # bold and reset come from learner.sh

# Line, side, the four corners, the two tees and an arrow.
if [ "$(locale charmap 2>/dev/null)" = UTF-8 ]; then
	pic_chars="─ │ ┌ ┐ └ ┘ ┬ ┴ →"
else
	pic_chars="- | + + + + + + >"
fi

# A trace's lines with strace's aligning blanks squeezed out.
pic_calls() { sed -E 's/ +(= |\?$)/ \1/' "$1"; }

# The file's shared mapping in a trace: its length, protection and address.
pic_mapping() { # trace
	pic_calls "$1" |
		sed -n -E 's/^mmap2?\(NULL, ([0-9]+), ([A-Z_|]+), MAP_SHARED, 3, 0\) = (0x[0-9a-f]+)$/\1 \2 \3/p'
}

# Draws a strip of byte ranges over a line of their offsets: OFFSETS are the
# boundaries, from the first byte to the end, and LABELS ("|" between them)
# name the ranges. Each range takes its share of COLUMNS, and is never too
# narrow for its label or for the offset at its end.
pic_strip() { # offsets labels columns
	awk -v offs="$1" -v labels="$2" -v cols="$3" -v chars="$pic_chars" '
		function rep(s, k,  r) { r = ""; while (k-- > 0) r = r s; return r }
		BEGIN {
			split(chars, c, " "); n = split(offs, o, " "); split(labels, l, "|")
			for (i = 1; i < n; i++) {
				w[i] = int((o[i + 1] - o[i]) * cols / (o[n] - o[1]) + 0.5)
				if (w[i] < length(l[i]) + 2) w[i] = length(l[i]) + 2
				if (w[i] < length(o[i + 1]) + 1) w[i] = length(o[i + 1]) + 1
			}
			at = 0; line = ""
			top = c[3]; mid = c[2]; bottom = c[5]
			for (i = 1; i <= n; i++) {
				line = line rep(" ", at - length(line)) o[i]
				if (i == n) break
				at += w[i] + 1
				top = top rep(c[1], w[i]) (i < n - 1 ? c[7] : c[4])
				mid = mid sprintf(" %-" (w[i] - 1) "s", l[i]) c[2]
				bottom = bottom rep(c[1], w[i]) (i < n - 1 ? c[8] : c[6])
			}
			printf " %s\n %s\n %s\n %s\n", line, top, mid, bottom
		}'
}

# The integer array file: the 100 integers as read back, the zeros, the
# stretch byte and the length; given the writer's trace, also the window it
# mapped over the file and the writes that reached the file.
pic_array() { # file [trace]
	local size first last zeros stretch kept=""
	size=$(stat -c %s "$1")
	first=$(od -A n -t d4 -N 4 "$1" | tr -d ' ')
	last=$(od -A n -t d4 -j 396 -N 4 "$1" | tr -d ' ')
	zeros=$(od -A n -t x1 -v -j 400 -N 624 "$1" | tr -d ' 0\n')
	stretch=$(od -A n -t u1 -j 1024 -N 1 "$1" | tr -d ' ')
	[ "$size" -le 1025 ] || kept=" $size"
	printf '%s%s: %d bytes%s\n' "$bold" "$1" "$size" "$reset"
	pic_strip "0 400 1024 1025$kept" "a[0]..a[99]|${zeros:+not }zeros|$stretch${kept:+|kept}" 60
	echo " a[0]=$first to a[99]=$last, as read back; 400 to 1023 ${zeros:+not all }zero;"
	echo " at 1024 the stretch byte ($stretch)."
	[ $# -ge 2 ] || return 0
	if [ ! -s "$2" ]; then
		echo " (The mapped window is not drawn: the calls were not traced.)"
		return
	fi
	local length prot address writes
	read -r length prot address < <(pic_mapping "$2")
	writes=$(pic_calls "$2" | grep -c '^write(3, ' || true)
	if [ -n "${length:-}" ]; then
		echo " The window [0, $length), mapped $prot and shared at $address:"
		pic_strip "0 $length" "the integers, stored into memory" 60 | sed 1d
	fi
	echo " Write calls on the file: $writes$([ -z "${length:-}" ] || [ "$writes" -ne 1 ] ||
		echo ", the stretch byte's: no write carried the array")."
}

# lee's window: the mapping that the trace shows, over the file, and where
# an element lies in it.
pic_window() { # file trace
	if [ ! -s "$2" ]; then
		echo "(No picture of the mapping: the calls were not traced.)"
		return
	fi
	local length prot address
	read -r length prot address < <(pic_mapping "$2")
	if [ -z "${length:-}" ]; then
		echo "(No picture of the mapping: the trace shows no mapping of the file.)"
		return
	fi
	printf '%s%s, %d bytes, mapped %s at %s%s\n' "$bold" "$1" "$(stat -c %s "$1")" "$prot" "$address" "$reset"
	pic_strip "0 4 396 400 $length" "a[0]|a[1] .. a[98]|a[99]|the rest, not read" 50
	printf ' a[k] lies at offset 4k: a[99] at 396, at address 0x%x.\n' $((address + 396))
}

# vigila's select: each FIFO as the run left it, from the trace of the
# writer beside it if there is one (the data it wrote, or its close alone),
# whether select marked it ready, and ret.
pic_select() { # trace [writer's trace]
	if [ ! -s "$1" ]; then
		echo "(No picture of the select: the calls were not traced.)"
		return
	fi
	printf '%sThe FIFOs as the run left them, and what select saw%s\n' "$bold" "$reset"
	{
		[ -z "${2:-}" ] || pic_calls "$2" | sed 's/^/writer: /'
		pic_calls "$1"
	} | awk -v chars="$pic_chars" -v writer="${2:-}" '
		/^writer: open(at)?\(.*O_(WRONLY|RDWR).* = [0-9]+$/ {
			path = $0; sub(/^[^"]*"/, "", path); sub(/".*/, "", path); opened = path
			state[path] = "a writer opened it and closed it, writing nothing"
		}
		/^writer: write\(.* = [1-9][0-9]*$/ && opened != "" { state[opened] = "a writer wrote " $NF " bytes into it" }
		/^open(at)?\((AT_FDCWD, )?"[^"]*", O_RDONLY[A-Z_|]*O_NONBLOCK.* = [0-9]+$/ {
			path = $0; sub(/^[^"]*"/, "", path); sub(/".*/, "", path)
			paths[++n] = path; fds[n] = $NF
		}
		/^(_new|p)?select[0-9_a-z]*\(/ {
			ret = $0; sub(/.* = /, "", ret); sub(/ .*/, "", ret)
			ready = $0
			if (sub(/.*\(in \[/, "", ready)) sub(/\].*/, "", ready); else ready = ""
			ready = " " ready " "
		}
		END {
			split(chars, c, " ")
			for (i = 1; i <= n; i++) {
				printf " %-6s fd %-2s %s%s %s\n", paths[i], fds[i], c[1], c[9],
				    index(ready, " " fds[i] " ") ? "ready" : "not ready"
				if (paths[i] in state) printf "           (%s)\n", state[paths[i]]
				else if (writer != "") printf "           (%s)\n", "no writer: no data, no close"
			}
			printf " select returned ret=%s: the number of ready descriptors.\n", ret
		}'
}

# hereda's reads: the file's bytes, each read's slice labelled in the order
# the reads ended with the process that made it, and the one offset they
# moved; from a trace of both processes (strace -f).
pic_reads() { # file trace
	if [ ! -s "$2" ]; then
		echo "(No picture of the reads: the calls were not traced.)"
		return
	fi
	local size
	size=$(stat -c %s "$1")
	local drawn
	drawn=$(pic_calls "$2" | awk -v size="$size" -v file="$1" -v bold="$bold" -v reset="$reset" '
		NR == 1 { parent = $1 }
		# The fork, begun, and ended (whole, or resumed after the child cut in).
		/ (clone3?|v?fork)\(/ { forked = 1 }
		/ ((clone3?|v?fork)\(|<\.\.\. (clone3?|v?fork) resumed>).* = [0-9]+$/ { child = $NF }
		/ (read\(3, |<\.\.\. read resumed>)".*", 3\) = -?[0-9]+$/ {
			got = $NF; if (got < 0) got = 0
			text = $0; sub(/^[^"]*"/, "", text); sub(/", 3\) = -?[0-9]+$/, "", text)
			who[++n] = $1; count[n] = got; bytes[n] = text; before[n] = !forked
		}
		END {
			printf "%s%s: %d bytes, one offset for parent and child%s\n", bold, file, size, reset
			at = 0; offs = "0"; labels = ""
			for (i = 1; i <= n; i++) {
				if (count[i] == 0) continue
				at += count[i]; offs = offs " " at
				labels = labels (labels == "" ? "" : "|") i " " bytes[i]
			}
			print offs "\t" labels
			for (i = 1; i <= n; i++)
				printf " %d: %s (%s) read %d byte%s%s\n", i, who[i] == parent ? "parent" : "child",
				    who[i], count[i], count[i] == 1 ? "" : "s", before[i] ? ", before the fork" : ""
			printf " child: process %s, made by the fork; the offset ended at %d\n", child, at
		}')
	local strip
	strip=$(sed -n 2p <<<"$drawn")
	head -n 1 <<<"$drawn"
	pic_strip "${strip%%$'\t'*}" "${strip#*$'\t'}" 40
	tail -n +3 <<<"$drawn"
}

# hole's file: where its bytes are data and where zeros that were never
# written, from the bytes themselves, and the blocks that the file system
# gave it.
pic_hole() { # file
	local size ranges
	size=$(stat -c %s "$1")
	printf '%s%s, %d bytes: data and a hole; %s blocks of 512 bytes allocated%s\n' "$bold" "$1" \
	    "$size" "$(stat -c %b "$1")" "$reset"
	# One byte a line, as a number; a range of data is labelled with its
	# bytes where they are few and printable.
	ranges=$(od -A n -t u1 -v "$1" | tr -s ' ' '\n' | sed '/^$/d' | awk -v size="$size" '
		BEGIN { for (i = 32; i < 127; i++) ch[i] = sprintf("%c", i) }
		{
			zero = ($1 == 0)
			if (NR == 1 || zero != last) { offs = offs (NR == 1 ? "" : " ") NR - 1; text[++n] = ""; kind[n] = zero }
			text[n] = text[n] (($1 in ch) ? ch[$1] : "?"); last = zero
		}
		END {
			print offs " " size
			for (i = 1; i <= n; i++)
				printf "%s%s", (i > 1 ? "|" : ""), kind[i] ? "zeros: the hole" : (length(text[i]) <= 16 ? text[i] : "data")
		}')
	pic_strip "${ranges%%$'\n'*}" "${ranges#*$'\n'}" 50
	echo " The seek skipped the hole: never written, it reads as zeros."
}

# inodos's lines: each name pointing at the inode number its entry carries;
# names of one inode are drawn together, pointing at the same number.
pic_names() { # directory output-of-inodos
	printf '%s%s: each entry, with the inode it names%s\n' "$bold" "$1" "$reset"
	awk -v chars="$pic_chars" '
		BEGIN { split(chars, c, " ") }
		match($0, /^i-node [0-9]+, /) {
			ino = substr($0, 8, RLENGTH - 9); name = substr($0, RLENGTH + 1)
			if (!(ino in names)) order[++n] = ino
			names[ino] = names[ino] (names[ino] == "" ? "" : "\n") name; count[ino]++
		}
		END {
			for (i = 1; i <= n; i++) {
				k = split(names[order[i]], each, "\n")
				for (j = 1; j <= k; j++)
					if (j == 1)
						printf " %-12s %s%s%s%s i-node %s%s\n", each[j], c[1], (k > 1 ? c[7] : c[1]),
						    c[1], c[9], order[i], (k > 1 ? "   (" k " names, one inode)" : "")
					else
						printf " %-12s %s%s\n", each[j], c[1], j < k ? c[2] : c[6]
			}
		}' "$2"
}
