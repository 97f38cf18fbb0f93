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
#include <string>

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
	// printf conversions would cost more than all the calls above.
	const auto *element = static_cast<const std::int32_t *>(window);
	std::string line;
	auto append_number = [&line](std::int32_t n) {
		char digits[sizeof "-2147483648"];
		line.append(digits, std::to_chars(std::begin(digits), std::end(digits), n).ptr);
	};
	for (int i = 0; i < element_count; i++) {
		line += "a[";
		append_number(i);
		line += "]=";
		append_number(element[i]);
		line += ", ";
		if (i % 10 == 9) {
			line += '\n';
			std::fwrite(line.data(), 1, line.size(), stdout);
			xflush();
			line.clear();
		}
	}

	munmap(window, window_length);
	return 0;
}
