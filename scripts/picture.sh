# shellcheck shell=bash
# SPDX-License-Identifier: ISC
# Pictures of what one run did, drawn from what it left: the calls that
# strace recorded in a trace file, the file's bytes and length, the lines a
# program printed. The tour and the quiz source it after learner.sh, whose
# colours it uses. Nothing in a picture is fixed but its shape: another run,
# or a changed program, draws another picture. At most 78 columns;
# box-drawing characters where the locale's character set is UTF-8, plain
# ASCII otherwise. Their words are in the reader's language; the words in
# a box are kept free of accents, since awk may count a letter's bytes.
# shellcheck disable=SC2154 # bold and reset come from learner.sh
# shellcheck disable=SC2016,SC2034 # eval_gettext fills in the variables that a text names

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
	local file=$1 size first last zeros stretch kept="" labels
	size=$(stat -c %s "$1")
	first=$(od -A n -t d4 -N 4 "$1" | tr -d ' ')
	last=$(od -A n -t d4 -j 396 -N 4 "$1" | tr -d ' ')
	zeros=$(od -A n -t x1 -v -j 400 -N 624 "$1" | tr -d ' 0\n')
	stretch=$(od -A n -t u1 -j 1024 -N 1 "$1" | tr -d ' ')
	[ "$size" -le 1025 ] || kept=" $size"
	printf '%s%s%s\n' "$bold" "$(eval_gettext '$file: $size bytes')" "$reset"
	if [ -z "$zeros" ]; then
		labels="a[0]..a[99]|$(gettext 'zeros')|$stretch"
	else
		labels="a[0]..a[99]|$(gettext 'not zeros')|$stretch"
	fi
	[ -z "$kept" ] || labels="$labels|$(gettext 'kept')"
	pic_strip "0 400 1024 1025$kept" "$labels" 60
	if [ -z "$zeros" ]; then
		say ' a[0]=$first to a[99]=$last, as read back; 400 to 1023 zero; at 1024 the stretch byte ($stretch).'
	else
		say ' a[0]=$first to a[99]=$last, as read back; 400 to 1023 not all zero; at 1024 the stretch byte ($stretch).'
	fi
	[ $# -ge 2 ] || return 0
	if [ ! -s "$2" ]; then
		say ' (The mapped window is not drawn: the calls were not traced.)'
		return
	fi
	local length prot address writes
	read -r length prot address < <(pic_mapping "$2")
	writes=$(pic_calls "$2" | grep -c '^write(3, ' || true)
	if [ -n "${length:-}" ]; then
		say ' The window [0, $length), mapped $prot and shared at $address:'
		pic_strip "0 $length" "$(gettext 'the integers, stored into memory')" 60 | sed 1d
	fi
	if [ -n "${length:-}" ] && [ "$writes" -eq 1 ]; then
		say " Write calls on the file: 1, the stretch byte's: no write carried the array."
	else
		say ' Write calls on the file: $writes.'
	fi
}

# lee's window: the mapping that the trace shows, over the file, and where
# an element lies in it.
pic_window() { # file trace
	if [ ! -s "$2" ]; then
		say '(No picture of the mapping: the calls were not traced.)'
		return
	fi
	local file=$1 size length prot address element
	read -r length prot address < <(pic_mapping "$2")
	if [ -z "${length:-}" ]; then
		say '(No picture of the mapping: the trace shows no mapping of the file.)'
		return
	fi
	size=$(stat -c %s "$1")
	printf '%s%s%s\n' "$bold" "$(eval_gettext '$file, $size bytes, mapped $prot at $address')" "$reset"
	pic_strip "0 4 396 400 $length" "a[0]|a[1] .. a[98]|a[99]|$(gettext 'the rest, not read')" 50
	element=$(printf '0x%x' $((address + 396)))
	say ' a[k] lies at offset 4k: a[99] at 396, at address $element.'
}

# vigila's select: each FIFO as the run left it, from the trace of the
# writer beside it if there is one (the data it wrote, or its close alone),
# whether select marked it ready, and ret.
pic_select() { # trace [writer's trace]
	if [ ! -s "$1" ]; then
		say '(No picture of the select: the calls were not traced.)'
		return
	fi
	printf '%s%s%s\n' "$bold" "$(gettext 'The FIFOs as the run left them, and what select saw')" "$reset"
	local wrote returned
	# xgettext:c-format
	wrote=$(gettext 'a writer wrote %d bytes into it')
	# xgettext:c-format
	returned=$(gettext 'select returned ret=%s: the number of ready descriptors.')
	{
		[ -z "${2:-}" ] || pic_calls "$2" | sed 's/^/writer: /'
		pic_calls "$1"
	} | awk -v chars="$pic_chars" -v writer="${2:-}" \
	    -v closed="$(gettext 'a writer opened it and closed it, writing nothing')" \
	    -v wrote="$wrote" -v returned="$returned" \
	    -v none="$(gettext 'no writer: no data, no close')" \
	    -v is_ready="$(gettext 'ready')" -v not_ready="$(gettext 'not ready')" '
		/^writer: open(at)?\(.*O_(WRONLY|RDWR).* = [0-9]+$/ {
			path = $0; sub(/^[^"]*"/, "", path); sub(/".*/, "", path); opened = path
			state[path] = closed
		}
		/^writer: write\(.* = [1-9][0-9]*$/ && opened != "" { state[opened] = sprintf(wrote, $NF) }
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
				    index(ready, " " fds[i] " ") ? is_ready : not_ready
				if (paths[i] in state) printf "           (%s)\n", state[paths[i]]
				else if (writer != "") printf "           (%s)\n", none
			}
			printf " " returned "\n", ret
		}'
}

# hereda's reads: the file's bytes, each read's slice labelled in the order
# the reads ended with the process that made it, and the one offset they
# moved; from a trace of both processes (strace -f).
pic_reads() { # file trace
	if [ ! -s "$2" ]; then
		say '(No picture of the reads: the calls were not traced.)'
		return
	fi
	local file=$1 size drawn one many made
	size=$(stat -c %s "$1")
	# TRANSLATORS: the read's number, parent or child, its process id, the
	# bytes it read, and ", before the fork" or nothing.
	# xgettext:c-format
	one=$(gettext '%d: %s (%s) read %d byte%s')
	# xgettext:c-format
	many=$(gettext '%d: %s (%s) read %d bytes%s')
	# xgettext:c-format
	made=$(gettext 'child: process %s, made by the fork; the offset ended at %d')
	drawn=$(pic_calls "$2" | awk -v bold="$bold" -v reset="$reset" \
	    -v title="$(eval_gettext '$file: $size bytes, one offset for parent and child')" \
	    -v parent_word="$(gettext 'parent')" -v child_word="$(gettext 'child')" \
	    -v one="$one" -v many="$many" -v made="$made" -v before_fork="$(gettext ', before the fork')" '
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
			printf "%s%s%s\n", bold, title, reset
			at = 0; offs = "0"; labels = ""
			for (i = 1; i <= n; i++) {
				if (count[i] == 0) continue
				at += count[i]; offs = offs " " at
				labels = labels (labels == "" ? "" : "|") i " " bytes[i]
			}
			print offs "\t" labels
			for (i = 1; i <= n; i++)
				printf " " (count[i] == 1 ? one : many) "\n", i, who[i] == parent ? parent_word : child_word,
				    who[i], count[i], before[i] ? before_fork : ""
			printf " " made "\n", child, at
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
	local file=$1 size blocks ranges
	size=$(stat -c %s "$1") blocks=$(stat -c %b "$1")
	printf '%s%s%s\n' "$bold" \
	    "$(eval_gettext '$file, $size bytes: data and a hole; $blocks blocks of 512 bytes allocated')" "$reset"
	# One byte a line, as a number; a range of data is labelled with its
	# bytes where they are few and printable.
	ranges=$(od -A n -t u1 -v "$1" | tr -s ' ' '\n' | sed '/^$/d' | awk -v size="$size" \
	    -v hole="$(gettext 'zeros: the hole')" -v data="$(gettext 'data')" '
		BEGIN { for (i = 32; i < 127; i++) ch[i] = sprintf("%c", i) }
		{
			zero = ($1 == 0)
			if (NR == 1 || zero != last) { offs = offs (NR == 1 ? "" : " ") NR - 1; text[++n] = ""; kind[n] = zero }
			text[n] = text[n] (($1 in ch) ? ch[$1] : "?"); last = zero
		}
		END {
			print offs " " size
			for (i = 1; i <= n; i++)
				printf "%s%s", (i > 1 ? "|" : ""), kind[i] ? hole : (length(text[i]) <= 16 ? text[i] : data)
		}')
	pic_strip "${ranges%%$'\n'*}" "${ranges#*$'\n'}" 50
	say ' The seek skipped the hole: never written, it reads as zeros.'
}

# inodos's lines: each name pointing at the inode number its entry carries;
# names of one inode are drawn together, pointing at the same number.
pic_names() { # directory output-of-inodos
	local directory=$1 together
	# xgettext:c-format
	together=$(gettext '(%d names, one inode)')
	printf '%s%s%s\n' "$bold" "$(eval_gettext '$directory: each entry, with the inode it names')" "$reset"
	awk -v chars="$pic_chars" -v together="$together" '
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
						    c[1], c[9], order[i], (k > 1 ? "   " sprintf(together, k) : "")
					else
						printf " %-12s %s%s\n", each[j], c[1], j < k ? c[2] : c[6]
			}
		}' "$2"
}
