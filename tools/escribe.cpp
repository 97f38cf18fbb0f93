// SPDX-License-Identifier: ISC
// escribe: stores the integer array into a file through a shared writable
// mapping of its first window_length bytes; the stores reach the file through
// the mapping, with no write call.
#include <fcntl.h>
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
	// The stretch byte makes the window part of the file, but where a block
	// is smaller than the window the array's blocks may still be a hole, and
	// a store into a hole that a full file system cannot fill dies of SIGBUS.
	// Reserving them now fails cleanly, with the real error, before anything
	// is stored. A file system that cannot reserve, or a file that is not a
	// regular one, is left to the mapping as before.
	if (fallocate(fd, 0, 0, static_cast<off_t>(window_length)) == -1 && errno != EOPNOTSUPP &&
	    errno != ENODEV)
		die("Al escribir el archivo ", path, 1);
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
