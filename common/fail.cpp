// SPDX-License-Identifier: ISC
#include <cstdio>
#include <cstdlib>

#include "common.hpp"

void fail(const char *text, const char *path, const char *tail, int status)
{
	// One string, so that the unbuffered standard error gets it in one
	// write; built by the C library, so that no program needs libstdc++.
	char *line = nullptr;
	if (asprintf(&line, "%s%s%s\n", text, path, tail) == -1) {
		std::fprintf(stderr, "%s%s%s\n", text, path, tail);
		std::exit(status);
	}
	std::fputs(line, stderr);
	std::exit(status);
}
