// SPDX-License-Identifier: ISC
#include "run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "text.hpp"

volatile std::sig_atomic_t stop_signal = 0;

static void on_signal(int signal)
{
	stop_signal = signal;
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
	const int signal = stop_signal;
	std::signal(signal, SIG_DFL);
	std::raise(signal);
	std::_Exit(128 + signal);
}

static void redirect(Sink sink, const std::string &path, int capture, int fd)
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
	if (pid != 0) {
		close(report[1]);
		if (pid == -1) {
			child.exec_error = std::strerror(errno);
			close(report[0]);
			return child;
		}
		setpgid(pid, pid);
		child.pid = pid;
		// The child's exec error, if any, comes back through report,
		// which its exec closes; a child that waits first is not waited
		// for, since the wait is what makes it a background writer.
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
	setpgid(0, 0);
	for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
		std::signal(signal, SIG_DFL);
	restore_environment();
	const int null = open("/dev/null", O_RDONLY);
	dup2(null, 0);
	redirect(spawn.out, spawn.out_path, capture_out, 1);
	redirect(spawn.err, spawn.err_path, capture_err, 2);
	if (spawn.err_to_out)
		dup2(1, 2);
	if (!spawn.cwd.empty() && chdir(spawn.cwd.c_str()) != 0)
		_exit(126);
	if (spawn.no_leak_detection)
		setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
	// From a shell a program's first descriptor is 3, as the tour and
	// the quiz say; nothing that llamadas was given may shift it.
	const int keep = report[1];
	for (int fd = 3; fd < 1024; fd++)
		if (fd != keep)
			close(fd);
	if (spawn.sleep_first > 0)
		sleep(spawn.sleep_first);
	std::vector<char *> argv;
	argv.reserve(spawn.argv.size() + 1);
	for (const std::string &a : spawn.argv)
		argv.push_back(const_cast<char *>(a.c_str()));
	argv.push_back(nullptr);
	// A path is run as it is: execvp would hand a file the kernel cannot
	// run (a 32-bit program on a kernel without 32-bit support) to the
	// shell as a script, which hides why it did not start.
	if (std::strchr(argv[0], '/') != nullptr)
		execv(argv[0], argv.data());
	else
		execvp(argv[0], argv.data());
	const int error = errno;
	const char *why = std::strerror(error);
	std::signal(SIGPIPE, SIG_IGN);
	if (write(keep, why, std::strlen(why)) < 0) {
		// Nothing more to say: the status tells it.
	}
	_exit(error == ENOENT ? 127 : 126);
}

Ran finish(const Child &child, double seconds)
{
	Ran r;
	r.exec_error = child.exec_error;
	const int pid = child.pid;
	if (pid == -1) {
		r.status = 126;
		return r;
	}
	int ws = 0;
	while (waitpid(pid, &ws, 0) == -1) {
		if (errno != EINTR)
			break;
		if (stop_signal != 0)
			kill(-pid, SIGKILL);
	}
	if (WIFEXITED(ws)) {
		r.status = WEXITSTATUS(ws);
	} else if (WIFSIGNALED(ws)) {
		r.signal = WTERMSIG(ws);
		r.status = 128 + r.signal;
	}
	// What it left in the background: a few seconds, then killed.
	const timespec tick{0, 20'000'000};
	for (double waited = 0; waited < seconds && stop_signal == 0; waited += 0.02) {
		while (waitpid(-pid, nullptr, WNOHANG) > 0) {
		}
		if (kill(-pid, 0) != 0)
			return r;
		nanosleep(&tick, nullptr);
	}
	kill(-pid, SIGKILL);
	while (waitpid(-pid, nullptr, 0) > 0 || errno == EINTR) {
	}
	return r;
}

Ran run(const Spawn &spawn)
{
	int out[2] = {-1, -1}, err[2] = {-1, -1};
	if (spawn.out == Sink::capture && pipe2(out, O_CLOEXEC) != 0)
		return Ran{};
	if (spawn.err == Sink::capture && pipe2(err, O_CLOEXEC) != 0)
		return Ran{};
	const Child child = start(spawn, out[1], err[1]);
	std::string got[2];
	pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
	for (int k = 0; k < 2; k++)
		if (fds[k].fd != -1)
			close(k == 0 ? out[1] : err[1]);
	int open_pipes = (fds[0].fd != -1 ? 1 : 0) + (fds[1].fd != -1 ? 1 : 0);
	while (open_pipes > 0 && stop_signal == 0) {
		if (poll(fds, 2, -1) == -1) {
			if (errno == EINTR)
				continue;
			break;
		}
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
	Ran r = finish(child);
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

// The first line of a text.
static std::string first_line(const std::string &text)
{
	return text.substr(0, text.find('\n'));
}

std::string how_program_runs(const std::string &program)
{
	const Ran r = run({.argv = {program}, .out = Sink::null, .err = Sink::capture});
	if (!r.exec_error.empty())
		return "none: " + r.exec_error;
	if (r.signal != 0)
		return "none: " + fill(_("killed by signal $signal as it started"),
		                       {{"signal", std::to_string(r.signal)}});
	// ELF class (byte 4) 1 is 32-bit; machine (bytes 18 and 19, in the
	// file's own byte order, little-endian for x86) 3 is x86.
	unsigned char header[20] = {};
	std::ifstream in(program, std::ios::binary);
	in.read(reinterpret_cast<char *>(header), sizeof header);
	const bool x86_32 = in.gcount() == sizeof header && header[0] == 0x7f && header[1] == 'E' &&
	                    header[4] == 1 && header[5] == 1 && header[18] == 3 && header[19] == 0;
	if (!x86_32 || on_path("strace").empty())
		return "native";
	// On a real kernel a 32-bit x86 program sets its thread pointer with
	// set_thread_area, a call only 32-bit x86 has; an emulator does that
	// inside itself.
	char name[] = "/tmp/llamadas-how.XXXXXX";
	const int fd = mkstemp(name);
	if (fd == -1)
		return "native";
	close(fd);
	const Ran traced =
	    run({.argv = {"strace", "-o", name, program}, .out = Sink::null, .err = Sink::null});
	std::ifstream trace(name);
	std::stringstream s;
	s << trace.rdbuf();
	unlink(name);
	const std::string text = s.str();
	if ((traced.status == 0 || !text.empty()) &&
	    text.find("set_thread_area(") == std::string::npos)
		return std::string("emulated: ") +
		       _("the 32-bit x86 programs run under user-mode emulation here, where strace "
		         "traces the emulator and not the program");
	return "native";
}

static const char *const programs[] = {"graba",  "lee",  "escribe", "vigila",
                                       "hereda", "hole", "inodos"};

// Every command runs in the scratch folder, where a folder named from the
// reader's own would name nothing.
static std::string absolute(const std::string &folder)
{
	if (folder.empty() || folder[0] == '/')
		return folder;
	char here[4096];
	if (getcwd(here, sizeof here) == nullptr)
		return folder;
	return std::string(here) + "/" + folder;
}

bool use_tools(Tools &tools)
{
	tools.folder = absolute(tools.folder);
	tools.other = absolute(tools.other);
	std::string missing;
	for (const char *p : programs) {
		const std::string path = tools.folder + "/" + p;
		struct stat st = {};
		if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
		    access(path.c_str(), X_OK) != 0)
			missing += std::string(" ") + p;
	}
	if (!missing.empty()) {
		complain(
		    fill(_("$folder does not hold the programs (missing:$missing); build them, or "
		           "name their folder with --tools"),
		         {{"folder", tools.folder}, {"missing", missing}}));
		return false;
	}
	if (on_path("strace").empty()) {
		tools.untraceable = _("strace is not installed");
	} else {
		const Ran r = run({.argv = {"strace", "-o", "/dev/null", "true"},
		                   .out = Sink::null,
		                   .err = Sink::capture});
		if (r.status != 0)
			tools.untraceable =
			    fill(_("strace cannot trace here: $why"), {{"why", first_line(r.err)}});
	}
	const std::string how = how_program_runs(tools.folder + "/hole");
	// A signal cuts a check's run short, which says nothing of the
	// programs: llamadas stops as it would later on.
	if (stop_signal != 0)
		stop_now();
	if (how.rfind("none: ", 0) == 0) {
		complain(fill(_("the programs in $folder cannot run on this machine: $why"),
		              {{"folder", tools.folder}, {"why", how.substr(6)}}));
		return false;
	}
	if (how.rfind("emulated: ", 0) == 0 && tools.untraceable.empty())
		tools.untraceable = how.substr(10);
	for (const char *p : programs) {
		const std::string program = tools.folder + "/" + p;
		const Ran r = run({.argv = {program}, .out = Sink::capture, .err_to_out = true});
		if (stop_signal != 0)
			stop_now();
		if (r.out.rfind("Uso: ", 0) != 0 && r.out.rfind("uso: ", 0) != 0) {
			complain(
			    fill(_("$program does not run as it should: it printed no usage line"),
			         {{"program", program}}));
			return false;
		}
	}
	if (!tools.other.empty())
		tools.other_how = how_program_runs(tools.other + "/escribe");
	const char *path = std::getenv("PATH");
	setenv("PATH", (tools.folder + ":" + (path == nullptr ? "/usr/bin:/bin" : path)).c_str(),
	       1);
	return true;
}
