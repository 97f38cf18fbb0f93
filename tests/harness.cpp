// SPDX-License-Identifier: ISC
#include "harness.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "process.hpp"
#include "trace.hpp"

// LLAMADAS_TOOLS names the folder of the programs under test when it is not
// this build's: /usr/bin, where the suite tests an installed package.
std::string tool(const std::string &name)
{
	// A name with a slash, such as /bin/true, is used as it is.
	if (name.find('/') != std::string::npos)
		return name;
	// An empty LLAMADAS_TOOLS counts as unset, which falls back to this build's folder.
	const char *dir = std::getenv("LLAMADAS_TOOLS");
	return std::string(dir != nullptr && *dir != '\0' ? dir : TOOLS_DIR) + "/" + name;
}

std::string data(const std::string &name)
{
	// Found next to llamadas: for /usr/bin/llamadas, a name resolves to
	// /usr/bin/../share/llamadas/name.
	const std::string folder = std::filesystem::path(tool("llamadas")).parent_path();
	return folder + "/../share/llamadas/" + name;
}

bool as_root()
{
	return geteuid() == 0;
}

// Must follow the failing call directly, so that errno is still that call's.
static void check(bool ok, const char *what)
{
	if (!ok)
		throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// The build may lie where the unprivileged user cannot reach (under /root,
// say), so that user runs copies kept in a folder of its own.
static std::string reachable(const std::string &path)
{
	// Made once per test process and removed at exit; mode 0755 lets uid 65534 enter it. Every
	// call copies the program again, over any earlier copy.
	static std::string dir;
	if (dir.empty()) {
		char name[] = "/tmp/llamadas-tools.XXXXXX";
		check(mkdtemp(name) != nullptr, "mkdtemp");
		dir = name;
		chmod(dir.c_str(), 0755);
		std::atexit([] {
			std::error_code ec;
			std::filesystem::remove_all(dir, ec);
		});
	}
	const std::string copy = dir + "/" + std::filesystem::path(path).filename().string();
	std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
	return copy;
}

Result run(const std::string &name, const std::vector<std::string> &args, const Options &opt)
{
	std::vector<std::string> argv;
	std::string trace_path;
	// strace writes its trace by path, so the temporary file is only created here and its
	// descriptor closed.
	if (!opt.strace.empty()) {
		char name[] = "/tmp/llamadas-trace.XXXXXX";
		const int fd = mkstemp(name);
		check(fd != -1, "mkstemp");
		close(fd);
		trace_path = name;
		argv = {"strace", "-qq", "-o", trace_path};
		argv.insert(argv.end(), opt.strace.begin(), opt.strace.end());
	}
	// The setpriv prefix is added only when running as root; otherwise the program simply runs as
	// the current user.
	if (opt.unprivileged && as_root()) {
		argv.insert(argv.end(), {"setpriv", "--reuid=65534", "--regid=65534",
		                         "--clear-groups", "--", reachable(tool(name))});
	} else {
		argv.push_back(tool(name));
	}
	argv.insert(argv.end(), args.begin(), args.end());
	const Ran ran = run(Spawn{.argv = argv,
	                          .cwd = opt.cwd,
	                          .out = opt.stdout_path.empty() ? Sink::capture : Sink::file,
	                          .err = Sink::capture,
	                          .out_path = opt.stdout_path,
	                          .no_leak_detection = !opt.strace.empty(),
	                          .empty_argv = opt.no_argv,
	                          .in_child = [&opt] {
		                          // Descriptors are closed first, then the limit is set, and the
		                          // caller's setup runs last, so it can put something on a
		                          // descriptor just closed. SIGXFSZ is ignored, and ignoring
		                          // survives exec, so writing past the limit fails with an error
		                          // rather than killing the program.
		                          for (const int fd : opt.closed)
			                          close(fd);
		                          if (opt.fsize != RLIM_INFINITY) {
			                          signal(SIGXFSZ, SIG_IGN);
			                          const rlimit lim{opt.fsize, opt.fsize};
			                          setrlimit(RLIMIT_FSIZE, &lim);
		                          }
		                          if (opt.in_child)
			                          opt.in_child();
	                          }});
	// A signal turns status into -1, leaving signal to tell which.
	Result r{.out = ran.out,
	         .err = ran.err,
	         .status = ran.signal != 0 ? -1 : ran.status,
	         .signal = ran.signal};
	if (!trace_path.empty()) {
		r.trace = squeeze(read_file(trace_path));
		unlink(trace_path.c_str());
	}
	return r;
}

How how_it_runs(const std::string &program)
{
	return how_program_runs(tool(program));
}

const std::string &untraceable()
{
	// Worked out once: strace running /bin/true with status 127 and nothing said means strace is
	// not installed; any other failure gives the first line of its error; after that, an emulated
	// build cannot be traced either.
	static const std::string why = [] {
		const Result r = run("/bin/true", {}, {.strace = {"-e", "trace=none"}});
		if (r.status == 127 && r.err.empty())
			return std::string("strace is not installed");
		if (r.status != 0)
			return "strace cannot trace here: " + r.err.substr(0, r.err.find('\n'));
		const How how = how_it_runs("hole");
		return how.runs == Runs::emulated ? how.why : std::string();
	}();
	return why;
}

std::string why_not_here(const Options &opt)
{
	if (!opt.strace.empty() && !untraceable().empty())
		return untraceable();
	// Probes once: hole with no arguments under a limit of 5 bytes must still print its usage line
	// with status 1.
	static const bool starts_under_fsize = [] {
		const Result r = run("hole", {}, {.fsize = 5});
		return r.status == 1 && r.err.rfind("uso: ", 0) == 0;
	}();
	if (opt.fsize != RLIM_INFINITY && !starts_under_fsize)
		return "a program of this build cannot start under a file size limit";
	return "";
}

bool runs_here(const Options &opt)
{
	return why_not_here(opt).empty();
}

// Counts non-overlapping matches.
long matches(const std::string &text, const std::string &regex)
{
	const std::regex re(regex);
	return std::distance(std::sregex_iterator(text.begin(), text.end(), re),
	                     std::sregex_iterator());
}

// Each run of blanks and newlines becomes one blank, at the ends too: " a \n  b\n" gives " a b ".
std::string unfolded(const std::string &text)
{
	std::string out;
	for (const char c : text) {
		const bool blank = c == ' ' || c == '\n';
		if (!blank || out.empty() || out.back() != ' ')
			out += blank ? ' ' : c;
	}
	return out;
}

std::string read_file(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	// Throws when the file cannot be opened.
	check(in.good(), "read_file");
	std::ostringstream s;
	s << in.rdbuf();
	return s.str();
}

void write_file(const std::string &path, const std::string &bytes, mode_t mode)
{
	// A short write throws; mode applies only when the file is created.
	const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
	check(fd != -1, "write_file");
	check(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
	      "write_file");
	close(fd);
}

std::string deep_folder(const std::string &dir)
{
	std::string path = dir;
	// Fifteen levels of 201 bytes each, about 3015 bytes under dir; EEXIST is accepted so the same
	// folder can be built twice.
	for (int level = 0; level < 15; level++) {
		path += "/" + std::string(200, static_cast<char>('a' + level));
		check(mkdir(path.c_str(), 0755) == 0 || errno == EEXIST, "mkdir");
	}
	return path;
}

Scratch::Scratch()
{
	char name[] = "/tmp/llamadas-test.XXXXXX";
	check(mkdtemp(name) != nullptr, "mkdtemp");
	dir = name;
	// Readable by the unprivileged user, not writable by it.
	chmod(dir.c_str(), 0755);
}

Scratch::~Scratch()
{
	// Errors are swallowed: a destructor must not throw.
	std::error_code ec;
	std::filesystem::remove_all(dir, ec);
}
