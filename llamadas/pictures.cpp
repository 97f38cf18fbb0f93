// SPDX-License-Identifier: ISC
#include "pictures.hpp"

#include <langinfo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

#include "common.hpp"
#include "text.hpp"

const Glyphs unicode_glyphs = {"─", "│", "┌", "┐", "└", "┘", "┬", "┴", "→"};
const Glyphs ascii_glyphs = {"-", "|", "+", "+", "+", "+", "+", "+", ">"};

const Glyphs &glyphs()
{
	return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0 ? unicode_glyphs : ascii_glyphs;
}

static std::string repeat(const char *s, long long count)
{
	std::string out;
	for (long long k = 0; k < count; k++)
		out += s;
	return out;
}

static std::string bold(const std::string &title)
{
	return colours().bold + title + colours().reset + "\n";
}

std::string strip(const std::vector<long long> &offsets, const std::vector<std::string> &labels,
                  long long width, const Glyphs &g)
{
	const std::size_t n = offsets.size();
	const long long span = n > 0 ? offsets[n - 1] - offsets[0] : 0;
	std::vector<long long> w;
	for (std::size_t i = 0; i + 1 < n; i++) {
		long long share = 0;
		if (span > 0)
			share =
			    std::llround(static_cast<double>(offsets[i + 1] - offsets[i]) *
			                 static_cast<double>(width) / static_cast<double>(span));
		const std::string label = i < labels.size() ? labels[i] : "";
		share = std::max(share, static_cast<long long>(columns(label)) + 2);
		share = std::max(share,
		                 static_cast<long long>(std::to_string(offsets[i + 1]).size()) + 1);
		w.push_back(share);
	}
	std::string line, top = g.top_left, mid = g.side, bottom = g.bottom_left;
	long long at = 0;
	for (std::size_t i = 0; i < n; i++) {
		const auto have = static_cast<long long>(columns(line));
		if (at > have)
			line.append(static_cast<std::size_t>(at - have), ' ');
		line += std::to_string(offsets[i]);
		if (i + 1 == n)
			break;
		at += w[i] + 1;
		const bool last = i + 2 == n;
		top += repeat(g.line, w[i]) + (last ? g.top_right : g.tee_down);
		mid += " " +
		       pad(i < labels.size() ? labels[i] : "", static_cast<std::size_t>(w[i] - 1)) +
		       g.side;
		bottom += repeat(g.line, w[i]) + (last ? g.bottom_right : g.tee_up);
	}
	return " " + line + "\n " + top + "\n " + mid + "\n " + bottom + "\n";
}

Mapping mapping(const std::vector<Call> &calls)
{
	Mapping m;
	for (const Call &c : own_part(calls)) {
		// mmap(NULL, LENGTH, PROT, FLAGS, FD, OFFSET) = ADDRESS
		const std::vector<std::string> a = c.arguments();
		if (!c.is("mmap") || a.size() != 6 || a[4] == "-1" || c.failed())
			continue;
		m = {a[1], a[2], a[3], c.result};
	}
	return m;
}

static std::string int32_at(const std::string &bytes, std::size_t at, bool little_endian)
{
	if (bytes.size() < at + 4)
		return {};
	std::uint32_t u = 0;
	for (std::size_t k = 0; k < 4; k++) {
		const auto b =
		    static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + k]));
		u |= little_endian ? b << (8 * k) : b << (8 * (3 - k));
	}
	return std::to_string(static_cast<std::int32_t>(u));
}

std::string picture_array(const std::string &file, const std::string &bytes, bool with_trace,
                          const std::vector<Call> &calls, bool little_endian, const Glyphs &g)
{
	const auto size = static_cast<long long>(bytes.size());
	const auto end = static_cast<std::size_t>(array_bytes);
	const auto stretch_at = static_cast<std::size_t>(stretch_offset);
	const std::string first = int32_at(bytes, 0, little_endian);
	const std::string last = int32_at(bytes, end - 4, little_endian);
	bool zeros = true;
	for (std::size_t at = end; at < window_length && at < bytes.size(); at++)
		zeros = zeros && bytes[at] == '\0';
	const std::string stretch =
	    bytes.size() > stretch_at
	        ? std::to_string(static_cast<unsigned char>(bytes[stretch_at]))
	        : "";
	std::string out =
	    bold(fill(_("$file: $size bytes"), {{"file", file}, {"size", std::to_string(size)}}));
	// TRANSLATORS: a label in a box of the picture, 5 columns in English;
	// the box grows to fit a longer one.
	const char *zeros_label = N_("zeros");
	// TRANSLATORS: a label in a box of the picture, 9 columns in English.
	const char *not_zeros_label = N_("not zeros");
	std::vector<long long> offsets = {0, array_bytes, static_cast<long long>(window_length),
	                                  stretch_offset + 1};
	std::vector<std::string> labels = {"a[0]..a[99]", _(zeros ? zeros_label : not_zeros_label),
	                                   stretch};
	if (size > stretch_offset + 1) {
		offsets.push_back(size);
		// TRANSLATORS: a label in a box of the picture, 4 columns in English.
		labels.emplace_back(_("kept"));
	}
	out += strip(offsets, labels, 60, g);
	const Values values = {{"first", first}, {"last", last}, {"stretch", stretch}};
	out +=
	    sentence(fill(zeros ? _(" a[0]=$first to a[99]=$last, as read back; 400 to 1023 zero; "
	                            "at 1024 the stretch byte ($stretch).")
	                        : _(" a[0]=$first to a[99]=$last, as read back; 400 to 1023 not "
	                            "all zero; at 1024 the stretch byte ($stretch)."),
	                  values));
	if (!with_trace)
		return out;
	if (calls.empty())
		return out +
		       sentence(_(" (The mapped window is not drawn: the calls were not traced.)"));
	const Mapping m = mapping(calls);
	long long writes = 0;
	for (const Call &c : own_part(calls))
		writes += c.name == "write" && c.argument(0) == "3" ? 1 : 0;
	if (!m.length.empty()) {
		out += sentence(
		    fill(_(" The window [0, $length), mapped $prot and shared at $address:"),
		         {{"length", m.length}, {"prot", m.prot}, {"address", m.address}}));
		// TRANSLATORS: a label in a box of the picture, 32 columns in English.
		const char *integers = _("the integers, stored into memory");
		const std::string window = strip({0, std::stoll(m.length)}, {integers}, 60, g);
		out += window.substr(window.find('\n') + 1);
	}
	if (!m.length.empty() && writes == 1)
		out += sentence(_(" Write calls on the file: 1, the stretch byte's: no write "
		                  "carried the array."));
	else
		out += sentence(fill(_(" Write calls on the file: $writes."),
		                     {{"writes", std::to_string(writes)}}));
	return out;
}

std::string picture_window(const std::string &file, long long size, const std::vector<Call> &calls,
                           const Glyphs &g)
{
	if (calls.empty())
		return sentence(_("(No picture of the mapping: the calls were not traced.)"));
	const Mapping m = mapping(calls);
	if (m.length.empty())
		return sentence(
		    _("(No picture of the mapping: the trace shows no mapping of the file.)"));
	std::string out = bold(
	    fill(_("$file, $size bytes, mapped $prot at $address"), {{"file", file},
	                                                             {"size", std::to_string(size)},
	                                                             {"prot", m.prot},
	                                                             {"address", m.address}}));
	// TRANSLATORS: a label in a box of the picture, 18 columns in English.
	const char *rest = _("the rest, not read");
	out += strip({0, 4, array_bytes - 4, array_bytes, std::stoll(m.length)},
	             {"a[0]", "a[1] .. a[98]", "a[99]", rest}, 50, g);
	char element[32];
	std::snprintf(element, sizeof element, "0x%llx",
	              std::stoull(m.address, nullptr, 16) +
	                  static_cast<unsigned long long>(array_bytes - 4));
	out += sentence(fill(_(" a[k] lies at offset 4k: a[99] at $offset, at address $element."),
	                     {{"offset", std::to_string(array_bytes - 4)}, {"element", element}}));
	return out;
}

namespace
{

// What a writer did to each FIFO it opened, from its trace.
std::map<std::string, std::string> writers(const std::vector<Call> &writer)
{
	std::map<std::string, std::string> state;
	std::string opened;
	for (const Call &c : writer) {
		const std::string flags = c.argument(c.name == "openat" ? 2 : 1);
		if (c.is("open") && !c.failed() &&
		    (flags.find("O_WRONLY") != std::string::npos ||
		     flags.find("O_RDWR") != std::string::npos || c.name == "creat")) {
			opened = c.quoted();
			state[opened] = _("a writer opened it and closed it, writing nothing");
		} else if (c.name == "write" && c.number(0) > 0 && !opened.empty()) {
			state[opened] = fill(ngettext("a writer wrote $count byte into it",
			                              "a writer wrote $count bytes into it",
			                              static_cast<unsigned long>(c.number())),
			                     {{"count", c.result}});
		}
	}
	return state;
}

} // namespace

std::string picture_select(const std::vector<Call> &calls, bool with_writer,
                           const std::vector<Call> &writer, const Glyphs &g)
{
	if (calls.empty())
		return sentence(_("(No picture of the select: the calls were not traced.)"));
	std::string out = bold(_("The FIFOs as the run left them, and what select saw"));
	std::map<std::string, std::string> state = writers(writer);
	std::vector<std::pair<std::string, std::string>> fifos; // path, descriptor
	std::string ret, ready;
	for (const Call &c : own_part(calls)) {
		if (c.is("open") && c.args.find("O_NONBLOCK") != std::string::npos &&
		    c.args.find("O_RDONLY") != std::string::npos && c.number() >= 0)
			fifos.emplace_back(c.quoted(), c.result);
		if (c.is("select")) {
			ret = c.result;
			const std::size_t in = c.rest.find("in [");
			ready =
			    in == std::string::npos
			        ? " "
			        : " " + c.rest.substr(in + 4, c.rest.find(']', in) - in - 4) + " ";
		}
	}
	for (const auto &[path, fd] : fifos) {
		const bool is_ready = ready.find(" " + fd + " ") != std::string::npos;
		out += " " + pad(path, 6) + " fd " + pad(fd, 2) + " " + g.line + g.arrow + " " +
		       (is_ready ? _("ready") : _("not ready")) + "\n";
		if (state.count(path) != 0)
			out += "           (" + state[path] + ")\n";
		else if (with_writer)
			out +=
			    std::string("           (") + _("no writer: no data, no close") + ")\n";
	}
	out +=
	    " " +
	    fill(_("select returned ret=$ret: the number of ready descriptors."), {{"ret", ret}}) +
	    "\n";
	return out;
}

namespace
{

struct Read {
	std::string who, text;
	long long count;
	bool before_fork;
};

// The reads of descriptor 3 in the order the trace shows them end, with the
// process that made each; and the child that the fork made.
std::vector<Read> reads_of(const std::vector<Call> &calls, std::string &child)
{
	std::vector<Read> reads;
	bool forked = false;
	for (const Call &c : own_part(calls)) {
		if (c.is("fork")) {
			forked = true;
			if (c.number() > 0)
				child = c.result;
		}
		if (c.name == "read" && c.argument(0) == "3")
			reads.push_back({c.pid, c.quoted(), std::max(c.number(0), 0LL), !forked});
	}
	return reads;
}

} // namespace

std::string picture_reads(const std::string &file, long long size, const std::vector<Call> &calls,
                          const Glyphs &g)
{
	if (calls.empty())
		return sentence(_("(No picture of the reads: the calls were not traced.)"));
	std::string child;
	const std::vector<Read> reads = reads_of(calls, child);
	const std::string parent = reads.empty() ? "" : reads[0].who;
	std::string out = bold(fill(_("$file: $size bytes, one offset for parent and child"),
	                            {{"file", file}, {"size", std::to_string(size)}}));
	std::vector<long long> offsets = {0};
	std::vector<std::string> labels;
	long long at = 0;
	for (std::size_t i = 0; i < reads.size(); i++) {
		if (reads[i].count == 0)
			continue;
		at += reads[i].count;
		offsets.push_back(at);
		labels.push_back(std::to_string(i + 1) + " " + reads[i].text);
	}
	out += strip(offsets, labels, 40, g);
	for (std::size_t i = 0; i < reads.size(); i++) {
		const Read &r = reads[i];
		const Values values = {{"n", std::to_string(i + 1)},
		                       {"who", r.who == parent ? _("parent") : _("child")},
		                       {"pid", r.who},
		                       {"count", std::to_string(r.count)}};
		const auto count = static_cast<unsigned long>(r.count);
		out +=
		    " " +
		    fill(r.before_fork
		             ? ngettext("$n: $who ($pid) read $count byte, before the fork",
		                        "$n: $who ($pid) read $count bytes, before the fork", count)
		             : ngettext("$n: $who ($pid) read $count byte",
		                        "$n: $who ($pid) read $count bytes", count),
		         values) +
		    "\n";
	}
	out += " " +
	       fill(_("child: process $child, made by the fork; the offset ended at $offset"),
	            {{"child", child}, {"offset", std::to_string(at)}}) +
	       "\n";
	return out;
}

std::string picture_hole(const std::string &file, const std::string &bytes, long long blocks,
                         const Glyphs &g)
{
	const auto size = static_cast<long long>(bytes.size());
	std::string out = bold(fill(
	    _("$file, $size bytes: data and a hole; $blocks blocks of 512 bytes allocated"),
	    {{"file", file}, {"size", std::to_string(size)}, {"blocks", std::to_string(blocks)}}));
	std::vector<long long> offsets;
	std::vector<std::string> texts;
	std::vector<bool> zero;
	for (std::size_t at = 0; at < bytes.size(); at++) {
		const auto c = static_cast<unsigned char>(bytes[at]);
		if (at == 0 || (c == 0) != zero.back()) {
			offsets.push_back(static_cast<long long>(at));
			texts.emplace_back();
			zero.push_back(c == 0);
		}
		texts.back() += c >= 32 && c < 127 ? static_cast<char>(c) : '?';
	}
	offsets.push_back(size);
	std::vector<std::string> labels;
	labels.reserve(texts.size());
	for (std::size_t i = 0; i < texts.size(); i++)
		// TRANSLATORS: labels in boxes of the picture, 15 and 4 columns in English.
		labels.emplace_back(zero[i] ? _("zeros: the hole")
		                            : (texts[i].size() <= 16 ? texts[i] : _("data")));
	out += strip(offsets, labels, 50, g);
	return out + sentence(_(" The seek skipped the hole: never written, it reads as zeros."));
}

std::string picture_names(const std::string &folder, const std::string &lines, const Glyphs &g)
{
	std::string out = bold(
	    fill(_("$directory: each entry, with the inode it names"), {{"directory", folder}}));
	std::vector<std::string> order;
	std::map<std::string, std::vector<std::string>> names;
	for (const std::string &line : lines_of(lines)) {
		if (line.rfind("i-node ", 0) != 0)
			continue;
		const std::size_t comma = line.find(", ", 7);
		if (comma == std::string::npos)
			continue;
		const std::string inode = line.substr(7, comma - 7);
		if (inode.empty() || inode.find_first_not_of("0123456789") != std::string::npos)
			continue;
		if (names.count(inode) == 0)
			order.push_back(inode);
		names[inode].push_back(line.substr(comma + 2));
	}
	for (const std::string &inode : order) {
		const std::vector<std::string> &each = names[inode];
		const std::size_t k = each.size();
		for (std::size_t j = 0; j < k; j++) {
			if (j == 0)
				out +=
				    " " + pad(each[j], 12) + " " + g.line +
				    (k > 1 ? g.tee_down : g.line) + g.line + g.arrow + " i-node " +
				    inode +
				    (k > 1 ? "   " + fill(ngettext("($count name, one inode)",
				                                   "($count names, one inode)",
				                                   static_cast<unsigned long>(k)),
				                          {{"count", std::to_string(k)}})
				           : "") +
				    "\n";
			else
				out += " " + pad(each[j], 12) + " " + g.line +
				       (j + 1 < k ? g.side : g.bottom_right) + "\n";
		}
	}
	return out;
}
