#!/bin/sh
# SPDX-License-Identifier: ISC
# Each program is linked as Debian's Policy asks, against the shared C
# library, and against nothing else: each library more is loaded at every
# start. The C library's own loader may be named beside it, as riscv64's C
# library names it in every program it links: that is the program's
# interpreter, loaded at every start already.
# Usage: libc_only.sh PROGRAM...
set -u
status=0
for program; do
	loader=$(readelf -l "$program" | sed -n 's|.*Requesting program interpreter: .*/\(.*\)\]$|\1|p')
	needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
	others=$(printf '%s\n' "$needed" | grep -vxF "$loader")
	if [ "$others" != libc.so.6 ]; then
		printf '%s needs more than the C library:\n%s\n' "$program" "$needed"
		status=1
	fi
done
exit $status
