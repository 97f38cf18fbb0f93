// SPDX-License-Identifier: ISC
// llamadas quiz: predict, then run. Each question shows its setup and
// command, asks for one short answer, then runs the command in a scratch
// folder and marks the answer by what the run left there, shows that
// evidence and the picture of the run where one applies, and says why.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "files.hpp"
#include "pictures.hpp"
#include "process.hpp"
#include "questions.hpp"
#include "quiz.hpp"
#include "text.hpp"

namespace
{

// The setup, which must succeed, and the command share one shell, as they
// would typed. /bin/sh may have no pipefail: a pipeline's first command
// leaves its own status in a file, so that a signal that ended it is seen.
std::string script(const Question &q)
{
	std::string s = q.setup.empty() ? "" : "{\n" + q.setup + "\n} || exit 125\n";
	const std::size_t bar = q.command.find(" | ");
	if (bar == std::string::npos)
		return s + q.command + " >out 2>err\n";
	return s + "{ " + q.command.substr(0, bar) + "; echo $? >.first; } 2>err | " +
	       q.command.substr(bar + 3) +
	       " >out 2>>err\nlast=$?\nfirst=$(cat .first)\n[ \"$first\" -eq 0 ] || exit "
	       "\"$first\"\n"
	       "exit $last\n";
}

void evidence_and_picture(const Question &q, const std::string &folder, const Marked &m)
{
	const std::string evidence = m.evidence.empty() ? _("(nothing)") : m.evidence;
	std::size_t start = 0;
	while (start <= evidence.size()) {
		const std::size_t end = std::min(evidence.find('\n', start), evidence.size());
		std::printf("    %s\n", evidence.substr(start, end - start).c_str());
		start = end + 1;
	}
	const std::string kind = q.kind;
	if (kind == "graba_length" || kind == "escribe_length") {
		std::fputs(picture_array("datos", read_bytes(folder + "/datos"), false, {},
		                         host_little_endian(), glyphs())
		               .c_str(),
		           stdout);
	} else if (kind.rfind("hole_", 0) == 0) {
		struct stat st = {};
		const std::string path = folder + "/hueco";
		const long long blocks = stat(path.c_str(), &st) == 0 ? st.st_blocks : 0;
		std::fputs(picture_hole("hueco", read_bytes(path), blocks, glyphs()).c_str(),
		           stdout);
	} else if (kind.rfind("inodos_", 0) == 0) {
		std::fputs(picture_names("carpeta", read_bytes(folder + "/out"), glyphs()).c_str(),
		           stdout);
	}
}

// The question, its setup and its command, as typed.
void show(const Question &q, int number)
{
	const Values where = {
	    {"number", std::to_string(number)}, {"program", q.program}, {"command", q.command}};
	heading(fill(_("Question $number of 7: $program"), where));
	const Colours &c = colours();
	std::size_t start = 0;
	while (!q.setup.empty() && start <= q.setup.size()) {
		const std::size_t end = std::min(q.setup.find('\n', start), q.setup.size());
		std::printf("%s$ %s%s\n", c.cmd.c_str(), q.setup.substr(start, end - start).c_str(),
		            c.reset.c_str());
		start = end + 1;
	}
	std::printf("%s$ %s%s\n", c.cmd.c_str(), q.command.c_str(), c.reset.c_str());
	say(q.question);
}

// The learner's answer, or the status that ends the quiz. Answers that end
// early, or an empty one in a file of answers, leave a quiz that cannot be
// marked as a whole; at a terminal an empty answer is only asked again.
int ask(int number, std::string &reply)
{
	const bool terminal = isatty(0) != 0;
	const Values where = {{"number", std::to_string(number)}};
	reply.clear();
	while (reply.empty()) {
		std::printf("%s ", _("Your answer:"));
		std::fflush(stdout);
		if (!std::getline(std::cin, reply)) {
			std::printf("\n");
			complain(
			    fill(_("the answers ended at question $number: the quiz is not marked"),
			         where));
			return 1;
		}
		if (!terminal)
			std::printf("%s\n", reply.c_str());
		if (reply.find_first_not_of(" \t") == std::string::npos && !terminal) {
			complain(
			    fill(_("question $number: an empty answer: answer each question on a "
			           "line of its own"),
			         where));
			return 1;
		}
		if (reply.find_first_not_of(" \t") == std::string::npos)
			reply.clear();
	}
	return 0;
}

// Runs the question in its folder and reads what the run says the answer
// is; a run that could not start, or that a signal ended, says nothing
// about the program, and the quiz ends rather than mark by it.
int run_question(const Question &q, int number, const std::string &folder, Marked &m)
{
	const Ran r = run({.argv = {"/bin/sh", "-c", script(q)}, .cwd = folder});
	if (stop_signal != 0)
		return 1;
	const Values where = {{"number", std::to_string(number)}};
	if (r.status == 125) {
		complain(fill(_("question $number: the setup failed"), where));
		return 1;
	}
	if (r.status == 126 || r.status == 127 || r.status > 128) {
		std::string said = read_bytes(folder + "/err");
		said = said.substr(0, said.find('\n'));
		complain(fill(_("question $number: $command did not run (status $status): $said"),
		              {{"number", std::to_string(number)},
		               {"command", q.command},
		               {"status", std::to_string(r.status)},
		               {"said", said}}));
		return 1;
	}
	m = read_answer(q, folder, r.status);
	if (m.answer.empty()) {
		complain(fill(_("question $number: the run gave no answer"), where));
		return 1;
	}
	return 0;
}

void introduce(const Tools &tools, unsigned long long seed, bool key)
{
	say(fill(_("Seed: $seed (llamadas quiz --seed $seed asks this quiz again)"),
	         {{"seed", std::to_string(seed)}}));
	if (key)
		say(_("The key: each question with its answer, from a real run, on a line that "
		      "begins "
		      "with \"=> \" in every language."));
	else
		say(_(
		    "Predict, then run: each question shows a setup and a command. Answer, and the "
		    "command is run; the run decides."));
	if (!tools.untraceable.empty())
		say(fill(_("(The questions that need strace are left out: $untraceable.)"),
		         {{"untraceable", tools.untraceable}}));
}

} // namespace

int quiz(const Tools &tools, unsigned long long seed, bool key)
{
	introduce(tools, seed, key);
	const std::string scratch = scratch_folder("llamadas-quiz");
	if (scratch.empty()) {
		complain(std::string("mkdtemp: ") + std::strerror(errno));
		return 1;
	}
	int score = 0, asked = 0, number = 0, status = 0;
	for (const Question &q : draw_quiz(seed, tools.untraceable.empty(), host_little_endian())) {
		number++;
		const std::string folder = scratch + "/" + std::to_string(number);
		mkdir(folder.c_str(), 0755);
		show(q, number);
		std::string reply;
		Marked m;
		if ((!key && (status = ask(number, reply)) != 0) ||
		    (status = run_question(q, number, folder, m)) != 0)
			break;
		const std::string answer = canonical(q.form, m.answer);
		if (key) {
			std::printf("=> %s\n", answer.c_str());
		} else if (const std::string given = canonical(q.form, reply);
		           !given.empty() && given == answer) {
			say(_("Right."));
			score++;
		} else {
			say(fill(_("Wrong: the run says $answer"), {{"answer", answer}}));
		}
		asked++;
		evidence_and_picture(q, folder, m);
		say(q.why);
	}
	remove_folder(scratch);
	if (stop_signal != 0)
		stop_now();
	if (status != 0)
		return status;
	if (!key)
		std::printf("\n%s%s%s\n", colours().bold.c_str(),
		            fill(_("Score: $score of $asked"), {{"score", std::to_string(score)},
		                                                {"asked", std::to_string(asked)}})
		                .c_str(),
		            colours().reset.c_str());
	return 0;
}
