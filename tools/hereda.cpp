// SPDX-License-Identifier: ISC
// hereda: reads a file three bytes at a time from a parent and from the child
// it forks; the reads continue one another because both processes share one
// open file, and with it one file offset.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "common.hpp"

int main(int argc, char *argv[])
{
	if (argc != 2)
		usage(argv, "hereda", " <archivo>");
	prepare_std_streams();
	const char *path = argv[1];

	const int fd = open(path, O_RDONLY);
	if (fd == -1)
		die("Al abrir el archivo ", path, 1);

	// Three bytes and the zero that makes them a string. A failed read
	// leaves the buffer as it was, and its line shows the count -1.
	char buf[4] = {};
	auto read_and_report = [&](const char *label) {
		const ssize_t n = read(fd, buf, 3);
		if (n >= 0)
			buf[n] = '\0';
		std::printf("%s%d Leyo %zd bytes <%s>\n", label, static_cast<int>(getpid()), n,
		            buf);
		// One flush per line: the two processes' lines never mix.
		xflush();
	};

	// Flushed before the fork, or the child would inherit the line in its
	// copy of the buffer and print it a second time.
	read_and_report("1) El proceso ");
	const pid_t child = fork();
	if (child == -1)
		die("fork", 1);
	if (child == 0) {
		read_and_report("h) El proceso ");
		return 0;
	}
	read_and_report("p) El proceso ");
	read_and_report("4) El proceso ");
	close(fd);
	return 0;
}
