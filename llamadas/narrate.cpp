// SPDX-License-Identifier: ISC
#include "narrate.hpp"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "text.hpp"

namespace
{

// Descriptors 0, 1 and 2 are named as the standard streams, any other as "descriptor N".
std::string descriptor(const std::string &fd)
{
	if (fd == "0")
		return _("standard input");
	if (fd == "1")
		return _("standard output");
	if (fd == "2")
		return _("standard error");
	return fill(_("descriptor $fd"), {{"fd", fd}});
}

// ", which failed: ENOENT (No such file or directory)", or "".
std::string failure(const Call &c)
{
	// Empty for a call that did not fail, so callers append it whatever the outcome.
	if (!c.failed())
		return {};
	return fill(_(", which failed: $error ($text)"),
	            {{"error", c.error()}, {"text", c.error_text()}});
}

// The entries a getdents64 returned, from strace's /* 4 entries */.
long long entries(const Call &c)
{
	const std::string a = c.argument(1);
	const std::size_t at = a.find("/* ");
	return at == std::string::npos ? 0 : std::atoll(a.c_str() + at + 3);
}

// A run of calls that are said as one phrase.
using Run = std::vector<const Call *>;

// Adds of over every call of a run, such as each getdents64's entries.
long long sum(const Run &run, const std::function<long long(const Call &)> &of)
{
	long long total = 0;
	for (const Call *c : run)
		total += of(*c);
	return total;
}

std::string count(std::size_t n)
{
	return std::to_string(n);
}

// One phrase for a run of successful reads or writes on one descriptor, as kind groups them.
std::string say_transfer(const Run &run)
{
	const Call &c = *run[0];
	const bool reads = c.name == "read";
	const auto n = static_cast<unsigned long>(run.size());
	const std::string where = descriptor(c.argument(0));
	// A single call is said with its result as the byte count, and its failure where it failed.
	if (run.size() == 1)
		return fill(reads ? ngettext("the read of $bytes byte from $where",
		                             "the read of $bytes bytes from $where",
		                             static_cast<unsigned long>(c.number(0)))
		                  : ngettext("the write of $bytes byte on $where",
		                             "the write of $bytes bytes on $where",
		                             static_cast<unsigned long>(c.number(0))),
		            {{"bytes", c.result}, {"where", where}}) +
		       failure(c);
	// Where every call returned the same result, three reads each returning 4096 are said as "3
	// reads of 4096 bytes each"; otherwise the total is summed from each call's number(0).
	const bool same = std::all_of(run.begin(), run.end(), [&](const Call *o) {
		return o->result == c.result;
	});
	const std::string total = std::to_string(sum(run, [](const Call &o) {
		return o.number(0);
	}));
	if (same)
		return fill(reads ? ngettext("$n read of $bytes bytes from $where",
		                             "$n reads of $bytes bytes each from $where", n)
		                  : ngettext("$n write of $bytes bytes on $where",
		                             "$n writes of $bytes bytes each on $where", n),
		            {{"n", count(run.size())}, {"bytes", c.result}, {"where", where}});
	return fill(reads ? ngettext("$n read from $where, $total bytes in all",
	                             "$n reads from $where, $total bytes in all", n)
	                  : ngettext("$n write on $where, $total bytes in all",
	                             "$n writes on $where, $total bytes in all", n),
	            {{"n", count(run.size())}, {"where", where}, {"total", total}});
}

std::string say_open(const Call &c)
{
	// The three calls place flags and mode differently: openat's directory argument moves both on
	// by one, and creat has no flags and its mode second.
	const bool at = c.name == "openat";
	const std::string flags = c.name == "creat" ? "" : c.argument(at ? 2 : 1);
	const std::string mode = c.argument(c.name == "creat" ? 1 : at ? 3 : 2);
	const Values v = {{"name", c.name},
	                  {"path", c.quoted()},
	                  {"flags", flags},
	                  {"mode", mode},
	                  {"fd", c.result}};
	// Three wordings: without flags (creat), with flags but no mode, and with both.
	std::string s = flags.empty() ? fill(_("the $name of $path with mode $mode"), v)
	                : mode.empty()
	                    ? fill(_("the $name of $path with $flags"), v)
	                    : fill(_("the $name of $path with $flags and mode $mode"), v);
	// A successful open is said with the descriptor it returned.
	return s + (c.failed() ? failure(c) : fill(_(", which gave descriptor $fd"), v));
}

std::string say_seek(const Call &c)
{
	// _llseek(3, 40, [40], SEEK_SET) gives the offset as its second argument too.
	const std::string whence = c.argument(c.name == "_llseek" ? 3 : 2);
	const Values v = {
	    {"name", c.name}, {"fd", c.argument(0)}, {"offset", c.argument(1)}, {"whence", whence}};
	// SEEK_SET is said as an offset to move to, any other whence as a distance from it.
	return (whence == "SEEK_SET"
	            ? fill(_("the $name of descriptor $fd to offset $offset"), v)
	            : fill(_("the $name of descriptor $fd by $offset from $whence"), v)) +
	       failure(c);
}

std::string say_mmap(const Call &c)
{
	const Values v = {{"name", c.name},        {"length", c.argument(1)},
	                  {"prot", c.argument(2)}, {"flags", c.argument(3)},
	                  {"fd", c.argument(4)},   {"address", c.result}};
	// A descriptor of -1 is memory mapped from no file, so it is said without descriptor,
	// protection or address.
	if (c.argument(4) == "-1")
		return fill(_("the $name of $length bytes of memory ($flags)"), v) + failure(c);
	return fill(_("the $name of $length bytes of descriptor $fd with $prot and $flags"), v) +
	       (c.failed() ? failure(c) : fill(_(", at $address"), v));
}

std::string say_select(const Call &c)
{
	const std::string timeout = c.argument(4);
	// The seconds run from tv_sec= to the next comma, so {tv_sec=5, tv_usec=0} gives 5; no tv_sec
	// gives "?".
	const std::size_t sec = timeout.find("tv_sec=");
	const std::string seconds = sec == std::string::npos
	                                ? "?"
	                                : timeout.substr(sec + 7, timeout.find(',', sec) - sec - 7);
	// The ready set is taken from strace's "in [...]" in the rest of the line, brackets kept: "in
	// [0]" gives "[0]".
	const std::size_t in = c.rest.find("in [");
	const std::string ready =
	    in == std::string::npos ? "" : c.rest.substr(in + 3, c.rest.find(']', in) - in - 2);
	const Values v = {{"name", c.name},
	                  {"set", c.argument(1)},
	                  {"seconds", seconds},
	                  {"ret", c.result},
	                  {"ready", ready}};
	if (c.failed())
		return fill(_("the $name on descriptors $set"), v) + failure(c);
	// A result of 0 means no descriptor was ready before the time-out.
	if (c.result == "0")
		return fill(_("the $name on descriptors $set with a time-out of $seconds seconds, "
		              "which returned 0: the time ran out"),
		            v);
	return fill(_("the $name on descriptors $set with a time-out of $seconds seconds, which "
	              "returned $ret, the ready ones being $ready"),
	            v);
}

std::string say_one(const Call &c)
{
	const Values v = {{"name", c.name},
	                  {"fd", c.argument(0)},
	                  {"result", c.result},
	                  {"length", c.argument(1)},
	                  {"status", c.argument(0)}};
	// A poll is only ever said as a look at descriptors 0, 1 and 2, its result the count found
	// closed.
	if (c.is("poll"))
		return c.result == "0"
		           ? fill(_("the $name that looks at descriptors 0, 1 and 2 and finds none "
		                    "closed"),
		                  v)
		           : fill(_("the $name that looks at descriptors 0, 1 and 2 and finds "
		                    "$result "
		                    "closed"),
		                  v);
	if (c.is("open"))
		return say_open(c);
	if (c.is("lseek"))
		return say_seek(c);
	if (c.is("mmap"))
		return say_mmap(c);
	if (c.is("select"))
		return say_select(c);
	if (c.is("fork"))
		return c.failed() ? fill(_("the $name"), v) + failure(c)
		                  : fill(_("the $name that made process $result"), v);
	if (c.is("fstat") || c.name == "close")
		return fill(_("the $name of descriptor $fd"), v) + failure(c);
	if (c.name == "munmap")
		return fill(_("the munmap of $length bytes"), v) + failure(c);
	// fallocate's length is its fourth argument.
	if (c.name == "fallocate")
		return fill(_("the fallocate of $length bytes of descriptor $fd"),
		            {{"length", c.argument(3)}, {"fd", c.argument(0)}}) +
		       failure(c);
	// The status is the first argument.
	if (c.name == "exit_group" || c.name == "exit")
		return fill(_("the $name with status $status"), v);
	return fill(_("the $name"), v) + failure(c);
}

// What makes calls one phrase: reads or writes on one descriptor, the
// getdents64 of one descriptor, or the same call again.
std::string kind(const Call &c)
{
	// Reads, writes and getdents64 are grouped per descriptor, failed calls apart from successful
	// ones; the counted calls group by name alone, and any other call gets an empty kind and is
	// never grouped.
	if (c.name == "read" || c.name == "write" || c.name == "getdents64")
		return c.name + " " + c.argument(0) + (c.failed() ? " failed" : "");
	static const char *const counted[] = {"getpid", "brk", "rt_sigprocmask", "getrandom"};
	if (std::find(std::begin(counted), std::end(counted), c.name) != std::end(counted))
		return c.name;
	return {};
}

std::string say_run(const Run &run)
{
	const Call &c = *run[0];
	// Failed reads or writes fall through to be said like other calls: one with its error, several
	// as a count.
	if ((c.name == "read" || c.name == "write") && !c.failed())
		return say_transfer(run);
	const auto n = static_cast<unsigned long>(run.size());
	// The entries are summed over the run.
	if (c.name == "getdents64")
		return fill(
		    ngettext("the getdents64 of descriptor $fd, which returned $entries "
		             "entries",
		             "$n getdents64 calls on descriptor $fd, which returned $entries "
		             "entries in all",
		             n),
		    {{"n", count(run.size())},
		     {"fd", c.argument(0)},
		     {"entries", std::to_string(sum(run, entries))}});
	if (run.size() == 1)
		return say_one(c);
	// Several calls of one counted name are said as just a count, such as "3 brk calls".
	return fill(ngettext("$n $name call", "$n $name calls", n),
	            {{"n", count(run.size())}, {"name", c.name}});
}

// The phrases of a process's calls, in order; exits and signals are
// strace's own lines, not calls.
std::vector<std::string> phrases(const std::vector<const Call *> &calls)
{
	std::vector<std::string> out;
	Run run;
	for (const Call *c : calls) {
		// A call with no name is one of strace's own lines and says nothing.
		if (c->name.empty())
			continue;
		// A call ends the run so far where it cannot be grouped or its kind differs from the run's
		// first: two reads of descriptor 3 join, a read of 4 starts anew.
		if (!run.empty() && (kind(*c).empty() || kind(*c) != kind(*run[0]))) {
			out.push_back(say_run(run));
			run.clear();
		}
		run.push_back(c);
	}
	if (!run.empty())
		out.push_back(say_run(run));
	return out;
}

// Items joined by between, the last by last (a text with $list and $last).
std::string listed(const std::vector<std::string> &items, const char *between, const char *last)
{
	if (items.empty())
		return {};
	std::string list = items[0];
	// All but the last are joined by between, and the last is put in by the last text: a, b and c
	// with ", " give "a, b and c".
	for (std::size_t i = 1; i + 1 < items.size(); i++)
		list += between + items[i];
	if (items.size() == 1)
		return list;
	return fill(last, {{"list", list}, {"last", items.back()}});
}

// Phrases are long, and hold commas of their own.
std::string in_order(const std::vector<std::string> &phrases)
{
	// Semicolons, because phrases carry commas of their own.
	return listed(phrases, "; ", _("$list; and $last"));
}

} // namespace

// The phrase for calls like the ones shown that were left out, with plural by count.
std::string left_out_said(std::size_t count)
{
	return fill(ngettext("... $count more call like these, left out ...",
	                     "... $count more calls like these, left out ...",
	                     static_cast<unsigned long>(count)),
	            {{"count", std::to_string(count)}});
}

std::string joined(const std::vector<std::string> &items)
{
	return listed(items, ", ", _("$list and $last"));
}

std::string narrate(const std::vector<Call> &calls)
{
	std::vector<const Call *> all;
	all.reserve(calls.size());
	for (const Call &c : calls)
		all.push_back(&c);
	return in_order(phrases(all));
}

std::vector<std::string> processes(const std::vector<Call> &calls)
{
	std::vector<std::string> pids;
	// Processes in the order of their first call; calls with no pid are passed over.
	for (const Call &c : calls)
		if (!c.pid.empty() && std::find(pids.begin(), pids.end(), c.pid) == pids.end())
			pids.push_back(c.pid);
	return pids;
}

std::string narrate_processes(const std::vector<Call> &calls, const std::vector<std::string> &who)
{
	std::string out;
	const std::vector<std::string> pids = processes(calls);
	for (std::size_t k = 0; k < pids.size(); k++) {
		std::vector<const Call *> mine;
		for (const Call &c : calls)
			if (c.pid == pids[k])
				mine.push_back(&c);
		// who names the processes by that order; any past its end are named by their pid.
		const std::string name = k < who.size() ? who[k] : pids[k];
		// One sentence per process, the sentences joined by spaces.
		out += (out.empty() ? "" : " ") +
		       fill(_("$who ($pid): $calls."),
		            {{"who", name}, {"pid", pids[k]}, {"calls", in_order(phrases(mine))}});
	}
	return out;
}
