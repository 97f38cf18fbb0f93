// SPDX-License-Identifier: ISC
#include "elsewhere.hpp"

#include <sys/utsname.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "files.hpp"
#include "narrate.hpp"
#include "text.hpp"

namespace
{

// The machines in the order they are said, with the names readers know.
struct Machine {
	const char *uname;
	const char *label;
};
// This order is the order that recordings sorts into. N_ only marks the labels; machine_label
// translates them when asked.
const Machine machines[] = {
    {"x86_64", N_("x86-64")},     {"i686", N_("32-bit x86")}, {"aarch64", N_("arm64")},
    {"armv7l", N_("32-bit ARM")}, {"riscv64", N_("RISC-V")},  {"s390x", N_("s390x")},
};

// A machine that is not listed ranks after every listed one, and recordings then sorts such
// machines by name.
std::size_t rank(const std::string &machine)
{
	for (std::size_t i = 0; i < std::size(machines); i++)
		if (machine == machines[i].uname)
			return i;
	return std::size(machines);
}

// The table's calls of a run, each with the name this run gives it.
std::map<std::string, std::string> names_in(const std::vector<Call> &calls)
{
	std::map<std::string, std::string> names;
	// emplace keeps the first name met for a call, so a call made under two names is counted under
	// the one made first.
	for (const Call &c : own_part(calls))
		if (!c.name.empty())
			names.emplace(std::string(c.call()), c.name);
	return names;
}

} // namespace

std::vector<Call> Recording::calls(const std::string &trace) const
{
	return read_trace(file(trace + ".traza"));
}

std::string Recording::file(const std::string &name) const
{
	return read_bytes(folder + "/" + name);
}

std::vector<Recording> recordings()
{
	std::vector<Recording> all;
	std::error_code ec;
	for (const auto &entry :
	     std::filesystem::directory_iterator(data_folder() + "/traces", ec)) {
		const std::string folder = entry.path().string();
		std::string made_by = read_bytes(folder + "/made-by");
		// A folder whose made-by reads as empty is skipped. Only the first line of made-by is
		// kept, and the folder's own name becomes the machine.
		if (made_by.empty())
			continue;
		made_by = made_by.substr(0, made_by.find('\n'));
		all.push_back({entry.path().filename().string(), made_by,
		               made_by.find("big-endian") == std::string::npos, folder});
	}
	std::sort(all.begin(), all.end(), [](const Recording &a, const Recording &b) {
		return rank(a.machine) != rank(b.machine) ? rank(a.machine) < rank(b.machine)
		                                          : a.machine < b.machine;
	});
	return all;
}

// The pointer points into all, so it is valid only while all lives unchanged.
const Recording *recording_of(const std::vector<Recording> &all, const std::string &machine)
{
	for (const Recording &r : all)
		if (r.machine == machine)
			return &r;
	return nullptr;
}

std::string this_machine()
{
	utsname u = {};
	// This is empty when uname fails.
	return uname(&u) == 0 ? u.machine : "";
}

std::string machine_label(const std::string &machine)
{
	for (const Machine &m : machines)
		if (machine == m.uname)
			return _(m.label);
	// A machine that is not listed is shown by its uname name.
	return machine;
}

std::string elsewhere(const std::vector<Recording> &all, const std::string &trace,
                      const std::vector<Call> &here_calls, const std::string &here)
{
	const std::map<std::string, std::string> ours = names_in(here_calls);
	// For each of the table's calls that another machine names otherwise
	// than this run: each other name, with the machines that give it.
	std::map<std::string, std::map<std::string, std::vector<std::string>>> theirs;
	for (const Recording &r : all) {
		if (r.machine == here)
			continue;
		for (const auto &[call, name] : names_in(r.calls(trace))) {
			const auto mine = ours.find(call);
			// Another machine's name is compared with this run's name for the call or, where this
			// run never made the call, with the table's name. Only a differing name is noted,
			// under that machine's label.
			if (name != (mine == ours.end() ? call : mine->second))
				theirs[call][name].push_back(machine_label(r.machine));
		}
	}
	std::vector<std::string> differ;
	// The maps keep calls and names in sorted order, and machines in the order of all. For
	// example, if this run opens with openat and a recording gives open, the part reads "open in
	// place of openat on ...".
	for (const auto &[call, by_name] : theirs) {
		const auto mine = ours.find(call);
		for (const auto &[name, where] : by_name)
			differ.push_back(fill(_("$theirs in place of $ours on $machines"),
			                      {{"theirs", name},
			                       {"ours", mine == ours.end() ? call : mine->second},
			                       {"machines", joined(where)}}));
	}
	if (differ.empty())
		return {};
	std::string list = differ[0];
	for (std::size_t i = 1; i < differ.size(); i++)
		list += "; " + differ[i];
	return fill(_("The other machines recorded make the same steps with $list."),
	            {{"list", list}});
}
