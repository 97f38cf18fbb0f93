// SPDX-License-Identifier: ISC
// The floor: the same calls as each program, written in plain C and linked
// the same way (against the shared C library, or static where the programs
// are), with no checks. What a program costs above its twin is the cost of
// how it is written, not of the calls it exists to show.
//
// Usage: floor PROGRAM OPERAND...; "floor" alone makes no call at all.
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

static char out[4096];

static int prepared(const char *path)
{
	const int fd = open(path, O_RDWR | O_CREAT, 0600);
	lseek(fd, 1024, SEEK_SET);
	write(fd, "", 1);
	lseek(fd, 0, SEEK_SET);
	return fd;
}

static void report(const char *label, int fd)
{
	char buf[4] = {0};
	const ssize_t n = read(fd, buf, 3);
	printf("%s%d Leyo %zd bytes <%s>\n", label, (int)getpid(), n, buf);
	fflush(stdout);
}

int main(int argc, char *argv[])
{
	if (argc < 3)
		return 0;
	struct pollfd std[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
	poll(std, 3, 0);
	setvbuf(stdout, out, _IOFBF, sizeof out);
	const char *what = argv[1], *path = argv[2];
	if (strcmp(what, "graba") == 0) {
		const int fd = prepared(path);
		for (int32_t i = 0; i < 100; i++) {
			const int32_t v = 10000 + i;
			write(fd, &v, sizeof v);
		}
		printf("Escrito el arreglo al file %s\n", path);
		fflush(stdout);
		close(fd);
	} else if (strcmp(what, "escribe") == 0) {
		const int fd = prepared(path);
		fallocate(fd, 0, 0, 1024);
		int32_t *a = mmap(NULL, 1024, PROT_WRITE, MAP_SHARED, fd, 0);
		close(fd);
		for (int32_t i = 0; i < 100; i++)
			a[i] = 10000 + i;
		puts("Escrito el arreglo al memory-mapped file");
		fflush(stdout);
		munmap(a, 1024);
	} else if (strcmp(what, "lee") == 0) {
		const int fd = open(path, O_RDONLY);
		struct stat st;
		fstat(fd, &st);
		const int32_t *a = mmap(NULL, 1024, PROT_READ, MAP_SHARED, fd, 0);
		close(fd);
		for (int i = 0; i < 100; i += 10) {
			for (int j = i; j < i + 10; j++)
				printf("a[%d]=%d, ", j, a[j]);
			putchar('\n');
			fflush(stdout);
		}
		munmap((void *)a, 1024);
	} else if (strcmp(what, "vigila") == 0 && argc > 3) {
		const int a = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
		const int b = open(argv[3], O_RDONLY | O_NONBLOCK | O_NOCTTY);
		fd_set set;
		FD_ZERO(&set);
		FD_SET(a, &set);
		FD_SET(b, &set);
		struct timeval timeout = {10, 0};
		printf("Hay datos ret=%d en\n", select(FD_SETSIZE, &set, NULL, NULL, &timeout));
		fflush(stdout);
	} else if (strcmp(what, "hereda") == 0) {
		const int fd = open(path, O_RDONLY);
		report("1) El proceso ", fd);
		if (fork() == 0) {
			report("h) El proceso ", fd);
			return 0;
		}
		report("p) El proceso ", fd);
		report("4) El proceso ", fd);
		close(fd);
	} else if (strcmp(what, "hole") == 0) {
		const int fd = creat(path, 0666);
		write(fd, "abcdefghij", 10);
		lseek(fd, 40, SEEK_SET);
		write(fd, "ABCDEFGHIJ", 10);
		close(fd);
	} else if (strcmp(what, "inodos") == 0) {
		DIR *dir = opendir(path);
		for (struct dirent *e; (e = readdir(dir)) != NULL;) {
			printf("i-node %llu, %s\n", (unsigned long long)e->d_ino, e->d_name);
			fflush(stdout);
		}
	}
	return 0;
}
