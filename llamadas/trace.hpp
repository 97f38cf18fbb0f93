// SPDX-License-Identifier: ISC
// A trace as strace writes it, read once into calls: who made each one, its
// name, its arguments, what it returned. The system calls have other names
// on other machines and word sizes; one table holds them all.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One call of the programs and every name a kernel gives it: the first is
// the name the table of calls (calls.txt) uses.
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
// The names of a call for strace -e trace=, each marked "?" (not every
// machine has every name): "?open,?openat,?creat".
std::string strace_names(std::string_view call);
// A regular expression (ECMAScript) for any of a call's names:
// "(?:mmap|mmap2)".
std::string call_pattern(std::string_view call);

// One line of a trace. A call has a name; any other line (a signal, a
// process's exit) keeps its text in event.
struct Call {
	std::string pid{};    // strace -f's process identifier, or ""
	std::string name{};   // as strace printed it: openat, _llseek, pselect6
	std::string args{};   // what stands between the parentheses, as printed
	std::string result{}; // after the =: 3, -1, ?, 0x7f3a...
	std::string rest{};   // after the result: ENOENT (No such file...), (Timeout)
	std::string event{};  // +++ exited with 0 +++, --- SIGCHLD {...} ---
	bool joined = false;  // strace -f split it in two, and it is one here again

	// The table's name for it: open for openat or creat.
	std::string_view call() const;
	// Whether it is that call of the table, under any of its names.
	bool is(std::string_view table_call) const;
	// Its arguments one by one, split where strace separates them.
	std::vector<std::string> arguments() const;
	// The k-th argument, or "" where there are fewer.
	std::string argument(std::size_t k) const;
	// The first quoted string in its arguments, unquoted but not unescaped.
	std::string quoted() const;
	bool failed() const;
	// The error's name where it failed (ENOENT), its text (No such file or
	// directory), or "".
	std::string error() const;
	std::string error_text() const;
	// The result as a number, or fallback where it is none.
	long long number(long long fallback = -1) const;
	// The line as strace would print it, its aligning blanks squeezed out;
	// with its process identifier where it has one.
	std::string line(bool with_pid = true) const;
};

// A trace's calls, each split call joined again.
std::vector<Call> read_trace(std::string_view trace);
// The trace's text with strace's aligning blanks squeezed out, a line a call
// as strace printed it (split calls stay split).
std::string squeeze(std::string_view trace);

// Where the program's own part begins: at its first own call, the poll
// that finds which standard descriptors are closed; or, in a program that
// makes none, at its first call after the C library's start-up. The
// trace's size where it never got there.
std::size_t own_start(const std::vector<Call> &calls);
// Whether own_start() found the poll.
bool starts_with_poll(const std::vector<Call> &calls);
std::vector<Call> own_part(const std::vector<Call> &calls);

// The calls as shown: a run of more than four calls of one shape (the same
// but for quoted strings) keeps its first two and last two; a line between
// says how many were left out, in left_out (a $count in it).
struct Shown {
	Call call{};              // empty for the line that says what was left out
	std::size_t left_out = 0; // how many, on that line
};
std::vector<Shown> elide(const std::vector<Call> &calls);
