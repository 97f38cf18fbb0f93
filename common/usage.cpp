// SPDX-License-Identifier: ISC
#include "common.hpp"

// With an empty argument list argv[0] is the terminating null pointer.
void usage(char *const argv[], const char *own_name, const char *operands)
{
	fail("uso: ", argv[0] != nullptr ? argv[0] : own_name, operands, 1);
}

void array_usage(char *const argv[], const char *own_name)
{
	fail("Uso: ", argv[0] != nullptr ? argv[0] : own_name, " <archivo>", 2);
}
