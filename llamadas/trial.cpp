// SPDX-License-Identifier: ISC
// An experiment's run: the prediction asked for first, then the original
// and the changed program run alike, each in a scratch folder of its own,
// the changed one bounded in time and in what it may write; their calls
// set side by side, the changed run drawn, and the prediction marked.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "answers.hpp"
#include "expected.hpp"
#include "experiments.hpp"
#include "files.hpp"
#include "narrate.hpp"
#include "pictures.hpp"
#include "process.hpp"
#include "text.hpp"
#include "trial.hpp"

namespace
{

// What a changed program may write: room for any of the seven, and far
// short of filling a learner's disk.
constexpr rlim_t file_limit = 64 << 20;

struct Attempt {
	Outcome outcome;
	Ran ran;
};

void typed(const std::string &line)
{
	std::printf("%s$ %s%s\n", colours().cmd.c_str(), line.c_str(), colours().reset.c_str());
}

// Runs the setup and the program in one shell, as they would be typed, so
// that what the setup holds open (a FIFO's writer) the program finds.
Attempt run_one(const Tools &tools, const Experiment &e, const std::string &program,
                const std::string &folder, double seconds, bool shown)
{
	const std::string trace = std::string(e.program) + ".traza";
	const bool traced = tools.untraceable.empty();
	const std::string strace =
	    traced ? std::string("strace -o ") + trace + " " +
	                 (*e.trace_options != '\0' ? std::string(e.trace_options) + " " : "")
	           : "";
	// The program's path is the shell's $0, so that no blank or quote in it
	// (a build in "con blanco") splits it.
	const std::string command = strace + "\"$0\" " + e.command;
	if (shown) {
		for (const std::string &line : lines_of(e.setup))
			typed(line);
		typed(strace + "./" + e.program + " " + e.command);
	}
	const std::string script =
	    std::string("{\n:\n") + e.setup + "\n} >/dev/null 2>&1 || exit 125\nexec " + command;
	Attempt t{{folder, {}, {}},
	          run({.argv = {"/bin/sh", "-c", script, program},
	               .cwd = folder,
	               .out = Sink::capture,
	               .err_to_out = true,
	               .no_leak_detection = true,
	               .in_child =
	                   [] {
		                   const rlimit lim{file_limit, file_limit};
		                   setrlimit(RLIMIT_FSIZE, &lim);
	                   }},
	              seconds)};
	t.outcome.output = t.ran.out;
	if (traced)
		t.outcome.calls = read_trace(read_bytes(folder + "/" + trace));
	if (e.after != nullptr && !t.ran.timed_out && t.ran.signal == 0)
		t.outcome.after =
		    run({.argv = {"/bin/sh", "-c", e.after}, .cwd = folder, .out = Sink::capture})
		        .out;
	return t;
}

// A run that went wrong, in one sentence; false where it did not.
bool went_wrong(const Attempt &t, const std::string &program, double seconds)
{
	const Values v = {{"program", program},
	                  {"seconds", std::to_string(static_cast<long>(seconds))},
	                  {"limit", std::to_string(file_limit >> 20)},
	                  {"signal", std::to_string(t.ran.signal)},
	                  {"name", strsignal(t.ran.signal)}};
	if (t.ran.timed_out)
		complain(
		    fill(_("your $program was stopped after $seconds seconds, not having ended "
		           "(--seconds gives it longer)"),
		         v));
	else if (t.ran.signal == SIGXFSZ)
		complain(fill(_("your $program was stopped by the limit on what it may write: it "
		                "wrote past $limit MiB"),
		              v));
	else if (t.ran.signal != 0)
		complain(fill(_("your $program was killed by signal $signal ($name)"), v));
	else if (t.ran.status == 125)
		complain(fill(_("the setup of $program's run failed"), v));
	else
		return false;
	return true;
}

// The learner's prediction, read in the experiment's form; false where
// none was given.
bool predict(const Experiment &e, std::string &answer)
{
	const bool terminal = isatty(0) != 0;
	say(fill(_("Predict before it runs: $question"), {{"question", _(e.question)}}));
	for (;;) {
		std::printf("%s ", _("Your prediction:"));
		std::fflush(stdout);
		if (!std::getline(std::cin, answer) || stop_signal != 0) {
			std::printf("\n");
			return false;
		}
		if (!terminal)
			std::printf("%s\n", answer.c_str());
		if (canonical(e.form, answer))
			return true;
		const Values v = {{"typed", answer}, {"wanted", _(e.wanted)}};
		if (!terminal) {
			complain(fill(_("\"$typed\" cannot be read as $wanted"), v));
			return false;
		}
		say(fill(_("\"$typed\" cannot be read as $wanted. Predict again."), v));
	}
}

// A call as strace wrote it, from one of as_made's lines.
Call call_of(std::string line)
{
	for (const char *who : {"parent: ", "child: "})
		if (line.rfind(who, 0) == 0)
			line.erase(0, std::strlen(who));
	const std::vector<Call> calls = read_trace(line);
	return calls.empty() ? Call{} : calls[0];
}

// How two makings of one call differ: their arguments one by one, then
// their results.
std::vector<std::string> differing(const Call &a, const Call &b)
{
	const std::string arrow = std::string(" ") + glyphs().line + glyphs().arrow + " ";
	const std::vector<std::string> x = a.arguments(), y = b.arguments();
	std::vector<std::string> said;
	for (std::size_t k = 0; k < std::max(x.size(), y.size()); k++)
		if (k >= x.size() || k >= y.size() || x[k] != y[k])
			said.push_back(fill(_("argument $n: $from$arrow$to"),
			                    {{"n", std::to_string(k + 1)},
			                     {"from", k < x.size() ? x[k] : "-"},
			                     {"to", k < y.size() ? y[k] : "-"},
			                     {"arrow", arrow}}));
	if (a.result != b.result || a.rest != b.rest)
		said.push_back(fill(_("result: $from$arrow$to"),
		                    {{"from", a.result + (a.rest.empty() ? "" : " " + a.rest)},
		                     {"to", b.result + (b.rest.empty() ? "" : " " + b.rest)},
		                     {"arrow", arrow}}));
	return said;
}

// What changed between two lines that make one call, as made: its
// arguments and result; or its name, and then what differs once both are
// written as the table writes them (creat and openat both as open).
std::string what_changed(const std::string &one, const std::string &two, const Row &r)
{
	const Call a = call_of(one), b = call_of(two);
	if (a.name == b.name)
		return joined(differing(a, b));
	const std::string arrow = std::string(" ") + glyphs().line + glyphs().arrow + " ";
	std::string said = fill(_("the call: $from$arrow$to"),
	                        {{"from", a.name}, {"to", b.name}, {"arrow", arrow}});
	const Call x = call_of(r.one), y = call_of(r.two);
	if (const std::vector<std::string> d = differing(x, y); !d.empty())
		said += fill(_("; both written as $call, $changes"),
		             {{"call", x.name}, {"changes", joined(d)}});
	return said;
}

// One of as_made's lines as the reader reads it: the process named in the
// reader's language, a left-out line said in it.
std::string for_the_reader(const std::string &line)
{
	if (line.rfind("... ", 0) == 0)
		return left_out_said(std::stoul(line.substr(4)));
	if (line.rfind("parent: ", 0) == 0)
		return pad(_("parent"), 6) + " " + line.substr(8);
	if (line.rfind("child: ", 0) == 0)
		return pad(_("child"), 6) + " " + line.substr(7);
	return line;
}

void side_by_side(const Attempt &original, const Attempt &changed, const std::string &program)
{
	say(fill(_("The calls of your $program beside the original's, as strace wrote them: a "
	           "call that both made alike stands once, as your run made it; - marks one of "
	           "the original's only, + one of yours only."),
	         {{"program", program}}));
	// Aligned in the table's form, where what varies from run to run is
	// masked; shown as made.
	const std::vector<std::string> one = as_made(original.outcome.calls),
	                               two = as_made(changed.outcome.calls);
	std::size_t i = 0, j = 0;
	for (const Row &r :
	     align(table_form(original.outcome.calls), table_form(changed.outcome.calls))) {
		const bool mine = r.kind != Row::first, theirs = r.kind != Row::second;
		const std::string a = theirs ? for_the_reader(one.at(i)) : "",
		                  b = mine ? for_the_reader(two.at(j)) : "";
		if (r.kind == Row::same)
			std::fputs(hanging("      ", b).c_str(), stdout);
		if (r.kind == Row::first || r.kind == Row::changed)
			std::fputs(hanging("    - ", a).c_str(), stdout);
		if (r.kind == Row::second || r.kind == Row::changed)
			std::fputs(hanging("    + ", b).c_str(), stdout);
		if (r.kind == Row::changed)
			std::fputs(
			    indented("(" + what_changed(one.at(i), two.at(j), r) + ")", 8).c_str(),
			    stdout);
		i += theirs ? 1 : 0;
		j += mine ? 1 : 0;
	}
}

// The prediction against the changed run, and the original's for the record.
int marked(const Tools &tools, const Experiment &e, const Attempt &original, const Attempt &changed,
           bool key, const std::string *typed)
{
	if (e.needs_trace && !tools.untraceable.empty()) {
		complain(fill(_("the prediction cannot be marked here: $why"),
		              {{"why", tools.untraceable}}));
		return 1;
	}
	const Said run = e.measure(changed.outcome), theirs = e.measure(original.outcome);
	if (run.value.empty()) {
		complain(_("the run gives no answer to the question"));
		return 1;
	}
	const std::string says = canonical(e.form, run.value).value_or(run.value);
	if (key) {
		std::printf("=> %s\n", says.c_str());
	} else if (typed == nullptr) {
		complain(_("no prediction was given: the run is not marked"));
		return 1;
	} else if (mark(e.form, *typed, run) == Mark::right) {
		say(_("Right."));
	} else {
		say(fill(_("Wrong: the run says $answer"), {{"answer", says}}));
	}
	say(fill(_("(The original's run says $answer.)"),
	         {{"answer", canonical(e.form, theirs.value).value_or(theirs.value)}}));
	return 0;
}

} // namespace

int trial(Tools &tools, const TrialOptions &o)
{
	const std::string &program = o.program;
	const Experiment &e = *experiment_of(program);
	std::string typed;
	const bool predicted = o.answers || predict(e, typed);
	if (stop_signal != 0)
		stop_now();
	const std::string scratch = scratch_folder("llamadas-experiment");
	if (scratch.empty()) {
		complain(std::string("mkdtemp: ") + std::strerror(errno));
		return 1;
	}
	mkdir((scratch + "/original").c_str(), 0755);
	mkdir((scratch + "/changed").c_str(), 0755);
	const Attempt original =
	    run_one(tools, e, tools.folder + "/" + program, scratch + "/original", 0, false);
	const Attempt changed =
	    run_one(tools, e, o.folder + "/" + program, scratch + "/changed", o.seconds, true);
	int status = 1;
	if (stop_signal == 0 && !went_wrong(changed, program, o.seconds)) {
		std::fputs(changed.ran.out.c_str(), stdout);
		if (tools.untraceable.empty())
			side_by_side(original, changed, program);
		else
			say(fill(_("(The calls are not shown: $untraceable.)"),
			         {{"untraceable", tools.untraceable}}));
		std::printf("\n%s", e.draw(changed.outcome).c_str());
		// The trace stays with the experiment, for the learner to read again.
		std::error_code ec;
		std::filesystem::copy_file(scratch + "/changed/" + program + ".traza",
		                           o.folder + "/" + program + ".traza",
		                           std::filesystem::copy_options::overwrite_existing, ec);
		status =
		    marked(tools, e, original, changed, o.answers, predicted ? &typed : nullptr);
	}
	remove_folder(scratch);
	if (stop_signal != 0)
		stop_now();
	return status;
}
