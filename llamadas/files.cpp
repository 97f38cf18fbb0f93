// SPDX-License-Identifier: ISC
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

#include "learner.hpp"

bool host_little_endian()
{
	const std::uint32_t one = 1;
	unsigned char first = 0;
	std::memcpy(&first, &one, 1);
	return first == 1;
}

std::string read_bytes(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream s;
	s << in.rdbuf();
	return s.str();
}
