// SPDX-License-Identifier: ISC
// hole: makes a 50-byte file whose bytes 10 to 39 were never written; they
// form a hole, which reads back as zero bytes.
#include <fcntl.h>
#include <unistd.h>

#include "common.hpp"

int main(int argc, char *argv[])
{
	if (argc != 2)
		usage(argv, "hole", " <archivo>");
	prepare_std_streams();
	const char *path = argv[1];

	// creat truncates an existing file, so nothing of its old content is
	// left in the hole.
	const int fd = creat(path, 0666);
	if (fd == -1)
		die("Al crear el archivo ", path, 1);
	xwrite(fd, "abcdefghij", 10, path);
	// Seeking past the end writes nothing; the next write leaves the gap.
	xlseek(fd, 40, path);
	xwrite(fd, "ABCDEFGHIJ", 10, path);
	if (close(fd) == -1)
		die("Al escribir el archivo ", path, 1);
	return 0;
}
