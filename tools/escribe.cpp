// SPDX-License-Identifier: ISC
// escribe: stores the integer array into a file through a shared writable
// mapping of its first window_length bytes; the stores reach the file through
// the mapping, with no write call.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "common.hpp"

int main(int argc, char *argv[])
{
	if (argc != 2)
		array_usage(argv, "escribe");
	prepare_std_streams();
	const char *path = argv[1];

	const int fd = prepare_for_writing(path);
	void *window = mmap(nullptr, window_length, PROT_WRITE, MAP_SHARED, fd, 0);
	// The mapping keeps its own reference to the file, so the descriptor can
	// go at once; the mapping's error number must survive a failing close.
	const int mmap_errno = errno;
	close(fd);
	if (window == MAP_FAILED) {
		errno = mmap_errno;
		die("mmap", 1);
	}

	auto *element = static_cast<std::int32_t *>(window);
	for (int i = 0; i < element_count; i++)
		element[i] = first_value + i;

	std::puts("Escrito el arreglo al memory-mapped file");
	xflush();
	// No msync: unmapping a shared mapping leaves the stores in the page
	// cache, where every later reader of the file sees them.
	munmap(window, window_length);
	return 0;
}
