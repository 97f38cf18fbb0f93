// SPDX-License-Identifier: ISC
// graba: stores the integer array into a file with plain write calls, one
// element at a time, and says so on standard output.
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "common.hpp"

int main(int argc, char *argv[])
{
	if (argc != 2)
		array_usage(argv, "graba");
	prepare_std_streams();
	const char *path = argv[1];

	const int fd = prepare_for_writing(path);
	// One write per element: each advances the offset by four bytes, so
	// element i lands at offset 4 * i.
	for (int i = 0; i < element_count; i++) {
		const std::int32_t value = first_value + i;
		xwrite(fd, &value, sizeof value, path);
	}

	std::printf("Escrito el arreglo al file %s\n", path);
	xflush();
	close(fd);
	return 0;
}
