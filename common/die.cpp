// SPDX-License-Identifier: ISC
#include <cstdio>
#include <cstdlib>

#include "common.hpp"

void die(const char *text, int status)
{
	std::perror(text);
	std::exit(status);
}

void die(const char *text, const char *path, int status)
{
	// The C library's own allocation, not std::string: a program that needs
	// nothing of libstdc++ starts without loading it. Without memory the
	// report still comes, in two parts.
	char *joined = nullptr;
	if (asprintf(&joined, "%s%s", text, path) == -1) {
		std::fputs(text, stderr);
		die(path, status);
	}
	die(joined, status);
}
