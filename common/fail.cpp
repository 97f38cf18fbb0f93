// SPDX-License-Identifier: ISC
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common.hpp"

void fail(const char *text, const char *path, const char *tail, int status)
{
	// One string, so that the unbuffered standard error gets it in one write.
	const std::string line = std::string(text) + path + tail + '\n';
	std::fputs(line.c_str(), stderr);
	std::exit(status);
}
