// SPDX-License-Identifier: ISC
#include "expected.hpp"

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>

Section section(const std::string &table, std::string_view run, bool little_endian)
{
	Section s;
	bool in = false;
	std::istringstream lines(table);
	const std::string heading = "== " + std::string(run);
	for (std::string line; std::getline(lines, line);) {
		if (line.rfind("== ", 0) == 0) {
			in = line == heading;
			continue;
		}
		if (!in)
			continue;
		if (line.rfind(little_endian ? "be " : "le ", 0) == 0)
			continue;
		if (line.rfind(little_endian ? "le " : "be ", 0) == 0)
			line = line.substr(3);
		if (line.rfind("? ", 0) == 0)
			s.optional.insert(line.substr(2));
		else
			s.want.push_back(line);
	}
	return s;
}

std::string left_out_line(std::size_t count)
{
	return "... " + std::to_string(count) + " more calls like these, left out ...";
}

namespace
{

// The arguments and results that one name of a call gives otherwise than
// the table's name does, rewritten to the table's form once the name is.
struct Rewrite {
	const char *name;
	const char *from;
	const char *to;
};
const Rewrite rewrites[] = {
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

// What varies from run to run, or from one machine to another, masked.
const std::vector<std::pair<std::regex, std::string>> &masks()
{
	static const std::vector<std::pair<std::regex, std::string>> v = [] {
		std::vector<std::pair<std::regex, std::string>> m;
		auto add = [&m](const char *from, const char *to) {
			m.emplace_back(std::regex(from), to);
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
		return m;
	}();
	return v;
}

// One call in the table's form; pids are the parent's and the child's
// identifiers, masked wherever they stand.
std::string in_table_form(const Call &c, const std::vector<std::string> &pids)
{
	std::string line = c.line(false);
	for (std::size_t k = 0; k < pids.size() && k < 2; k++)
		line = std::regex_replace(line, std::regex("\\b" + pids[k] + "\\b"),
		                          k == 0 ? "PID" : "CHILD");
	static const std::regex address("0x[0-9a-f]+");
	line = std::regex_replace(line, address, "ADDR");
	if (!c.name.empty()) {
		std::string args = line.substr(c.name.size());
		for (const Rewrite &r : rewrites)
			if (c.name == r.name)
				args = std::regex_replace(args, std::regex(r.from), r.to,
				                          std::regex_constants::format_first_only);
		line = std::string(c.call()) + args;
	}
	for (const auto &[from, to] : masks())
		line = std::regex_replace(line, from, to, std::regex_constants::format_first_only);
	const bool parent = !pids.empty() && c.pid == pids[0];
	if (parent && c.is("fork") && line.ends_with(" = CHILD"))
		line = "fork() = CHILD";
	return line;
}

} // namespace

namespace
{

// A run's own part, with what was left out said in one line, the parent's
// calls then the child's, each line as line_of writes it.
template <typename LineOf>
std::vector<std::string> arranged(const std::vector<Call> &calls, LineOf line_of)
{
	const std::vector<Call> own = own_part(calls);
	// The process identifiers, in the order they first appear: the parent's, the child's.
	std::vector<std::string> pids;
	for (const Call &c : own)
		if (!c.pid.empty() && std::find(pids.begin(), pids.end(), c.pid) == pids.end())
			pids.push_back(c.pid);
	std::vector<std::string> out, parent, child;
	for (const Shown &s : elide(own)) {
		if (s.left_out > 0) {
			out.push_back(left_out_line(s.left_out));
			continue;
		}
		const Call &c = s.call;
		if (c.pid.empty()) {
			out.push_back(line_of(c, pids));
		} else if (c.event.rfind("--- SIG", 0) != 0) {
			const bool first = c.pid == pids[0];
			(first ? parent : child)
			    .push_back((first ? "parent: " : "child: ") + line_of(c, pids));
		}
	}
	out.insert(out.end(), parent.begin(), parent.end());
	out.insert(out.end(), child.begin(), child.end());
	return out;
}

} // namespace

std::vector<std::string> table_form(const std::vector<Call> &calls)
{
	return arranged(calls, in_table_form);
}

std::vector<std::string> as_made(const std::vector<Call> &calls)
{
	return arranged(calls, [](const Call &c, const std::vector<std::string> &) {
		return c.line(false);
	});
}

namespace
{

// A table line's call, without the process that made it.
std::string name_of(std::string line)
{
	for (const char *who : {"parent: ", "child: "})
		if (line.rfind(who, 0) == 0)
			line.erase(0, std::string_view(who).size());
	return line.substr(0, line.find('('));
}

} // namespace

std::vector<Row> align(const std::vector<std::string> &one, const std::vector<std::string> &two)
{
	// The longest common subsequence, from the ends, then walked forward.
	const std::size_t n = one.size(), m = two.size();
	std::vector<std::vector<std::size_t>> lcs(n + 1, std::vector<std::size_t>(m + 1, 0));
	for (std::size_t i = n; i-- > 0;)
		for (std::size_t j = m; j-- > 0;)
			lcs[i][j] = one[i] == two[j] ? lcs[i + 1][j + 1] + 1
			                             : std::max(lcs[i + 1][j], lcs[i][j + 1]);
	std::vector<Row> out;
	std::size_t i = 0, j = 0;
	while (i < n || j < m) {
		if (i < n && j < m && one[i] == two[j]) {
			out.push_back({Row::same, one[i++], two[j++]});
		} else if (i < n && j < m && lcs[i + 1][j + 1] == lcs[i][j] &&
		           name_of(one[i]) == name_of(two[j])) {
			out.push_back({Row::changed, one[i++], two[j++]});
		} else if (j < m && (i == n || lcs[i][j + 1] >= lcs[i + 1][j])) {
			out.push_back({Row::second, "", two[j++]});
		} else {
			out.push_back({Row::first, one[i++], ""});
		}
	}
	return out;
}

std::vector<Difference> differences(const Section &s, const std::vector<std::string> &got_all)
{
	std::vector<std::string> got;
	for (const std::string &line : got_all)
		if (s.optional.count(line) == 0)
			got.push_back(line);
	std::vector<Difference> out;
	for (const Row &r : align(s.want, got)) {
		if (r.kind == Row::changed)
			out.push_back({Difference::changed, r.one, r.two});
		else if (r.kind == Row::first)
			out.push_back({Difference::missing, r.one, ""});
		else if (r.kind == Row::second)
			out.push_back({Difference::added, "", r.two});
	}
	return out;
}
