// SPDX-License-Identifier: ISC
// llamadas: the learner's companion to the seven programs. Its subcommands
// are a table; each checks its options, then the folder of programs it
// runs, before anything runs.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "doctor.hpp"
#include "files.hpp"
#include "language.hpp"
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
	bool espera = false, keep = false, key = false, seeded = false;
	unsigned long long seed = 0;
	std::vector<std::string> operands{}; // what follows the options: the tour's programs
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
	o.key = true;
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
	o.seed = std::stoull(seed);
	o.seeded = true;
	return 0;
}

int run_tour(Options &o)
{
	return tour(o.tools, o.espera, o.keep, o.operands);
}

int run_quiz(Options &o)
{
	if (!o.seeded) {
		unsigned int random = 0;
		std::ifstream urandom("/dev/urandom", std::ios::binary);
		urandom.read(reinterpret_cast<char *>(&random), sizeof random);
		o.seed = random % 100000;
	}
	return quiz(o.tools, o.seed, o.key);
}

int run_doctor(Options &o)
{
	return doctor(o.tools);
}

struct Command {
	const char *name;
	const char *usage; // translated where it is said
	std::vector<Option> options;
	int (*run)(Options &);
	bool operands = false; // takes words that are no option, after the options
	bool checks_tools = true;
};

int run_help(Options &);

const Command commands[] = {
    {"tour",
     N_("usage: llamadas tour [--espera] [--keep] [--tools DIR] [--other-tools DIR] "
        "[PROGRAM...]"),
     {{"--espera", false, take_espera},
      {"--keep", false, take_keep},
      {"--tools", true, take_tools},
      {"--other-tools", true, take_other_tools}},
     run_tour,
     true},
    {"quiz",
     N_("usage: llamadas quiz [--seed N] [--answers] [--tools DIR]"),
     {{"--seed", true, take_seed},
      {"--answers", false, take_answers},
      {"--tools", true, take_tools}},
     run_quiz},
    // No check of the folder first: a folder that fails it is what doctor reports.
    {"doctor",
     N_("usage: llamadas doctor [--tools DIR] [--other-tools DIR]"),
     {{"--tools", true, take_tools}, {"--other-tools", true, take_other_tools}},
     run_doctor,
     false,
     false},
    {"help", N_("usage: llamadas help"), {}, run_help, false, false},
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
	std::fprintf(stderr, "%s\n", line.c_str());
	return 2;
}

// The usage of llamadas and of each subcommand, on standard output.
int run_help(Options &)
{
	std::printf("%s\n", overall_usage().c_str());
	for (const Command &c : commands)
		std::printf("  %s\n", _(c.usage));
	return 0;
}

// The operands are programs' names, each one of the seven.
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

// The subcommand's options into o; -1 where they are right, else the
// status to end with.
int read_options(const Command &command, int argc, char *argv[], Options &o)
{
	for (int i = 2; i < argc; i++) {
		if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
			std::printf("%s\n", _(command.usage));
			return 0;
		}
		if (command.operands && argv[i][0] != '-') {
			o.operands.emplace_back(argv[i]);
			continue;
		}
		const Option *found = nullptr;
		for (const Option &option : command.options)
			if (std::strcmp(argv[i], option.name) == 0)
				found = &option;
		if (found == nullptr || (found->value && i + 1 == argc) || !o.operands.empty())
			return usage(_(command.usage));
		if (const int status = found->take(o, found->value ? argv[++i] : nullptr);
		    status != 0)
			return status;
	}
	return known_programs(o) ? -1 : 2;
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
