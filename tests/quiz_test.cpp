// SPDX-License-Identifier: ISC
// The quiz's questions: the draw pinned seed by seed, the spread of each kind's answers over many
// seeds, the keys of the pinned seeds from real runs, and a lab of thirty
// hand-ins marked by llamadas mark. Its refusals are in llamadas_test.cpp,
// the quiz at a terminal and through a pipe in quiz_test.sh.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include "answers.hpp"
#include "handin.hpp"
#include "harness.hpp"
#include "questions.hpp"
#include "text.hpp"
#include "tools.hpp"

namespace
{

// ---- what each kind's run is meant to say, from what its draw chose ----

std::string join(const std::vector<long long> &v)
{
	std::string s;
	for (const long long n : v)
		s += (s.empty() ? "" : " ") + std::to_string(n);
	return s;
}

const char *const vigila_lines[] = {
    "Hay datos ret=1 en p2",    "Hay datos ret=1 en p1",    "Hay datos ret=2 en p1 p2",
    "Hay datos ret=2 en p2 p1", "Hay datos ret=1 en p2",    "Hay datos ret=1 en p1",
    "Hay datos ret=2 en p1 p1", "Hay datos ret=1 en datos", "Hay datos ret=1 en /dev/null"};
// Which of vigila's two operands each setup leaves ready: 1, 2 or both.
const int vigila_ready_operands[] = {2, 1, 3, 3, 2, 1, 3, 2, 1};
const char *const vigila_words[] = {"hola", "uno", "dos", "tres", "datos", "mundo", "adios", "fin"};
const char *const hereda_words[] = {"hola", "gato", "casa", "mesa", "pato", "luna", "nube", "vaca"};

const std::map<std::string, std::function<std::string(const std::vector<long long> &)>> model = {
    {"graba_length",
     [](auto &d) {
	     return std::to_string(std::max(d[0], 1025LL));
     }},
    {"graba_offset",
     [](auto &d) {
	     return std::to_string(4 * d[0]);
     }},
    {"graba_write_number",
     [](auto &d) {
	     return std::to_string(d[0] + 2);
     }},
    {"lee_line",
     [](auto &d) {
	     return std::to_string(d[0] / 10 + 1);
     }},
    {"lee_refuses",
     [](auto &d) {
	     std::vector<long long> refused;
	     std::copy_if(d.begin(), d.end(), std::back_inserter(refused), [](long long n) {
		     return n < 400;
	     });
	     return join(refused);
     }},
    {"lee_word",
     [](auto &d) {
	     return std::to_string(d[1]);
     }},
    {"escribe_descriptor",
     [](auto &d) {
	     return std::to_string(d[0]);
     }},
    {"escribe_kept",
     [](auto &d) {
	     return std::to_string(d[0] <= 400 ? 0 : d[0] <= 1024 ? d[0] - 400 : d[0] - 401);
     }},
    {"escribe_length",
     [](auto &d) {
	     return std::to_string(std::max(d[0], 1025LL));
     }},
    {"vigila_left",
     [](auto &d) {
	     return std::string(vigila_words[d[1]]);
     }},
    {"vigila_line",
     [](auto &d) {
	     return std::string(vigila_lines[d[0]]);
     }},
    {"vigila_ready",
     [](auto &d) {
	     const int ready = vigila_ready_operands[d[0]];
	     std::vector<long long> fds;
	     for (int k : {1, 2})
		     if ((ready & k) != 0)
			     fds.push_back(2 + d[1] + k);
	     return join(fds);
     }},
    {"hereda_counts",
     [](auto &d) {
	     long long left = std::max(d[0] - 3, 0LL);
	     std::vector<long long> c;
	     for (int i = 0; i < 3; i++) {
		     c.push_back(std::min(left, 3LL));
		     left -= c.back();
	     }
	     std::sort(c.begin(), c.end());
	     return join(c);
     }},
    {"hereda_text",
     [](auto &d) {
	     return "<" + std::string(hereda_words[d[0]]).substr(0, d[1]) + ">";
     }},
    {"hereda_total",
     [](auto &d) {
	     return std::to_string(std::min(d[0], 12LL));
     }},
    {"hole_byte",
     [](auto &d) {
	     return d[0] < 10    ? std::string(1, static_cast<char>('a' + d[0]))
	            : d[0] >= 40 ? std::string(1, static_cast<char>('A' + d[0] - 40))
	                         : std::string("\\0");
     }},
    {"hole_link",
     [](auto &d) {
	     return std::to_string(d[1] <= 1 ? 50 : d[0]);
     }},
    {"hole_zeros",
     [](auto &d) {
	     return std::to_string(d[0] <= 10 ? 30 : d[0] < 40 ? 40 - d[0] : 0);
     }},
    {"inodos_lines",
     [](auto &d) {
	     return std::to_string(d[0] + 2);
     }},
    {"inodos_links",
     [](auto &d) {
	     return std::to_string(2 + d[0] + d[2]);
     }},
    {"inodos_names",
     [](auto &d) {
	     return std::to_string(1 + d[1]);
     }},
};

std::string expected(const Question &q)
{
	return model.at(q.kind->name)(q.drawn);
}

// Over a thousand seeds, no answer is right for more than a third of the
// draws of any kind; the spread is printed, the commonest answers first.
TEST(Quiz, AnswersSpreadOverSeeds)
{
	for (const Kind &kind : kinds()) {
		std::map<std::string, int> answers;
		for (std::uint64_t seed = 0; seed < 1000; seed++) {
			Question q;
			q.kind = &kind;
			Draw d(seed, kind.name);
			kind.draw(d, q, true);
			answers[expected(q)]++;
		}
		std::vector<std::pair<int, std::string>> order;
		order.reserve(answers.size());
		for (const auto &[answer, n] : answers)
			order.emplace_back(-n, answer);
		std::sort(order.begin(), order.end());
		std::string line;
		for (std::size_t i = 0; i < std::min<std::size_t>(order.size(), 3); i++)
			line += "  " + order[i].second + " " +
			        std::to_string(-order[i].first / 10) + "." +
			        std::to_string(-order[i].first % 10) + "%";
		std::printf("%-19s %4zu answers;%s\n", kind.name, answers.size(), line.c_str());
		EXPECT_LE(-order[0].first, 333) << kind.name << ": " << order[0].second;
	}
}

// Seeds that between them ask every kind, each question as its kind and
// what its draw chose: the same on every machine, whatever it can trace,
// and whatever the order of the table.
struct Pinned {
	unsigned seed;
	std::vector<std::string> questions;
};
const Pinned pinned[] = {
    {0,
     {"graba_write_number 50", "lee_line 11", "escribe_length 135", "vigila_ready 3 2",
      "hereda_counts 6", "hole_byte 49", "inodos_links 3 2 0"}},
    {1,
     {"graba_write_number 59", "lee_refuses 4 399 400 1000", "escribe_length 3491",
      "vigila_ready 5 0", "hereda_text 3 3", "hole_zeros 1", "inodos_names 2 3 0"}},
    {2,
     {"graba_offset 82", "lee_line 50", "escribe_kept 2113", "vigila_left 1 3 7", "hereda_text 4 1",
      "hole_zeros 41", "inodos_links 1 1 1"}},
    {4,
     {"graba_offset 48", "lee_refuses 396 400 1024 4096", "escribe_descriptor 5 3 4 7",
      "vigila_ready 6 1", "hereda_total 9", "hole_zeros 17", "inodos_lines 4 0 1"}},
    {5,
     {"graba_write_number 16", "lee_line 11", "escribe_length 4739", "vigila_line 3",
      "hereda_text 7 2", "hole_byte 1", "inodos_names 2 0 1"}},
    {6,
     {"graba_length 6941", "lee_word 81 -1", "escribe_kept 218", "vigila_left 2 1 1",
      "hereda_counts 6", "hole_link 2668 6", "inodos_lines 3 1 1"}},
    {7,
     {"graba_length 1834", "lee_line 27", "escribe_length 1377", "vigila_line 3", "hereda_counts 9",
      "hole_link 1104 4", "inodos_names 2 3 1"}},
};

std::vector<std::string> described(const std::vector<Question> &quiz)
{
	std::vector<std::string> v;
	v.reserve(quiz.size());
	for (const Question &q : quiz)
		v.push_back(std::string(q.kind->name) + " " + join(q.drawn));
	return v;
}

TEST(Quiz, SeedsPinTheirQuestions)
{
	std::set<std::string> asked;
	std::vector<Kind> reversed(kinds().rbegin(), kinds().rend());
	for (const Pinned &p : pinned) {
		SCOPED_TRACE(p.seed);
		const std::vector<Question> little = draw_quiz(p.seed, true),
		                            big = draw_quiz(p.seed, false);
		EXPECT_EQ(described(little), p.questions);
		EXPECT_EQ(described(big), p.questions);
		EXPECT_EQ(described(draw_quiz(p.seed, true, reversed)), p.questions);
		for (std::size_t i = 0; i < little.size(); i++) {
			asked.insert(little[i].kind->name);
			EXPECT_EQ(little[i].command, big[i].command);
			EXPECT_EQ(digest(little[i]), digest(big[i]));
		}
	}
	EXPECT_EQ(asked.size(), kinds().size());
}

// What each pinned seed's key says, from real runs, is what its draw was
// made for; a question that needs a trace where none can be made says "?".
TEST(Quiz, KeyOfEachSeedIsWhatTheRunsShow)
{
	for (const Pinned &p : pinned) {
		SCOPED_TRACE(p.seed);
		Scratch tmp;
		// The programs' folder named from the reader's own, which is not
		// where the runs happen.
		const std::string folder = std::filesystem::path(tool("lee")).parent_path();
		const Result r =
		    run("llamadas",
		        {"quiz", "--seed", std::to_string(p.seed), "--answers", "--tools", "."},
		        {.in_child = [&] {
			        setenv("TMPDIR", tmp.dir.c_str(), 1);
			        if (chdir(folder.c_str()) != 0)
				        _exit(127);
		        }});
		EXPECT_EQ(r.status, 0) << r.err;
		std::vector<std::string> key, want;
		for (const std::string &line : lines_of(r.out))
			if (line.starts_with("=> "))
				key.push_back(line.substr(3));
		for (const Question &q : draw_quiz(p.seed, host_little_endian()))
			want.push_back(q.kind->needs_trace && !untraceable().empty() ? "?"
			                                                             : expected(q));
		EXPECT_EQ(key, want) << r.out;
		EXPECT_TRUE(std::filesystem::is_empty(tmp.dir));
	}
}

// ---- a lab ----------------------------------------------------------------

// An answer of the question's form that the run does not give.
std::string wrong(const Question &q)
{
	switch (q.kind->form) {
	case Form::number:
		return std::to_string(std::stoll(expected(q)) + 1);
	case Form::numbers:
		return expected(q) + " 7777";
	case Form::byte:
		return "Z";
	case Form::line:
		break;
	}
	return "nada";
}

bool left_out_here(const Question &q)
{
	return q.kind->needs_trace && !untraceable().empty();
}

struct Student {
	std::string id, file;
	std::vector<Question> quiz;
	std::vector<int> marks; // 1 right, 0 wrong or not answered, -1 left out
};

// Student n's answers, as a person might type them: most right, with
// units or a final period; every fourth wrong; a few ended early.
std::vector<std::string> typed_by(int n, const std::vector<Question> &quiz, std::vector<int> &marks)
{
	std::vector<std::string> typed;
	for (std::size_t j = 0; j < quiz.size(); j++) {
		const Question &q = quiz[j];
		const bool ended = n % 10 == 0 && j >= 5,
		           right = (n + static_cast<int>(j)) % 4 != 0;
		std::string answer = ended ? "" : right ? expected(q) : wrong(q);
		if (!ended && q.kind->form == Form::number)
			answer += n % 3 == 0 ? " bytes" : n % 3 == 1 ? "." : "";
		typed.push_back(answer);
		marks.push_back(left_out_here(q) ? -1 : right && !ended ? 1 : 0);
	}
	return typed;
}

// Hand-ins made as the quiz makes them: the first two by the quiz itself,
// from answers typed into it (one with CRLF line ends), the rest written
// here the same way.
Student hand_in(const Scratch &lab, int n)
{
	Student s;
	s.id = "e" + std::to_string(100 + n).substr(1);
	s.file = lab / (s.id + ".quiz");
	s.quiz = draw_quiz(student_seed("so-lab", s.id), host_little_endian());
	const std::vector<std::string> typed = typed_by(n, s.quiz, s.marks);
	if (n <= 2) {
		std::string lines;
		for (const std::string &t : typed)
			lines += t.empty() ? "" : t + (n == 2 ? "\r\n" : "\n");
		write_file(lab / "typed", lines);
		const Result r =
		    run("llamadas",
		        {"quiz", "--student", s.id, "--class", "so-lab", "--hand-in", s.file},
		        {.in_child = [&] {
			        dup2(open((lab / "typed").c_str(), O_RDONLY), 0);
		        }});
		EXPECT_EQ(r.status, 0) << r.err;
		return s;
	}
	HandIn h = hand_in_for(s.id, "so-lab", student_seed("so-lab", s.id), s.quiz);
	for (std::size_t j = 0; j < typed.size(); j++)
		if (!typed[j].empty())
			h.answers[j] = typed[j];
	EXPECT_EQ(write_hand_in(s.file, h), "");
	return s;
}

std::string replaced(std::string text, const std::string &from, const std::string &to)
{
	const std::size_t at = text.find(from);
	return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Thirty hand-ins, marked from this machine's runs: two edited after the
// quiz (one on Windows, its lines CRLF now; one whose wrong answer became
// right), one corrupt, one made with other kinds of question.
TEST(Lab, ThirtyHandInsMarked)
{
	Scratch lab;
	std::vector<Student> students;
	std::vector<std::string> files;
	for (int n = 1; n <= 28; n++) {
		students.push_back(hand_in(lab, n));
		files.push_back(students.back().file);
	}
	const std::string windows = read_file(students[4].file);
	write_file(students[4].file, std::regex_replace(windows, std::regex("\n"), "\r\n"));
	Student &edited = students[6]; // n = 7: question 2 wrong
	write_file(edited.file,
	           replaced(read_file(edited.file), "answer 2: " + wrong(edited.quiz[1]),
	                    "answer 2: " + expected(edited.quiz[1])));
	edited.marks[1] = left_out_here(edited.quiz[1]) ? -1 : 1;
	write_file(lab / "e29.quiz", "llamadas hand-in 1\nstudent: e29\n\x01\x02\x03\n");
	write_file(lab / "e30.quiz", replaced(read_file(students[0].file), "kinds: ", "kinds: 0"));
	files.insert(files.begin() + 10, lab / "e29.quiz");
	files.push_back(lab / "e30.quiz");

	std::vector<std::string> args = {"mark", "--tools",
	                                 std::filesystem::path(tool("lee")).parent_path()};
	args.insert(args.end(), files.begin(), files.end());
	const Result r = run("llamadas", args, {.in_child = [] {
		                     setenv("LC_ALL", "C", 1);
	                     }});
	std::string csv = "student,score,out_of,graba,lee,escribe,vigila,hereda,hole,inodos\n";
	for (const Student &s : students) {
		const auto score = std::count(s.marks.begin(), s.marks.end(), 1);
		const auto out_of =
		    s.marks.size() -
		    static_cast<std::size_t>(std::count(s.marks.begin(), s.marks.end(), -1));
		csv += s.id + "," + std::to_string(score) + "," + std::to_string(out_of);
		for (const int m : s.marks)
			csv += m < 0 ? "," : "," + std::to_string(m);
		csv += "\n";
	}
	EXPECT_EQ(r.out, csv);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(matches(r.err, "llamadas: " + lab.dir +
	                             "/e29.quiz: skipped: line 3 is no field of a hand-in\n"),
	          1)
	    << r.err;
	EXPECT_EQ(matches(r.err, "llamadas: " + lab.dir +
	                             "/e30.quiz: skipped: it was made by llamadas [^ ]+, whose "
	                             "kinds of question are not this one's\n"),
	          1)
	    << r.err;
	EXPECT_EQ(
	    matches(
	        r.err,
	        "llamadas: 28 hand-ins marked, from [0-9]+ runs\nllamadas: 2 hand-ins skipped\n$"),
	    1)
	    << r.err;
}

} // namespace
