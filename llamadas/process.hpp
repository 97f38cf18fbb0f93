// SPDX-License-Identifier: ISC
// Running commands as child processes: each in a process group of its own,
// so that whatever a command leaves in the background is found, given a few
// seconds, and ended. Nothing here knows what the commands are or what is
// said about them.
#pragma once

#include <csignal>
#include <functional>
#include <optional>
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
	bool err_to_out = false;          // 2>&1, after standard output is set
	unsigned sleep_first = 0;         // seconds to wait in the child before exec
	bool no_leak_detection = false;   // LeakSanitizer, in a sanitized build, refuses ptrace
	bool empty_argv = false;          // exec with no argument at all, not even a name
	std::function<void()> in_child{}; // the child's last step before exec
};

struct Ran {
	int status = -1; // as a shell gives it: the exit status, or 128 + the signal
	int signal = 0;  // the signal that ended it, or 0
	std::string out{}, err{};
	std::string exec_error{}; // why exec failed, or ""
	bool timed_out = false;   // killed at the end of its time limit
};

// A variable as it was before llamadas changed it for itself: a value, or
// none where it was not set.
struct Variable {
	std::string name;
	std::optional<std::string> value;
};
// Every child gets these variables back as they were, whatever llamadas set
// for its own use since.
void hand_over_environment(std::vector<Variable> as_started);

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
// A child still running after limit seconds (0: no limit) is killed.
Ran finish(const Child &child, double seconds = 5, double limit = 0);
// start() and finish() in one, with what it printed captured where asked.
Ran run(const Spawn &spawn, double limit = 0);
// A command line through /bin/sh in a folder.
Ran shell(const std::string &command, const std::string &cwd);

// The path of a program on PATH, or "".
std::string on_path(const std::string &name);
