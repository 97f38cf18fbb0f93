// SPDX-License-Identifier: ISC
// llamadas tour: the seven programs' lessons in a scratch folder, at the
// learner's pace. On a terminal it stops after each program until the
// learner goes on; through a pipe or into a file it runs straight through.
#include "tour.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "files.hpp"
#include "lesson.hpp"
#include "process.hpp"
#include "text.hpp"

namespace
{

// The words inside commands as typed, in the reader's language.
std::string typed_words(const char *command)
{
	// TRANSLATORS: shown as typed in single quotes: no quote in it.
	const char *same = _("same bytes as graba");
	// TRANSLATORS: stat's format, shown as typed in single quotes: no quote in it.
	const char *format = _("%n: %s bytes, %b blocks of %B bytes");
	return fill(command, {{"same", same}, {"format", format}});
}

void take(Tour &t, const Step &step)
{
	switch (step.what) {
	case Do::heading:
		heading(_(step.text));
		break;
	case Do::say:
		say(_(step.text));
		break;
	case Do::need:
		if (access((t.scratch + "/" + step.extra).c_str(), F_OK) != 0)
			show(t, step.command);
		break;
	case Do::show:
		show(t, typed_words(step.command));
		break;
	case Do::trace:
		traced(t, step.command, step.extra == nullptr ? "" : step.extra);
		break;
	case Do::calls:
		tell_calls(t, step.text);
		tell_elsewhere(t, step.program);
		break;
	case Do::act:
		step.act(t);
		break;
	}
}

void introduce(const Tour &t, bool paced)
{
	say(fill(t.keep ? _("Scratch folder: $scratch (kept at the end, with each run's trace).")
	                : _("Scratch folder: $scratch (removed at the end)."),
	         {{"scratch", t.scratch}}));
	say(_("For each program the tour runs it there, shows what it left, then the system "
	      "calls it made as strace reports them, and draws a picture of that run."));
	if (paced)
		say(_("After each program it stops: Enter goes on to the next, q and Enter end the "
		      "tour."));
}

// Waits for the learner: true to go on to next, false to end.
bool go_on(const std::string &next)
{
	std::printf("\n%s", fill(_("[Enter: on to $next; q: end] "), {{"next", next}}).c_str());
	std::fflush(stdout);
	std::string answer;
	if (!std::getline(std::cin, answer) || stop_signal != 0)
		return false;
	if (answer.find_first_of("qQ") != std::string::npos)
		return false;
	// What else people type to leave, in either language.
	std::string word;
	for (const char c : answer)
		if (c != ' ' && c != '\t' && c != '\r')
			word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	for (const char *leave : {"s", "salir", "fin", "terminar", "exit", "end", "stop"})
		if (word == leave)
			return false;
	return true;
}

} // namespace

int tour(const Tools &tools, bool espera, bool keep, const std::vector<std::string> &only)
{
	const std::string scratch = scratch_folder("llamadas-tour");
	if (scratch.empty()) {
		complain(std::string("mkdtemp: ") + std::strerror(errno));
		return 1;
	}
	Tour t{tools, espera, keep, scratch, recordings()};
	const bool paced = isatty(0) != 0 && isatty(1) != 0;
	introduce(t, paced);
	std::vector<std::string> order = only;
	if (order.empty())
		order.assign(programs().begin(), programs().end());
	bool ended = false;
	for (std::size_t i = 0; i < order.size() && stop_signal == 0 && !ended; i++) {
		for (const Step &step : lessons())
			if (step.program == order[i] && stop_signal == 0)
				take(t, step);
		if (paced && i + 1 < order.size() && stop_signal == 0)
			ended = !go_on(order[i + 1]);
	}
	if (!keep)
		remove_folder(t.scratch);
	if (stop_signal != 0)
		stop_now();
	if (keep)
		say(fill(_("The scratch folder stays: $scratch"), {{"scratch", t.scratch}}));
	std::printf("\n%s%s%s\n", colours().bold.c_str(), _("Done."), colours().reset.c_str());
	return 0;
}
