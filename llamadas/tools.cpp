// SPDX-License-Identifier: ISC
#include "tools.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "files.hpp"
#include "machine.hpp"
#include "process.hpp"
#include "text.hpp"

const std::array<const char *, 7> &programs()
{
	static const std::array<const char *, 7> seven = {"graba",  "lee",  "escribe", "vigila",
	                                                  "hereda", "hole", "inodos"};
	return seven;
}

bool host_little_endian()
{
	const std::uint32_t one = 1;
	unsigned char first = 0;
	std::memcpy(&first, &one, 1);
	return first == 1;
}

int word_size(const std::string &program)
{
	const std::string header = read_bytes(program).substr(0, 5);
	if (header.size() < 5 || header.compare(0, 4,
	                                        "\x7f"
	                                        "ELF") != 0)
		return 0;
	return header[4] == 1 ? 32 : 64;
}

namespace
{

// ELF class (byte 4) 1 is 32-bit; machine (bytes 18 and 19, in the file's
// own byte order, little-endian for x86) 3 is x86.
bool is_x86_32(const std::string &program)
{
	const std::string h = read_bytes(program).substr(0, 20);
	return h.size() == 20 && word_size(program) == 32 && h[5] == 1 && h[18] == 3 && h[19] == 0;
}

} // namespace

How how_program_runs(const std::string &program)
{
	const Ran r = run({.argv = {program}, .out = Sink::null, .err = Sink::capture});
	if (!r.exec_error.empty())
		return {Runs::not_at_all, r.exec_error};
	if (r.signal != 0)
		return {Runs::not_at_all, fill(_("killed by signal $signal as it started"),
		                               {{"signal", std::to_string(r.signal)}})};
	if (!is_x86_32(program) || on_path("strace").empty())
		return {};
	// On a real kernel a 32-bit x86 program sets its thread pointer with
	// set_thread_area, a call only 32-bit x86 has; an emulator does that
	// inside itself.
	const std::string folder = scratch_folder("llamadas-how");
	if (folder.empty())
		return {};
	const std::string trace = folder + "/traza";
	const Ran traced =
	    run({.argv = {"strace", "-o", trace, program}, .out = Sink::null, .err = Sink::null},
	        trace_limit);
	const std::string text = read_bytes(trace);
	remove_folder(folder);
	if ((traced.status == 0 || !text.empty()) &&
	    text.find("set_thread_area(") == std::string::npos)
		return {
		    Runs::emulated,
		    _("the 32-bit x86 programs run under user-mode emulation here, where strace "
		      "traces the emulator and not the program")};
	return {};
}

std::string missing_programs(const std::string &folder)
{
	std::string missing;
	for (const char *p : programs()) {
		const std::string path = folder + "/" + p;
		struct stat st = {};
		if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
		    access(path.c_str(), X_OK) != 0)
			missing += std::string(" ") + p;
	}
	return missing;
}

namespace
{

bool all_there(const std::string &folder)
{
	const std::string missing = missing_programs(folder);
	if (missing.empty())
		return true;
	complain(fill(_("$folder does not hold the programs (missing:$missing); build them, or "
	                "name their folder with --tools"),
	              {{"folder", folder}, {"missing", missing}}));
	return false;
}

// Each program, given no operand, prints its usage line.
bool each_runs(const std::string &folder)
{
	for (const char *p : programs()) {
		const std::string program = folder + "/" + p;
		const Ran r = run({.argv = {program}, .out = Sink::capture, .err_to_out = true});
		if (stop_signal != 0)
			stop_now();
		if (r.out.rfind("Uso: ", 0) != 0 && r.out.rfind("uso: ", 0) != 0) {
			complain(
			    fill(_("$program does not run as it should: it printed no usage line"),
			         {{"program", program}}));
			return false;
		}
	}
	return true;
}

} // namespace

bool use_tools(Tools &tools)
{
	tools.folder = absolute(tools.folder);
	tools.other = absolute(tools.other);
	if (!all_there(tools.folder))
		return false;
	// Before anything runs, how_program_runs's trace among them: the runs
	// are made where the file system holds what they need, said once where
	// that is not the first place tried.
	const RunPlace place = choose_run_place();
	if (place.place() != nullptr)
		make_scratch_folders_in(place.place()->folder);
	if (const std::string why = why_there(place); !why.empty())
		say(why);
	tools.untraceable = untraceable(try_tracing());
	const How how = how_program_runs(tools.folder + "/hole");
	// A signal cuts a check's run short, which says nothing of the
	// programs: llamadas stops as it would later on.
	if (stop_signal != 0)
		stop_now();
	if (how.runs == Runs::not_at_all) {
		complain(fill(_("the programs in $folder cannot run on this machine: $why"),
		              {{"folder", tools.folder}, {"why", how.why}}));
		return false;
	}
	if (how.runs == Runs::emulated && tools.untraceable.empty())
		tools.untraceable = how.why;
	if (!each_runs(tools.folder))
		return false;
	if (!tools.other.empty())
		tools.other_how = how_program_runs(tools.other + "/escribe");
	const char *path = std::getenv("PATH");
	setenv("PATH", (tools.folder + ":" + (path == nullptr ? "/usr/bin:/bin" : path)).c_str(),
	       1);
	return true;
}
