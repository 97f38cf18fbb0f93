// SPDX-License-Identifier: ISC
#include <cstdio>

#include "common.hpp"

void xflush()
{
	// A terminal's line buffering may already have written the line; its
	// failure then shows only in the error indicator.
	if (std::fflush(stdout) == EOF || std::ferror(stdout))
		die("Al escribir la salida", 1);
}
