// SPDX-License-Identifier: ISC
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common.hpp"

void die(const char *text, int status)
{
	std::perror(text);
	std::exit(status);
}

void die(const char *text, const char *path, int status)
{
	const std::string joined = std::string(text) + path;
	die(joined.c_str(), status);
}
