// SPDX-License-Identifier: ISC
// llamadas: the learner's companion to the seven programs. Two
// subcommands, tour and quiz; each checks its options, then the folder of
// programs it runs, before anything runs.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "learner.hpp"
#include "quiz.hpp"
#include "text.hpp"

namespace
{

int usage(const char *line)
{
	std::fprintf(stderr, "%s\n", line);
	return 2;
}

// A run's options, or the status to end with where they are wrong.
struct Options {
	Tools tools{};
	bool espera = false, key = false, seeded = false;
	unsigned long long seed = 0;
};

} // namespace

int main(int argc, char *argv[])
{
	setup_language();
	const char *tour_usage =
	    _("usage: llamadas tour [--espera] [--tools DIR] [--other-tools DIR]");
	const char *quiz_usage = _("usage: llamadas quiz [--seed N] [--answers] [--tools DIR]");
	if (argc < 2)
		return usage(_("usage: llamadas tour|quiz [OPTION...] (see man llamadas)"));
	const std::string command = argv[1];
	const bool is_tour = command == "tour";
	if (!is_tour && command != "quiz")
		return usage(_("usage: llamadas tour|quiz [OPTION...] (see man llamadas)"));
	const char *own_usage = is_tour ? tour_usage : quiz_usage;
	Options o;
	o.tools.folder = own_folder();
	for (int i = 2; i < argc; i++) {
		const std::string a = argv[i];
		const bool has_value = i + 1 < argc;
		if (a == "--help" || a == "-h") {
			std::printf("%s\n", own_usage);
			return 0;
		} else if (a == "--tools" && has_value) {
			o.tools.folder = argv[++i];
		} else if (is_tour && a == "--other-tools" && has_value) {
			o.tools.other = argv[++i];
		} else if (is_tour && a == "--espera") {
			o.espera = true;
		} else if (!is_tour && a == "--answers") {
			o.key = true;
		} else if (!is_tour && a == "--seed" && has_value) {
			const std::string seed = argv[++i];
			if (seed.empty() ||
			    seed.find_first_not_of("0123456789") != std::string::npos) {
				complain(fill(_("the seed is a number: $seed"), {{"seed", seed}}));
				return 2;
			}
			if (seed.size() > 19 || std::stoull(seed) > largest_seed) {
				complain(fill(
				    _("the seed is at most $largest: $seed"),
				    {{"largest", std::to_string(largest_seed)}, {"seed", seed}}));
				return 2;
			}
			o.seed = std::stoull(seed);
			o.seeded = true;
		} else {
			return usage(own_usage);
		}
	}
	if (!is_tour && !o.seeded) {
		unsigned int random = 0;
		std::ifstream urandom("/dev/urandom", std::ios::binary);
		urandom.read(reinterpret_cast<char *>(&random), sizeof random);
		o.seed = random % 100000;
	}
	prepare_to_run();
	if (!use_tools(o.tools))
		return 2;
	return is_tour ? tour(o.tools, o.espera) : quiz(o.tools, o.seed, o.key);
}
