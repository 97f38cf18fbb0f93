#include <fcntl.h>

#include <cerrno>

#include "common.hpp"

void reserve_std_descriptors()
{
	for (int fd = 0; fd <= 2; fd++) {
		if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
			continue;
		// An O_PATH descriptor can be neither read nor written: output sent
		// to it fails with Bad file descriptor, just as on the closed one.
		// open returns the lowest free number, which is this one.
		open("/", O_PATH);
	}
}
