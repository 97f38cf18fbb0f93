// SPDX-License-Identifier: ISC
#include "trace.hpp"

#include <algorithm>
#include <map>

const std::vector<CallNames> &call_names()
{
	// The first name of each is the table's (calls.txt); the others are
	// what other machines and word sizes call it: ppoll where there is no
	// poll (arm64), openat and creat, _llseek and mmap2 on 32-bit machines,
	// the select calls the C libraries make, the stat calls that fstat
	// becomes, and the calls that make a process.
	static const std::vector<CallNames> table = {
	    {"poll", {"poll", "ppoll"}},
	    {"open", {"open", "openat", "creat"}},
	    {"lseek", {"lseek", "_llseek"}},
	    {"mmap", {"mmap", "mmap2"}},
	    {"select", {"select", "pselect6", "pselect6_time64", "_newselect"}},
	    {"fstat", {"fstat", "fstat64", "newfstatat", "fstatat64", "statx"}},
	    {"fork", {"fork", "vfork", "clone", "clone3"}},
	};
	return table;
}

const std::vector<const char *> &names_of(std::string_view call)
{
	static const std::vector<const char *> none;
	for (const CallNames &c : call_names())
		if (call == c.call)
			return c.names;
	return none;
}

std::string_view generic_call(std::string_view name)
{
	for (const CallNames &c : call_names())
		for (const char *n : c.names)
			if (name == n)
				return c.call;
	return name;
}

std::string strace_names(std::string_view call)
{
	std::string out;
	for (const char *n : names_of(call))
		out += (out.empty() ? "?" : ",?") + std::string(n);
	return out;
}

std::string call_pattern(std::string_view call)
{
	std::string out;
	for (const char *n : names_of(call))
		out += (out.empty() ? "(?:" : "|") + std::string(n);
	return out + ")";
}

namespace
{

bool is_name_char(char c)
{
	return c == '_' || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Walks s from i, showing see() each character that stands outside quotes
// with the depth of brackets and braces it stands at (a closing one already
// out of its own), until see() says stop: where it stopped, or npos.
template <typename See> std::size_t walk(std::string_view s, std::size_t i, See see)
{
	int depth = 0;
	for (; i < s.size(); i++) {
		const char c = s[i];
		if (c == '"') {
			for (i++; i < s.size() && s[i] != '"'; i++)
				i += s[i] == '\\' ? 1 : 0;
			continue;
		}
		if (c == ')' || c == ']' || c == '}')
			depth--;
		if (see(i, c, depth))
			return i;
		if (c == '(' || c == '[' || c == '{')
			depth++;
	}
	return std::string_view::npos;
}

// Where the parenthesis that closes the arguments beginning at i lies; npos
// where the line ends first (a call cut in two).
std::size_t close_of(std::string_view s, std::size_t i)
{
	return walk(s, i, [](std::size_t, char c, int depth) {
		return c == ')' && depth < 0;
	});
}

// What follows the arguments: "   = 3", "= -1 ENOENT (No such...)".
void read_result(std::string_view after, Call &c)
{
	const std::size_t eq = after.find("= ");
	if (eq == std::string_view::npos)
		return;
	std::string_view rest = after.substr(eq + 2);
	const std::size_t blank = rest.find(' ');
	c.result = std::string(rest.substr(0, blank));
	c.rest = blank == std::string_view::npos ? "" : std::string(rest.substr(blank + 1));
}

// A call's text, without its process identifier: name(args) = result...
Call read_call(std::string_view text)
{
	Call c;
	std::size_t end = 0;
	while (end < text.size() && is_name_char(text[end]))
		end++;
	if (end == 0 || end == text.size() || text[end] != '(') {
		c.event = std::string(text);
		return c;
	}
	c.name = std::string(text.substr(0, end));
	const std::size_t close = close_of(text, end + 1);
	if (close == std::string_view::npos) {
		c.args = std::string(text.substr(end + 1));
		return c;
	}
	c.args = std::string(text.substr(end + 1, close - end - 1));
	read_result(text.substr(close + 1), c);
	return c;
}

// A line's process identifier (strace -f), and the rest.
std::pair<std::string, std::string_view> split_pid(std::string_view line)
{
	std::size_t at = 0;
	while (at < line.size() && line[at] >= '0' && line[at] <= '9')
		at++;
	if (at == 0 || at == line.size() || line[at] != ' ')
		return {"", line};
	std::size_t text = at;
	while (text < line.size() && line[text] == ' ')
		text++;
	return {std::string(line.substr(0, at)), line.substr(text)};
}

constexpr std::string_view unfinished = " <unfinished ...>";

std::vector<std::string_view> lines_in(std::string_view text)
{
	std::vector<std::string_view> lines;
	std::size_t start = 0;
	while (start < text.size()) {
		std::size_t end = text.find('\n', start);
		if (end == std::string_view::npos)
			end = text.size();
		lines.push_back(text.substr(start, end - start));
		start = end + 1;
	}
	return lines;
}

} // namespace

std::string_view Call::call() const
{
	return generic_call(name);
}

bool Call::is(std::string_view table_call) const
{
	return !name.empty() && call() == table_call;
}

std::vector<std::string> Call::arguments() const
{
	std::vector<std::string> out;
	if (args.empty())
		return out;
	std::size_t start = 0;
	walk(args, 0, [&](std::size_t i, char c, int depth) {
		if (c == ',' && depth == 0 && i + 1 < args.size() && args[i + 1] == ' ') {
			out.push_back(args.substr(start, i - start));
			start = i + 2;
		}
		return false;
	});
	out.push_back(args.substr(start));
	return out;
}

std::string Call::argument(std::size_t k) const
{
	const std::vector<std::string> v = arguments();
	return k < v.size() ? v[k] : std::string();
}

std::string Call::quoted() const
{
	const std::size_t open = args.find('"');
	if (open == std::string::npos)
		return {};
	std::size_t close = open + 1;
	while (close < args.size() && args[close] != '"')
		close += args[close] == '\\' ? 2 : 1;
	return args.substr(open + 1, std::min(close, args.size()) - open - 1);
}

bool Call::failed() const
{
	return result == "-1";
}

std::string Call::error() const
{
	return failed() ? rest.substr(0, rest.find(' ')) : std::string();
}

std::string Call::error_text() const
{
	if (!failed())
		return {};
	const std::size_t open = rest.find('('), close = rest.rfind(')');
	if (open == std::string::npos || close == std::string::npos || close < open)
		return {};
	return rest.substr(open + 1, close - open - 1);
}

long long Call::number(long long fallback) const
{
	if (result.empty())
		return fallback;
	std::size_t at = result[0] == '-' ? 1 : 0;
	if (at == result.size() || result.find_first_not_of("0123456789", at) != std::string::npos)
		return fallback;
	return std::stoll(result);
}

std::string Call::line(bool with_pid) const
{
	std::string out = with_pid && !pid.empty() ? pid + " " : "";
	if (name.empty())
		return out + event;
	out += name + "(" + args + ")";
	if (!result.empty())
		out += " = " + result;
	if (!rest.empty())
		out += " " + rest;
	return out;
}

std::vector<Call> read_trace(std::string_view trace)
{
	std::vector<Call> calls;
	// The first half of each process's call that the other cut into.
	std::map<std::string, std::string> cut;
	for (const std::string_view line : lines_in(trace)) {
		auto [pid, text] = split_pid(line);
		if (text.ends_with(unfinished)) {
			cut[pid] = std::string(text.substr(0, text.size() - unfinished.size()));
			continue;
		}
		std::string whole(text);
		bool joined = false;
		if (text.rfind("<... ", 0) == 0 &&
		    text.find(" resumed>") != std::string_view::npos) {
			const std::size_t end = text.find(" resumed>") + 9;
			whole = cut[pid] + std::string(text.substr(end));
			cut.erase(pid);
			joined = true;
		}
		Call c = read_call(whole);
		c.pid = pid;
		c.joined = joined;
		calls.push_back(std::move(c));
	}
	// A half that never resumed (the trace ends there) is still a call.
	for (const auto &[pid, text] : cut) {
		Call c = read_call(text);
		c.pid = pid;
		calls.push_back(std::move(c));
	}
	return calls;
}

std::string squeeze(std::string_view trace)
{
	std::string out;
	for (const std::string_view line : lines_in(trace)) {
		auto [pid, text] = split_pid(line);
		std::string squeezed = pid.empty() ? "" : pid + " ";
		if (text.ends_with(unfinished) || text.rfind("<... ", 0) == 0) {
			// A half: only the blanks before its = go.
			const std::size_t eq = text.rfind("= ");
			std::size_t cut = eq;
			while (cut != std::string_view::npos && cut > 0 && text[cut - 1] == ' ')
				cut--;
			squeezed += eq == std::string_view::npos || cut == 0
			                ? std::string(text)
			                : std::string(text.substr(0, cut)) + " " +
			                      std::string(text.substr(eq));
		} else {
			const Call c = read_call(text);
			squeezed +=
			    c.name.empty() || c.result.empty() ? std::string(text) : c.line(false);
		}
		out += squeezed + "\n";
	}
	return out;
}

namespace
{

// Calls the C library makes as it starts, before the program's own code:
// the loader finding and mapping its libraries, and the thread's set-up.
bool starting_up(const Call &c, std::vector<std::string> &loader_fds)
{
	static const char *const start_up[] = {
	    "execve",     "brk",        "arch_prctl", "set_tid_address", "set_robust_list",
	    "rseq",       "prlimit64",  "mprotect",   "access",          "faccessat",
	    "faccessat2", "readlinkat", "readlink",   "set_thread_area", "uname",
	    "getrandom",  "munmap",     "statfs",     "riscv_hwprobe",   "futex",
	};
	if (!c.event.empty())
		return true;
	if (std::find(std::begin(start_up), std::end(start_up), c.name) != std::end(start_up))
		return true;
	const std::string path = c.quoted();
	if (c.is("open") &&
	    (path.rfind("/etc/ld.so", 0) == 0 || path.find(".so") != std::string::npos ||
	     path.rfind("/lib", 0) == 0 || path.rfind("/usr/lib", 0) == 0)) {
		loader_fds.push_back(c.result);
		return true;
	}
	const std::string fd = c.argument(0);
	if (c.name == "close" || c.name == "read" || c.name == "pread64" || c.is("fstat")) {
		const auto at = std::find(loader_fds.begin(), loader_fds.end(), fd);
		if (c.name == "close" && at != loader_fds.end())
			loader_fds.erase(at);
		return at != loader_fds.end();
	}
	// The loader's mappings: anonymous ones, and its libraries'.
	if (c.is("mmap"))
		return c.argument(4) == "-1" || std::find(loader_fds.begin(), loader_fds.end(),
		                                          c.argument(4)) != loader_fds.end();
	return false;
}

} // namespace

bool starts_with_poll(const std::vector<Call> &calls)
{
	return std::any_of(calls.begin(), calls.end(), [](const Call &c) {
		return c.is("poll");
	});
}

std::size_t own_start(const std::vector<Call> &calls)
{
	for (std::size_t i = 0; i < calls.size(); i++)
		if (calls[i].is("poll"))
			return i;
	std::vector<std::string> loader_fds;
	for (std::size_t i = 0; i < calls.size(); i++)
		if (!starting_up(calls[i], loader_fds))
			return i;
	return calls.size();
}

std::vector<Call> own_part(const std::vector<Call> &calls)
{
	return {calls.begin() + static_cast<std::ptrdiff_t>(own_start(calls)), calls.end()};
}

namespace
{

// A call with its quoted strings emptied: calls of one shape differ only there.
std::string shape(const Call &c)
{
	std::string out;
	const std::string line = c.line();
	for (std::size_t i = 0; i < line.size(); i++) {
		out += line[i];
		if (line[i] != '"')
			continue;
		for (i++; i < line.size() && line[i] != '"'; i++)
			i += line[i] == '\\' ? 1 : 0;
		if (i < line.size())
			out += '"';
	}
	return out;
}

} // namespace

std::vector<Shown> elide(const std::vector<Call> &calls)
{
	std::vector<Shown> out;
	std::size_t from = 0;
	while (from < calls.size()) {
		const std::string s = shape(calls[from]);
		std::size_t to = from + 1;
		while (to < calls.size() && shape(calls[to]) == s)
			to++;
		const std::size_t n = to - from;
		for (std::size_t i = from; i < to; i++) {
			if (n > 4 && i == from + 2) {
				out.push_back({{}, n - 4});
				i = to - 3;
				continue;
			}
			out.push_back({calls[i], 0});
		}
		from = to;
	}
	return out;
}
