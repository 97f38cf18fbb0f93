// lee: maps the first window_length bytes of an integer array file read-only
// and prints its first 100 integers, ten to a line.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "common.hpp"

int main(int argc, char *argv[])
{
	if (argc != 2)
		array_usage(argv, "lee");
	reserve_std_descriptors();
	const char *path = argv[1];

	const int fd = open(path, O_RDONLY);
	if (fd == -1)
		die("Al abrir el archivo ", 2);
	void *window = mmap(nullptr, window_length, PROT_READ, MAP_SHARED, fd, 0);
	if (window == MAP_FAILED)
		die("mmap", 1);

	// Words past the end of a short file would read as zeros that are not in
	// it, and an empty file would fault on the first read; say so instead.
	struct stat st;
	if (fstat(fd, &st) == -1)
		die("fstat", 1);
	// The mapping stays valid without the descriptor.
	close(fd);
	if (S_ISREG(st.st_mode) && st.st_size < array_bytes) {
		const std::string message =
		    std::string("El archivo ") + path + " tiene menos de 400 bytes\n";
		std::fputs(message.c_str(), stderr);
		return 1;
	}

	const auto *element = static_cast<const std::int32_t *>(window);
	for (int i = 0; i < element_count; i++) {
		std::printf("a[%d]=%d, ", i, element[i]);
		if (i % 10 == 9) {
			std::putchar('\n');
			xflush();
		}
	}

	munmap(window, window_length);
	return 0;
}
