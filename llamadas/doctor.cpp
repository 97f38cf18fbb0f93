// SPDX-License-Identifier: ISC
#include "doctor.hpp"

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "files.hpp"
#include "machine.hpp"
#include "process.hpp"
#include "text.hpp"

namespace
{

struct Doctor {
	const Tools &tools;
	RunPlace place{};
	Tracing tracing{};
	bool traces = false; // strace traces here, and can tell native from emulated
	bool missing = false;
};

// ok: all is well; no: something will be missing; aside: said, but
// nothing the tour or the quiz needs.
enum class Mark { ok, no, aside };

// A line marked at its left, folded under its own first column. A no
// counts as missing unless it is of a place the runs are not made in.
void line(Doctor &d, Mark mark, std::size_t depth, const std::string &text, bool counts = true)
{
	const std::string marks[] = {_("ok"), _("no"), "--"};
	std::size_t width = 0;
	for (const std::string &m : marks)
		width = std::max(width, columns(m));
	const std::string lead =
	    pad(marks[static_cast<int>(mark)], width) + "  " + std::string(2 * depth, ' ');
	const std::vector<std::string> lines = lines_of(fold(text, text_width() - columns(lead)));
	for (std::size_t k = 0; k < lines.size(); k++)
		std::printf("%s%s\n", (k == 0 ? lead : std::string(columns(lead), ' ')).c_str(),
		            lines[k].c_str());
	if (mark == Mark::no && counts)
		d.missing = true;
}

// How a program runs here, as the tour finds it. Where strace cannot trace,
// only whether it runs at all can be told (sure is then false):
// how_program_runs would wait on strace again, and could not tell a 32-bit
// x86 program's emulation from a real kernel.
How how_it_runs(const Doctor &d, const std::string &program, bool &sure)
{
	sure = d.traces;
	if (d.traces)
		return how_program_runs(program);
	const Ran r = run({.argv = {program}, .out = Sink::null, .err = Sink::null});
	if (!r.exec_error.empty()) {
		sure = true;
		return {Runs::not_at_all, r.exec_error};
	}
	return {};
}

void the_programs(Doctor &d)
{
	const std::string folder = absolute(d.tools.folder);
	if (const std::string missing = missing_programs(folder); !missing.empty()) {
		line(d, Mark::no, 0,
		     fill(_("the seven programs: $folder lacks$missing; build them (cmake --build "
		            "--preset native), or name their folder: llamadas doctor --tools DIR"),
		          {{"folder", folder}, {"missing", missing}}));
		return;
	}
	bool sure = true;
	const How how = how_it_runs(d, folder + "/hole", sure);
	if (how.runs == Runs::natively)
		line(d, Mark::ok, 0,
		     fill(_("the seven programs: in $folder, running natively"),
		          {{"folder", folder}}));
	else if (how.runs == Runs::emulated)
		line(
		    d, Mark::no, 0,
		    fill(
		        _("the seven programs: in $folder, under emulation ($why): their calls are "
		          "not shown; run them on a machine of their own kind, or in a virtual "
		          "machine of it"),
		        {{"folder", folder}, {"why", how.why}}));
	else
		line(
		    d, Mark::no, 0,
		    fill(_("the seven programs: in $folder, but they cannot run here ($why): build "
		           "them on this machine"),
		         {{"folder", folder}, {"why", how.why}}));
}

void strace_here(Doctor &d)
{
	const Tracing &t = d.tracing;
	if (d.traces)
		line(d, Mark::ok, 0, _("strace: it traces here"));
	else if (t.outcome == Tracing::not_installed)
		line(d, Mark::no, 0,
		     _("strace: not installed, and the tour and the quiz show no calls without it: "
		       "sudo apt install strace"));
	else if (t.outcome == Tracing::hangs)
		line(d, Mark::no, 0,
		     fill(_("strace: it did not end within $seconds seconds, so the tour and the "
		            "quiz "
		            "leave out the calls. $why"),
		          {{"seconds", std::to_string(trace_limit)}, {"why", t.why}}));
	else
		line(d, Mark::no, 0,
		     fill(_("strace: it cannot trace here ($said), so the tour and the quiz leave "
		            "out "
		            "the calls. $why"),
		          {{"said", t.said}, {"why", t.why}}));
}

void one_place(Doctor &d, const Place &p, bool chosen)
{
	const Values values = {
	    {"place", p.name()}, {"type", p.type}, {"lacks", p.lacks()}, {"why", p.unusable}};
	if (!p.unusable.empty())
		line(d, Mark::aside, 0,
		     fill(_("$place: no folder can be made in it ($why), so the runs are not made "
		            "there"),
		          values));
	else if (!chosen)
		line(d, Mark::aside, 0,
		     fill(_("$place, on $type, lacks $lacks, so the runs are not made there"),
		          values));
	else if (p.holds_all())
		line(d, Mark::ok, 0, fill(_("the runs are made in $place, on $type"), values));
	else
		line(d, Mark::no, 0,
		     fill(_("the runs are made in $place, on $type, which lacks $lacks: set TMPDIR "
		            "to "
		            "a folder on this system's own disk, never one shared from Windows or "
		            "from another machine"),
		          values));
	if (!p.unusable.empty())
		return;
	for (std::size_t k = 0; k < need_count; k++) {
		const Finding &f = p.found[k];
		const std::string text =
		    fill(f.ok ? "$need: $detail" : _("$need: $detail; $for_what"),
		         {{"need", _(needs()[k].name)},
		          {"detail", f.detail},
		          {"for_what", _(needs()[k].for_what)}});
		line(d, f.ok ? Mark::ok : Mark::no, 1, text, chosen);
	}
}

void the_folders(Doctor &d)
{
	for (std::size_t k = 0; k < d.place.tried.size(); k++)
		one_place(d, d.place.tried[k], static_cast<int>(k) == d.place.chosen);
	if (d.place.place() == nullptr)
		line(d, Mark::no, 0,
		     _("no folder can be made for the runs: set TMPDIR to a folder you can write "
		       "into"));
}

std::string machine_name()
{
	utsname u = {};
	return uname(&u) == 0 ? u.machine : "?";
}

// The other word size's programs, where named; else, on x86-64, a 32-bit
// x86 program of a few bytes stands in for them.
void word_sizes(Doctor &d)
{
	const std::string other = absolute(d.tools.other);
	if (other.empty() && word_size(absolute(d.tools.folder) + "/hole") == 32)
		return line(d, Mark::aside, 0,
		            _("32-bit programs: the seven are 32-bit programs themselves"));
	if (other.empty() && machine_name() != "x86_64")
		return line(
		    d, Mark::aside, 0,
		    fill(_("32-bit programs: none for $machine, as the 32-bit build is x86's"),
		         {{"machine", machine_name()}}));
	const std::string folder = other.empty() ? scratch_folder("llamadas-doctor") : "";
	const std::string program = other.empty() ? folder + "/x86-32" : other + "/escribe";
	bool sure = true;
	const How how = other.empty() && !write_x86_32_program(program)
	                    ? How{Runs::not_at_all, _("it could not be written")}
	                    : how_it_runs(d, program, sure);
	if (!folder.empty())
		remove_folder(folder);
	// Named, they are part of the tour; not named, they are only said.
	const Mark failing = other.empty() ? Mark::aside : Mark::no;
	if (!sure)
		line(d, Mark::aside, 0,
		     _("32-bit programs: this machine runs them, natively or under emulation: only "
		       "strace could tell which"));
	else if (how.runs == Runs::natively)
		line(
		    d, Mark::ok, 0,
		    _("32-bit programs: this machine runs them natively (scripts/tour builds them, "
		      "and the tour compares escribe's calls in both word sizes)"));
	else if (how.runs == Runs::emulated)
		line(d, failing, 0,
		     fill(_("32-bit programs: they run only under emulation here ($why): the tour "
		            "leaves out their calls"),
		          {{"why", how.why}}));
	else
		line(d, failing, 0,
		     fill(_("32-bit programs: this machine cannot run them ($why): the tour leaves "
		            "out "
		            "the comparison of word sizes"),
		          {{"why", how.why}}));
}

// The variables as llamadas was started with them: it sets LANGUAGE for
// itself where a locale was never generated.
std::string as_started(const std::string &name)
{
	const std::string environ = read_bytes("/proc/self/environ");
	const std::string key = name + "=";
	for (std::size_t at = 0; at < environ.size(); at = environ.find('\0', at) + 1) {
		if (environ.compare(at, key.size(), key) == 0)
			return environ.substr(at + key.size(),
			                      environ.find('\0', at) - at - key.size());
		if (environ.find('\0', at) == std::string::npos)
			break;
	}
	return {};
}

// The compiler that an experiment builds its copy with, which nothing
// else needs.
void compiler(Doctor &d)
{
	const std::string cxx = on_path("c++");
	if (cxx.empty())
		line(d, Mark::aside, 0,
		     _("a C++ compiler: none on PATH (c++), which only an experiment needs: sudo "
		       "apt "
		       "install g++"));
	else
		line(d, Mark::ok, 0,
		     fill(_("a C++ compiler: $path, which an experiment builds its copy with"),
		          {{"path", cxx}}));
}

// The variable that chose the language, as gettext reads them (LANGUAGE
// first, unless LC_ALL asks for C itself), as "NAME=value"; "" where none is set.
std::string chosen_by()
{
	const std::string all = as_started("LC_ALL");
	if (!as_started("LANGUAGE").empty() && all != "C" && all != "POSIX")
		return "LANGUAGE=" + as_started("LANGUAGE");
	for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"})
		if (!as_started(name).empty())
			return std::string(name) + "=" + as_started(name);
	return {};
}

void the_language(Doctor &d)
{
	// The catalogue in use gives its header as the translation of "".
	const std::string header = gettext("");
	const bool spanish = header.find("Language: es") != std::string::npos;
	const std::string by = chosen_by();
	const std::string value = by.substr(by.find('=') + 1);
	const bool asked = value.rfind("es", 0) == 0 || value.find(":es") != std::string::npos;
	const Values values = {{"variable", by.empty() ? _("no variable set") : by}};
	if (spanish)
		line(d, Mark::ok, 0, fill(_("language: Spanish ($variable)"), values));
	else if (asked)
		line(d, Mark::no, 0,
		     fill(_("language: English, though $variable asks for Spanish: its catalogue, "
		            "llamadas.mo, is not installed where llamadas looks"),
		          values));
	else
		line(d, Mark::ok, 0,
		     fill(_("language: English ($variable); LANGUAGE=es llamadas doctor speaks "
		            "Spanish"),
		          values));
}

} // namespace

int doctor(const Tools &tools)
{
	Doctor d{tools};
	heading(_("llamadas doctor: what the tour, the quiz and an experiment need here"));
	// The place first, as every run after it, how_program_runs's among
	// them, is made there.
	d.place = choose_run_place();
	if (d.place.place() != nullptr)
		make_scratch_folders_in(d.place.place()->folder);
	// Then strace, whose verdict says whether the programs' runs can be
	// traced to tell how they run.
	d.tracing = try_tracing();
	d.traces = d.tracing.outcome == Tracing::traces;
	for (void (*check)(Doctor &) :
	     {the_programs, strace_here, the_folders, word_sizes, compiler, the_language}) {
		if (stop_signal != 0)
			stop_now();
		check(d);
	}
	std::printf("\n");
	say(d.missing ? fill(_("Something the runs need is missing here: each line marked $no "
	                       "says what to do."),
	                     {{"no", _("no")}})
	              : _("All is well here: llamadas tour, then llamadas quiz."));
	return d.missing ? 1 : 0;
}
