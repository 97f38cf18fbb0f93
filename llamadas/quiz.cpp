// SPDX-License-Identifier: ISC
// llamadas quiz: predict, then run. Each question shows its setup and
// command, asks for one short answer, then runs the command in a scratch
// folder and marks the answer by what the run left there, shows that
// evidence and the picture of the run where its kind has one, and says
// why. Where the answers end, or the learner stops, what was answered is
// marked all the same.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "answers.hpp"
#include "files.hpp"
#include "handin.hpp"
#include "process.hpp"
#include "questions.hpp"
#include "quiz.hpp"
#include "text.hpp"

namespace
{

enum class Got { line, end, stopped };

// A line of standard input, its line end (LF or CRLF) dropped. A signal
// that asks llamadas to stop ends the wait, as the end of input does.
Got read_line(std::string &line)
{
	static std::string pending;
	static bool ended = false;
	for (;;) {
		const std::size_t end = pending.find('\n');
		if (end != std::string::npos || (ended && !pending.empty())) {
			line = pending.substr(0, end);
			pending.erase(0, end == std::string::npos ? end : end + 1);
			if (line.ends_with('\r'))
				line.pop_back();
			return Got::line;
		}
		if (ended)
			return Got::end;
		char buf[4096];
		const ssize_t n = read(0, buf, sizeof buf);
		if (n > 0)
			pending.append(buf, static_cast<std::size_t>(n));
		else if (n == 0 || errno != EINTR)
			ended = true;
		else if (stop_signal != 0)
			return Got::stopped;
	}
}

bool blank_line(const std::string &text)
{
	return text.find_first_not_of(" \t") == std::string::npos;
}

// The learner's answer, as typed. At a terminal an answer that cannot be
// read in the question's form is asked again, saying the form; from a file
// of answers it is left unanswered and said so, so that each line still
// answers its own question. A question left out takes any line.
Got ask(const Question &q, int number, bool left_out, std::string &typed, bool &answered)
{
	const bool typing = isatty(0) != 0, shown = isatty(1) != 0;
	const Values values = {{"number", std::to_string(number)}, {"wanted", _(q.kind->wanted)}};
	for (;;) {
		if (shown) {
			std::printf("%s ", _("Your answer:"));
			std::fflush(stdout);
		}
		const Got got = read_line(typed);
		if (got != Got::line) {
			if (shown)
				std::printf("\n");
			return got;
		}
		if (!typing && shown)
			std::printf("%s\n", typed.c_str());
		answered = canonical(q.kind->form, typed).has_value() || (left_out && !typing);
		if (answered)
			return Got::line;
		const Values with_typed = {{"number", std::to_string(number)},
		                           {"wanted", _(q.kind->wanted)},
		                           {"typed", typed}};
		if (typing)
			say(blank_line(typed)
			        ? fill(_("Answer with $wanted."), values)
			        : fill(_("\"$typed\" cannot be read as $wanted. Answer again."),
			               with_typed));
		else
			complain(blank_line(typed) ? fill(_("question $number: no answer"), values)
			                           : fill(_("question $number: \"$typed\" cannot "
			                                    "be read as $wanted: not "
			                                    "answered"),
			                                  with_typed));
		if (!typing)
			return Got::line;
	}
}

void evidence_and_picture(const Question &q, const Run &r, const Found &f)
{
	const std::string evidence = f.evidence.empty() ? _("(nothing)") : f.evidence;
	for (const std::string &line : lines_of(evidence))
		std::printf("    %s\n", line.c_str());
	if (q.kind->picture != nullptr)
		std::fputs(q.kind->picture(q, r).c_str(), stdout);
}

// The question, its setup and its command, as typed.
void show(const Question &q, int number, std::size_t count)
{
	const Values where = {{"number", std::to_string(number)},
	                      {"count", std::to_string(count)},
	                      {"program", q.kind->program}};
	heading(fill(_("Question $number of $count: $program"), where));
	const Colours &c = colours();
	for (const std::string &line : lines_of(q.setup))
		std::printf("%s$ %s%s\n", c.cmd.c_str(), line.c_str(), c.reset.c_str());
	std::printf("%s$ %s%s\n", c.cmd.c_str(), q.command.c_str(), c.reset.c_str());
	say(q.question);
}

// A word as a shell would take it back.
std::string quoted(const std::string &word)
{
	if (!word.empty() &&
	    word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX"
	                           "YZ0123456789._-+@:/,=") == std::string::npos)
		return word;
	std::string out = "'";
	for (const char c : word)
		out += c == '\'' ? std::string("'\\''") : std::string(1, c);
	return out + "'";
}

void introduce(const Tools &tools, const QuizOptions &o)
{
	if (o.student.empty())
		say(fill(_("Seed: $seed (llamadas quiz --seed $seed asks this quiz again)"),
		         {{"seed", std::to_string(o.seed)}}));
	else
		say(fill(
		    _("Student $student, seed $seed (llamadas quiz --student $student$class asks "
		      "this quiz again)"),
		    {{"student", quoted(o.student)},
		     {"seed", std::to_string(o.seed)},
		     {"class", o.class_word.empty() ? "" : " --class " + quoted(o.class_word)}}));
	if (o.key)
		say(_("The key: each question with its answer, from a real run, on a line that "
		      "begins with \"=> \" in every language."));
	else
		say(_(
		    "Predict, then run: each question shows a setup and a command. Answer, and the "
		    "command is run; the run decides."));
	if (!tools.untraceable.empty())
		say(fill(
		    _("(The questions that need strace are asked all the same, and left out of "
		      "the score: $untraceable.)"),
		    {{"untraceable", tools.untraceable}}));
	if (!o.hand_in.empty())
		say(fill(_("Each answer goes into $file as it is given: hand that file in."),
		         {{"file", o.hand_in}}));
}

struct Tally {
	int right = 0, counted = 0, marked = 0, left_out = 0;
};

void score(const Tally &t)
{
	std::string line =
	    fill(_("Score: $score of $count"),
	         {{"score", std::to_string(t.right)}, {"count", std::to_string(t.counted)}});
	const auto not_answered = static_cast<unsigned long>(t.counted - t.marked);
	if (not_answered > 0)
		line += "; " + fill(ngettext("$n not answered", "$n not answered", not_answered),
		                    {{"n", std::to_string(not_answered)}});
	if (t.left_out > 0)
		line += "; " + fill(ngettext("$n left out", "$n left out",
		                             static_cast<unsigned long>(t.left_out)),
		                    {{"n", std::to_string(t.left_out)}});
	std::printf("\n%s%s%s\n", colours().bold.c_str(), line.c_str(), colours().reset.c_str());
}

// Runs the question in its folder and marks the answer typed (none for the
// key) by what the run says; a run that says nothing of the program ends
// the quiz rather than mark by it.
int run_and_mark(const Question &q, int number, const std::string &folder, const std::string *typed,
                 Tally &t)
{
	mkdir(folder.c_str(), 0755);
	const Run r = run_question(q, folder);
	if (stop_signal != 0)
		return 1;
	const Found f = r.failed.empty() ? q.kind->read(q, r) : Found{};
	const Values where = {{"number", std::to_string(number)}, {"failed", r.failed}};
	if (!r.failed.empty() || f.said.value.empty()) {
		complain(r.failed.empty()
		             ? fill(_("question $number: the run gave no answer"), where)
		             : fill(_("question $number: $failed"), where));
		return 1;
	}
	if (typed == nullptr) {
		std::printf("=> %s\n", f.said.value.c_str());
	} else if (mark(q.kind->form, *typed, f.said) == Mark::right) {
		say(_("Right."));
		t.right++;
	} else {
		say(fill(_("Wrong: the run says $answer"), {{"answer", f.said.value}}));
	}
	t.marked++;
	evidence_and_picture(q, r, f);
	say(q.why);
	return 0;
}

// The hand-in as it now stands, saved; said once where it cannot be.
void save(const QuizOptions &o, HandIn &h, int &status)
{
	if (o.hand_in.empty() || status == 2)
		return;
	const std::string why = write_hand_in(o.hand_in, h);
	if (!why.empty()) {
		complain(fill(_("the hand-in $file cannot be written: $why"),
		              {{"file", o.hand_in}, {"why", why}}));
		status = 2;
	}
}

// One question: asked, then run and marked. 0 to go on; 1 where the
// answers ended or llamadas was asked to stop; 2 where its run said nothing.
int take(const Tools &tools, const QuizOptions &o, const Question &q, int number,
         const std::string &folder, HandIn &h, Tally &t, int &hand_in_status)
{
	const bool left_out = q.kind->needs_trace && !tools.untraceable.empty();
	t.counted += left_out ? 0 : 1;
	std::string typed;
	bool answered = false;
	if (!o.key) {
		if (ask(q, number, left_out, typed, answered) != Got::line)
			return 1;
		if (!blank_line(typed)) {
			h.answers[static_cast<std::size_t>(number - 1)] = typed;
			save(o, h, hand_in_status);
		}
	}
	if (left_out) {
		if (o.key)
			std::printf("=> ?\n");
		say(fill(_("Left out of the score: $why."), {{"why", tools.untraceable}}));
		say(q.why);
		return 0;
	}
	if (!o.key && !answered)
		return 0;
	return run_and_mark(q, number, folder, o.key ? nullptr : &typed, t) != 0 ? 2 : 0;
}

} // namespace

int quiz(const Tools &tools, const QuizOptions &o)
{
	if (!o.key && isatty(0) != 0 && isatty(1) == 0) {
		complain(
		    _("the answers would be typed at the terminal while the questions go "
		      "elsewhere: run the quiz with its output on the terminal, or give it the "
		      "answers on standard input (the key, --answers, may go anywhere)"));
		return 2;
	}
	const std::vector<Question> questions = draw_quiz(o.seed, host_little_endian());
	HandIn h = hand_in_for(o.student, o.class_word, o.seed, questions);
	int hand_in_status = 0;
	save(o, h, hand_in_status);
	if (hand_in_status != 0)
		return hand_in_status;
	introduce(tools, o);
	const std::string scratch = scratch_folder("llamadas-quiz");
	if (scratch.empty()) {
		complain(std::string("mkdtemp: ") + std::strerror(errno));
		return 1;
	}
	Tally t;
	int number = 0, ended = 0;
	for (const Question &q : questions) {
		number++;
		show(q, number, questions.size());
		const std::string folder = scratch + "/" + std::to_string(number);
		if ((ended = take(tools, o, q, number, folder, h, t, hand_in_status)) != 0)
			break;
	}
	remove_folder(scratch);
	// What was not reached counts as not answered.
	for (auto i = static_cast<std::size_t>(number); i < questions.size() && ended != 0; i++)
		t.counted += questions[i].kind->needs_trace && !tools.untraceable.empty() ? 0 : 1;
	t.left_out = static_cast<int>(questions.size()) - t.counted;
	// An interrupt (Ctrl-C) still gives the score of what was answered.
	if (!o.key && (stop_signal == SIGINT || (stop_signal == 0 && ended != 2)))
		score(t);
	if (stop_signal != 0)
		stop_now();
	if (ended == 2)
		return 1;
	if (hand_in_status != 0)
		return 1;
	return t.marked < t.counted ? 3 : 0;
}
