// SPDX-License-Identifier: ISC
// lee: maps the first window_length bytes of an integer array file read-only
// and prints its first 100 integers, ten to a line.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iterator>

#include "common.hpp"

int main(int argc, char *argv[])
{
	if (argc != 2)
		array_usage(argv, "lee");
	prepare_std_streams();
	const char *path = argv[1];

	const int fd = open(path, O_RDONLY);
	if (fd == -1)
		die("Al abrir el archivo ", 2);
	// Words past the end of a short file would read as zeros that are not in
	// it, and an empty file would fault on the first read; say so instead.
	struct stat st;
	if (fstat(fd, &st) == -1)
		die("fstat", 1);
	if (S_ISREG(st.st_mode) && st.st_size < array_bytes)
		fail("El archivo ", path, " tiene menos de 400 bytes", 1);

	void *window = mmap(nullptr, window_length, PROT_READ, MAP_SHARED, fd, 0);
	if (window == MAP_FAILED)
		die("mmap", 1);
	// The mapping stays valid without the descriptor.
	close(fd);

	// Each line is assembled with to_chars and written whole: a hundred
	// printf conversions would cost more than all the calls above. A fixed
	// buffer, not std::string, so that lee needs nothing of libstdc++: ten
	// elements of at most "a[99]=-2147483648, " each fit with room to spare.
	const auto *element = static_cast<const std::int32_t *>(window);
	char line[256];
	char *end = line;
	auto append = [&end](const char *text) {
		while (*text != '\0')
			*end++ = *text++;
	};
	auto append_number = [&end, &line](std::int32_t n) {
		end = std::to_chars(end, std::end(line), n).ptr;
	};
	for (int i = 0; i < element_count; i++) {
		append("a[");
		append_number(i);
		append("]=");
		append_number(element[i]);
		append(", ");
		if (i % 10 == 9) {
			append("\n");
			std::fwrite(line, 1, static_cast<std::size_t>(end - line), stdout);
			xflush();
			end = line;
		}
	}

	munmap(window, window_length);
	return 0;
}
