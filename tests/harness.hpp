// SPDX-License-Identifier: ISC
// Runs the built programs as processes and looks at what they leave behind.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools.hpp"

struct Result {
	std::string out{};
	std::string err{};
	int status = -1; // exit status, or -1 when a signal ended the process
	int signal = 0;
	std::string trace{}; // what strace wrote, with its aligning blanks squeezed to one
};

struct Options {
	std::string cwd{};            // where the program starts; the scratch folder by default
	std::vector<int> closed{};    // standard descriptors to close before exec
	std::string stdout_path{};    // standard output to this file instead of a pipe
	rlim_t fsize = RLIM_INFINITY; // RLIMIT_FSIZE, with SIGXFSZ ignored
	bool unprivileged = false;    // as uid and gid 65534 when the tests run as root
	bool no_argv = false;         // an empty argument list
	std::vector<std::string> strace{}; // run under strace with these options (-f, -e, -P)
	std::function<void()> in_child{};  // last setup in the child, just before exec
};

// The path of a program of this build (or of the folder that LLAMADAS_TOOLS
// names), or name itself when it is a path.
std::string tool(const std::string &name);

// A file of llamadas's data, as the programs' llamadas finds it: the table
// of calls, the recorded traces.
std::string data(const std::string &name);

// Runs a program with its arguments (argument zero is the path of the
// program), through llamadas's own runner.
Result run(const std::string &name, const std::vector<std::string> &args, const Options &opt = {});

// How this machine runs a program of this build, as llamadas finds it.
How how_it_runs(const std::string &program);

// Why strace cannot trace this build's programs here (not installed, ptrace
// refused, as in a container without the capability, or the programs run
// under user-mode emulation, where it would trace the emulator), or "".
const std::string &untraceable();

// Why a case with these options cannot run here, or nothing where it can:
// not where it needs strace and strace cannot trace, nor where it sets a
// file size limit and a program of this build cannot start under one (the
// sanitizers under user-mode emulation, which keeps the process's memory
// map in a file).
std::string why_not_here(const Options &opt);
bool runs_here(const Options &opt);

// The rows of a table that could not be made here, and why; a test that
// left any out ends as skipped with their reasons, not as passed.
struct LeftOut {
	std::string rows;
	void add(const std::string &what, const std::string &why)
	{
		rows += (rows.empty() ? "" : "; ") + what + ": " + why;
	}
};
#define SKIP_IF_LEFT_OUT(left)                                                                     \
	do {                                                                                       \
		if (!(left).rows.empty())                                                          \
			GTEST_SKIP() << "not made here: " << (left).rows;                          \
	} while (0)

// Ends a test that needs strace, as skipped with the reason, where it cannot trace.
#define SKIP_UNLESS_TRACEABLE()                                                                    \
	do {                                                                                       \
		if (!untraceable().empty())                                                        \
			GTEST_SKIP() << untraceable();                                             \
	} while (0)

// How many times the regular expression matches in text.
long matches(const std::string &text, const std::string &regex);

// A text's lines joined, every run of blanks and newlines made one blank:
// what llamadas folded at some width, found whatever the width.
std::string unfolded(const std::string &text);

std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &bytes, mode_t mode = 0644);
bool as_root();

// A folder nested some 3000 bytes deep under dir, in names of 200 bytes:
// far past any fixed message buffer, still under PATH_MAX.
std::string deep_folder(const std::string &dir);
// One byte more than a name may have: File name too long.
inline const std::string too_long_name(256, 'n');

// A new folder for one test, removed with all it holds when the test ends.
struct Scratch {
	std::string dir;
	Scratch();
	~Scratch();
	Scratch(const Scratch &) = delete;
	Scratch &operator=(const Scratch &) = delete;
	std::string operator/(const std::string &name) const
	{
		return dir + "/" + name;
	}
};
