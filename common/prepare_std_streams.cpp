// SPDX-License-Identifier: ISC
#include <fcntl.h>
#include <poll.h>

#include <cstdio>

#include "common.hpp"

void prepare_std_streams()
{
	// One call finds which of the three are closed: poll marks them POLLNVAL.
	pollfd fds[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
	if (poll(fds, 3, 0) != -1) {
		for (const pollfd &p : fds) {
			if ((p.revents & POLLNVAL) == 0)
				continue;
			// open returns the lowest free number, which is this one. An
			// O_PATH descriptor can be neither read nor written: output
			// sent to it fails with Bad file descriptor, as on the closed one.
			open("/", O_PATH);
		}
	}

	// Every line is flushed as soon as it ends, so a fixed buffer serves
	// terminals, pipes and files alike; stdio then has no need to ask what
	// standard output is, nor to allocate.
	static char buffer[BUFSIZ];
	std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}
