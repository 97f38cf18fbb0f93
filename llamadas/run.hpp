// SPDX-License-Identifier: ISC
// Running the programs, the commands as typed and strace, as child
// processes: each in a process group of its own, so that whatever a
// command leaves in the background is found, given a few seconds, and
// ended.
#pragma once

#include <csignal>
#include <string>
#include <vector>

// Where a child's standard output or error goes.
enum class Sink { inherit, capture, null, file };

struct Spawn {
	std::vector<std::string> argv;
	std::string cwd{};
	Sink out = Sink::inherit;
	Sink err = Sink::inherit;
	std::string out_path{}; // for Sink::file
	std::string err_path{};
	bool err_to_out = false;        // 2>&1, after standard output is set
	unsigned sleep_first = 0;       // seconds to wait in the child before exec
	bool no_leak_detection = false; // LeakSanitizer, in a sanitized build, refuses ptrace
};

struct Ran {
	int status = -1; // as a shell gives it: the exit status, or 128 + the signal
	int signal = 0;  // the signal that ended it, or 0
	std::string out{}, err{};
	std::string exec_error{}; // why exec failed, or ""
};

// The signal that asked llamadas to stop (SIGINT, SIGTERM, SIGHUP, or
// SIGPIPE when its reader went away), or 0.
extern volatile std::sig_atomic_t stop_signal;
// Catches those signals, so that the scratch folder and the children go
// first; makes llamadas the reaper of what its children leave behind.
void prepare_to_run();
// Ends llamadas as that signal would have, once everything is cleaned up.
[[noreturn]] void stop_now();

// A child started in a process group of its own, or why it could not be.
struct Child {
	int pid = -1;
	std::string exec_error{};
};
Child start(const Spawn &spawn, int capture_out = -1, int capture_err = -1);
// Waits for a child started with start(); then gives what it left in the
// background (its process group) up to seconds to end, and kills the rest.
Ran finish(const Child &child, double seconds = 5);
// start() and finish() in one, with what it printed captured where asked.
Ran run(const Spawn &spawn);
// A command line through /bin/sh in a folder, output to the terminal.
Ran shell(const std::string &command, const std::string &cwd);

// The path of a program on PATH, or "".
std::string on_path(const std::string &name);

// How this machine runs a program: "native", "emulated: WHY" or "none:
// WHY", as scripts/how-it-runs says, by running it once.
std::string how_program_runs(const std::string &program);

// What the tour and the quiz know once the programs' folder is checked.
struct Tools {
	std::string folder;        // the seven programs
	std::string other{};       // the other word size's, or ""
	std::string other_how{};   // how_program_runs of the other's escribe
	std::string untraceable{}; // why the calls cannot be traced here, or ""
};
// Checks the folder: it holds the seven programs and each runs (with no
// argument it prints its usage line). Otherwise says why in one line and
// gives false. Puts the folder first on PATH.
bool use_tools(Tools &tools);
