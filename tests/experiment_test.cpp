// SPDX-License-Identifier: ISC
// Experiments as a learner makes them: a copy of a program, changed as its
// README suggests, built and run, its prediction marked by the run, in
// English and in Spanish; and the experiments that go wrong, each said in
// one sentence, leaving nothing but the learner's folder.
#include <sys/stat.h>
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

// One suggested change: every edit in the list is made on the untouched source together, and the
// answer is typed on standard input to the run that marks it.
struct Change {
	std::vector<Edit> edits;
	const char *answer; // what the changed run says, as a learner would type it
};

// A program as experiment new takes its name, with its changes; each change is tried alone against
// the program's first copy, never on top of the one before.
struct Suggested {
	const char *program;
	std::vector<Change> changes; // in the README's order
};

// The third hereda change assigns fd again in the child, which a const declaration would forbid,
// so that change drops the const first.
const Edit reopen_const = {"const int fd = open(path, O_RDONLY);",
                           "int fd = open(path, O_RDONLY);"};

const Suggested suggested[] = {
    {"graba",
     {{{{"\tfor (int i = 0; i < element_count; i++) {\n\t\tconst std::int32_t value = first_value "
         "+ "
         "i;\n\t\txwrite(fd, &value, sizeof value, path);\n\t}\n",
         "\tstd::int32_t values[element_count];\n\tfor (int i = 0; i < element_count; i++)\n\t\t"
         "values[i] = first_value + i;\n\txwrite(fd, values, sizeof values, path);\n"}},
       "2 writes"},
      {{{"i < element_count; i++) {", "i < element_count / 2; i++) {"}}, "51"},
      {{{"\t\txwrite(fd, &value, sizeof value, path);\n",
         "\t\txwrite(fd, &value, sizeof value, path);\n\t\txwrite(fd, &value, sizeof value, "
         "path);\n"}},
       "201"}}},
    {"lee",
     {{{{"if (i % 10 == 9) {", "if (i % 5 == 4) {"}}, "20 lines"},
      {{{"for (int i = 0; i < element_count; i++) {", "for (int i = 0; i < 50; i++) {"}}, "5"},
      {{{"mmap(nullptr, window_length, PROT_READ", "mmap(nullptr, 200, PROT_READ"}}, "10"}}},
    {"escribe",
     {{{{"PROT_WRITE, MAP_SHARED", "PROT_WRITE, MAP_PRIVATE"}}, "0"},
      {{{"element[i] = first_value + i;", "element[i] = first_value + i + 1;"}}, "10001"},
      {{{"element[i] = first_value + i;", "element[i + 1] = first_value + i;"}}, "0."}}},
    {"vigila",
     {{{{"\tFD_SET(fd[1], &readable);\n", ""}}, "Hay datos ret=1 en p1"},
      {{{"const char *path = argv[1 + k];", "const char *path = argv[1];"}}, "ret=2 en p1 p2"},
      {{{"std::printf(\" %s\", argv[1 + k]);", "std::printf(\" %s\", argv[2 - k]);"}},
       "Hay datos ret=2 en p2 p1"}}},
    {"hereda",
     {{{{"char buf[4] = {};", "char buf[5] = {};"}, {"read(fd, buf, 3)", "read(fd, buf, 4)"}},
       "4, 4, 0"},
      {{{"\tif (child == 0) {\n", "\tif (child == 0) {\n\t\tclose(fd);\n"}}, "-1 3 3"},
      {{reopen_const,
        {"\tif (child == 0) {\n",
         "\tif (child == 0) {\n\t\tclose(fd);\n\t\tfd = open(path, O_RDONLY);\n"}},
       "3 3 3"}}},
    {"hole",
     {{{{"xlseek(fd, 40, path);", "xlseek(fd, 1048576, path);"}}, "1048586 bytes"},
      {{{"xwrite(fd, \"ABCDEFGHIJ\", 10, path);", "xwrite(fd, \"ABCDEFGHIJ\", 5, path);"}}, "45"},
      {{{"creat(path, 0666)", "open(path, O_WRONLY | O_CREAT, 0666)"}}, "100"}}},
    {"inodos",
     {{{{"\t\t// d_ino is 64 bits",
         "\t\tif (entry->d_name[0] == '.')\n\t\t\tcontinue;\n\t\t// d_ino is 64 bits"}},
       "2"},
      {{{"\t\txflush();\n",
         "\t\txflush();\n\t\tstd::printf(\"i-node %llu, %s\\n\", static_cast<unsigned long "
         "long>(entry->d_ino), entry->d_name);\n\t\txflush();\n"}},
       "8"},
      {{{"\t\txflush();\n\t}", "\t\txflush();\n\t\tbreak;\n\t}"}}, "one"}}},
};

// Runs llamadas with TMPDIR set to a folder that the caller checks afterwards, a width of 100
// columns so folding is always the same, messages in the chosen language, and answer plus a
// newline as all of standard input.
Result llamadas(const std::vector<std::string> &args, const std::string &tmp,
                const std::string &answer, const char *language)
{
	return run("llamadas", args, {.in_child = [&] {
		           setenv("TMPDIR", tmp.c_str(), 1);
		           setenv("COLUMNS", "100", 1);
		           // For Spanish, LC_ALL is removed so it cannot override LANGUAGE; English is
		           // forced through the C locale.
		           if (std::string(language) == "es") {
			           unsetenv("LC_ALL");
			           setenv("LANGUAGE", "es", 1);
		           } else {
			           setenv("LC_ALL", "C", 1);
		           }
		           // The line is written into the pipe before exec, and the write end is closed so
		           // the reader sees end of file after it; if pipe fails, standard input stays as
		           // inherited, and if the write fails the child exits with 126.
		           int p[2];
		           if (pipe(p) == 0) {
			           const std::string line = answer + "\n";
			           if (write(p[1], line.data(), line.size()) < 0)
				           _exit(126);
			           close(p[1]);
			           dup2(p[0], 0);
			           close(p[0]);
		           }
	           }});
}

// Each suggested change made, run and marked, in both languages; what it
// said, for the checks after.
std::vector<std::string> try_changes(const Suggested &s, const std::string &dir)
{
	// Problems are returned rather than asserted, so the test's own thread reports every program's
	// problems.
	std::vector<std::string> problems;
	// A TMPDIR of its own for each program, so runs made in parallel never see each other's
	// leftovers.
	Scratch tmp;
	const std::string folder = dir + "/" + s.program;
	if (llamadas({"experiment", "new", s.program, folder}, tmp.dir, "", "en").status != 0)
		return {"experiment new failed"};
	// Read once: each change below starts again from this text.
	const std::string original = read_file(folder + "/" + s.program + ".cpp");
	for (std::size_t i = 0; i < s.changes.size(); i++) {
		std::string why;
		write_file(folder + "/" + s.program + ".cpp",
		           edited(original, s.changes[i].edits, why));
		if (!why.empty())
			return {why};
		// The same changed folder is run once per language, and each run is checked on its own.
		for (const char *language : {"en", "es"}) {
			const Result r = llamadas({"experiment", "run", folder}, tmp.dir,
			                          s.changes[i].answer, language);
			// Unfolded so that a word split across lines at 100 columns is still found whole.
			const std::string out = unfolded(r.out);
			const std::string right =
			    std::string(language) == "es" ? "Correcto." : "Right.";
			const std::string what = std::string(s.program) + " " +
			                         std::to_string(i + 1) + " " + language + ": ";
			if (r.status != 0 || out.find(right) == std::string::npos)
				problems.push_back(what + "not marked right: " + r.out + r.err);
			// Once unfolded, the indented marker of a learner's call is reduced to a single blank
			// before the plus sign.
			if (out.find("    + ") == std::string::npos &&
			    out.find(" + ") == std::string::npos)
				problems.push_back(what + "no call of its own shown: " + r.out);
			// The original ran too: a change leaves most calls as they were.
			// Each call shown as the learner's is one that the trace left in
			// the folder holds.
			if (!std::regex_search(r.out, std::regex("(^|\n)      [^ ]")))
				problems.push_back(
				    what + "no call in common with the original's: " + r.out);
			// The trace the run left in the learner's folder, read after each run so it belongs to
			// this language's run.
			const std::string trace = read_file(folder + "/" + s.program + ".traza");
			// Lines beginning "    + " show a call of the learner's own; those continuing with
			// "...", "+++" or "---" name no call and are skipped.
			for (const std::string &line : lines_of(r.out))
				if (line.rfind("    + ", 0) == 0 &&
				    line.rfind("    + ...", 0) != 0 &&
				    line.rfind("    + +++", 0) != 0 &&
				    line.rfind("    + ---", 0) != 0) {
					// The name runs from column 6 to the first parenthesis, and only its last word
					// is kept: "    + [x] read(3, …" gives "[x] read", then "read"; with no blank,
					// find_last_of gives npos and npos + 1 erases nothing.
					std::string call = line.substr(6, line.find('(') - 6);
					call.erase(0, call.find_last_of(' ') + 1);
					// Searched with its parenthesis, so the name must appear as a call in the
					// trace.
					if (trace.find(call + "(") == std::string::npos)
						problems.push_back(
						    what +
						    "a call its trace does not hold: " + line);
				}
			// Whatever the run put in TMPDIR must be gone once it ends.
			if (!std::filesystem::is_empty(tmp.dir))
				problems.push_back(what + "left its scratch folder");
		}
	}
	return problems;
}

TEST(Experiment, EachSuggestedChangeMarkedByItsRun)
{
	// The marking needs strace, and the changed programs must be built, so the test ends as
	// skipped without either.
	SKIP_UNLESS_TRACEABLE();
	if (on_path("c++").empty())
		GTEST_SKIP() << "no C++ compiler here (c++)";
	// One folder for all programs; each gets its own subfolder, named after the program.
	Scratch s;
	std::vector<std::future<std::vector<std::string>>> runs;
	// One thread per program, all running at once; cref keeps async from copying the table row,
	// and s outlives every thread because each get below waits for its thread before s is
	// destroyed.
	for (const Suggested &program : suggested)
		runs.push_back(
		    std::async(std::launch::async, try_changes, std::cref(program), s.dir));
	// Results are read in the table's order, whichever thread finishes first.
	for (auto &r : runs)
		for (const std::string &problem : r.get())
			ADD_FAILURE() << problem;
}

// An experiment that goes wrong: the edits that break it, options placed before the folder, and
// the exit status it must give; a null program means a folder that holds no experiment.
struct Wrong {
	const char *what, *program;
	std::vector<Edit> edits;
	std::vector<std::string> args;
	int status;
	const char *said; // all of standard error, a regular expression
};

TEST(Experiment, WhatGoesWrongIsSaidInOneSentence)
{
	if (on_path("c++").empty())
		GTEST_SKIP() << "no C++ compiler here (c++)";
	// Status 1 is a run that failed; status 2 is a folder that cannot be used at all.
	const Wrong wrongs[] = {
	    {"a folder that does not build",
	     "hole",
	     {{"return 0;", "return 0"}},
	     {},
	     1,
	     "llamadas: the experiment does not build: the compiler's words are above\n"},
	    {"a program that crashes",
	     "hole",
	     {{"\tprepare_std_streams();\n",
	       "\tprepare_std_streams();\n\t*static_cast<volatile int *>(nullptr) = 1;\n"}},
	     {},
	     1,
	     "llamadas: your hole was killed by signal 11 \\(Segmentation fault\\)\n"},
	    {"a program that never ends",
	     "hole",
	     {{"\tprepare_std_streams();\n",
	       "\tprepare_std_streams();\n\tfor (;;)\n\t\tsleep(1);\n"}},
	     {"--seconds", "1"},
	     1,
	     "llamadas: your hole was stopped after 1 seconds, not having ended \\(--seconds gives "
	     "it "
	     "longer\\)\n"},
	    {"a program that writes a gigabyte",
	     "hole",
	     {{"xlseek(fd, 40, path);", "xlseek(fd, 1073741824, path);"}},
	     {},
	     1,
	     "llamadas: your hole was stopped by the limit on what it may write: it wrote past 64 "
	     "MiB\n"},
	    {"a folder that holds no experiment",
	     nullptr,
	     {},
	     {},
	     2,
	     "llamadas: .* holds no experiment: make one with llamadas experiment new PROGRAM\n"},
	};
	for (const Wrong &w : wrongs) {
		SCOPED_TRACE(w.what);
		Scratch s, tmp;
		const std::string folder = s / "experimento";
		// With a program, a fresh experiment is made and broken; without one, an empty folder is
		// made by hand.
		if (w.program != nullptr) {
			ASSERT_EQ(
			    llamadas({"experiment", "new", w.program, folder}, tmp.dir, "", "en")
			        .status,
			    0);
			std::string why;
			const std::string path = folder + "/" + w.program + ".cpp";
			write_file(path, edited(read_file(path), w.edits, why));
			ASSERT_EQ(why, "");
		} else {
			mkdir(folder.c_str(), 0755);
		}
		// Options come before the folder, as in llamadas experiment run --seconds 1 FOLDER.
		std::vector<std::string> args = {"experiment", "run"};
		args.insert(args.end(), w.args.begin(), w.args.end());
		args.push_back(folder);
		const Result r = llamadas(args, tmp.dir, "50", "en");
		EXPECT_EQ(r.status, w.status) << r.out;
		// Anchored at both ends, so the whole of standard error must be that one sentence and
		// match exactly once.
		EXPECT_EQ(matches(r.err, std::string("^") + w.said + "$"), 1) << r.err;
		// Even a failed run must leave TMPDIR empty.
		EXPECT_TRUE(std::filesystem::is_empty(tmp.dir));
	}
	// And an experiment is never made over what is there.
	Scratch s;
	// Scratch has already made s.dir, so experiment new must refuse with status 2 and leave it as
	// it was.
	const Result r = llamadas({"experiment", "new", "hole", s.dir}, s.dir, "", "en");
	EXPECT_EQ(r.status, 2);
	EXPECT_NE(r.err.find("is there already"), std::string::npos) << r.err;
}

} // namespace
