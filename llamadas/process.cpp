// SPDX-License-Identifier: ISC
#include "process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>

volatile std::sig_atomic_t stop_signal = 0;

namespace
{

std::vector<Variable> &as_started()
{
	static std::vector<Variable> variables;
	return variables;
}

void on_signal(int signal)
{
	stop_signal = signal;
}

void redirect(Sink sink, const std::string &path, int capture, int fd)
{
	int to = -1;
	switch (sink) {
	case Sink::inherit:
		return;
	case Sink::capture:
		to = capture;
		break;
	case Sink::null:
		to = open("/dev/null", O_WRONLY);
		break;
	case Sink::file:
		to = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		break;
	}
	if (to != -1 && to != fd)
		dup2(to, fd);
}

// From a shell a program's first descriptor is 3, as the tour and the quiz
// say; nothing that llamadas holds may shift it. Marked rather than closed,
// so that the report pipe stays open until the exec itself.
void close_the_rest()
{
	if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
		return;
	for (int fd = 3; fd < 1024; fd++)
		fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// The child's side of start(): never returns.
[[noreturn]] void become(const Spawn &spawn, int report, int capture_out, int capture_err)
{
	setpgid(0, 0);
	for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
		std::signal(signal, SIG_DFL);
	for (const Variable &v : as_started()) {
		if (v.value)
			setenv(v.name.c_str(), v.value->c_str(), 1);
		else
			unsetenv(v.name.c_str());
	}
	// The files to write into are named from the folder it runs in.
	if (!spawn.cwd.empty() && chdir(spawn.cwd.c_str()) != 0)
		_exit(126);
	const int null = open("/dev/null", O_RDONLY);
	dup2(null, 0);
	redirect(spawn.out, spawn.out_path, capture_out, 1);
	redirect(spawn.err, spawn.err_path, capture_err, 2);
	if (spawn.err_to_out)
		dup2(1, 2);
	if (spawn.no_leak_detection)
		setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
	close_the_rest();
	// What the caller sets up last, descriptors of its own included.
	if (spawn.in_child)
		spawn.in_child();
	if (spawn.sleep_first > 0)
		sleep(spawn.sleep_first);
	std::vector<char *> argv;
	argv.reserve(spawn.argv.size() + 1);
	for (const std::string &a : spawn.argv)
		argv.push_back(const_cast<char *>(a.c_str()));
	argv.push_back(nullptr);
	char *none[] = {nullptr};
	char **given = spawn.empty_argv ? none : argv.data();
	// A path is run as it is: execvp would hand a file the kernel cannot
	// run (a 32-bit program on a kernel without 32-bit support) to the
	// shell as a script, which hides why it did not start.
	if (std::strchr(argv[0], '/') != nullptr)
		execv(argv[0], given);
	else
		execvp(argv[0], given);
	const int error = errno;
	const char *why = std::strerror(error);
	std::signal(SIGPIPE, SIG_IGN);
	if (write(report, why, std::strlen(why)) < 0) {
		// Nothing more to say: the status tells it.
	}
	_exit(error == ENOENT ? 127 : 126);
}

double seconds_since(std::chrono::steady_clock::time_point from)
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// The child's status, waited for; killed, with its group, once limit
// seconds have gone (0: no limit) or llamadas is asked to stop.
int wait_for(int pid, double limit, bool &timed_out)
{
	const auto began = std::chrono::steady_clock::now();
	const timespec tick{0, 10'000'000};
	bool killed = false;
	int ws = 0;
	for (;;) {
		const bool late = limit > 0 && seconds_since(began) >= limit;
		if (!killed && (stop_signal != 0 || late)) {
			timed_out = stop_signal == 0;
			kill(-pid, SIGKILL);
			killed = true;
		}
		const int got = waitpid(pid, &ws, killed || limit <= 0 ? 0 : WNOHANG);
		if (got == pid || (got == -1 && errno != EINTR))
			return ws;
		if (got == 0)
			nanosleep(&tick, nullptr);
	}
}

} // namespace

void hand_over_environment(std::vector<Variable> variables)
{
	as_started() = std::move(variables);
}

void prepare_to_run()
{
	struct sigaction sa = {};
	sa.sa_handler = on_signal;
	sigemptyset(&sa.sa_mask);
	// No SA_RESTART: a wait ends at once, and llamadas cleans up. A reader
	// that went away (llamadas quiz | head) stops it the same way, rather
	// than killing it with its scratch folder left behind.
	for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
		sigaction(signal, &sa, nullptr);
	// A command's background writer, orphaned when its shell ends, comes
	// back to llamadas, which can then wait for it.
	prctl(PR_SET_CHILD_SUBREAPER, 1);
}

void stop_now()
{
	// What was said before the signal is kept, wherever it was going.
	std::fflush(stdout);
	const int signal = stop_signal;
	std::signal(signal, SIG_DFL);
	std::raise(signal);
	std::_Exit(128 + signal);
}

Child start(const Spawn &spawn, int capture_out, int capture_err)
{
	std::fflush(stdout);
	std::fflush(stderr);
	Child child;
	int report[2];
	if (pipe2(report, O_CLOEXEC) != 0) {
		child.exec_error = std::strerror(errno);
		return child;
	}
	const pid_t pid = fork();
	if (pid == 0)
		become(spawn, report[1], capture_out, capture_err);
	close(report[1]);
	if (pid == -1) {
		child.exec_error = std::strerror(errno);
		close(report[0]);
		return child;
	}
	setpgid(pid, pid);
	child.pid = pid;
	// The child's exec error, if any, comes back through report, which its
	// exec closes; a child that waits first is not waited for, since the
	// wait is what makes it a background writer.
	char buf[256];
	ssize_t n = 0;
	while (spawn.sleep_first == 0 && (n = read(report[0], buf, sizeof buf)) == -1 &&
	       errno == EINTR) {
	}
	close(report[0]);
	if (n > 0)
		child.exec_error.assign(buf, static_cast<std::size_t>(n));
	return child;
}

Ran finish(const Child &child, double seconds, double limit)
{
	Ran r;
	r.exec_error = child.exec_error;
	const int pid = child.pid;
	if (pid == -1) {
		r.status = 126;
		return r;
	}
	const int ws = wait_for(pid, limit, r.timed_out);
	if (WIFEXITED(ws)) {
		r.status = WEXITSTATUS(ws);
	} else if (WIFSIGNALED(ws)) {
		r.signal = WTERMSIG(ws);
		r.status = 128 + r.signal;
	}
	// What it left in the background: a few seconds, then killed. Only
	// what is this process's to reap is waited for: where llamadas is not
	// the reaper of orphans (the suite runs through here too), an orphan
	// belongs to another.
	const timespec tick{0, 20'000'000};
	for (double waited = 0; waited < seconds && stop_signal == 0; waited += 0.02) {
		pid_t got = 0;
		while ((got = waitpid(-pid, nullptr, WNOHANG)) > 0) {
		}
		if ((got == -1 && errno == ECHILD) || kill(-pid, 0) != 0)
			return r;
		nanosleep(&tick, nullptr);
	}
	kill(-pid, SIGKILL);
	while (waitpid(-pid, nullptr, 0) > 0 || errno == EINTR) {
	}
	return r;
}

Ran run(const Spawn &spawn, double limit)
{
	int out[2] = {-1, -1}, err[2] = {-1, -1};
	if (spawn.out == Sink::capture && pipe2(out, O_CLOEXEC) != 0)
		return Ran{};
	if (spawn.err == Sink::capture && pipe2(err, O_CLOEXEC) != 0)
		return Ran{};
	const Child child = start(spawn, out[1], err[1]);
	const auto began = std::chrono::steady_clock::now();
	std::string got[2];
	pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
	for (int k = 0; k < 2; k++)
		if (fds[k].fd != -1)
			close(k == 0 ? out[1] : err[1]);
	int open_pipes = (fds[0].fd != -1 ? 1 : 0) + (fds[1].fd != -1 ? 1 : 0);
	// A child that outlives its limit is ended by finish(); what it left in
	// the pipes is read first, as far as it got.
	while (open_pipes > 0 && stop_signal == 0) {
		const int wait_ms =
		    limit > 0 ? static_cast<int>(1000 * (limit - seconds_since(began))) + 1 : -1;
		if (limit > 0 && wait_ms <= 0)
			break;
		const int ready = poll(fds, 2, wait_ms);
		if (ready == -1 && errno == EINTR)
			continue;
		if (ready <= 0)
			break;
		for (int k = 0; k < 2; k++) {
			if (fds[k].fd < 0 || fds[k].revents == 0)
				continue;
			char buf[65536];
			const ssize_t n = read(fds[k].fd, buf, sizeof buf);
			if (n > 0) {
				got[k].append(buf, static_cast<std::size_t>(n));
			} else {
				close(fds[k].fd);
				fds[k].fd = -1;
				open_pipes--;
			}
		}
	}
	for (const pollfd &p : fds)
		if (p.fd >= 0)
			close(p.fd);
	Ran r = finish(child, 5, limit > 0 ? std::max(limit - seconds_since(began), 0.001) : 0);
	r.out = std::move(got[0]);
	r.err = std::move(got[1]);
	return r;
}

Ran shell(const std::string &command, const std::string &cwd)
{
	return run({.argv = {"/bin/sh", "-c", command}, .cwd = cwd});
}

std::string on_path(const std::string &name)
{
	const char *path = std::getenv("PATH");
	std::stringstream folders(path == nullptr ? "/usr/bin:/bin" : path);
	std::string folder;
	while (std::getline(folders, folder, ':')) {
		std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
		if (access(candidate.c_str(), X_OK) == 0)
			return candidate;
	}
	return {};
}
