// SPDX-License-Identifier: ISC
#include <unistd.h>

#include <cerrno>

#include "common.hpp"

void xwrite(int fd, const void *buf, std::size_t len, const char *path)
{
	const char *p = static_cast<const char *>(buf);
	// Loops because write may store fewer than len bytes: with len 10 and a first write of 4, p
	// moves 4 ahead and 6 remain for the next call. EINTR retries the same bytes.
	while (len > 0) {
		const ssize_t n = write(fd, p, len);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0) {
			if (n == 0) // no error number, yet no progress either
				errno = EIO;
			die("Al escribir el archivo ", path, 1);
		}
		p += n;
		len -= static_cast<std::size_t>(n);
	}
}

void xlseek(int fd, off_t offset, const char *path)
{
	if (lseek(fd, offset, SEEK_SET) == -1)
		die("Al escribir el archivo ", path, 1);
}
