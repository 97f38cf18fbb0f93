// SPDX-License-Identifier: ISC
// The tour as a learner meets it: a true account of changed programs' runs,
// every line of its own within the width, the 32-bit step where this
// kernel cannot run it, and its output in order through a pipe.
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <regex>

#include "changed.hpp"
#include "harness.hpp"
#include "process.hpp"
#include "text.hpp"

namespace
{

Result tour(const std::vector<std::string> &args, const std::string &tmp,
            const std::vector<std::pair<std::string, std::string>> &env = {})
{
	std::vector<std::string> all = {"tour"};
	all.insert(all.end(), args.begin(), args.end());
	return run("llamadas", all, {.in_child = [&] {
		           setenv("TMPDIR", tmp.c_str(), 1);
		           setenv("LC_ALL", "C", 1);
		           setenv("COLUMNS", "100", 1);
		           for (const auto &[name, value] : env)
			           setenv(name.c_str(), value.c_str(), 1);
	           }});
}

struct Changed {
	const char *what, *program;
	std::vector<Edit> edits;
	std::vector<std::string> said, not_said;
};

const Changed changes[] = {
    {"a hole that seeks to 1 MiB and makes no poll",
     "hole",
     {{"\tprepare_std_streams();\n", ""}, {"xlseek(fd, 40, path);", "xlseek(fd, 1048576, path);"}},
     {"This run makes no poll", "the lseek of descriptor 3 to offset 1048576", "- poll([{fd=0",
      "+ lseek(3, 1048576, SEEK_SET) = 1048576", "hueco, 1048586 bytes",
      "Its writes covered bytes 0 to 9 and 1048576 to 1048585"},
     {"strace recorded no call", "descriptor 3 to offset 40", "40 to 49"}},
    {"a hereda whose child opens the file again",
     "hereda",
     {{"const int fd = open(path, O_RDONLY);", "int fd = open(path, O_RDONLY);"},
      {"\tif (child == 0) {\n",
       "\tif (child == 0) {\n\t\tclose(fd);\n\t\tfd = open(path, O_RDONLY);\n"}},
     {"2 open files, each with its own offset", "open file 2: O_RDONLY",
      "+ child: open(\"letras\", O_RDONLY) = 3", "child (", "read 3 bytes at 0 "},
     {"one open file, and one offset"}},
    {"a graba that writes the array in one call",
     "graba",
     {{"\tfor (int i = 0; i < element_count; i++) {\n\t\tconst std::int32_t value = first_value + "
       "i;\n\t\txwrite(fd, &value, sizeof value, path);\n\t}\n",
       "\tstd::int32_t values[element_count];\n\tfor (int i = 0; i < element_count; i++)\n\t\t"
       "values[i] = first_value + i;\n\txwrite(fd, values, sizeof values, path);\n"}},
     {"the write of 400 bytes on descriptor 3", "- ... 96 more calls like these, left out ...",
      "a[0]=10000 to a[99]=10099"},
     {"100 writes"}},
    {"an escribe that maps its window MAP_PRIVATE",
     "escribe",
     {{"PROT_WRITE, MAP_SHARED", "PROT_WRITE, MAP_PRIVATE"}},
     {"mapped PROT_WRITE and MAP_PRIVATE", "the file does not hold the integers",
      "+ mmap(NULL, 1024, PROT_WRITE, MAP_PRIVATE, 3, 0) = ADDR", "a[0]=0 to a[99]=0"},
     {"through the mapping", " same bytes as graba "}},
};

TEST(Tour, TellsAChangedProgramsRunAsItWas)
{
	SKIP_UNLESS_TRACEABLE();
	for (const Changed &c : changes) {
		SCOPED_TRACE(c.what);
		Scratch s;
		const std::string why = make_changed(s / "tools", c.program, c.edits);
		if (!why.empty())
			GTEST_SKIP() << why;
		const Result r = tour({"--tools", s / "tools", c.program}, s.dir);
		EXPECT_EQ(r.status, 0) << r.err;
		const std::string out = unfolded(r.out);
		for (const std::string &said : c.said)
			EXPECT_NE(out.find(said), std::string::npos) << said << "\n" << r.out;
		for (const std::string &wrong : c.not_said)
			EXPECT_EQ(out.find(wrong), std::string::npos) << wrong << "\n" << r.out;
	}
}

// The tour's own lines and the calls it shows (not a command as typed, or
// what a program printed) within the width, in both languages.
TEST(Tour, KeepsItsLinesWithinTheWidth)
{
	struct Width {
		const char *columns, *language;
	};
	const Width widths[] = {{"60", "en"}, {"80", "en"}, {"100", "en"},
	                        {"60", "es"}, {"80", "es"}, {"100", "es"}};
	Scratch s;
	std::vector<std::future<Result>> runs;
	for (const Width &w : widths)
		runs.push_back(std::async(std::launch::async, [&s, w] {
			return tour(
			    {}, s.dir,
			    {{"COLUMNS", w.columns}, {"LANGUAGE", w.language}, {"LC_ALL", ""}});
		}));
	for (std::size_t i = 0; i < runs.size(); i++) {
		const Result r = runs[i].get();
		SCOPED_TRACE(std::string(widths[i].columns) + " " + widths[i].language);
		EXPECT_EQ(r.status, 0) << r.err;
		const std::size_t width = std::stoul(widths[i].columns);
		static const std::regex theirs(
		    "^(\\$ |a\\[|i-node |[0-9]{7} |[-dprwx]{10} |[1hp4]\\) El proceso |Hay "
		    "datos|"
		    "Escrito el|El archivo|El select|hueco: |Al abrir|antes datos |"
		    "[0-9]{5,} (dos tres|uno|enlace|\\.|\\.\\.)$)");
		for (const std::string &line : lines_of(r.out))
			if (!std::regex_search(line, theirs)) {
				EXPECT_LE(columns(line), width) << line;
			}
	}
}

// Where this kernel cannot run the 32-bit build, its step shows the calls
// recorded on a 32-bit kernel, and says where they were recorded.
TEST(Tour, ShowsTheRecorded32BitCallsWhereTheyCannotRunHere)
{
	Scratch s;
	mkdir((s / "other").c_str(), 0755);
	// A 32-bit ELF header that no kernel loads: Exec format error.
	write_file(s / "other/escribe",
	           std::string("\x7f"
	                       "ELF\x01\x01\x01",
	                       7) +
	               std::string(45, '\0'),
	           0755);
	const Result r = tour({"--other-tools", s / "other", "escribe"}, s.dir);
	EXPECT_EQ(r.status, 0) << r.err;
	const std::string out = unfolded(r.out);
	for (const char *said :
	     {"The 32-bit build:", "this machine's kernel cannot run it (Exec format error)",
	      "recorded on 32-bit x86: kernel: Linux", " i686;",
	      "_llseek(3, 1024, [1024], SEEK_SET) = 0",
	      "mmap2(NULL, 1024, PROT_WRITE, MAP_SHARED, 3, 0)"})
		EXPECT_NE(out.find(said), std::string::npos) << said << "\n" << r.out;
	EXPECT_EQ(out.find("distcheck"), std::string::npos);
}

// Where strace is not there, each lesson shows the calls recorded on this
// kind of machine, and says where; a picture that needs the calls is not
// drawn from another machine's.
TEST(Tour, ShowsThisMachinesRecordingWhereItCannotTrace)
{
	Scratch s;
	mkdir((s / "bin").c_str(), 0755);
	for (const char *command :
	     {"sh", "od", "ls", "stat", "cmp", "mkfifo", "printf", "head", "tee", "tr", "sleep",
	      "mv", "ln", "touch", "mkdir", "cat", "cp", "rm"})
		if (const std::string path = on_path(command); !path.empty()) {
			ASSERT_EQ(symlink(path.c_str(), (s / "bin/" + command).c_str()), 0);
		}
	const Result r = tour({"lee"}, s.dir, {{"PATH", s / "bin"}});
	EXPECT_EQ(r.status, 0) << r.err;
	const std::string out = unfolded(r.out);
	struct utsname u = {};
	uname(&u);
	if (std::filesystem::exists(data(std::string("traces/") + u.machine))) {
		EXPECT_NE(
		    out.find("(The calls are not traced here: strace is not installed. These are "
		             "the same run's, recorded on"),
		    std::string::npos)
		    << r.out;
		// mmap2 where the machine is 32-bit.
		EXPECT_TRUE(std::regex_search(
		    out, std::regex(" mmap2?\\(NULL, 1024, PROT_READ, MAP_SHARED, 3, 0\\)")))
		    << r.out;
	} else {
		EXPECT_NE(out.find("(The calls are not shown: strace is not installed.)"),
		          std::string::npos)
		    << r.out;
	}
	EXPECT_NE(out.find("(No picture of the mapping: the calls were not traced.)"),
	          std::string::npos)
	    << r.out;
}

TEST(Tour, HelpIsNoError)
{
	for (const char *help : {"--help", "help", "-h"}) {
		const Result r = run("llamadas", {help});
		EXPECT_EQ(r.status, 0) << help;
		EXPECT_EQ(r.out.rfind("usage: llamadas ", 0), 0u) << r.out;
		EXPECT_EQ(r.err, "");
	}
}

} // namespace
