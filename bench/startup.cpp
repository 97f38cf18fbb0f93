// SPDX-License-Identifier: ISC
// startup: measures what each program costs from spawn to exit, against
// /bin/true spawned alternately in the same run, and inodos on a directory of
// 100,000 entries against ls -f -i -1.
//
// Usage: startup [tools-folder [runs]]
//
// The timing is done by a fresh exec of this program in a small mode of its
// own (--spawn), so that the measuring side stays the same for every case.
// The peak resident memory comes from separate traced runs: the kernel's
// ru_maxrss of a spawned process can include the pages of its spawner, while
// VmHWM read at the exit stop counts the program's own pages alone.
#include <fcntl.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// One spawn, as the spawner reports it.
struct Sample {
	double seconds;
	double max_rss_kib;
};

double now()
{
	timespec ts{};
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Spawns argv with standard output and error on /dev/null and waits for it.
Sample spawn(char *const argv[])
{
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
	const double start = now();
	pid_t pid = 0;
	if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ) != 0) {
		std::perror(argv[0]);
		std::exit(1);
	}
	int status = 0;
	rusage usage{};
	wait4(pid, &status, 0, &usage);
	const double seconds = now() - start;
	posix_spawn_file_actions_destroy(&actions);
	return {seconds, static_cast<double>(usage.ru_maxrss)};
}

// --spawn RUNS N BASE... {FRESH N ARG...}...: for each run and each case,
// spawns the baseline and then the case (after removing FRESH unless it is
// "-"), writing both samples to standard output as they come.
int spawner(int argc, char *argv[])
{
	const int runs = std::atoi(argv[2]);
	const int base_n = std::atoi(argv[3]);
	// Each "--" ends an argument vector: it becomes its terminating null.
	char **base = argv + 4;
	argv[4 + base_n] = nullptr;
	std::vector<char **> cases;
	std::vector<char *> fresh;
	for (int i = 4 + base_n + 1; i < argc;) {
		fresh.push_back(argv[i]);
		const int n = std::atoi(argv[i + 1]);
		cases.push_back(argv + i + 2);
		argv[i + 2 + n] = nullptr;
		i += 2 + n + 1;
	}
	for (int r = 0; r < runs; r++) {
		for (size_t c = 0; c < cases.size(); c++) {
			Sample s[2];
			// Removed before each of the pair, so that a twin in C
			// (bench/floor.c) as the baseline creates it too.
			if (std::strcmp(fresh[c], "-") != 0)
				unlink(fresh[c]);
			s[0] = spawn(base);
			if (std::strcmp(fresh[c], "-") != 0)
				unlink(fresh[c]);
			s[1] = spawn(cases[c]);
			if (write(1, s, sizeof s) != sizeof s)
				return 1;
		}
	}
	rusage self{};
	getrusage(RUSAGE_SELF, &self);
	const Sample own[2] = {{0, static_cast<double>(self.ru_maxrss)}, {0, 0}};
	return write(1, own, sizeof own) == sizeof own ? 0 : 1;
}

struct Case {
	const char *label;
	std::vector<std::string> args;
	std::string fresh; // removed before each run, so that the program creates it
	std::vector<double> seconds{}, base_seconds{};
	double max_rss_kib = 0, base_max_rss_kib = 0; // as the spawner saw them
};

// Read exactly one pair of samples from the spawner.
void read_samples(int fd, Sample (&s)[2])
{
	size_t got = 0;
	while (got < sizeof s) {
		const ssize_t n = read(fd, reinterpret_cast<char *>(s) + got, sizeof s - got);
		if (n <= 0) {
			std::fprintf(stderr, "startup: the spawner ended early\n");
			std::exit(1);
		}
		got += static_cast<size_t>(n);
	}
}

// Runs the cases through a fresh spawner, alternating each with the baseline;
// returns the spawner's own peak resident memory.
double measure(const std::vector<std::string> &base, std::vector<Case> &cases, int runs)
{
	std::vector<std::string> args = {"/proc/self/exe", "--spawn", std::to_string(runs),
	                                 std::to_string(base.size())};
	args.insert(args.end(), base.begin(), base.end());
	args.emplace_back("--");
	for (const Case &c : cases) {
		args.push_back(c.fresh.empty() ? "-" : c.fresh);
		args.push_back(std::to_string(c.args.size()));
		args.insert(args.end(), c.args.begin(), c.args.end());
		args.emplace_back("--");
	}
	std::vector<char *> argv;
	argv.reserve(args.size() + 1);
	for (std::string &a : args)
		argv.push_back(a.data());
	argv.push_back(nullptr);

	int pipefd[2];
	if (pipe(pipefd) != 0) {
		std::perror("pipe");
		std::exit(1);
	}
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
	posix_spawn_file_actions_addclose(&actions, pipefd[0]);
	pid_t pid = 0;
	if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ) != 0) {
		std::perror("spawner");
		std::exit(1);
	}
	close(pipefd[1]);
	for (int r = 0; r < runs; r++) {
		for (Case &c : cases) {
			Sample s[2];
			read_samples(pipefd[0], s);
			c.base_seconds.push_back(s[0].seconds);
			c.base_max_rss_kib = std::max(c.base_max_rss_kib, s[0].max_rss_kib);
			c.seconds.push_back(s[1].seconds);
			c.max_rss_kib = std::max(c.max_rss_kib, s[1].max_rss_kib);
		}
	}
	Sample own[2];
	read_samples(pipefd[0], own);
	close(pipefd[0]);
	waitpid(pid, nullptr, 0);
	posix_spawn_file_actions_destroy(&actions);
	return own[0].max_rss_kib;
}

// The peak resident memory of one run of args, in KiB: VmHWM at its exit.
long peak_kib(const std::vector<std::string> &args)
{
	std::vector<char *> argv;
	argv.reserve(args.size() + 1);
	for (const std::string &a : args)
		argv.push_back(const_cast<char *>(a.c_str()));
	argv.push_back(nullptr);
	const pid_t pid = fork();
	if (pid == 0) {
		const int null = open("/dev/null", O_WRONLY);
		dup2(null, 1);
		dup2(null, 2);
		ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
		execvp(argv[0], argv.data());
		_exit(127);
	}
	long peak = -1;
	int status = 0;
	waitpid(pid, &status, 0); // the stop after exec
	ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT);
	ptrace(PTRACE_CONT, pid, nullptr, nullptr);
	while (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
		int signal = WSTOPSIG(status);
		if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
			std::ifstream in("/proc/" + std::to_string(pid) + "/status");
			for (std::string line; std::getline(in, line);)
				if (line.rfind("VmHWM:", 0) == 0)
					peak = std::atol(line.c_str() + 6);
			signal = 0;
		}
		ptrace(PTRACE_CONT, pid, nullptr, signal);
	}
	return peak;
}

double median(std::vector<double> v)
{
	std::sort(v.begin(), v.end());
	return v[v.size() / 2];
}

void make_file(const std::string &path, const char *bytes)
{
	const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	if (fd == -1 || write(fd, bytes, std::strlen(bytes)) == -1) {
		std::perror(path.c_str());
		std::exit(1);
	}
	close(fd);
}

} // namespace

int main(int argc, char *argv[])
{
	if (argc > 3 && std::strcmp(argv[1], "--spawn") == 0)
		return spawner(argc, argv);

	const std::string tools = argc > 1 ? argv[1] : TOOLS_DIR;
	const int runs = argc > 2 ? std::atoi(argv[2]) : 1000;
	const char *tmp = std::getenv("TMPDIR");
	std::string dir = std::string(tmp != nullptr ? tmp : "/tmp") + "/startup.XXXXXX";
	if (mkdtemp(dir.data()) == nullptr) {
		std::perror("mkdtemp");
		return 1;
	}
	auto tool = [&](const char *t) {
		return tools + "/" + t;
	};

	make_file(dir + "/letras", "abcdefghijkl");
	make_file(dir + "/a", "");
	make_file(dir + "/b", "");
	mkdir((dir + "/carpeta").c_str(), 0755);
	for (int i = 0; i < 10; i++)
		make_file(dir + "/carpeta/" + std::to_string(i), "");

	std::vector<Case> cases = {
	    {"graba (new file)", {tool("graba"), dir + "/nuevo"}, dir + "/nuevo"},
	    {"graba (existing)", {tool("graba"), dir + "/datos"}, ""},
	    {"escribe (new file)", {tool("escribe"), dir + "/nuevo"}, dir + "/nuevo"},
	    {"escribe (existing)", {tool("escribe"), dir + "/datos"}, ""},
	    {"lee", {tool("lee"), dir + "/datos"}, ""},
	    {"vigila (files)", {tool("vigila"), dir + "/a", dir + "/b"}, ""},
	    {"hereda (12 bytes)", {tool("hereda"), dir + "/letras"}, ""},
	    {"hole", {tool("hole"), dir + "/hueco"}, ""},
	    {"inodos (12 entries)", {tool("inodos"), dir + "/carpeta"}, ""},
	};
	cases.push_back({"(empty C main)", {FLOOR_PROGRAM}, ""});
	measure({"/bin/true"}, cases, runs);
	long true_peak = 0;
	for (int r = 0; r < 5; r++)
		true_peak = std::max(true_peak, peak_kib({"/bin/true"}));

	std::printf("%d runs of each, alternating with /bin/true; programs from %s\n\n", runs,
	            tools.c_str());
	std::printf("%-20s %10s %10s %7s %10s %10s\n", "program", "median us", "true us", "ratio",
	            "peak KiB", "true KiB");
	for (const Case &c : cases) {
		const double m = median(c.seconds), t = median(c.base_seconds);
		long peak = 0;
		for (int r = 0; r < 5; r++) {
			if (!c.fresh.empty())
				unlink(c.fresh.c_str());
			peak = std::max(peak, peak_kib(c.args));
		}
		std::printf("%-20s %10.1f %10.1f %7.2f %10ld %10ld\n", c.label, m * 1e6, t * 1e6,
		            m / t, peak, true_peak);
	}

	// Each program against its twin in C, the same calls linked the same
	// way: what is left above 1 is how the program is written.
	std::printf("\nagainst the same calls in C, linked the same way (bench/floor.c)\n\n");
	std::printf("%-20s %10s %10s %7s\n", "program", "median us", "C us", "ratio");
	for (const Case &c : cases) {
		if (c.args.size() < 2)
			continue;
		std::vector<std::string> twin = c.args;
		twin[0] = c.args[0].substr(c.args[0].rfind('/') + 1);
		twin.insert(twin.begin(), FLOOR_PROGRAM);
		std::vector<Case> one = {{c.label, c.args, c.fresh}};
		measure(twin, one, runs);
		const double m = median(one[0].seconds), t = median(one[0].base_seconds);
		std::printf("%-20s %10.1f %10.1f %7.2f\n", c.label, m * 1e6, t * 1e6, m / t);
	}

	// The large directory: one line per entry, each flushed.
	constexpr int entries = 100000;
	const std::string big = dir + "/grande";
	mkdir(big.c_str(), 0755);
	for (int i = 0; i < entries; i++)
		close(
		    open((big + "/entrada" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT, 0644));
	std::vector<Case> listing = {{"inodos", {tool("inodos"), big}, ""}};
	measure({"ls", "-f", "-i", "-1", big}, listing, 21);
	const double m = median(listing[0].seconds), l = median(listing[0].base_seconds);
	std::printf("\ninodos on %d entries: median %.1f ms; ls -f -i -1: %.1f ms; ratio %.2f\n",
	            entries, m * 1e3, l * 1e3, m / l);

	for (int i = 0; i < entries; i++)
		unlink((big + "/entrada" + std::to_string(i)).c_str());
	for (int i = 0; i < 10; i++)
		unlink((dir + "/carpeta/" + std::to_string(i)).c_str());
	for (const char *f : {"letras", "a", "b", "datos", "nuevo", "hueco"})
		unlink((dir + "/" + f).c_str());
	rmdir((dir + "/carpeta").c_str());
	rmdir(big.c_str());
	rmdir(dir.c_str());
	return 0;
}
