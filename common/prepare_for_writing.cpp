// SPDX-License-Identifier: ISC
#include <fcntl.h>

#include "common.hpp"

int prepare_for_writing(const char *path)
{
	// No O_TRUNC: an existing file keeps its length and everything past the array.
	const int fd = open(path, O_RDWR | O_CREAT, array_mode);
	if (fd == -1)
		die("Al abrir el archivo ", 2);

	// The stretch byte makes the file at least window_length + 1 bytes long,
	// so every page of the window is backed by the file: stores into a mapping
	// of it then neither fault nor vanish.
	const char zero = 0;
	xlseek(fd, stretch_offset, path);
	xwrite(fd, &zero, 1, path);
	xlseek(fd, 0, path);
	return fd;
}
