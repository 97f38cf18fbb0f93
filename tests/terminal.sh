# shellcheck shell=bash
# SPDX-License-Identifier: ISC
# A terminal for a test, sourced by the tests that need one: a tmux server of
# its own, which goes with the test however the test ends, killed by a time
# limit included. Such a kill reaches neither a trap nor the server, which
# has left the test's process tree, so the server watches the test's process
# itself and ends once it is gone; what runs in the terminal is bounded too.
# The pane's command runs in bash whatever the user's shell: dash, an
# ordinary user's /bin/sh, dies of a Ctrl-C meant for the command under
# test, before it can say that the command ended.

# Runs a command line in a new terminal, for SECONDS at most; NAME is
# signalled (tmux wait-for NAME) when it ends, and its screen stays to be
# read. Sets sock, the server's socket.
terminal() { # seconds name command
	sock=$(mktemp -u "${TMPDIR:-/tmp}/terminal.XXXXXX")
	printf 'set -g history-limit 10000\nset -g remain-on-exit on\nset -g default-terminal screen\nset -g default-shell /bin/bash\n' >"$sock.conf"
	tmux -S "$sock" -f "$sock.conf" new-session -d -x 150 -y 50 \
	    "timeout --foreground $1 bash -c $(printf %q "$3"); tmux -S $(printf %q "$sock") wait-for -S $2"
	tmux -S "$sock" new-window -d \
	    "while kill -0 $$ 2>/dev/null; do sleep 1; done; tmux -S $(printf %q "$sock") kill-server"
	rm -f "$sock.conf"
}

# What the terminal shows, with its colours, from the top of its history.
terminal_screen() { tmux -S "$sock" capture-pane -t 0 -p -e -S - -E -; }

terminal_end() { tmux -S "$sock" kill-server 2>/dev/null || true; }
