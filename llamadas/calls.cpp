// SPDX-License-Identifier: ISC
#include "calls.hpp"

#include <algorithm>
#include <map>
#include <regex>

#include "text.hpp"

// The table is built once, on first use, and lives until the program ends, so the name lists that
// names_of returns and the views that generic_call returns stay valid.
const std::vector<CallNames> &call_names()
{
	// The first name of each is the table's (tests/calls.txt); the others
	// are what other machines and word sizes call it: ppoll where there is
	// no poll (arm64), openat and creat, _llseek and mmap2 on 32-bit
	// machines, the select calls the C libraries make, the stat calls that
	// fstat becomes, and the calls that make a process.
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
	// A call the table lacks gets this shared empty list, so callers can loop over the result
	// without checking for it first.
	static const std::vector<const char *> none;
	for (const CallNames &c : call_names())
		if (call == c.call)
			return c.names;
	return none;
}

std::string_view generic_call(std::string_view name)
{
	// This searches every name of every call, and the first entry that lists the name wins. For
	// example, "pselect6_time64" gives "select", while "write", which is not listed, comes back as
	// a view of the caller's own text.
	for (const CallNames &c : call_names())
		for (const char *n : c.names)
			if (name == n)
				return c.call;
	return name;
}

bool is_call(std::string_view line, std::string_view call)
{
	const std::string_view name = call_name(line);
	// The empty check is needed because generic_call("") returns "". Without it, an empty call
	// argument would match results, signals and exit lines, whose call_name is empty.
	return !name.empty() && generic_call(name) == call &&
	       line.find(std::string(name) + "(") != std::string_view::npos;
}

std::string strace_names(std::string_view call)
{
	std::string out;
	// An unknown call gives "". Each name after the first is joined with a comma, as in
	// "?fork,?vfork,?clone,?clone3".
	for (const CallNames &c : call_names()) {
		if (call != c.call)
			continue;
		for (const char *n : c.names)
			out += (out.empty() ? "?" : ",?") + std::string(n);
	}
	return out;
}

std::string call_pattern(std::string_view call)
{
	std::string out;
	// All the names are alternatives inside one non-capturing group, so the pattern can sit inside
	// a larger one without shifting that pattern's numbered groups.
	for (const char *n : names_of(call))
		out += (out.empty() ? "(?:" : "|") + std::string(n);
	return out + ")";
}

std::string squeeze(std::string_view trace)
{
	// Only the first run of blanks that comes before "= " or before a trailing "?" is cut to one
	// blank. For example, "close(3)      = 0" becomes "close(3) = 0".
	static const std::regex blanks(" +(= |\\?$)");
	// Under strace -f a line begins with a process identifier and several blanks. For example,
	// "812   read(" becomes "812 read(", which is the form call_name and normalise read.
	static const std::regex pid("^([0-9]+) +");
	std::string out;
	std::size_t start = 0;
	// Every line, the last one included, ends with a newline in the output. A trace that already
	// ends in a newline adds no empty line, because the loop stops at the trace's size.
	while (start < trace.size()) {
		std::size_t end = trace.find('\n', start);
		if (end == std::string_view::npos)
			end = trace.size();
		std::string line(trace.substr(start, end - start));
		line = std::regex_replace(line, blanks, " $1",
		                          std::regex_constants::format_first_only);
		line = std::regex_replace(line, pid, "$1 ");
		out += line + "\n";
		start = end + 1;
	}
	return out;
}

std::string_view call_name(std::string_view line)
{
	std::size_t at = 0;
	while (at < line.size() && line[at] >= '0' && line[at] <= '9')
		at++;
	// The leading digits are skipped only when one blank follows them. Otherwise at goes back to
	// 0, and the name is read from the start of the line, digits included.
	if (at > 0 && at < line.size() && line[at] == ' ')
		at++;
	else
		at = 0;
	std::size_t end = at;
	// A name is made of lowercase letters, digits and underscores, and "(" must follow it
	// directly. So "<... read resumed>", "--- SIGCHLD" and "+++ exited" all give an empty name,
	// while "812 openat(AT_FDCWD, ..." gives "openat".
	while (end < line.size() && (line[end] == '_' || (line[end] >= 'a' && line[end] <= 'z') ||
	                             (line[end] >= '0' && line[end] <= '9')))
		end++;
	if (end == line.size() || line[end] != '(')
		return {};
	return line.substr(at, end - at);
}

std::string returned(std::string_view line)
{
	// The last " = " is taken, so that a " = " inside a quoted argument does not win when the
	// result is at the end. The result stops at the first blank: "open(...) = -1 ENOENT (No such
	// file)" gives "-1", and a line with no " = " gives "".
	const std::size_t at = line.rfind(" = ");
	if (at == std::string_view::npos)
		return {};
	const std::string_view rest = line.substr(at + 3);
	return std::string(rest.substr(0, rest.find(' ')));
}

std::string first_quoted(std::string_view line)
{
	const std::size_t open = line.find('"');
	if (open == std::string_view::npos)
		return {};
	std::size_t close = open + 1;
	// A backslash skips the character after it, so an escaped quote does not close the string. If
	// no closing quote is found, the rest of the line is returned.
	while (close < line.size() && line[close] != '"')
		close += line[close] == '\\' ? 2 : 1;
	return std::string(line.substr(open + 1, close - open - 1));
}

std::vector<std::string> own_part(std::string_view squeezed)
{
	std::vector<std::string> lines;
	bool in = false;
	std::size_t start = 0;
	while (start < squeezed.size()) {
		std::size_t end = squeezed.find('\n', start);
		if (end == std::string_view::npos)
			end = squeezed.size();
		const std::string_view line = squeezed.substr(start, end - start);
		// The first poll, under any of its names such as ppoll, becomes the part's first line.
		// Every line after it is kept, whatever it is, and a trace with no poll gives no lines.
		if (!in && is_call(line, "poll"))
			in = true;
		if (in)
			lines.emplace_back(line);
		start = end + 1;
	}
	return lines;
}

// A line with its quoted strings emptied: calls of one shape differ only there.
static std::string shape(const std::string &line)
{
	// This matches a quoted string whose inside holds any character but a quote or backslash, or a
	// backslash pair, so escaped quotes stay inside the match. Each such string becomes "".
	static const std::regex quoted("\"([^\"\\\\]|\\\\.)*\"");
	return std::regex_replace(line, quoted, "\"\"");
}

std::vector<std::string> elide(const std::vector<std::string> &lines, std::string_view left_out)
{
	std::vector<std::string> out;
	std::vector<std::string> run;
	std::string last;
	auto flush = [&] {
		// A run of up to four lines is kept whole, and a longer one keeps two lines at each end.
		// For example, a run of seven gives two lines, a line saying 3 were left out, and two more
		// lines; a run of five still leaves out one.
		if (run.size() > 4) {
			out.insert(out.end(), {run[0], run[1]});
			out.push_back(fill_printf(left_out, {std::to_string(run.size() - 4)}));
			out.insert(out.end(), {run[run.size() - 2], run[run.size() - 1]});
		} else {
			out.insert(out.end(), run.begin(), run.end());
		}
		run.clear();
	};
	for (const std::string &line : lines) {
		std::string s = shape(line);
		// A new run starts when a line's shape differs from the one before it, so only consecutive
		// lines of one shape are joined. The last run is flushed after the loop.
		if (!run.empty() && s != last)
			flush();
		run.push_back(line);
		last = std::move(s);
	}
	flush();
	return out;
}

// The arguments and results that one name of a call gives otherwise than
// the table's name does, rewritten to the table's form once the name is.
struct Rewrite {
	// name is the call's name as strace printed it. from is matched against the text after that
	// name, and only its first match is replaced by to.
	const char *name;
	const char *from;
	const char *to;
};
// A rule applies only to lines whose printed name is its own, and each name here has one rule. For
// example, a ppoll with a zero timeout becomes poll's timeout 0, and an openat relative to the
// current folder drops AT_FDCWD.
static const Rewrite rewrites[] = {
    {"ppoll", R"(\((.*), \{tv_sec=0, tv_nsec=0\}, NULL, 0\))", "($1, 0)"},
    {"openat", R"(\(AT_FDCWD, )", "("},
    {"creat", R"(\(("[^"]*"), )", "($1, O_WRONLY|O_CREAT|O_TRUNC, "},
    {"_llseek", R"(\(([0-9]+), ([0-9]+), \[[0-9]+\], (SEEK_[A-Z]+)\) = 0$)", "($1, $2, $3) = $2"},
    {"newfstatat", R"(\(([0-9]+), "", .*\) = 0$)", "($1) = 0"},
    {"fstatat64", R"(\(([0-9]+), "", .*\) = 0$)", "($1) = 0"},
    {"statx", R"(\(([0-9]+), "", .*\) = 0$)", "($1) = 0"},
    {"fstat", R"(\(([0-9]+), .*\) = 0$)", "($1) = 0"},
    {"fstat64", R"(\(([0-9]+), .*\) = 0$)", "($1) = 0"},
    {"pselect6", R"(\((.*\}), NULL\) = )", "($1) = "},
    {"pselect6_time64", R"(\((.*\}), NULL\) = )", "($1) = "},
};

static std::string rewrite(std::string line)
{
	static const std::regex address("0x[0-9a-f]+");
	// Addresses are masked before anything else, because the set_robust_list mask below expects
	// ADDR where the address was.
	line = std::regex_replace(line, address, "ADDR");
	std::string who;
	static const std::regex marked("^(parent|child): ");
	std::smatch m;
	// A "parent: " or "child: " mark is set aside so that the call's name stands at the start of
	// the line, where call_name and the masks anchored at ^ look for it. The mark is put back on
	// return.
	if (std::regex_search(line, m, marked)) {
		who = m.str(0);
		line = m.suffix();
	}
	const std::string name(call_name(line));
	if (!name.empty()) {
		std::string args = line.substr(name.size());
		for (const Rewrite &r : rewrites)
			if (name == r.name)
				args = std::regex_replace(args, std::regex(r.from), r.to,
				                          std::regex_constants::format_first_only);
		// The name is swapped for the table's name only after the rewrites, because the rewrites
		// match on the printed name.
		line = std::string(generic_call(name)) + args;
	}
	// These are built once, on the first call. They are applied in order, each only to its first
	// match.
	static const std::vector<std::pair<std::regex, std::string>> masks = [] {
		std::vector<std::pair<std::regex, std::string>> v;
		auto add = [&v](const char *from, const char *to) {
			v.emplace_back(std::regex(from), to);
		};
		add(R"(\|O_LARGEFILE)", "");
		add(R"(^(select\(.*tv_sec=10, )tv_nsec=0\})", "$1tv_usec=0}");
		add(R"(, left \{[^}]*\}\)$)", ")");
		add(R"(^set_robust_list\(ADDR, [0-9]+\))", "set_robust_list(ADDR, N)");
		// The C library seeds its allocator at its first use, which in a
		// shared program falls in the program's own part, with a word's
		// worth of bytes: 8 or, on a 32-bit machine, 4.
		add(R"(^getrandom\("[^"]*", ([48]), GRND_NONBLOCK\) = \1$)",
		    "getrandom(BYTES, WORD, GRND_NONBLOCK) = WORD");
		add(R"re(^read\(3, "(def|ghi|jkl)")re", "read(3, \"...\"");
		add(R"(^(write\(1, "[1hp4]\) El proceso (PID|CHILD) ).*, [0-9]+\) = [0-9]+$)",
		    "$1...\", N) = N");
		add(R"(^write\(1, "i-node [0-9]+, [^"]*\\n", [0-9]+\) = [0-9]+$)",
		    R"(write(1, "i-node N, NAME\n", N) = N)");
		return v;
	}();
	for (const auto &[from, to] : masks)
		line = std::regex_replace(line, from, to, std::regex_constants::format_first_only);
	// A parent's fork, under any of its names and with any arguments, that returned the child's
	// masked identifier is cut down to the bare form the table writes.
	if (who == "parent: " && call_name(line) == "fork" && line.ends_with(" = CHILD"))
		line = "fork() = CHILD";
	return who + line;
}

std::vector<std::string> normalise(const std::vector<std::string> &lines)
{
	// The process identifiers, in the order they first appear: the parent's, the child's.
	std::vector<std::string> pids;
	static const std::regex pid_first("^([0-9]+) ");
	// This first pass collects every identifier before any line is rewritten, so a child that
	// first shows up in a later line is still known. Only the first two identifiers are masked.
	for (const std::string &line : lines) {
		std::smatch m;
		if (std::regex_search(line, m, pid_first) &&
		    std::find(pids.begin(), pids.end(), m.str(1)) == pids.end())
			pids.push_back(m.str(1));
	}
	std::vector<std::string> mine, theirs, out;
	std::map<std::string, std::string> cut;
	for (std::string line : lines) {
		// The \b boundaries keep 81 from matching inside 812. Lines of a third process keep its
		// number.
		for (std::size_t k = 0; k < pids.size() && k < 2; k++)
			line = std::regex_replace(line, std::regex("\\b" + pids[k] + "\\b"),
			                          k == 0 ? "PID" : "CHILD");
		const bool parent = line.rfind("PID ", 0) == 0;
		// Lines without a PID or CHILD mark go out first, in their own order, ahead of every
		// marked line.
		if (!parent && line.rfind("CHILD ", 0) != 0) {
			out.push_back(rewrite(line));
			continue;
		}
		// This drops the PID or CHILD mark and the blank after it.
		line = line.substr(line.find(' ') + 1);
		const std::string who = parent ? "PID" : "CHILD";
		if (line.rfind("--- SIG", 0) == 0)
			continue;
		static const std::string unfinished = " <unfinished ...>";
		// When a call is cut off, its first half is kept for that process until that process's
		// resumed line arrives. A resumed line with no saved half is joined to an empty one.
		if (line.ends_with(unfinished)) {
			cut[who] = line.substr(0, line.size() - unfinished.size());
			continue;
		}
		static const std::regex resumed(R"(^<\.\.\. [a-z0-9_]+ resumed>)");
		std::smatch m;
		if (std::regex_search(line, m, resumed))
			line = cut[who] + std::string(m.suffix());
		(parent ? mine : theirs)
		    .push_back(rewrite((parent ? "parent: " : "child: ") + line));
	}
	// The parent's calls come next, then the child's, each group in trace order.
	out.insert(out.end(), mine.begin(), mine.end());
	out.insert(out.end(), theirs.begin(), theirs.end());
	return out;
}
