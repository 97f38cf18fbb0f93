// SPDX-License-Identifier: ISC
// hole: a 50-byte file whose middle was never written.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "harness.hpp"
#include "trace.hpp"

namespace
{

const std::string with_hole = "abcdefghij" + std::string(30, '\0') + "ABCDEFGHIJ";

TEST(Hole, LeavesTheSameFileWhateverWasThere)
{
	// -1 runs with no file there first, 0 with an empty one, and 100 with one longer than 50
	// bytes, so the content check also shows that the old tail was cut off.
	for (const int before : {-1, 0, 100}) {
		SCOPED_TRACE(before);
		Scratch s;
		if (before >= 0)
			write_file(s / "f", std::string(static_cast<size_t>(before), 'z'), 0640);
		// The child's umask of 022 turns the mode 0666 that the program creates with into 0644 for
		// a new file, which is what the -1 case checks.
		const Result r = run("hole", {s / "f"}, {.in_child = [] {
			                     umask(022);
		                     }});
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(r.err, "");
		EXPECT_EQ(r.status, 0);
		EXPECT_EQ(read_file(s / "f"), with_hole);
		struct stat st;
		ASSERT_EQ(stat((s / "f").c_str(), &st), 0);
		// A file that was already there keeps its own 0640, because creating over it does not
		// change its mode.
		EXPECT_EQ(st.st_mode & 07777, before >= 0 ? 0640u : 0644u);
	}
}

TEST(Hole, MakesTheCallsThatLeaveTheHole)
{
	SKIP_UNLESS_TRACEABLE();
	Scratch s;
	// With -P only calls on that path are traced, so the trace holds just the calls on descriptor
	// 3.
	const Result r = run("hole", {s / "f"},
	                     {.strace = {"-e",
	                                 "trace=" + strace_names("open") + "," +
	                                     strace_names("lseek") + ",write,close",
	                                 "-P", s / "f"}});
	EXPECT_EQ(r.status, 0);
	const std::string &trace = r.trace;
	// The whole trace must be these five lines in this order, anchored at both ends: create, the
	// first 10 bytes, a seek to 40 (10 written plus the 30-byte hole), the last 10 bytes, close.
	EXPECT_EQ(
	    matches(trace, "^(creat\\(|openat\\(AT_FDCWD, )\"" + s / "f" +
	                       "\", (O_WRONLY\\|O_CREAT\\|O_TRUNC(\\|O_LARGEFILE)?, )?0666\\) = 3\n"
	                       "write\\(3, \"abcdefghij\", 10\\) = 10\n" +
	                       call_pattern("lseek") +
	                       "\\(3, 40, .*SEEK_SET\\) = .*\n"
	                       "write\\(3, \"ABCDEFGHIJ\", 10\\) = 10\n"
	                       "close\\(3\\) = 0\n$"),
	    1)
	    << trace;
}

TEST(Hole, ReportsWhatItCannotCreateOrWrite)
{
	Scratch s;
	const std::string f = s / "f";
	const std::string deep = deep_folder(s.dir) + "/nada/f";
	// Not writable by its owner either.
	mkdir((s / "ro").c_str(), 0555);
	const std::string in_ro = s / "ro/f";
	// The injected failure hits only calls on f, because -P limits it to that path.
	auto inject = [&](const std::string &what) -> std::vector<std::string> {
		return {"-e", "inject=" + what, "-P", f};
	};
	struct Case {
		const char *what;
		std::string path;
		Options opt;
		std::string err;
		// npos means the file's bytes are not checked.
		size_t left; // bytes in the file afterwards
	};
	const Case cases[] = {
	    {"folder not writable",
	     in_ro,
	     {.unprivileged = true},
	     "Al crear el archivo " + in_ro + ": Permission denied\n",
	     std::string::npos},
	    {"deep path",
	     deep,
	     {},
	     "Al crear el archivo " + deep + ": No such file or directory\n",
	     std::string::npos},
	    {"name too long",
	     s / too_long_name,
	     {},
	     "Al crear el archivo " + s / too_long_name + ": File name too long\n",
	     std::string::npos},
	    {"a directory",
	     s.dir,
	     {},
	     "Al crear el archivo " + s.dir + ": Is a directory\n",
	     std::string::npos},
	    {"full device",
	     "/dev/full",
	     {},
	     "Al escribir el archivo /dev/full: No space left on device\n",
	     std::string::npos},
	    {"size limit in the second write",
	     f,
	     {.fsize = 45},
	     "Al escribir el archivo " + f + ": File too large\n",
	     45},
	    {"size limit in the first write",
	     f,
	     {.fsize = 5},
	     "Al escribir el archivo " + f + ": File too large\n",
	     5},
	    {"seek",
	     f,
	     {.strace = inject(strace_names("lseek") + ":error=ESPIPE")},
	     "Al escribir el archivo " + f + ": Illegal seek\n",
	     10},
	    {"close",
	     f,
	     {.strace = inject("close:error=EIO")},
	     "Al escribir el archivo " + f + ": Input/output error\n",
	     50},
	};
	LeftOut left;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		if (const std::string why = why_not_here(c.opt); !why.empty()) {
			left.add(c.what, why);
			continue;
		}
		// Each case starts with no f, so the bytes read back are only what this run wrote: with a
		// 45-byte limit the second write stops after 5 of its 10 bytes, a failed seek leaves the
		// first 10, and a failed close comes after all 50 are written.
		unlink(f.c_str());
		const Result r = run("hole", {c.path}, c.opt);
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(r.err, c.err);
		EXPECT_EQ(r.status, 1);
		// The run must end by exiting with 1 and not by a signal, even where a size limit is
		// passed.
		EXPECT_EQ(r.signal, 0);
		if (c.left != std::string::npos) {
			EXPECT_EQ(read_file(f), with_hole.substr(0, c.left));
		}
	}
	// Reported after the loop, so every case that can run here has already been checked.
	SKIP_IF_LEFT_OUT(left);
}

} // namespace
