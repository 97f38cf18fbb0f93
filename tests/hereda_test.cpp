// SPDX-License-Identifier: ISC
// hereda: one file offset shared by a parent and its child.
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "harness.hpp"
#include "trace.hpp"

namespace
{

struct Line {
	std::string label;
	long pid;
	std::string rest; // " Leyo N bytes <text>"
};

// The report lines, each of the form every line must have. Fatal where one
// has not, so that nothing goes on to read what is not there.
void lines(const std::string &out, std::vector<Line> &v)
{
	const std::regex re("([1hp4]\\) El proceso )([0-9]+)( Leyo .*)");
	std::istringstream in(out);
	for (std::string l; std::getline(in, l);) {
		std::smatch m;
		ASSERT_TRUE(std::regex_match(l, m, re)) << l;
		v.push_back({m[1], std::stol(m[2]), m[3]});
	}
}

// The four lines, with the order of the three after the fork checked and
// then put back into the order of the labels: 1, h, p, 4.
void checked(const Result &r, std::vector<Line> &four)
{
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(r.status, 0);
	std::vector<Line> v;
	ASSERT_NO_FATAL_FAILURE(lines(r.out, v));
	ASSERT_EQ(v.size(), 4u) << r.out;
	EXPECT_EQ(v[0].label, "1) El proceso ");
	const long parent = v[0].pid;
	std::vector<Line> after(v.begin() + 1, v.end());
	auto at = [&](const char *label) {
		return std::find_if(after.begin(), after.end(), [&](const Line &l) {
			return l.label == label;
		});
	};
	for (const char *label : {"h) El proceso ", "p) El proceso ", "4) El proceso "})
		ASSERT_NE(at(label), after.end()) << "no line " << label << "\n" << r.out;
	EXPECT_LT(at("p) El proceso "), at("4) El proceso "));
	EXPECT_NE(at("h) El proceso ")->pid, parent);
	EXPECT_EQ(at("p) El proceso ")->pid, parent);
	EXPECT_EQ(at("4) El proceso ")->pid, parent);
	four = {v[0], *at("h) El proceso "), *at("p) El proceso "), *at("4) El proceso ")};
}

std::string piece(const std::string &text)
{
	return " Leyo " + std::to_string(text.size()) + " bytes <" + text + ">";
}

TEST(Hereda, TheLaterReadsShareTheRestOfTheFile)
{
	Scratch s;
	write_file(s / "f", "abcdefghijkl");
	// Whoever reads first, every piece is read exactly once.
	for (int round = 0; round < 20; round++) {
		std::vector<Line> v;
		ASSERT_NO_FATAL_FAILURE(checked(run("hereda", {s / "f"}), v));
		EXPECT_EQ(v[0].rest, piece("abc"));
		std::vector<std::string> rest = {v[1].rest, v[2].rest, v[3].rest};
		std::sort(rest.begin(), rest.end());
		EXPECT_EQ(rest,
		          (std::vector<std::string>{piece("def"), piece("ghi"), piece("jkl")}));
		EXPECT_LT(v[2].rest, v[3].rest); // the parent's two reads in order
	}
}

TEST(Hereda, ShortFilesAndZeroBytes)
{
	struct Case {
		const char *what;
		std::string content;
		std::string first;
		std::vector<std::string> later; // sorted
	};
	const Case cases[] = {
	    {"four bytes",
	     "wxyz",
	     piece("wxy"),
	     {" Leyo 0 bytes <>", " Leyo 0 bytes <>", piece("z")}},
	    {"empty", "", piece(""), {piece(""), piece(""), piece("")}},
	    {"zero byte",
	     std::string("a\0b", 3),
	     " Leyo 3 bytes <a>",
	     {piece(""), piece(""), piece("")}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Scratch s;
		write_file(s / "f", c.content);
		std::vector<Line> v;
		ASSERT_NO_FATAL_FAILURE(checked(run("hereda", {s / "f"}), v));
		EXPECT_EQ(v[0].rest, c.first);
		std::vector<std::string> rest = {v[1].rest, v[2].rest, v[3].rest};
		std::sort(rest.begin(), rest.end());
		EXPECT_EQ(rest, c.later);
	}
}

TEST(Hereda, FailedReadsShowMinusOne)
{
	Scratch s;
	std::vector<Line> v;
	ASSERT_NO_FATAL_FAILURE(checked(run("hereda", {s.dir}), v));
	for (const Line &l : v)
		EXPECT_EQ(l.rest, " Leyo -1 bytes <>");
}

TEST(Hereda, FirstLineOnceOnAFileToo)
{
	Scratch s;
	write_file(s / "f", "abcdefghijkl");
	const Result r = run("hereda", {s / "f"}, {.stdout_path = s / "out"});
	EXPECT_EQ(r.status, 0);
	// The child may still be writing when the parent ends; wait for its line,
	// for up to a minute on a slow machine.
	auto count = [&] {
		const std::string out = read_file(s / "out");
		return std::count(out.begin(), out.end(), '\n');
	};
	for (int i = 0; i < 60000 && count() < 4; i++)
		usleep(1000);
	std::vector<Line> v;
	checked({read_file(s / "out"), "", 0, 0}, v);
}

TEST(Hereda, ReportsAFileItCannotOpenAndAFailedFork)
{
	Scratch s;
	write_file(s / "f", "abcdefghijkl");
	const std::string deep = deep_folder(s.dir) + "/nada";
	for (const auto &[path, error] : {std::pair{s / "nada", "No such file or directory"},
	                                  {deep, "No such file or directory"},
	                                  {s / too_long_name, "File name too long"}}) {
		const Result missing = run("hereda", {path});
		EXPECT_EQ(missing.out, "");
		EXPECT_EQ(missing.err, "Al abrir el archivo " + path + ": " + error + "\n");
		EXPECT_EQ(missing.status, 1);
	}

	SKIP_UNLESS_TRACEABLE();

	const Result r = run("hereda", {s / "f"},
	                     {.strace = {"-e", "trace=" + strace_names("fork"), "-e",
	                                 "inject=" + strace_names("fork") + ":error=EAGAIN"}});
	std::vector<Line> v;
	ASSERT_NO_FATAL_FAILURE(lines(r.out, v));
	ASSERT_EQ(v.size(), 1u) << r.out;
	EXPECT_EQ(v[0].rest, piece("abc"));
	EXPECT_EQ(r.err, "fork: Resource temporarily unavailable\n");
	EXPECT_EQ(r.status, 1);
}

TEST(Hereda, ReadsThreeBytesAtATime)
{
	SKIP_UNLESS_TRACEABLE();
	Scratch s;
	write_file(s / "f", "abcdefghijkl");
	const Result r =
	    run("hereda", {s / "f"},
	        {.strace = {"-f", "-e", "trace=" + strace_names("open") + ",read", "-P", s / "f"}});
	EXPECT_EQ(r.status, 0);
	const std::string &trace = r.trace;
	EXPECT_EQ(matches(trace, "open(at)?\\((AT_FDCWD, )?\"" + s / "f" +
	                             "\", O_RDONLY(\\|O_LARGEFILE)?\\) = 3"),
	          1)
	    << trace;
	// With two readers at once strace may split a call: count its ends.
	EXPECT_EQ(matches(trace, "\"[a-l]{3}\", 3\\) = 3"), 4) << trace;
}

} // namespace
