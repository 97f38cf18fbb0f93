// SPDX-License-Identifier: ISC
#include "mark.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "answers.hpp"
#include "files.hpp"
#include "handin.hpp"
#include "pictures.hpp"
#include "process.hpp"
#include "questions.hpp"
#include "text.hpp"

namespace
{

// The order is relied on: state_names and the table's marks are both indexed by
// static_cast<int>(state), so right, wrong, not answered and left out must keep these positions.
enum class State { right, wrong, not_answered, left_out };

// One question of one hand-in: answer is what was typed, run the value the run gave, why the
// reason a question was left out; the defaults are what mark_cell returns when no answer was
// given.
struct Cell {
	State state = State::not_answered;
	std::string answer{}, run{}, why{};
};

// A hand-in with its quiz drawn again and a cell per question marked. score counts the right cells
// and out_of every cell not left out, so with 7 questions, 1 left out and 4 right the row reads
// 4/6.
struct Row {
	HandIn h;
	std::vector<Question> quiz{};
	std::vector<Cell> cells{};
	int score = 0, out_of = 0;
};

// The runs, each made once, in a folder of its own: a question's run
// depends on its setup and command alone, whoever answered it.
class SharedRuns
{
      public:
	explicit SharedRuns(std::string scratch) : scratch_(std::move(scratch))
	{
	}
	const Run &of(const Question &q)
	{
		// Setup and command are joined by a NUL byte, so that setup "ab" with command "c" and
		// setup "a" with command "bc" stay two keys.
		const std::string key = q.setup + '\0' + q.command;
		auto it = done_.find(key);
		if (it == done_.end()) {
			// done_.size() counts the runs made so far, so the first run gets folder 1 under the
			// scratch folder, the second folder 2, and so on.
			const std::string folder =
			    scratch_ + "/" + std::to_string(done_.size() + 1);
			mkdir(folder.c_str(), 0755);
			// A failed run is kept too, so its command is not run again and every later question
			// sharing it gets the same failure.
			it = done_.emplace(key, run_question(q, folder)).first;
			if (!it->second.failed.empty())
				failed_ = true;
		}
		// The reference stays good while this object lives, as a std::map does not move its
		// elements when others are added.
		return it->second;
	}
	std::size_t count() const
	{
		return done_.size();
	}
	// True once any run made so far failed; mark_hand_ins turns it into exit status 1.
	bool failed() const
	{
		return failed_;
	}

      private:
	std::string scratch_;
	std::map<std::string, Run> done_{};
	bool failed_ = false;
};

// Says a thing about the hand-ins once, however many it concerns.
void note(std::set<std::string> &said, const std::string &text)
{
	// insert's second member is true only the first time a text is seen, so each distinct message
	// is printed once.
	if (said.insert(text).second)
		complain(text);
}

Cell mark_cell(const Tools &tools, const Question &q, const std::optional<std::string> &answer,
               SharedRuns &runs, std::set<std::string> &said, const std::string &where)
{
	Cell c;
	// While tools.untraceable is set, every question needing a trace is left out before anything
	// runs, keeping the typed answer and giving that reason as why.
	if (q.kind->needs_trace && !tools.untraceable.empty()) {
		note(said, fill(_("the questions that need strace are left out of the score: "
		                  "$untraceable"),
		                {{"untraceable", tools.untraceable}}));
		return {State::left_out, answer.value_or(""), "", tools.untraceable};
	}
	// No answer is not answered, and nothing is run for it.
	if (!answer)
		return c;
	c.answer = *answer;
	// The question's setup and command are run only the first time any hand-in asks them.
	const Run &r = runs.of(q);
	// The kind reads the run only where it did not fail; otherwise f stays empty.
	const Found f = r.failed.empty() ? q.kind->read(q, r) : Found{};
	// A failed run, or one where the kind found no value, leaves the question out instead of
	// marking the answer wrong; the message is said once per command and reason.
	if (!r.failed.empty() || f.said.value.empty()) {
		c.why = r.failed.empty() ? _("the run gave no answer") : r.failed;
		note(said, fill(_("$command: $why; the questions that ask it are left out"),
		                {{"command", q.command}, {"why", c.why}}));
		c.state = State::left_out;
		return c;
	}
	c.run = f.said.value;
	const Mark m = mark(q.kind->form, *answer, f.said);
	// An answer that cannot be read in the wanted form is reported with its file and question
	// number, then counted as not answered, not wrong.
	if (m == Mark::unreadable)
		complain(
		    fill(_("$where: \"$typed\" cannot be read as $wanted: not answered"),
		         {{"where", where}, {"typed", *answer}, {"wanted", _(q.kind->wanted)}}));
	c.state = m == Mark::right   ? State::right
	          : m == Mark::wrong ? State::wrong
	                             : State::not_answered;
	return c;
}

Row mark_row(const Tools &tools, const HandIn &h, const std::string &file, SharedRuns &runs,
             std::set<std::string> &said)
{
	// The quiz is drawn again from the hand-in's seed with this host's byte order; why_not_marked
	// has already checked it is the quiz the hand-in describes.
	Row row{h, draw_quiz(h.seed, host_little_endian())};
	// A stop signal ends the loop early, leaving the row with fewer cells than questions.
	for (std::size_t i = 0; i < row.quiz.size() && stop_signal == 0; i++) {
		const std::string where = fill(_("$file: question $number"),
		                               {{"file", file}, {"number", std::to_string(i + 1)}});
		row.cells.push_back(mark_cell(tools, row.quiz[i], h.answers[i], runs, said, where));
		row.score += row.cells.back().state == State::right ? 1 : 0;
		row.out_of += row.cells.back().state == State::left_out ? 0 : 1;
	}
	return row;
}

// Why a hand-in that was read cannot be marked here, or "".
std::string why_not_marked(const HandIn &h, const std::vector<Question> &quiz)
{
	// The seed must be the one the class word and student give; any other seed refuses the
	// hand-in.
	if (student_seed(h.class_word, h.student) != h.seed)
		return fill(
		    _("its seed, $seed, is not that of student $student in class \"$class\""),
		    {{"seed", std::to_string(h.seed)},
		     {"student", h.student},
		     {"class", h.class_word}});
	// The digest of the kinds, the question count and, question by question, the kind's name and
	// the question's digest must all match the quiz drawn here; any difference refuses the
	// hand-in, naming the version it records.
	bool same = h.kinds == kinds_digest() && h.questions.size() == quiz.size();
	for (std::size_t i = 0; same && i < quiz.size(); i++)
		same = h.questions[i].kind == quiz[i].kind->name &&
		       h.questions[i].digest == digest(quiz[i]);
	if (!same)
		return fill(
		    _("it was made by llamadas $version, whose kinds of question are not this "
		      "one's"),
		    {{"version", h.version}});
	return {};
}

std::optional<HandIn> read_from(const std::string &file, std::string &why)
{
	std::ifstream in(file, std::ios::binary);
	if (!in) {
		why = std::strerror(errno);
		return std::nullopt;
	}
	std::ostringstream text;
	text << in.rdbuf();
	// read_hand_in fills why when the text cannot be read as a hand-in.
	return read_hand_in(text.str(), why);
}

// ---- what is written ------------------------------------------------------

std::string csv_field(const std::string &s)
{
	// A field stays bare unless it holds a comma, quote, CR or LF or starts or ends with a space;
	// then it is quoted with inner quotes doubled, so a"b becomes "a""b".
	if (s.find_first_of(",\"\r\n") == std::string::npos && !s.starts_with(' ') &&
	    !s.ends_with(' '))
		return s;
	std::string out = "\"";
	for (const char c : s)
		out += c == '"' ? std::string("\"\"") : std::string(1, c);
	return out + "\"";
}

void write_csv(const std::vector<Row> &rows)
{
	// One column per program, in programs() order, after the student, score and out_of.
	std::string header = "student,score,out_of";
	for (const char *p : programs())
		header += std::string(",") + p;
	std::printf("%s\n", header.c_str());
	for (const Row &r : rows) {
		std::string line = csv_field(r.h.student) + "," + std::to_string(r.score) + "," +
		                   std::to_string(r.out_of);
		// 1 for right, an empty field for left out, 0 for wrong or not answered.
		for (const Cell &c : r.cells)
			line += c.state == State::right      ? ",1"
			        : c.state == State::left_out ? ","
			                                     : ",0";
		std::printf("%s\n", line.c_str());
	}
}

// A JSON string; bytes that are no UTF-8 become U+FFFD.
std::string json(const std::string &s)
{
	std::string out = "\"";
	for (std::size_t i = 0; i < s.size(); i++) {
		const auto c = static_cast<unsigned char>(s[i]);
		// The sequence's length comes from the lead byte by UTF-8's rules: 0xxxxxxx gives 1,
		// 110xxxxx 2, 1110xxxx 3, 11110xxx 4; any other lead byte, such as a stray continuation
		// byte, gives 0.
		std::size_t length = c < 0x80         ? 1
		                     : (c >> 5) == 6  ? 2
		                     : (c >> 4) == 14 ? 3
		                     : (c >> 3) == 30 ? 4
		                                      : 0;
		// Each following byte must exist and be a continuation byte, 10xxxxxx; if not, only the
		// lead byte becomes U+FFFD and the loop goes on from the next byte.
		for (std::size_t k = 1; k < length; k++)
			if (i + k >= s.size() ||
			    (static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80)
				length = 0;
		if (length == 0) {
			out += "\\ufffd";
		} else if (c == '"' || c == '\\') {
			out += std::string("\\") + static_cast<char>(c);
		} else if (c < 0x20 || c == 0x7f) {
			char u[8];
			std::snprintf(u, sizeof u, "\\u%04x", c);
			out += u;
		} else {
			out += s.substr(i, length);
			// Skips the rest of a multibyte sequence just copied.
			i += length - 1;
		}
	}
	return out + "\"";
}

// Indexed by State.
const char *const state_names[] = {"right", "wrong", "not answered", "left out"};

void write_json(const std::vector<Row> &rows)
{
	for (const Row &r : rows) {
		// One JSON object per line, in the order the hand-ins were marked.
		std::string line = "{\"student\":" + json(r.h.student) +
		                   ",\"class\":" + json(r.h.class_word) +
		                   ",\"seed\":" + std::to_string(r.h.seed) +
		                   ",\"score\":" + std::to_string(r.score) +
		                   ",\"out_of\":" + std::to_string(r.out_of) + ",\"questions\":[";
		for (std::size_t i = 0; i < r.cells.size(); i++) {
			const Cell &c = r.cells[i];
			// answer is null where none was given, run null where the run gave no value, and why
			// appears only where there is a reason.
			line += std::string(i == 0 ? "" : ",") +
			        "{\"number\":" + std::to_string(i + 1) +
			        ",\"program\":" + json(r.quiz[i].kind->program) +
			        ",\"kind\":" + json(r.quiz[i].kind->name) +
			        ",\"mark\":" + json(state_names[static_cast<int>(c.state)]) +
			        ",\"answer\":" + (r.h.answers[i] ? json(c.answer) : "null") +
			        ",\"run\":" + (c.run.empty() ? "null" : json(c.run)) +
			        (c.why.empty() ? "" : ",\"why\":" + json(c.why)) + "}";
		}
		std::printf("%s]}\n", line.c_str());
	}
}

void write_table(const std::vector<Row> &rows)
{
	// Unicode marks only where glyphs() is the Unicode set, told by comparing addresses.
	const bool utf8 = &glyphs() == &unicode_glyphs;
	const char *const marks[] = {utf8 ? "✓" : "+", utf8 ? "✗" : "x", utf8 ? "·" : ".", "-"};
	// The student column is as wide, in columns, as the widest of its heading and the names.
	std::size_t width = columns(_("student"));
	for (const Row &r : rows)
		width = std::max(width, columns(r.h.student));
	std::string questions;
	for (std::size_t i = 1; i <= programs().size(); i++)
		questions += " " + std::to_string(i);
	std::printf("%s%s  %s %s%s\n", colours().bold.c_str(), pad(_("student"), width).c_str(),
	            pad(_("score"), 5).c_str(), questions.c_str(), colours().reset.c_str());
	for (const Row &r : rows) {
		std::string cells;
		for (const Cell &c : r.cells)
			cells += std::string(" ") + marks[static_cast<int>(c.state)];
		// A score such as 4/6, padded to the score heading's 5 columns.
		const std::string score = std::to_string(r.score) + "/" + std::to_string(r.out_of);
		std::printf("%s  %s %s\n", pad(r.h.student, width).c_str(), pad(score, 5).c_str(),
		            cells.c_str());
	}
	std::string legend;
	for (std::size_t i = 0; i < programs().size(); i++)
		legend += (i == 0 ? "" : ", ") + std::to_string(i + 1) + " " + programs()[i];
	say("\n" + fill(_("$right right, $wrong wrong, $none not answered, $out left out. The "
	                  "questions: $programs."),
	                {{"right", marks[0]},
	                 {"wrong", marks[1]},
	                 {"none", marks[2]},
	                 {"out", marks[3]},
	                 {"programs", legend}}));
}

} // namespace

int mark_hand_ins(const Tools &tools, const std::vector<std::string> &files, Marks marks)
{
	// An empty scratch name means the folder was not made; errno is reported under mkdtemp.
	const std::string scratch = scratch_folder("llamadas-mark");
	if (scratch.empty()) {
		complain(std::string("mkdtemp: ") + std::strerror(errno));
		return 1;
	}
	SharedRuns runs(scratch);
	std::vector<Row> rows;
	// Each identifier maps to the first file marked for it, so a later hand-in by that student is
	// skipped, naming that file.
	std::map<std::string, std::string> students; // identifier, file
	std::set<std::string> said;
	unsigned long skipped = 0;
	for (const std::string &file : files) {
		std::string why;
		const std::optional<HandIn> h = read_from(file, why);
		// Only a hand-in that was read is checked; a file not read keeps the reason reading gave.
		if (h)
			why = why_not_marked(*h, draw_quiz(h->seed, host_little_endian()));
		// A duplicate is looked for only once the hand-in is otherwise markable.
		if (h && why.empty() && students.count(h->student) != 0)
			why = fill(_("student $student handed in $file already"),
			           {{"student", h->student}, {"file", students[h->student]}});
		if (!why.empty()) {
			complain(fill(_("$file: skipped: $why"), {{"file", file}, {"why", why}}));
			skipped++;
			continue;
		}
		// h holds a hand-in here, as one not read left why set and was skipped.
		students[h->student] = file;
		rows.push_back(mark_row(tools, *h, file, runs, said));
		if (stop_signal != 0)
			break;
	}
	// The scratch folder is removed before stop_now, so a signal does not leave the runs' folders
	// behind.
	remove_folder(scratch);
	if (stop_signal != 0)
		stop_now();
	if (marks == Marks::csv)
		write_csv(rows);
	else if (marks == Marks::json)
		write_json(rows);
	else
		write_table(rows);
	// Marks go to standard output and the counts to standard error; flushing first puts the marks
	// before the counts where both reach one terminal.
	std::fflush(stdout);
	complain(
	    fill(ngettext("$count hand-in marked, from $runs runs",
	                  "$count hand-ins marked, from $runs runs", rows.size()),
	         {{"count", std::to_string(rows.size())}, {"runs", std::to_string(runs.count())}}));
	if (skipped > 0)
		complain(
		    fill(ngettext("$count hand-in skipped", "$count hand-ins skipped", skipped),
		         {{"count", std::to_string(skipped)}}));
	return skipped > 0 || runs.failed() ? 1 : 0;
}
