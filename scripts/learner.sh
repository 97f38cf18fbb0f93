# SPDX-License-Identifier: ISC
# What the tour and the quiz share, sourced by both: why the calls cannot be
# shown here, if they cannot, and the colours and folded sentences of their
# output.

# strace needs ptrace, which a container without the capability or
# user-mode emulation refuses; untraceable then says why.
untraceable=""
if ! command -v strace >/dev/null; then
	untraceable="strace is not installed"
elif ! why=$(strace -o /dev/null true 2>&1); then
	untraceable="strace cannot trace here: $(echo "$why" | head -n 1)"
fi

# Colour only on a terminal.
bold="" cmd="" reset=""
if [ -t 1 ]; then
	bold=$(tput bold 2>/dev/null || true)
	cmd=$(tput setaf 6 2>/dev/null || true)
	reset=$(tput sgr0 2>/dev/null || true)
fi
# fold -s leaves the blank it breaks at on the line it ends.
say() { printf '%s\n' "$*" | fold -s -w 78 | sed 's/ *$//'; }
