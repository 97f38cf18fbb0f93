#include <cstdio>
#include <cstdlib>
#include <string>

#include "common.hpp"

namespace
{

[[noreturn]] void usage_line(const char *prefix, char *const argv[], const char *own_name,
                             const char *operands, int status)
{
	// One string, so that the unbuffered standard error gets it in one write.
	std::string line = prefix;
	line += argv[0] != nullptr ? argv[0] : own_name;
	line += operands;
	line += '\n';
	std::fputs(line.c_str(), stderr);
	std::fflush(stderr);
	std::exit(status);
}

} // namespace

void usage(char *const argv[], const char *own_name, const char *operands)
{
	usage_line("uso: ", argv, own_name, operands, 1);
}

void array_usage(char *const argv[], const char *own_name)
{
	usage_line("Uso: ", argv, own_name, " <archivo>", 2);
}
