// SPDX-License-Identifier: ISC
// llamadas: the learner's companion to the seven programs. Its subcommands
// are a table; each checks its options, then the folder of programs it
// runs, before anything runs.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "doctor.hpp"
#include "experiment.hpp"
#include "files.hpp"
#include "language.hpp"
#include "mark.hpp"
#include "process.hpp"
#include "questions.hpp"
#include "quiz.hpp"
#include "text.hpp"
#include "tools.hpp"
#include "tour.hpp"

namespace
{

// A run's options, as the command line gave them.
struct Options {
	Tools tools{};
	bool espera = false, keep = false, seeded = false, classed = false;
	QuizOptions quiz{};
	Marks marks = Marks::table;
	bool marks_given = false;
	std::vector<std::string>
	    operands{};      // what follows the options: programs, hand-ins, an experiment's
	double seconds = 15; // how long an experiment's changed program may run
};

// An option of a subcommand: takes the value after it where value is set,
// and says with a status (2) where that value is wrong.
struct Option {
	const char *name;
	bool value;
	int (*take)(Options &, const char *value);
};

int take_tools(Options &o, const char *value)
{
	o.tools.folder = value;
	return 0;
}

int take_other_tools(Options &o, const char *value)
{
	o.tools.other = value;
	return 0;
}

int take_espera(Options &o, const char *)
{
	o.espera = true;
	return 0;
}

int take_keep(Options &o, const char *)
{
	o.keep = true;
	return 0;
}

int take_answers(Options &o, const char *)
{
	o.quiz.key = true;
	return 0;
}

// An identifier or a class word: printable, on one line, and not too long
// to read in a table.
int take_name(const char *value, std::string &into)
{
	const std::string name = value;
	const bool printable = std::none_of(name.begin(), name.end(), [](char c) {
		return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
	});
	if (!printable || columns(name) > 64 || name.find_first_not_of(' ') == std::string::npos) {
		complain(
		    fill(_("a student or a class is named in up to 64 printable characters: $name"),
		         {{"name", name}}));
		return 2;
	}
	into = name;
	return 0;
}

int take_student(Options &o, const char *value)
{
	return take_name(value, o.quiz.student);
}

int take_class(Options &o, const char *value)
{
	o.classed = true;
	return take_name(value, o.quiz.class_word);
}

int take_hand_in(Options &o, const char *value)
{
	if (*value == '\0') {
		complain(_("--hand-in names a file: an empty name is none"));
		return 2;
	}
	o.quiz.hand_in = absolute(value);
	return 0;
}

int take_csv(Options &o, const char *)
{
	o.marks = Marks::csv;
	o.marks_given = true;
	return 0;
}

int take_json(Options &o, const char *)
{
	o.marks = Marks::json;
	o.marks_given = true;
	return 0;
}

int take_seed(Options &o, const char *value)
{
	const std::string seed = value;
	if (seed.empty() || seed.find_first_not_of("0123456789") != std::string::npos) {
		complain(fill(_("the seed must be a number: $seed"), {{"seed", seed}}));
		return 2;
	}
	if (seed.size() > 19 || std::stoull(seed) > largest_seed) {
		complain(fill(_("the seed must be at most $largest: $seed"),
		              {{"largest", std::to_string(largest_seed)}, {"seed", seed}}));
		return 2;
	}
	o.quiz.seed = std::stoull(seed);
	o.seeded = true;
	return 0;
}

int take_seconds(Options &o, const char *value)
{
	char *end = nullptr;
	const double seconds = std::strtod(value, &end);
	if (*value == '\0' || *end != '\0' || !(seconds > 0 && seconds <= 3600)) {
		complain(fill(_("the seconds must be a number from 1 to 3600: $seconds"),
		              {{"seconds", value}}));
		return 2;
	}
	o.seconds = seconds;
	return 0;
}

int run_tour(Options &o)
{
	return tour(o.tools, o.espera, o.keep, o.operands);
}

// A student's quiz is the student's: no other seed, and a hand-in only of
// answers given.
bool quiz_options_agree(const Options &o)
{
	const char *clash = nullptr;
	if (o.seeded && !o.quiz.student.empty())
		clash = _("--seed and --student name two quizzes: give one");
	else if ((o.classed || !o.quiz.hand_in.empty()) && o.quiz.student.empty())
		clash = _("--class and --hand-in are for a student's quiz: give --student too");
	else if (o.quiz.key && !o.quiz.hand_in.empty())
		clash = _("--answers asks nothing, so there is nothing to hand in");
	if (clash != nullptr)
		complain(clash);
	return clash == nullptr;
}

int run_quiz(Options &o)
{
	if (!o.quiz.student.empty()) {
		o.quiz.seed = student_seed(o.quiz.class_word, o.quiz.student);
	} else if (!o.seeded) {
		unsigned int random = 0;
		std::ifstream urandom("/dev/urandom", std::ios::binary);
		urandom.read(reinterpret_cast<char *>(&random), sizeof random);
		o.quiz.seed = random % 100000;
	}
	return quiz(o.tools, o.quiz);
}

int run_mark(Options &o)
{
	if (!o.marks_given && isatty(1) == 0)
		o.marks = Marks::csv;
	return mark_hand_ins(o.tools, o.operands, o.marks);
}

int run_doctor(Options &o)
{
	return doctor(o.tools);
}

const char *const experiment_usage = N_("usage: llamadas experiment new PROGRAM [FOLDER] | run "
                                        "[--answers] [--seconds N] [--tools DIR] [FOLDER]");

struct Command {
	const char *name;
	const char *usage; // translated where it is said
	std::vector<Option> options;
	int (*run)(Options &);
	// Takes words that are no option, after the options, and checks them
	// with this; nullptr: takes none.
	bool (*operands)(const Options &) = nullptr;
	bool checks_tools = true;
	// Checks the options together, once each is known to be right.
	bool (*agree)(const Options &) = nullptr;
};

int run_help(Options &);
int run_experiment_command(Options &);
// The operands are programs' names, each one of the seven.
bool known_programs(const Options &o);
// The operands are hand-ins, one at least.
bool some_hand_ins(const Options &o);
// The operands are an experiment's: new PROGRAM [FOLDER], or run [FOLDER].
bool experiment_operands(const Options &o);

const Command commands[] = {
    {"tour",
     N_("usage: llamadas tour [--espera] [--keep] [--tools DIR] [--other-tools DIR] "
        "[PROGRAM...]"),
     {{"--espera", false, take_espera},
      {"--keep", false, take_keep},
      {"--tools", true, take_tools},
      {"--other-tools", true, take_other_tools}},
     run_tour,
     known_programs},
    {"quiz",
     N_("usage: llamadas quiz [--seed N | --student ID [--class WORD] [--hand-in FILE]] "
        "[--answers] [--tools DIR]"),
     {{"--seed", true, take_seed},
      {"--student", true, take_student},
      {"--class", true, take_class},
      {"--hand-in", true, take_hand_in},
      {"--answers", false, take_answers},
      {"--tools", true, take_tools}},
     run_quiz,
     nullptr,
     true,
     quiz_options_agree},
    {"mark",
     N_("usage: llamadas mark [--csv | --json] [--tools DIR] HAND-IN..."),
     {{"--csv", false, take_csv}, {"--json", false, take_json}, {"--tools", true, take_tools}},
     run_mark,
     some_hand_ins},
    // No check of the folder first: a folder that fails it is what doctor reports.
    {"doctor",
     N_("usage: llamadas doctor [--tools DIR] [--other-tools DIR]"),
     {{"--tools", true, take_tools}, {"--other-tools", true, take_other_tools}},
     run_doctor,
     nullptr,
     false},
    {"experiment",
     experiment_usage,
     {{"--answers", false, take_answers},
      {"--seconds", true, take_seconds},
      {"--tools", true, take_tools}},
     run_experiment_command,
     experiment_operands,
     false},
    {"help", N_("usage: llamadas help"), {}, run_help, nullptr, false},
};

// The subcommands' names, as the usage line gives them: tour|quiz|help.
std::string command_names()
{
	std::string names;
	for (const Command &c : commands)
		names += std::string(names.empty() ? "" : "|") + c.name;
	return names;
}

std::string overall_usage()
{
	return fill(_("usage: llamadas $commands [OPTION...] (see man llamadas)"),
	            {{"commands", command_names()}});
}

int usage(const std::string &line)
{
	tell(line);
	return 2;
}

// The usage of llamadas and of each subcommand, on standard output.
int run_help(Options &)
{
	std::fputs(hanging("", overall_usage()).c_str(), stdout);
	for (const Command &c : commands)
		std::fputs(hanging("  ", _(c.usage)).c_str(), stdout);
	return 0;
}

bool experiment_operands(const Options &o)
{
	const std::vector<std::string> &w = o.operands;
	if ((!w.empty() && w[0] == "new" && w.size() >= 2 && w.size() <= 3) ||
	    (!w.empty() && w[0] == "run" && w.size() <= 2))
		return true;
	usage(_(experiment_usage));
	return false;
}

int run_experiment_command(Options &o)
{
	const std::vector<std::string> &w = o.operands;
	ExperimentOptions e{.action = w[0],
	                    .program = w[0] == "new" ? w[1] : "",
	                    .folder = w.size() > (w[0] == "new" ? 2U : 1U) ? w.back() : "",
	                    .answers = o.quiz.key,
	                    .seconds = o.seconds};
	return experiment(o.tools, e);
}

bool known_programs(const Options &o)
{
	std::string seven;
	for (const char *p : programs())
		seven += std::string(seven.empty() ? "" : " ") + p;
	for (const std::string &name : o.operands) {
		if (std::find(programs().begin(), programs().end(), name) == programs().end()) {
			complain(fill(_("no program is named $name: the seven are $seven"),
			              {{"name", name}, {"seven", seven}}));
			return false;
		}
	}
	return true;
}

// mark's operands are the hand-ins, at least one.
bool some_hand_ins(const Options &o)
{
	if (o.operands.empty())
		complain(_("no hand-in to mark: name the files"));
	return !o.operands.empty();
}

// The subcommand's options into o; -1 where they are right, else the
// status to end with.
int read_options(const Command &command, int argc, char *argv[], Options &o)
{
	for (int i = 2; i < argc; i++) {
		if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
			std::printf("%s\n", _(command.usage));
			return 0;
		}
		if (command.operands != nullptr && argv[i][0] != '-') {
			o.operands.emplace_back(argv[i]);
			continue;
		}
		const Option *found = nullptr;
		for (const Option &option : command.options)
			if (std::strcmp(argv[i], option.name) == 0)
				found = &option;
		if (found == nullptr || (found->value && i + 1 == argc))
			return usage(_(command.usage));
		if (const int status = found->take(o, found->value ? argv[++i] : nullptr);
		    status != 0)
			return status;
	}
	if (command.operands != nullptr && !command.operands(o))
		return 2;
	return command.agree == nullptr || command.agree(o) ? -1 : 2;
}

} // namespace

int main(int argc, char *argv[])
{
	hand_over_environment(setup_language());
	// llamadas --help is llamadas help.
	const char *name = argc >= 2 ? argv[1] : "";
	if (argc == 2 && (std::strcmp(name, "--help") == 0 || std::strcmp(name, "-h") == 0))
		name = "help";
	const Command *command = nullptr;
	for (const Command &c : commands)
		if (std::strcmp(name, c.name) == 0)
			command = &c;
	if (command == nullptr)
		return usage(overall_usage());
	Options o;
	o.tools.folder = own_folder();
	if (const int status = read_options(*command, argc, argv, o); status >= 0)
		return status;
	prepare_to_run();
	if (command->checks_tools && !use_tools(o.tools))
		return 2;
	return command->run(o);
}
