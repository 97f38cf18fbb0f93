// SPDX-License-Identifier: ISC
// vigila: waits once, for at most ten seconds, until either of two named
// pipes is ready to read (it holds data, or its last writer closed it), and
// says which.
#include <fcntl.h>
#include <sys/select.h>

#include <cstdio>

#include "common.hpp"

int main(int argc, char *argv[])
{
	if (argc != 3)
		usage(argv, "vigila", " <pipe1> <pipe2>");
	prepare_std_streams();

	int fd[2];
	for (int k = 0; k < 2; k++) {
		const char *path = argv[1 + k];
		// Without O_NONBLOCK the open of a FIFO would wait for a writer.
		// O_EXCL without O_CREAT refuses a block device that is in use.
		fd[k] = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_EXCL);
		if (fd[k] == -1)
			die("Al abrir el pipe ", path, 1);
		// FD_SET on a descriptor past the set's capacity would write
		// outside it.
		if (fd[k] >= FD_SETSIZE)
			fail("Descriptor demasiado alto para select: ", path, "", 1);
	}

	fd_set readable;
	FD_ZERO(&readable);
	FD_SET(fd[0], &readable);
	FD_SET(fd[1], &readable);
	timeval timeout{10, 0};
	const int ready = select(FD_SETSIZE, &readable, nullptr, nullptr, &timeout);
	if (ready == -1)
		die("Fallo el select ", 2);

	if (ready == 0) {
		std::puts("El select dio time out!");
	} else {
		std::printf("Hay datos ret=%d en", ready);
		for (int k = 0; k < 2; k++)
			if (FD_ISSET(fd[k], &readable))
				std::printf(" %s", argv[1 + k]);
		std::putchar('\n');
	}
	xflush();
	return 0;
}
