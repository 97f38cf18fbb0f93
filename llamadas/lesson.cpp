// SPDX-License-Identifier: ISC
#include "lesson.hpp"

#include <cstdio>
#include <sstream>

#include "expected.hpp"
#include "files.hpp"
#include "narrate.hpp"
#include "process.hpp"
#include "text.hpp"

namespace
{

// The command as a prompt would show it, in the colour for commands, with the reset after it so
// that the run's own output that follows is printed uncoloured.
void typed(const std::string &command)
{
	std::printf("%s$ %s%s\n", colours().cmd.c_str(), command.c_str(), colours().reset.c_str());
}

// What a run printed, as it printed it, and its status where it is not 0;
// a run that llamadas itself was told to stop says nothing of its own.
void printed(const Ran &r)
{
	// The output comes first, whole; a missing last line end is added so that any status sentence
	// after it starts on a line of its own.
	std::fputs(r.out.c_str(), stdout);
	if (!r.out.empty() && r.out.back() != '\n')
		std::fputs("\n", stdout);
	// While stop_signal is not 0, llamadas was told to stop, and neither a start failure nor a
	// status is said for the run.
	if (stop_signal != 0)
		return;
	// A start failure is checked before the status, so a program that never started is said only
	// as that; a status of 0 says nothing.
	if (!r.exec_error.empty())
		say(fill(_("(it did not start: $why)"), {{"why", r.exec_error}}));
	else if (r.status != 0)
		say(fill(_("(status $status)"), {{"status", std::to_string(r.status)}}));
}

// The program's name in a command: its first word, without its folder.
std::string program_of(const std::string &command)
{
	// Everything before the first space, or the whole command where there is none; then what
	// follows the last '/', or all of it where there is no '/'. Example: "./build/lee datos" gives
	// "./build/lee", then "lee".
	std::string program = command.substr(0, command.find(' '));
	return program.substr(program.rfind('/') + 1);
}

// The line of the trace's text on which a call stands, counted from 1.
std::size_t line_of(const std::string &trace_text, const Call &c)
{
	// The text goes through squeeze before it is split, and each line is compared whole with the
	// call's line(); the first equal line wins, and 0 means that none matched.
	const std::vector<std::string> lines = lines_of(squeeze(trace_text));
	for (std::size_t i = 0; i < lines.size(); i++)
		if (lines[i] == c.line())
			return i + 1;
	return 0;
}

// A call with no pid comes from a trace of one process and is shown as it is; otherwise the first
// identifier that processes gives is taken as the parent's, and every other one as a child's.
std::string as_shown(const Call &c, const std::vector<std::string> &pids)
{
	if (c.pid.empty())
		return c.line();
	// The label is padded to 6 so that the parent's and the child's lines start their calls in one
	// column.
	const std::string who = !pids.empty() && c.pid == pids[0] ? _("parent") : _("child");
	return pad(who, 6) + " " + c.line();
}

// Each line of listed, indented by four spaces, with hanging keeping any wrapped part under the
// text.
void listing(const std::vector<Call> &own)
{
	for (const std::string &line : listed(own))
		std::fputs(hanging("    ", line).c_str(), stdout);
}

// A call of the run shown as an example, with what the reader should see in it.
void example(const Call &c)
{
	std::fputs(hanging("    ", c.line(false)).c_str(), stdout);
}

// How to read a trace, taught once, on lines of the first run traced.
void primer(Tour &t, const std::vector<Call> &own, const std::string &text)
{
	// An open for the example, as it has every part a line can have; else
	// the first call that gave a result.
	const Call *open = nullptr, *failed = nullptr;
	// Three passes, each keeping only its first match: an open with a result of 0 or more; else
	// any named call with arguments and such a result; and a failed call, taken from the whole
	// trace, start-up included, not only the program's own part.
	for (const Call &c : own)
		if (open == nullptr && c.is("open") && c.number() >= 0)
			open = &c;
	for (const Call &c : own)
		if (open == nullptr && !c.name.empty() && c.number() >= 0 && !c.args.empty())
			open = &c;
	for (const Call &c : t.calls)
		if (failed == nullptr && c.failed())
			failed = &c;
	heading(_("Reading a trace"));
	if (open != nullptr) {
		say(fill(_("Each line of a trace is one system call. Take this one, from $file:"),
		         {{"file", t.trace_file}}));
		example(*open);
		say(fill(_("$name is the call; between the parentheses stand its arguments, "
		           "$arguments; after the = stands what it returned, $result."),
		         {{"name", open->name},
		          {"arguments", joined(open->arguments())},
		          {"result", open->result}}));
	}
	// The failed call of the extra run is copied here, because aside and its calls end with the
	// branch; failed then points at this copy, which lasts to the end of the function.
	Call other;
	if (failed == nullptr) {
		say(_("A call that fails returns -1, then the error's name and its text. This run "
		      "has "
		      "none, so here is one that fails, lee given a file that does not exist:"));
		// A copy, so that traced clearing calls, from and trace_file leaves the lesson's own run
		// in t untouched; the extra run is still shown to the reader, and its trace goes to
		// lee.traza in the scratch folder.
		Tour aside = t;
		traced(aside, "lee nada", "");
		for (const Call &c : aside.calls)
			if (failed == nullptr && c.failed()) {
				other = c;
				failed = &other;
			}
	} else {
		say(fill(
		    _("A call that fails returns -1, then the error's name and its text: $error "
		      "($text). Line $line of $file is one:"),
		    {{"error", failed->error()},
		     {"text", failed->error_text()},
		     {"line", std::to_string(line_of(text, *failed))},
		     {"file", t.trace_file}}));
	}
	// failed can still be null here, where the extra run made no failing call either; then no
	// example follows the sentence.
	if (failed != nullptr)
		example(*failed);
	// Set so that tell_calls teaches the reading of a trace only on the tour's first run traced
	// here.
	t.primed = true;
}

// Where the program's own part begins, said with the command that shows
// it: in full the first time, in a sentence after.
void the_cut(const Tour &t, const std::vector<Call> &own, const std::string &text, bool first)
{
	const std::size_t total = lines_of(text).size();
	// line stays 0 where the program made no call of its own; that case returns before line is
	// used.
	const std::size_t line = own.empty() ? 0 : line_of(text, own[0]);
	const Values v = {{"file", t.trace_file},
	                  {"total", std::to_string(total)},
	                  {"line", std::to_string(line)},
	                  {"name", own.empty() ? "" : own[0].name}};
	// ngettext picks the sentence by total; only the plural goes on to speak of the C library's
	// start-up.
	if (first)
		say(fill(
		    ngettext("strace wrote $total line into $file (cat $file shows it).",
		             "strace wrote $total lines into $file (cat $file shows them all), "
		             "the C library's own work as the program starts first.",
		             static_cast<unsigned long>(total)),
		    v));
	if (own.empty())
		return;
	// Without a leading poll the cut is only a guess, and that is said every time; with one, it is
	// said in full the first time and briefly after that.
	if (!starts_with_poll(t.calls))
		say(fill(_("This run makes no poll, so its own part is taken to begin at its first "
		           "call after the C library's start-up: line $line of $file, its $name "
		           "(tail -n +$line $file)."),
		         v));
	else if (first)
		say(fill(_("The program's own part begins at line $line, with its $name, which "
		           "finds which standard descriptors are closed: tail -n +$line $file "
		           "shows it. That part follows."),
		         v));
	else
		say(fill(_("Its own part begins at line $line of $file, with its $name (tail -n "
		           "+$line $file)."),
		         v));
}

// A -f trace: whose each line is, and the calls strace cut in two.
void processes_said(const std::vector<Call> &own)
{
	// joined marks a call that strace wrote in two halves and that was read back as one line.
	std::size_t joined_calls = 0;
	for (const Call &c : own)
		joined_calls += c.joined ? 1 : 0;
	// With no joined call, a fixed sentence; otherwise ngettext chooses by the count, which also
	// fills $n.
	say(joined_calls == 0
	        ? _("With -f strace traces the child too, and puts each process's identifier at "
	            "the start of its lines; here each line also says whose it is. None of this "
	            "run's calls was cut in two.")
	        : fill(
	              ngettext("With -f strace traces the child too, and puts each process's "
	                       "identifier at the start of its lines; here each line also says "
	                       "whose it is. $n call was cut in two, where the other process made "
	                       "one in between: strace ends the first half with <unfinished ...> "
	                       "and begins the second with <... resumed>. Here it is joined into "
	                       "one line, as it was made; the trace file keeps the halves.",
	                       "With -f strace traces the child too, and puts each process's "
	                       "identifier at the start of its lines; here each line also says "
	                       "whose it is. $n calls were cut in two, where the other process "
	                       "made one in between: strace ends each first half with <unfinished "
	                       "...> and begins the second with <... resumed>. Here each is joined "
	                       "into one line, as it was made; the trace file keeps the halves.",
	                       static_cast<unsigned long>(joined_calls)),
	              {{"n", std::to_string(joined_calls)}}));
}

// Where the run's calls differ from the table's, line by line.
void differences_said(const std::vector<Call> &calls, const std::string &table)
{
	// The table's part for this run's heading, read in this machine's byte order; where calls.txt
	// holds nothing for it, want is empty and nothing is said.
	const Section s =
	    section(read_bytes(data_folder() + "/calls.txt"), table, host_little_endian());
	if (s.want.empty())
		return;
	// This run's calls are first put into the table's form, so that both sides are compared line
	// by line in the same shape.
	const std::vector<Difference> d = differences(s, table_form(calls));
	if (d.empty())
		return;
	say(fill(_("These calls differ from those the table of calls (calls.txt) gives for "
	           "$command, both written in the table's form: - marks a line of the table's "
	           "that this run did not make, + one of this run's that the table does not "
	           "hold."),
	         {{"command", table}}));
	// An added line prints only its + line and a missing one only its - line; any other kind
	// prints both, the table's first.
	for (const Difference &x : d) {
		if (x.kind != Difference::added)
			std::fputs(hanging("    - ", x.expected).c_str(), stdout);
		if (x.kind != Difference::missing)
			std::fputs(hanging("    + ", x.got).c_str(), stdout);
	}
}

} // namespace

std::vector<std::string> listed(const std::vector<Call> &own)
{
	// The identifiers are taken once, from every call, so that as_shown can tell parent from child
	// on each line.
	const std::vector<std::string> pids = processes(own);
	std::vector<std::string> lines;
	for (const Shown &shown : elide(own))
		lines.push_back(shown.left_out == 0 ? as_shown(shown.call, pids)
		                                    : left_out_said(shown.left_out));
	return lines;
}

std::string show(Tour &t, const std::string &command)
{
	typed(command);
	// Run through /bin/sh -c, so the lesson's pipes, redirections, ';' and '&&' work; it runs in
	// the scratch folder, with standard error in order with the output.
	const Ran r = run({.argv = {"/bin/sh", "-c", command},
	                   .cwd = t.scratch,
	                   .out = Sink::capture,
	                   .err_to_out = true});
	printed(r);
	// The captured output is given back for steps such as ls_agrees that check what was printed.
	return r.out;
}

void traced(Tour &t, const std::string &command, const std::string &options,
            const std::string &file)
{
	// Cleared first, so that a run neither traced nor recorded leaves no calls rather than the
	// previous lesson's.
	t.calls.clear();
	t.from.clear();
	// Example: "hereda letras" with no file gives hereda.traza.
	t.trace_file = file.empty() ? program_of(command) + ".traza" : file;
	std::vector<std::string> argv;
	if (t.tools.untraceable.empty()) {
		argv = {"strace", "-o", t.trace_file};
		typed("strace -o " + t.trace_file + (options.empty() ? "" : " " + options) + " " +
		      command);
	} else {
		typed(command);
	}
	// Options and command are split on white space, with no shell, so a traced command must be
	// plain words: quotes and redirections reach the program as words. Example: "-f" and "hereda
	// letras" give strace -o hereda.traza -f hereda letras.
	std::istringstream words(options + " " + command);
	for (std::string word; words >> word;)
		argv.push_back(word);
	const Ran r = run({.argv = argv,
	                   .cwd = t.scratch,
	                   .out = Sink::capture,
	                   .err_to_out = true,
	                   .no_leak_detection = true});
	printed(r);
	// Kept for later steps that read what the program printed, as hereda_labels and ls_agrees do.
	t.output = r.out;
	if (t.tools.untraceable.empty()) {
		t.calls = read_trace(scratch_file(t, t.trace_file));
	} else if (const Recording *here = recording_of(t.recorded, this_machine())) {
		t.calls = here->calls(program_of(command));
		t.from = here->machine;
	}
}

void tell_calls(Tour &t, const std::string &table)
{
	const std::vector<Call> own = own_part(t.calls);
	// Only a run traced here has trace text; a recording has none, so it never gets the primer or
	// the sentence on where its own part begins.
	const std::string text = t.from.empty() ? scratch_file(t, t.trace_file) : "";
	// A recording is noted and then told like a traced run; an untraced run with no recording is
	// noted and goes no further.
	if (!t.from.empty()) {
		const Recording *r = recording_of(t.recorded, t.from);
		say(fill(
		    _("(The calls are not traced here: $why. These are the same run's, recorded "
		      "on $machine: $made_by.)"),
		    {{"why", t.tools.untraceable},
		     {"machine", machine_label(t.from)},
		     {"made_by", r == nullptr ? "" : r->made_by}}));
	} else if (!t.tools.untraceable.empty()) {
		say(fill(_("(The calls are not shown: $untraceable.)"),
		         {{"untraceable", t.tools.untraceable}}));
		return;
	}
	const bool first = t.from.empty() && !t.primed;
	if (first)
		primer(t, own, text);
	if (t.from.empty())
		the_cut(t, own, text, first);
	if (own.empty()) {
		say(_("(strace recorded no call of the program's own: it did not get past the C "
		      "library's start-up.)"));
		return;
	}
	// More than one identifier means a -f trace of several processes: those calls are told process
	// by process, under the labels given.
	const std::vector<std::string> pids = processes(own);
	if (pids.size() > 1)
		processes_said(own);
	const std::string told =
	    pids.size() > 1 ? narrate_processes(own, {_("The parent"), _("The child")})
	                    : fill(_("Its calls, in order: $calls."), {{"calls", narrate(own)}});
	say(told);
	listing(own);
	// Only a run traced here is set against the table, and with its whole trace, not just its own
	// part.
	if (t.from.empty())
		differences_said(t.calls, table);
}

void tell_elsewhere(Tour &t, const std::string &trace)
{
	// elsewhere gives "" where there is nothing to say, and then nothing is printed.
	const std::string said = elsewhere(t.recorded, trace, t.calls, this_machine());
	if (!said.empty())
		say(said);
}

void picture(const std::string &drawn)
{
	// Flushed at once, so the picture is out before the next step runs.
	std::printf("\n%s", drawn.c_str());
	std::fflush(stdout);
}

std::string scratch_file(const Tour &t, const std::string &name)
{
	// Through read_bytes, so a file that cannot be read gives "".
	return read_bytes(t.scratch + "/" + name);
}
