// SPDX-License-Identifier: ISC
// vigila: readiness of two FIFOs, written by this test, in one select call.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "harness.hpp"
#include "trace.hpp"

namespace
{

// Two FIFOs, each held open for writing by this test, so that neither shows
// end of file to vigila unless the test says so.
struct Pipes {
	Scratch s;
	std::string p1 = s / "p1", p2 = s / "p2";
	int w1, w2;
	Pipes()
	{
		mkfifo(p1.c_str(), 0644);
		mkfifo(p2.c_str(), 0644);
		// On Linux, O_RDWR opens a FIFO without waiting for a peer. It also holds a read end, so
		// the test can later read back what it wrote through the same descriptor.
		w1 = open(p1.c_str(), O_RDWR);
		w2 = open(p2.c_str(), O_RDWR);
	}
	~Pipes()
	{
		close(w1);
		close(w2);
	}
};

// Builds the exact line vigila prints for a ready set; each path in paths must carry its own
// leading space. For example, ready(1, " /t/p2") gives "Hay datos ret=1 en /t/p2\n".
std::string ready(int count, const std::string &paths)
{
	return "Hay datos ret=" + std::to_string(count) + " en" + paths + "\n";
}

TEST(Vigila, NamesTheReadyPipes)
{
	struct Case {
		const char *what;
		const char *data1, *data2;
		int count;
		bool names1, names2;
	};
	// An empty data string means nothing is written, so that pipe is not ready: its writer stays
	// open and it holds no data.
	const Case cases[] = {
	    {"second only", "", "hola\n", 1, false, true},
	    {"first only", "x", "", 1, true, false},
	    {"both", "uno", "dos", 2, true, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Pipes p;
		ASSERT_EQ(write(p.w1, c.data1, strlen(c.data1)), ssize_t(strlen(c.data1)));
		ASSERT_EQ(write(p.w2, c.data2, strlen(c.data2)), ssize_t(strlen(c.data2)));
		const Result r = run("vigila", {p.p1, p.p2});
		EXPECT_EQ(r.out, ready(c.count, std::string(c.names1 ? " " + p.p1 : "") +
		                                    (c.names2 ? " " + p.p2 : "")));
		EXPECT_EQ(r.err, "");
		EXPECT_EQ(r.status, 0);
		// vigila reads nothing: the data is still in the pipe.
		char buf[16] = {};
		// Reading through w2 drains the pipe; getting back the full length shows vigila left the
		// data unread.
		if (*c.data2 != '\0') {
			EXPECT_EQ(read(p.w2, buf, sizeof buf), ssize_t(strlen(c.data2)));
		}
	}
}

TEST(Vigila, SamePathTwiceAndRegularFiles)
{
	Pipes p;
	ASSERT_EQ(write(p.w1, "x", 1), 1);
	// The same FIFO opened twice gives two descriptors that are both ready, so select counts 2 and
	// the path is printed twice.
	EXPECT_EQ(run("vigila", {p.p1, p.p1}).out, ready(2, " " + p.p1 + " " + p.p1));
	write_file(p.s / "f", "");
	// Ready at once: select itself says it had almost all its time left, on
	// a slow machine too.
	const Options traced = {.strace = {"-e", "trace=/select"}};
	const Result r =
	    run("vigila", {p.s / "f", "/dev/null"}, runs_here(traced) ? traced : Options{});
	EXPECT_EQ(r.out, ready(2, " " + p.s / "f" + " /dev/null"));
	EXPECT_EQ(r.status, 0);
	if (untraceable().empty()) {
		// A "left" of 9 or 10 seconds out of the 10-second timeout shows select returned at once.
		// Exactly one traced call must match.
		EXPECT_EQ(matches(r.trace, "left \\{tv_sec=(9|10), "), 1) << r.trace;
	}
}

TEST(Vigila, AWriterThatClosesMakesThePipeReady)
{
	Pipes p;
	close(p.w2);
	// Setting w2 to -1 keeps ~Pipes from closing a descriptor number that may since have been
	// reused.
	p.w2 = -1;
	// vigila runs on another thread because it blocks in select until the writer below comes and
	// goes.
	auto result = std::async(std::launch::async, [&] {
		return run("vigila", {p.p1, p.p2});
	});
	// Once vigila has the second pipe open for reading, a writer can open
	// it without blocking; it closes it again at once, writing nothing.
	int w = -1;
	// A non-blocking write-only open of a FIFO fails until some process holds it open for reading,
	// so this polls every millisecond until vigila has opened p2.
	while ((w = open(p.p2.c_str(), O_WRONLY | O_NONBLOCK)) == -1)
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	// After its last writer leaves, the FIFO reads as end of file and select marks it ready. p1
	// stays unready because w1 is still open and holds no data.
	close(w);
	const Result r = result.get();
	EXPECT_EQ(r.out, ready(1, " " + p.p2));
	EXPECT_EQ(r.status, 0);
}

TEST(Vigila, TimesOutAfterTenSeconds)
{
	Pipes p;
	const auto start = std::chrono::steady_clock::now();
	const Result r = run("vigila", {p.p1, p.p2});
	const auto waited = std::chrono::steady_clock::now() - start;
	EXPECT_EQ(r.out, "El select dio time out!\n");
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(r.status, 0);
	// Both pipes stay open and empty. The 100 ms slack allows for clock granularity without
	// accepting an early return.
	EXPECT_GE(waited, std::chrono::milliseconds(9900));
}

TEST(Vigila, ReportsWhatItCannotOpen)
{
	Pipes p;
	// Root ignores mode bits, so the case that relies on this runs with unprivileged set.
	chmod(p.p2.c_str(), 0); // unreadable to its owner too
	const std::string deep = deep_folder(p.s.dir) + "/nada";
	struct Case {
		const char *what;
		std::string first, second;
		Options opt;
		std::string err;
	};
	// Every open failure exits with status 1 and names only the first path that failed.
	const Case cases[] = {
	    {"first missing, second never opened",
	     p.s / "nada",
	     p.s / "tampoco",
	     {},
	     "Al abrir el pipe " + p.s / "nada" + ": No such file or directory\n"},
	    {"second missing",
	     p.p1,
	     p.s / "nada",
	     {},
	     "Al abrir el pipe " + p.s / "nada" + ": No such file or directory\n"},
	    {"first deep",
	     deep,
	     p.p2,
	     {},
	     "Al abrir el pipe " + deep + ": No such file or directory\n"},
	    {"second name too long",
	     p.p1,
	     p.s / too_long_name,
	     {},
	     "Al abrir el pipe " + p.s / too_long_name + ": File name too long\n"},
	    {"second unreadable",
	     p.p1,
	     p.p2,
	     {.unprivileged = true},
	     "Al abrir el pipe " + p.p2 + ": Permission denied\n"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const Result r = run("vigila", {c.first, c.second}, c.opt);
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(r.err, c.err);
		EXPECT_EQ(r.status, 1);
	}
}

TEST(Vigila, RefusesDescriptorsPastTheSelectSet)
{
	// 2048 lets descriptors reach past the 1024-entry select set. A non-root user can raise only
	// its soft limit, so the test is skipped when the hard limit is lower.
	const rlimit wide{2048, 2048};
	if (!as_root()) {
		rlimit now;
		getrlimit(RLIMIT_NOFILE, &now);
		if (now.rlim_max < wide.rlim_max)
			GTEST_SKIP() << "the descriptor limit cannot be raised";
	}
	Pipes p;
	// first_free: the lowest descriptor left free for vigila's first open.
	for (const int first_free : {1024, 1023}) {
		SCOPED_TRACE(first_free);
		const Result r = run("vigila", {p.p1, p.p2}, {.in_child = [&] {
			                     setrlimit(RLIMIT_NOFILE, &wide);
			                     for (int fd = 3; fd < first_free; fd++)
				                     dup2(0, fd);
		                     }});
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(r.err, "Descriptor demasiado alto para select: " +
		                     (first_free == 1024 ? p.p1 : p.p2) + "\n");
		EXPECT_EQ(r.status, 1);
		EXPECT_EQ(r.signal, 0);
	}
}

TEST(Vigila, MakesOneSelectCallOverTheWholeSet)
{
	SKIP_UNLESS_TRACEABLE();
	Pipes p;
	ASSERT_EQ(write(p.w1, "x", 1), 1);
	const Result r =
	    run("vigila", {p.p1, p.p2},
	        {.strace = {"-e", "trace=" + strace_names("open") + "," + strace_names("select")}});
	EXPECT_EQ(r.status, 0);
	const std::string &trace = r.trace;
	for (const std::string &path : {p.p1, p.p2})
		EXPECT_EQ(
		    matches(
		        trace,
		        "open(at)?\\((AT_FDCWD, )?\"" + path +
		            "\", O_RDONLY\\|O_EXCL\\|O_NOCTTY\\|O_NONBLOCK(\\|O_LARGEFILE)?\\) = "),
		    1)
		    << trace;
	EXPECT_EQ(matches(trace, "select"), 1) << trace;
	// One select call must be made over 1024 descriptors, with a set of 3 and 4 (the two pipes,
	// after the standard streams) and a 10-second timeout.
	EXPECT_EQ(matches(trace, call_pattern("select") + "\\(1024, \\[3 4\\], NULL, NULL, "
	                                                  "\\{tv_sec=10, tv_[nu]sec=0\\}"),
	          1)
	    << trace;
}

TEST(Vigila, ReportsAFailedSelect)
{
	SKIP_UNLESS_TRACEABLE();
	Pipes p;
	const Result r =
	    run("vigila", {p.p1, p.p2},
	        {.strace = {"-e", "inject=" + strace_names("select") + ":error=EINTR"}});
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, "Fallo el select : Interrupted system call\n");
	EXPECT_EQ(r.status, 2);
}

} // namespace
