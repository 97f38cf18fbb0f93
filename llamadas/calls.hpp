// SPDX-License-Identifier: ISC
// The system calls as strace names them on each machine and word size, in
// one table, and what the tour, the pictures and the tests do with a trace.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One call of the programs and every name a kernel gives it: the first is
// the name the table of calls (tests/calls.txt) uses.
struct CallNames {
	const char *call;
	std::vector<const char *> names;
};
const std::vector<CallNames> &call_names();

// Every name of a call, by its table name.
const std::vector<const char *> &names_of(std::string_view call);
// The table's name for a call's name as strace printed it, or the name
// itself where the table does not list it.
std::string_view generic_call(std::string_view name);
// Whether a trace line is a call of that table name, under any of its names.
bool is_call(std::string_view line, std::string_view call);
// The names of a call for strace -e trace=, each marked "?" (not every
// machine has every name): "?open,?openat,?creat".
std::string strace_names(std::string_view call);

// A trace's lines with strace's aligning blanks squeezed out, and the
// blanks after a process identifier (strace -f) made one.
std::string squeeze(std::string_view trace);
// The program's own part of a squeezed trace: from its first own call, the
// poll that finds which standard descriptors are closed, to its end. Empty
// where the trace never reached it.
std::vector<std::string> own_part(std::string_view squeezed);
// Lines as the tour shows them: a run of more than four calls of one shape
// (the same but for quoted strings) keeps its first two and last two, and
// one line says how many were left out, in left_out (with a %d).
std::vector<std::string> elide(const std::vector<std::string> &lines, std::string_view left_out);

// A regular expression (ECMAScript) for any of a call's names:
// "(?:mmap|mmap2)".
std::string call_pattern(std::string_view call);

// A call's name in a trace line: its first word, after a process
// identifier if there is one.
std::string_view call_name(std::string_view line);
// What a call returned: the word after " = ".
std::string returned(std::string_view line);
// The first quoted string in a line, without its quotes.
std::string first_quoted(std::string_view line);

// The lines as tests/calls.txt writes them, whatever machine or word size
// made them: each name mapped to the table's, and what varies from run to
// run masked (addresses, process identifiers, inode numbers, time left).
// Lines with process identifiers (strace -f) become the parent's, then the
// child's, each marked, and a call that the other process cut in two is
// joined again.
std::vector<std::string> normalise(const std::vector<std::string> &lines);
