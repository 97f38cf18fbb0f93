// SPDX-License-Identifier: ISC
// What each program's run is meant to do: the table of calls (calls.txt),
// written in one form for every machine, word size and byte order, and a
// run's calls put into that form to be compared with it.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "trace.hpp"

// A run's section of the table, for one byte order: the lines every C
// library makes, and those that only some make (marked "? " there).
struct Section {
	std::vector<std::string> want;
	std::set<std::string> optional;
};
// The section of the table's text headed "== run" ("== hole hueco").
Section section(const std::string &table, std::string_view run, bool little_endian);

// The lines that say how many calls were left out, in the table's form.
std::string left_out_line(std::size_t count);

// A run's own part, as the tour shows it, in the table's form, whatever
// machine or word size made it: each name mapped to the table's, and what
// varies from run to run masked (addresses, process identifiers, inode
// numbers, time left). The calls of two processes (strace -f) become the
// parent's, then the child's, each marked.
std::vector<std::string> table_form(const std::vector<Call> &calls);
// The same lines as strace wrote them, one for each of table_form's.
std::vector<std::string> as_made(const std::vector<Call> &calls);

// Two runs' lines in the table's form, aligned: each row a line of both, of
// the first only, or of the second only; a line of each that stand where
// the other's does and name one call are one row, changed.
struct Row {
	enum Kind { same, first, second, changed } kind;
	std::string one{}, two{};
};
std::vector<Row> align(const std::vector<std::string> &one, const std::vector<std::string> &two);

// How a run's lines in the table's form differ from the section, line by
// line in the order of the run: the section's optional lines are never
// missed.
struct Difference {
	enum Kind { missing, added, changed } kind;
	std::string expected{}; // for missing and changed
	std::string got{};      // for added and changed
};
std::vector<Difference> differences(const Section &s, const std::vector<std::string> &got);
