// SPDX-License-Identifier: ISC
// The calls shown by the tour, on standard input, in the form of
// tests/calls.txt, through the one name table: tour_test.sh compares them.
#include <iostream>
#include <string>
#include <vector>

#include "calls.hpp"

int main()
{
	std::vector<std::string> lines;
	std::string line;
	while (std::getline(std::cin, line))
		lines.push_back(line);
	for (const std::string &l : normalise(lines))
		std::cout << l << '\n';
	return 0;
}
