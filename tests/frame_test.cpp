// SPDX-License-Identifier: ISC
// What all seven programs share: the usage line, standard output that cannot
// be written, and standard descriptors that were closed.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "common.hpp"
#include "harness.hpp"

namespace
{

struct Frame {
	const char *name;
	int operands;
	const char *prefix;
	const char *placeholder;
	int status;
};

const Frame frames[] = {
    {"graba", 1, "Uso: ", " <archivo>", 2},     {"lee", 1, "Uso: ", " <archivo>", 2},
    {"escribe", 1, "Uso: ", " <archivo>", 2},   {"vigila", 2, "uso: ", " <pipe1> <pipe2>", 1},
    {"hereda", 1, "uso: ", " <archivo>", 1},    {"hole", 1, "uso: ", " <archivo>", 1},
    {"inodos", 1, "uso: ", " <directorio>", 1},
};

TEST(Frame, WrongArgumentCountGivesTheUsageLine)
{
	Scratch s;
	for (const Frame &f : frames) {
		SCOPED_TRACE(f.name);
		const std::vector<std::string> too_few(static_cast<size_t>(f.operands - 1),
		                                       s / "a");
		const std::vector<std::string> too_many(static_cast<size_t>(f.operands + 1),
		                                        s / "a");
		for (const auto &args : {std::vector<std::string>{}, too_few, too_many}) {
			const Result r = run(f.name, args, {.cwd = s.dir});
			EXPECT_EQ(r.out, "");
			EXPECT_EQ(r.err, f.prefix + tool(f.name) + f.placeholder + "\n");
			EXPECT_EQ(r.status, f.status);
		}
		// Nothing was done before the check.
		EXPECT_EQ(access((s / "a").c_str(), F_OK), -1);
		// The kernel turns an empty argument list into one empty argument
		// zero; either way the line keeps its shape.
		const Result r = run(f.name, {}, {.no_argv = true});
		EXPECT_EQ(r.err, std::string(f.prefix) + f.placeholder + "\n");
		EXPECT_EQ(r.status, f.status);
	}
}

TEST(Frame, NoArgumentZeroShowsTheProgramsOwnName)
{
	// This kernel never starts a program with argc 0, so the helpers are
	// called here as main calls them then.
	char *const none[] = {nullptr};
	EXPECT_EXIT(usage(none, "vigila", " <pipe1> <pipe2>"), testing::ExitedWithCode(1),
	            "^uso: vigila <pipe1> <pipe2>\n$");
	EXPECT_EXIT(array_usage(none, "lee"), testing::ExitedWithCode(2), "^Uso: lee <archivo>\n$");
}

// A valid command line for each program that prints, with the line it prints.
struct Printer {
	const char *name;
	std::vector<std::string> args;
	bool writes_array;
};

std::vector<Printer> printers(const Scratch &s)
{
	write_file(s / "in", std::string(400, 'x'));
	return {{"graba", {s / "out"}, true},  {"escribe", {s / "out"}, true},
	        {"lee", {s / "in"}, false},    {"vigila", {s / "in", s / "in"}, false},
	        {"hereda", {s / "in"}, false}, {"inodos", {s.dir}, false}};
}

TEST(Frame, OutputThatCannotBeWrittenIsReported)
{
	struct Case {
		const char *what;
		Options opt;
		std::string err;
	};
	const Case cases[] = {
	    {"full device",
	     {.stdout_path = "/dev/full"},
	     "Al escribir la salida: No space left on device\n"},
	    {"closed", {.closed = {1}}, "Al escribir la salida: Bad file descriptor\n"},
	    {"all three closed but standard error",
	     {.closed = {0, 1}},
	     "Al escribir la salida: Bad file descriptor\n"},
	};
	for (const Case &c : cases) {
		Scratch s;
		for (const Printer &p : printers(s)) {
			SCOPED_TRACE(std::string(c.what) + ", " + p.name);
			unlink((s / "out").c_str());
			const Result r = run(p.name, p.args, c.opt);
			EXPECT_EQ(r.err, c.err);
			EXPECT_EQ(r.status, 1);
			if (p.writes_array) {
				// The array file is whole, and no line landed in it.
				EXPECT_EQ(read_file(s / "out").size(), 1025u);
				EXPECT_EQ(read_file(s / "out").find("Escrito"), std::string::npos);
			}
		}
	}
}

TEST(Frame, ClosedDescriptorsAreNotReused)
{
	Scratch s;
	// With every standard descriptor closed nothing can be reported, but
	// the files come out right and the status still tells the failure.
	for (const char *writer : {"graba", "escribe"}) {
		unlink((s / "out").c_str());
		const Result r = run(writer, {s / "out"}, {.closed = {0, 1, 2}});
		EXPECT_EQ(r.status, 1) << writer;
		EXPECT_EQ(read_file(s / "out").size(), 1025u) << writer;
	}
	const Result r = run("hole", {s / "hole"}, {.closed = {0, 1, 2}});
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(read_file(s / "hole").size(), 50u);
}

} // namespace
