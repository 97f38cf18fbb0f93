// SPDX-License-Identifier: ISC
// llamadas: the cut and the one name table on the traces recorded on each
// machine and on this one's tour, the pictures against the runs they were
// drawn from, the quiz's keys on fixed seeds, what it refuses, and how a
// stopped run ends. The tour in Spanish and in a terminal is tour_test.sh.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>

#include "expected.hpp"
#include "harness.hpp"
#include "lesson.hpp"
#include "pictures.hpp"
#include "questions.hpp"
#include "text.hpp"
#include "tools.hpp"
#include "trace.hpp"

namespace
{

std::string joined(const std::vector<std::string> &v)
{
	std::string s;
	for (const std::string &line : v)
		s += line + "\n";
	return s;
}

// One machine's runs as the tour left them: a recording (data/traces,
// made by scripts/record-traces) or the tour's own scratch folder, kept.
struct Recorded {
	std::string dir;
	bool little_endian;
	std::string file(const std::string &name) const
	{
		return read_file(dir + "/" + name);
	}
	std::vector<Call> calls(const std::string &program) const
	{
		return read_trace(file(program + ".traza"));
	}
	std::string inode() const
	{
		struct stat st = {};
		return stat((dir + "/letras").c_str(), &st) == 0 ? std::to_string(st.st_ino) : "?";
	}
	// The blocks the hole's file takes where it was made: a copy loses them.
	long long blocks() const
	{
		struct stat st = {};
		if (stat((dir + "/hueco.blocks").c_str(), &st) == 0)
			return std::stoll(file("hueco.blocks"));
		return stat((dir + "/hueco").c_str(), &st) == 0 ? st.st_blocks : -1;
	}
};

std::vector<Recorded> machines()
{
	std::vector<Recorded> v;
	for (const auto &entry : std::filesystem::directory_iterator(data("traces"))) {
		if (!entry.is_directory())
			continue;
		const std::string dir = entry.path().string();
		v.push_back(
		    {dir, read_file(dir + "/made-by").find("big-endian") == std::string::npos});
	}
	return v;
}

const char *const runs[][2] = {
    {"graba", "graba datos"},     {"lee", "lee datos"},        {"escribe", "escribe datos"},
    {"vigila", "vigila p1 p2"},   {"hereda", "hereda letras"}, {"hole", "hole hueco"},
    {"inodos", "inodos carpeta"},
};

// A run's calls against its section of the table, as the tour shows them.
void same_as_the_table(const Recorded &m)
{
	const std::string table = read_file(data("calls.txt"));
	for (const auto &[program, run] : runs) {
		SCOPED_TRACE(m.dir + ": " + program);
		const Section s = section(table, run, m.little_endian);
		ASSERT_FALSE(s.want.empty());
		std::vector<std::string> got;
		for (const std::string &line : table_form(m.calls(program)))
			if (s.optional.count(line) == 0)
				got.push_back(line);
		EXPECT_EQ(joined(got), joined(s.want));
		EXPECT_TRUE(differences(s, table_form(m.calls(program))).empty());
	}
}

TEST(Traces, EachMachinesCallsAreTheTables)
{
	for (const Recorded &m : machines())
		same_as_the_table(m);
}

// What a trace line returned, found apart from the library's own reading.
std::string result_of(const std::string &trace, const std::string &regex)
{
	std::smatch m;
	const std::regex re("(^|\n)" + regex + ".* = ([^ \n]+)");
	return std::regex_search(trace, m, re) ? m.str(m.size() - 1) : "<none>";
}

// How many lines of text the regular expression finds something in.
long lines_matching(const std::string &text, const std::string &regex)
{
	const std::regex re(regex);
	long n = 0;
	for (const std::string &line : lines_of(text))
		n += std::regex_search(line, re) ? 1 : 0;
	return n;
}

struct PictureCase {
	const char *what;
	std::function<std::string(const Recorded &)> draw;
	// Lines the picture must hold, made from the run's trace and files.
	std::function<std::vector<std::string>(const Recorded &)> expect;
};

const Glyphs &g = ascii_glyphs;

const PictureCase picture_cases[] = {
    {"graba's file",
     [](const Recorded &m) {
	     return picture_array("datos", m.file("datos"), false, {}, m.little_endian, g);
     },
     [](const Recorded &) {
	     return std::vector<std::string>{"^ 0 +400 +1024 +1025$",
	                                     "^ a\\[0\\]=10000 to a\\[99\\]=10099, as read back"};
     }},
    {"lee's window",
     [](const Recorded &m) {
	     return picture_window("datos", 1025, m.calls("lee"), g);
     },
     [](const Recorded &m) {
	     return std::vector<std::string>{
	         "^datos, 1025 bytes, mapped PROT_READ at " +
	         result_of(squeeze(m.file("lee.traza")), "mmap2?\\(NULL, 1024, PROT_READ") + "$"};
     }},
    {"escribe's window",
     [](const Recorded &m) {
	     return picture_array("datos", m.file("datos"), true, m.calls("escribe"),
	                          m.little_endian, g);
     },
     [](const Recorded &m) {
	     return std::vector<std::string>{"mapped PROT_WRITE and MAP_SHARED at " +
	                                         result_of(squeeze(m.file("escribe.traza")),
	                                                   "mmap2?\\(NULL, 1024, PROT_WRITE") +
	                                         ":$",
	                                     "^ Write calls on the file: 1, 1 bytes in all\\.$"};
     }},
    {"vigila's select",
     [](const Recorded &m) {
	     return picture_select(m.calls("vigila"), true, m.calls("escritor"), g);
     },
     [](const Recorded &m) {
	     return std::vector<std::string>{
	         "^ p1 +fd 3 +-> not ready$", "^ p2 +fd 4 +-> ready$",
	         "^ +\\(a writer wrote 5 bytes into it\\)$",
	         "^ select returned ret=" +
	             result_of(squeeze(m.file("vigila.traza")), "(_new|p)?select[0-9_a-z]*\\(") +
	             ":"};
     }},
    {"hereda's reads",
     [](const Recorded &m) {
	     return picture_open_files("letras", 12, m.inode(), m.calls("hereda"), g);
     },
     [](const Recorded &m) {
	     // The readers in the order the trace shows their reads end, from
	     // the first poll on: a shared program's loader reads too.
	     // Each is marked with what its process printed after it: "p" for
	     // "p) El proceso ...".
	     std::vector<std::string> v;
	     const std::regex read("^([0-9]+) +(read\\(3, |<\\.\\.\\. read resumed>)\"");
	     const std::regex printed("^([0-9]+) +write\\(1, \"(.)\\) ");
	     std::map<std::string, std::size_t> unprinted;
	     bool own = false;
	     int n = 0;
	     for (const std::string &line : lines_of(m.file("hereda.traza"))) {
		     own = own || line.find("poll([") != std::string::npos;
		     std::smatch s;
		     if (own && std::regex_search(line, s, read)) {
			     unprinted[s.str(1)] = v.size();
			     v.push_back("^ MARK: [a-z]+ \\(" + s.str(1) + "\\) read 3 bytes at " +
			                 std::to_string(3 * n) + "(, |$)");
			     n++;
		     } else if (own && std::regex_search(line, s, printed) &&
		                unprinted.count(s.str(1)) != 0) {
			     std::string &l = v[unprinted[s.str(1)]];
			     l.replace(l.find("MARK"), 4, s.str(2));
			     unprinted.erase(s.str(1));
		     }
	     }
	     v.push_back("^letras, 12 bytes: one open file, and one offset, for parent and child$");
	     v.push_back("^ +\\+-> open file: O_RDONLY(\\|O_LARGEFILE)?, offset 12$");
	     v.push_back("^ +\\+-> inode " + m.inode() + " \\(letras\\)$");
	     return v;
     }},
    {"hole's file",
     [](const Recorded &m) {
	     return picture_hole("hueco", m.file("hueco"), m.blocks(), writes_of(m.calls("hole")),
	                         g);
     },
     [](const Recorded &m) {
	     // The offset sought, not what the call returned: _llseek returns
	     // 0 and leaves the offset in its third argument.
	     std::smatch s;
	     const std::string trace = m.file("hole.traza");
	     std::regex_search(trace, s, std::regex("(_ll|l)seek\\(3, ([0-9]+),"));
	     const std::string seek = s.str(2);
	     return std::vector<std::string>{
	         "^ 0 +10 +" + seek + " +50$",
	         "^ \\| abcdefghij \\| zeros: the hole +\\| ABCDEFGHIJ \\|$",
	         "^hueco, 50 bytes: data and a hole; " + std::to_string(m.blocks()) + " blocks"};
     }},
    {"inodos's names",
     [](const Recorded &m) {
	     return picture_names("carpeta", m.file("inodos.salida"), g);
     },
     [](const Recorded &m) {
	     std::smatch s;
	     const std::string out = m.file("inodos.salida");
	     std::regex_search(out, s, std::regex("i-node ([0-9]+), uno\n"));
	     return std::vector<std::string>{"^ (uno|enlace) +-\\+-> i-node " + s.str(1) +
	                                         " +\\(2 names, one inode\\)$",
	                                     "^ dos tres +---> i-node [0-9]+$"};
     }},
};

// Each picture against the run that drew it; what the tour printed, where
// given, shows each as drawn.
void drawn_from_their_run(const Recorded &m, const std::string &printed = "")
{
	for (const PictureCase &c : picture_cases) {
		SCOPED_TRACE(m.dir + ": " + c.what);
		const std::string drawn = c.draw(m);
		for (const std::string &line : c.expect(m))
			EXPECT_EQ(lines_matching(drawn, line), 1) << line << "\n" << drawn;
		for (const std::string &line : lines_of(drawn))
			EXPECT_LE(columns(line), text_width()) << line;
		if (!printed.empty()) {
			EXPECT_NE(printed.find(drawn), std::string::npos) << drawn;
		}
	}
}

TEST(Pictures, DrawnFromTheirRun)
{
	for (const Recorded &m : machines())
		drawn_from_their_run(m);
}

// Zeros are called the hole only where no write covered them: a file
// opened without O_TRUNC keeps what was between, and zeros written are
// written.
TEST(Pictures, TheHoleOnlyWhereNothingWasWritten)
{
	const std::string ends = "abcdefghij", other = "ABCDEFGHIJ";
	const std::vector<Span> two = {{0, 10}, {40, 10}};
	struct Case {
		const char *what;
		std::string bytes;
		std::optional<std::vector<Span>> writes;
		const char *heading, *label;
	};
	const Case cases[] = {
	    {"a hole", ends + std::string(30, '\0') + other, two, "data and a hole",
	     "zeros: the hole"},
	    {"what was there kept", ends + std::string(30, 'x') + other, two, "data only", nullptr},
	    {"zeros written", ends + std::string(30, '\0') + other, std::vector<Span>{{0, 50}},
	     "data and zeros", "zeros "},
	    {"writes not known", ends + std::string(30, '\0') + other, std::nullopt,
	     "data and zeros", "zeros "},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const std::string drawn = picture_hole("hueco", c.bytes, 8, c.writes, ascii_glyphs);
		EXPECT_NE(drawn.find("hueco, 50 bytes: " + std::string(c.heading) + ";"),
		          std::string::npos)
		    << drawn;
		EXPECT_EQ(drawn.find("hole") != std::string::npos,
		          std::string(c.heading).find("hole") != std::string::npos)
		    << drawn;
		if (c.label != nullptr) {
			EXPECT_NE(drawn.find(std::string("| ") + c.label), std::string::npos)
			    << drawn;
		}
	}
}

// Each line of a box, top to bottom, takes the same columns, accents or not.
TEST(Pictures, AccentedLabelsLineUp)
{
	for (const Glyphs *glyphs : {&unicode_glyphs, &ascii_glyphs}) {
		const std::string drawn =
		    strip({0, 10, 40, 50}, {"señal", "ceros: el hueco", "sí"}, 50, *glyphs);
		const std::vector<std::string> v = lines_of(drawn);
		ASSERT_EQ(v.size(), 4u);
		for (std::size_t i = 2; i < 4; i++)
			EXPECT_EQ(columns(v[i]), columns(v[1])) << drawn;
		const std::string names =
		    picture_names("carpeta", "i-node 5, año\ni-node 5, uno\n", *glyphs);
		const std::vector<std::string> n = lines_of(names);
		ASSERT_EQ(n.size(), 3u);
		const std::size_t tee = n[1].find(glyphs->tee_down);
		EXPECT_EQ(columns(n[1].substr(0, tee + std::strlen(glyphs->tee_down))),
		          columns(n[2]))
		    << names;
	}
}

// What the tour printed through a pipe, under the C locale: every program's
// step, plain ASCII with no colour, one command failing on purpose, no
// line of its own past the width nor ending in a blank.
void reads_as_a_tour(const std::string &out)
{
	const std::string flat = unfolded(out);
	for (const char *expect :
	     {" datos was a new file, and no write carried the integers: they reached it through "
	      "the mapping.",
	      "== graba", "Escrito el arreglo al file datos", "== lee", "a[99]=10099, ",
	      "== escribe", "same bytes as graba", "== vigila", "Hay datos ret=1 en p2",
	      "Hay datos ret=1 en p1", "== hereda", "Leyo 3 bytes <jkl>", "== hole",
	      "hueco: 50 bytes", "== inodos", ", dos tres", "Done."})
		EXPECT_NE(flat.find(expect), std::string::npos) << expect;
	// lee on a file too short to hold the array; where the first trace
	// shows no failed call (a static program's), lee on one that is not
	// there, for the primer's.
	EXPECT_EQ(lines_matching(out, "^\\(status 1\\)$"), 1) << out;
	EXPECT_EQ(lines_matching(out, "^\\(status ([02-9]|1[0-9])"),
	          lines_matching(out, "^\\$ strace -o lee.traza lee nada$"))
	    << out;
	EXPECT_EQ(out.find('\033'), std::string::npos) << "colour through a pipe";
	for (const std::string &line : lines_of(out)) {
		EXPECT_TRUE(std::all_of(line.begin(), line.end(),
		                        [](char c) {
			                        return c >= ' ' && c <= '~';
		                        }))
		    << "not ASCII under LC_ALL=C: " << line;
		// lee's lines, commands as typed and calls are not the tour's own.
		if (line.rfind("a[", 0) == 0 || line.rfind("$ ", 0) == 0 ||
		    line.rfind("    ", 0) == 0)
			continue;
		EXPECT_LE(line.size(), 80u) << line;
		EXPECT_FALSE(line.ends_with(" ")) << line;
	}
}

// The tour on this machine, its scratch folder kept: the calls it showed
// are those of the table, and the pictures it drew those of its runs.
TEST(Tour, ShowsTheTablesCallsAndDrawsItsRuns)
{
	Scratch tmp;
	const char *other = std::getenv("OTHER_TOOLS_DIR");
	std::vector<std::string> args = {"tour", "--keep"};
	if (other != nullptr && *other != '\0')
		args.insert(args.end(), {"--other-tools", other});
	const Result r = run("llamadas", args, {.in_child = [&] {
		                     setenv("TMPDIR", tmp.dir.c_str(), 1);
		                     setenv("LC_ALL", "C", 1);
	                     }});
	ASSERT_EQ(r.status, 0) << r.out << r.err;
	reads_as_a_tour(r.out);
	// What the programs say on standard error comes in order with the rest.
	EXPECT_EQ(r.err, "");
	EXPECT_NE(
	    r.out.find("$ printf 'abc' > corto; lee corto\nEl archivo corto tiene menos de 400 "
	               "bytes\n(status 1)\n"),
	    std::string::npos);
	std::string kept;
	for (const auto &entry : std::filesystem::directory_iterator(tmp.dir))
		kept = entry.path().string();
	ASSERT_NE(r.out.find("Scratch folder: " + kept + " (kept"), std::string::npos) << r.out;
	if (!untraceable().empty()) {
		// Each lesson says so, and shows this kind of machine's recorded
		// calls where there are some.
		EXPECT_GE(lines_matching(r.out, "^\\(The calls are not (shown|traced here): "), 7);
		GTEST_SKIP() << "the tour's runs are not traced: " << untraceable();
	}
	const Recorded live{kept, host_little_endian()};
	// The calls as listed, under their run.
	for (const auto &[program, command] : runs) {
		std::string shown;
		for (const std::string &line : listed(own_part(live.calls(program))))
			shown += hanging("    ", line);
		EXPECT_NE(r.out.find(shown), std::string::npos) << program << "\n" << shown;
	}
	drawn_from_their_run(live, r.out);
#ifdef SANITIZED
	GTEST_SKIP() << "the calls are not compared with the table: the sanitizer runtime makes "
	                "calls of its own";
#else
	same_as_the_table(live);
	// Both word sizes make the table's calls, under the names each has.
	if (other != nullptr && *other != '\0' &&
	    how_it_runs(std::string(other) + "/escribe").runs == Runs::natively) {
		const Section s = section(read_file(data("calls.txt")), "escribe datos", true);
		for (const char *size : {"32", "64"}) {
			SCOPED_TRACE(size);
			const std::vector<Call> calls = live.calls(std::string("escribe-") + size);
			EXPECT_TRUE(differences(s, table_form(calls)).empty());
			const bool narrow = size == std::string("32");
			for (const Call &c : own_part(calls)) {
				if (c.is("lseek")) {
					EXPECT_EQ(c.name, narrow ? "_llseek" : "lseek");
				}
				if (c.is("mmap")) {
					EXPECT_EQ(c.name, narrow ? "mmap2" : "mmap");
				}
			}
		}
	}
#endif
}

// What llamadas refuses, and the status it ends with; answers that cannot
// be read, or say nothing, are left unanswered, not refused.
struct Refusal {
	const char *what;
	std::vector<std::string> args;
	const char *answers; // standard input, or nullptr for none
	int status;
	const char *err; // a regular expression for all of standard error
	const char *out = "";
};

TEST(Refusals, OneLineAndAStatus)
{
	Scratch s;
	// A folder whose programs print nothing, and one whose hole dies by a
	// signal once given an operand.
	mkdir((s / "mute").c_str(), 0755);
	mkdir((s / "dies").c_str(), 0755);
	for (const char *p : programs()) {
		write_file(s / (std::string("mute/") + p), "#!/bin/sh\n", 0755);
		ASSERT_EQ(symlink(tool(p).c_str(), (s / (std::string("dies/") + p)).c_str()), 0);
	}
	unlink((s / "dies/hole").c_str());
	write_file(s / "dies/hole",
	           "#!/bin/sh\n[ $# -gt 0 ] || exec '" + tool("hole") + "'\nkill -SEGV $$\n", 0755);
	const Refusal refusals[] = {
	    {"no subcommand", {}, nullptr, 2, "usage: llamadas tour\\|quiz[|a-z]* \\[OPTION.*\n"},
	    {"unknown subcommand",
	     {"visita"},
	     nullptr,
	     2,
	     "usage: llamadas tour\\|quiz[|a-z]* \\[OPTION.*\n"},
	    {"unknown option", {"tour", "--seed", "1"}, nullptr, 2, "usage: llamadas tour .*\n"},
	    {"an unknown program",
	     {"tour", "graba", "nada"},
	     nullptr,
	     2,
	     "llamadas: no program is named nada: the seven are graba lee escribe vigila hereda "
	     "hole inodos\n"},
	    {"no seed", {"quiz", "--seed"}, nullptr, 2, "usage: llamadas quiz .*\n"},
	    {"a seed not a number",
	     {"quiz", "--seed", "7x"},
	     nullptr,
	     2,
	     "llamadas: the seed must be a number: 7x\n"},
	    {"a seed too large",
	     {"quiz", "--seed", "99999999999999999999"},
	     nullptr,
	     2,
	     "llamadas: the seed must be at most 8358173644: 99999999999999999999\n"},
	    {"no programs",
	     {"tour", "--tools", s / "nowhere"},
	     nullptr,
	     2,
	     "llamadas: .*/nowhere does not hold the programs \\(missing: graba lee escribe vigila "
	     "hereda "
	     "hole inodos\\); .*\n"},
	    {"programs that do not run",
	     {"quiz", "--tools", s / "mute"},
	     nullptr,
	     2,
	     "llamadas: .*/mute/graba does not run as it should: it printed no usage line\n"},
	    {"a run a signal ended",
	     {"quiz", "--tools", s / "dies", "--seed", "1", "--answers"},
	     nullptr,
	     1,
	     "llamadas: question 6: hole hueco did not run \\(status 139\\): .*\n"},
	    {"answers that cannot be read, or none",
	     {"quiz", "--seed", "7"},
	     "five hundred\n \n",
	     3,
	     "llamadas: question 1: \"five hundred\" cannot be read as a number of bytes: not "
	     "answered\nllamadas: question 2: no answer\n",
	     "\nScore: 0 of 7; 7 not answered\n$"},
	    {"a seed and a student",
	     {"quiz", "--seed", "1", "--student", "ana"},
	     nullptr,
	     2,
	     "llamadas: --seed and --student name two quizzes: give one\n"},
	    {"a hand-in with no student",
	     {"quiz", "--hand-in", s / "ana.quiz"},
	     nullptr,
	     2,
	     "llamadas: --class and --hand-in are for a student's quiz: give --student too\n"},
	    {"a hand-in of the key",
	     {"quiz", "--student", "ana", "--answers", "--hand-in", s / "ana.quiz"},
	     nullptr,
	     2,
	     "llamadas: --answers asks nothing, so there is nothing to hand in\n"},
	    {"a student named with a tab",
	     {"quiz", "--student", "ana\tb"},
	     nullptr,
	     2,
	     "llamadas: a student or a class is named in up to 64 printable characters: ana\tb\n"},
	    {"a hand-in with no name",
	     {"quiz", "--student", "ana", "--hand-in", ""},
	     nullptr,
	     2,
	     "llamadas: --hand-in names a file: an empty name is none\n"},
	    {"a hand-in that cannot be written",
	     {"quiz", "--student", "ana", "--hand-in", s / "nowhere/ana.quiz"},
	     nullptr,
	     2,
	     "llamadas: the hand-in .*/nowhere/ana.quiz cannot be written: No such file or "
	     "directory\n"},
	    {"nothing to mark",
	     {"mark"},
	     nullptr,
	     2,
	     "llamadas: no hand-in to mark: name the files\n"},
	    {"an option mark does not know",
	     {"mark", "--seed", "1"},
	     nullptr,
	     2,
	     "usage: llamadas mark .*\n"},
	    {"a hand-in that is not there",
	     {"mark", s / "nowhere.quiz"},
	     nullptr,
	     1,
	     "llamadas: .*/nowhere.quiz: skipped: No such file or directory\nllamadas: 0 hand-ins "
	     "marked, from 0 runs\nllamadas: 1 hand-in skipped\n",
	     "^student,score,out_of,graba,lee,escribe,vigila,hereda,hole,inodos\n$"},
	};
	for (const Refusal &r : refusals) {
		SCOPED_TRACE(r.what);
		Scratch tmp;
		if (r.answers != nullptr)
			write_file(tmp / "answers", r.answers);
		const std::string answers = r.answers != nullptr ? tmp / "answers" : "/dev/null";
		const Result got = run("llamadas", r.args, {.in_child = [&] {
			                       setenv("TMPDIR", tmp.dir.c_str(), 1);
			                       setenv("LC_ALL", "C", 1);
			                       dup2(open(answers.c_str(), O_RDONLY), 0);
		                       }});
		EXPECT_EQ(got.status, r.status);
		EXPECT_TRUE(std::regex_match(got.err, std::regex(r.err))) << got.err;
		if (*r.out != '\0') {
			EXPECT_EQ(matches(got.out, r.out), 1) << got.out;
		}
		unlink((tmp / "answers").c_str());
		EXPECT_TRUE(std::filesystem::is_empty(tmp.dir));
	}
}

// A run stopped part-way ends as that signal would have ended it, with its
// scratch folder gone: a reader that goes away (llamadas quiz | head), a
// kill, an interrupt from the terminal.
struct Stop {
	const char *what;
	const char *script; // $0 is llamadas
	int signal;
};

TEST(Stops, EndAsTheSignalAndLeaveNothing)
{
	const Stop stops[] = {
	    {"a reader that goes away", "\"$0\" quiz --seed 1 --answers | head -c 1 >/dev/null",
	     SIGPIPE},
	    {"a kill", "timeout --preserve-status -s TERM 1 \"$0\" tour", SIGTERM},
	    // Early on, while the programs are checked: the run a signal cut
	    // short is not a program that does not run.
	    {"a kill at once", "timeout --preserve-status -s TERM 0.03 \"$0\" tour", SIGTERM},
	    {"an interrupt", "timeout --preserve-status -s INT 1 \"$0\" tour", SIGINT},
	    // While vigila waits for its time-out: nothing is said of the
	    // program the interrupt ends with llamadas.
	    {"an interrupt during vigila's wait",
	     "\"$0\" tour --espera vigila > \"$OUT\" & "
	     "until grep -q 'time-out' \"$OUT\" 2>/dev/null; do sleep 0.1; done; "
	     "sleep 0.5; kill -INT $!; wait $!",
	     SIGINT},
	};
	for (const Stop &s : stops) {
		SCOPED_TRACE(s.what);
		Scratch tmp, logs;
		// The shell reports how llamadas ended, as 128 and the signal.
		const std::string script = std::string("set -o pipefail; ") + s.script;
		const Result r =
		    run("/bin/bash", {"-c", script, tool("llamadas")}, {.in_child = [&] {
			        setenv("TMPDIR", tmp.dir.c_str(), 1);
			        setenv("OUT", (logs / "out").c_str(), 1);
		        }});
		EXPECT_EQ(r.status, 128 + s.signal) << r.err;
		EXPECT_TRUE(std::filesystem::is_empty(tmp.dir));
		if (std::filesystem::exists(logs / "out")) {
			EXPECT_EQ(read_file(logs / "out").find("(status 1"), std::string::npos)
			    << read_file(logs / "out");
		}
	}
}

} // namespace
