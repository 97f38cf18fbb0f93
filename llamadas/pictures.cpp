// SPDX-License-Identifier: ISC
#include "pictures.hpp"

#include <langinfo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <numeric>
#include <set>

#include "common.hpp"
#include "narrate.hpp"
#include "text.hpp"

const Glyphs unicode_glyphs = {"─", "│", "┌", "┐", "└", "┘", "┬", "┴", "├", "┤", "→"};
const Glyphs ascii_glyphs = {"-", "|", "+", "+", "+", "+", "+", "+", "+", "+", ">"};

// Compares the current locale's codeset name with "UTF-8" exactly; any other name, including a
// differently spelled UTF-8, gets the ASCII set.
const Glyphs &glyphs()
{
	return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0 ? unicode_glyphs : ascii_glyphs;
}

namespace
{

// Appends s count times; a count of zero or less gives an empty string.
std::string repeat(const char *s, long long count)
{
	std::string out;
	for (long long k = 0; k < count; k++)
		out += s;
	return out;
}

// A title, folded to the width, in bold on a terminal.
std::string bold(const std::string &title)
{
	std::string out;
	for (const std::string &line : lines_of(fold(title, text_width())))
		out += colours().bold + line + colours().reset + "\n";
	return out;
}

// A picture's strip may take the width less its frame and the offsets
// that stand past it.
long long room(long long most)
{
	// Keeps 14 columns of the text width free for the frame and the trailing offset: with a width
	// of 70 and most 60 the strip gets 56, with a width of 80 it gets 60.
	return std::min<long long>(most, static_cast<long long>(text_width()) - 14);
}

// The widths of a strip's ranges: their shares of width, each at least
// its least, the widest made narrower while the whole is too wide.
std::vector<long long> shares(const std::vector<long long> &offsets,
                              const std::vector<long long> &least, long long width)
{
	// offsets holds one more entry than least: the ranges' boundaries, from the first range's
	// start to the last one's end.
	const std::size_t n = least.size();
	const long long span = offsets.back() - offsets.front();
	std::vector<long long> w(n);
	for (std::size_t i = 0; i < n; i++) {
		// Where every offset is equal the span is 0, every share is 0, and each range takes just
		// its least.
		const double part = span > 0 ? static_cast<double>(offsets[i + 1] - offsets[i]) /
		                                   static_cast<double>(span)
		                             : 0;
		w[i] = std::max(std::llround(part * static_cast<double>(width)), least[i]);
	}
	// Each pass takes one column from the widest range still above its least, the earliest one
	// winning a tie. For example, offsets {0,400,1024,1025}, leasts {13,7,5} and width 60 give
	// {23,37,5}, which is 5 too wide, so the 37 drops to 32.
	for (long long over = std::accumulate(w.begin(), w.end(), 0LL) - width; over > 0; over--) {
		std::size_t widest = n;
		for (std::size_t i = 0; i < n; i++)
			if (w[i] > least[i] && (widest == n || w[i] > w[widest]))
				widest = i;
		// Every range is at its least, so the strip stays wider than width rather than cut a
		// label.
		if (widest == n)
			break;
		w[widest]--;
	}
	return w;
}

} // namespace

std::string strip(const std::vector<long long> &offsets, const std::vector<std::string> &labels,
                  long long width, const Glyphs &g)
{
	// Fewer than two offsets bound no range, so nothing is drawn.
	const std::size_t n = offsets.size();
	if (n < 2)
		return {};
	std::vector<long long> least;
	for (std::size_t i = 0; i + 1 < n; i++) {
		const std::string label = i < labels.size() ? labels[i] : "";
		// A range needs its label plus a space either side of it, and room for the digits of its
		// end offset plus one. Where offsets ascend, that room also holds the start offset printed
		// above its left border.
		least.push_back(
		    std::max(static_cast<long long>(columns(label)) + 2,
		             static_cast<long long>(std::to_string(offsets[i + 1]).size()) + 1));
	}
	const std::vector<long long> w = shares(offsets, least, width);
	// The row of offsets starts empty, while the three box rows each start with their left edge.
	std::string line, top = g.top_left, mid = g.side, bottom = g.bottom_left;
	long long at = 0;
	for (std::size_t i = 0; i < n; i++) {
		// Pads to the column where this boundary's border falls, so each offset starts right above
		// its border. If the previous number already ran past that column, nothing is added.
		const auto have = static_cast<long long>(columns(line));
		if (at > have)
			line.append(static_cast<std::size_t>(at - have), ' ');
		line += std::to_string(offsets[i]);
		// The last offset closes the row and has no range after it.
		if (i + 1 == n)
			break;
		// Each range moves the next border by its width plus the one column of its own border.
		at += w[i] + 1;
		const bool last = i + 2 == n;
		top += repeat(g.line, w[i]) + (last ? g.top_right : g.tee_down);
		mid += " " +
		       pad(i < labels.size() ? labels[i] : "", static_cast<std::size_t>(w[i] - 1)) +
		       g.side;
		bottom += repeat(g.line, w[i]) + (last ? g.bottom_right : g.tee_up);
	}
	// One leading space indents every row, and four rows come back; array_window drops the first.
	return " " + line + "\n " + top + "\n " + mid + "\n " + bottom + "\n";
}

Mapping mapping(const std::vector<Call> &calls)
{
	Mapping m;
	for (const Call &c : own_part(calls)) {
		// mmap(NULL, LENGTH, PROT, FLAGS, FD, OFFSET) = ADDRESS
		const std::vector<std::string> a = c.arguments();
		// Takes only an mmap with all six arguments, a descriptor other than -1 (so not an
		// anonymous mapping) and a result that did not fail. A later match overwrites an earlier
		// one, so the last mapping of a file wins.
		if (!c.is("mmap") || a.size() != 6 || a[4] == "-1" || c.failed())
			continue;
		// Length, protection, flags and the returned address, each as the trace wrote it; callers
		// test length for emptiness to learn whether any mapping was found.
		m = {a[1], a[2], a[3], c.result};
	}
	return m;
}

namespace
{

std::string int32_at(const std::string &bytes, std::size_t at, bool little_endian)
{
	// Fewer than four bytes from at gives an empty string, which equals no number and so fails any
	// comparison in holds_the_array.
	if (bytes.size() < at + 4)
		return {};
	std::uint32_t u = 0;
	for (std::size_t k = 0; k < 4; k++) {
		const auto b =
		    static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + k]));
		// Bytes 01 00 00 00 give 1 read little-endian and 16777216 read big-endian; the cast to
		// int32 makes a top bit set come out negative.
		u |= little_endian ? b << (8 * k) : b << (8 * (3 - k));
	}
	return std::to_string(static_cast<std::int32_t>(u));
}

// The file's strip and what it holds.
std::string array_file(const std::string &bytes, bool little_endian, const Glyphs &g)
{
	const auto size = static_cast<long long>(bytes.size());
	const auto end = static_cast<std::size_t>(array_bytes);
	const auto stretch_at = static_cast<std::size_t>(stretch_offset);
	bool zeros = true;
	// Checks the bytes past the array up to window_length or the file's end, whichever is first.
	// If the file ends at the array there are none to check, and the stretch still counts as
	// zeros.
	for (std::size_t at = end; at < window_length && at < bytes.size(); at++)
		zeros = zeros && bytes[at] == '\0';
	// The stretch byte as a decimal number; empty where the file stops before it.
	const std::string stretch =
	    bytes.size() > stretch_at
	        ? std::to_string(static_cast<unsigned char>(bytes[stretch_at]))
	        : "";
	// TRANSLATORS: a label in a box of the picture, 5 columns in English;
	// the box grows to fit a longer one.
	const char *zeros_label = N_("zeros");
	// TRANSLATORS: a label in a box of the picture, 9 columns in English.
	const char *not_zeros_label = N_("not zeros");
	std::vector<long long> offsets = {0, array_bytes, static_cast<long long>(window_length),
	                                  stretch_offset + 1};
	std::vector<std::string> labels = {"a[0]..a[99]", _(zeros ? zeros_label : not_zeros_label),
	                                   stretch};
	// A fourth range, ending at the file's size, is drawn only where the file runs past the
	// stretch byte.
	if (size > stretch_offset + 1) {
		offsets.push_back(size);
		// TRANSLATORS: a label in a box of the picture, 4 columns in English.
		labels.emplace_back(_("kept"));
	}
	// The last element starts four bytes before the end of the array.
	const Values values = {{"first", int32_at(bytes, 0, little_endian)},
	                       {"last", int32_at(bytes, end - 4, little_endian)},
	                       {"stretch", stretch}};
	return strip(offsets, labels, room(60), g) +
	       sentence(fill(zeros
	                         ? _(" a[0]=$first to a[99]=$last, as read back; 400 to 1023 zero; "
	                             "at 1024 the stretch byte ($stretch).")
	                         : _(" a[0]=$first to a[99]=$last, as read back; 400 to 1023 not "
	                             "all zero; at 1024 the stretch byte ($stretch)."),
	                     values));
}

// The window the writer mapped, and the writes that reached the file.
std::string array_window(const std::string &bytes, const std::vector<Call> &calls,
                         bool little_endian, const Glyphs &g)
{
	const Mapping m = mapping(calls);
	long long writes = 0, written = 0;
	for (const Call &c : own_part(calls))
		if (c.name == "write" && c.argument(0) == "3") {
			writes++;
			written += std::max(c.number(0), 0LL);
		}
	const bool array = holds_the_array(bytes, little_endian);
	std::string out;
	// Without a file mapping in the trace the window is left out, but the write count is still
	// said.
	if (!m.length.empty()) {
		out += sentence(
		    fill(_(" The window [0, $length), mapped $prot and $flags at $address:"),
		         {{"length", m.length},
		          {"prot", m.prot},
		          {"flags", m.flags},
		          {"address", m.address}}));
		// TRANSLATORS: labels in a box of the picture, 27 and 35 columns in English.
		const char *label = array ? _("the file holds the integers")
		                          : _("the file does not hold the integers");
		const std::string window = strip({0, std::stoll(m.length)}, {label}, room(60), g);
		// Drops the row of offsets: the window's one range is labelled by the sentence above it,
		// which gives its length.
		out += window.substr(window.find('\n') + 1);
	}
	out += sentence(
	    fill(_(" Write calls on the file: $writes, $bytes bytes in all."),
	         {{"writes", std::to_string(writes)}, {"bytes", std::to_string(written)}}));
	return out;
}

} // namespace

bool holds_the_array(const std::string &bytes, bool little_endian)
{
	// Element i must read back as first_value + i at byte 4i. The first element that differs, or
	// that the file is too short to hold, gives false.
	for (int i = 0; i < element_count; i++)
		if (int32_at(bytes, 4 * static_cast<std::size_t>(i), little_endian) !=
		    std::to_string(first_value + i))
			return false;
	return true;
}

std::string picture_array(const std::string &file, const std::string &bytes, bool with_trace,
                          const std::vector<Call> &calls, bool little_endian, const Glyphs &g)
{
	std::string out = bold(fill(_("$file: $size bytes"),
	                            {{"file", file}, {"size", std::to_string(bytes.size())}}));
	out += array_file(bytes, little_endian, g);
	// Without a trace only the file's own strip is drawn. With a trace asked for but no calls in
	// it, a note stands in for the window.
	if (!with_trace)
		return out;
	if (calls.empty())
		return out +
		       sentence(_(" (The mapped window is not drawn: the calls were not traced.)"));
	return out + array_window(bytes, calls, little_endian, g);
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
	// Four ranges over the mapping: the first element, the middle ones, the last element, and the
	// rest of the mapped length.
	out += strip({0, 4, array_bytes - 4, array_bytes, std::stoll(m.length)},
	             {"a[0]", "a[1] .. a[98]", "a[99]", rest}, room(50), g);
	char element[32];
	// The address is read as hex (a leading 0x is accepted) and the last element's offset is
	// added. For example, an address of 0x1000 and an offset of 396 give 0x118c.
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
		// openat takes a directory descriptor first, so its flags are its third argument; other
		// opens have them as their second.
		const std::string flags = c.argument(c.name == "openat" ? 2 : 1);
		// A successful open for writing, or a creat, makes its path the current one and resets
		// that path's state to written-nothing, so opening the path again forgets earlier writes.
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
		// Only successful non-blocking read-only opens count as the watched FIFOs, kept with their
		// descriptors in the order they were opened.
		if (c.is("open") && c.args.find("O_NONBLOCK") != std::string::npos &&
		    c.args.find("O_RDONLY") != std::string::npos && c.number() >= 0)
			fifos.emplace_back(c.quoted(), c.result);
		// Where there are several selects, the last one's result and ready set are the ones kept.
		if (c.is("select")) {
			ret = c.result;
			const std::size_t in = c.rest.find("in [");
			// The ready set "in [3 5]" becomes " 3 5 ", with a space at each end, so that
			// searching for " 3 " finds whole numbers and never matches 13. With no "in [" at all
			// it is " " and nothing is ready.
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
		// The writer's path must match the reader's quoted path character for character to be
		// found here. A FIFO with no entry gets the no-writer note only when a writer was run.
		if (state.count(path) != 0)
			out += indented("(" + state[path] + ")", 11);
		else if (with_writer)
			out += indented(std::string("(") + _("no writer: no data, no close") + ")",
			                11);
	}
	// An empty ret means the trace showed no select at all.
	out += sentence(" " + (ret.empty() ? _("The trace shows no select.")
	                                   : fill(_("select returned ret=$ret: the number of "
	                                            "ready descriptors."),
	                                          {{"ret", ret}})));
	return out;
}

namespace
{

// The offset a seek left: lseek returns it, _llseek writes it into its
// third argument ([40]).
long long sought(const Call &c)
{
	// For lseek the result is the offset, with -1 where it gives none.
	if (c.name != "_llseek")
		return c.number(-1);
	const std::string a = c.argument(2);
	// For _llseek, "[40]" gives 40: atoll starts after the bracket and stops at the closing one.
	// An argument of two characters or fewer gives -1.
	return a.size() > 2 ? std::atoll(a.c_str() + 1) : -1;
}

struct Kernel {
	// fds maps each process's descriptors to indexes into files.open, so that processes sharing an
	// open file share its offset.
	Files files;
	std::map<std::string, std::map<std::string, std::size_t>> fds; // pid → fd → open file
	// Set at the first fork seen. Every read after it, in any process, counts as after the fork.
	bool forked = false;
	// Each process's last read, not yet printed: its open file and its place there.
	std::map<std::string, std::pair<std::size_t, std::size_t>> last_read;

	// A process seen first: the child of the first, with its descriptors.
	std::map<std::string, std::size_t> &table(const std::string &pid)
	{
		// A new process starts with a copy of the first process's descriptors, not of whichever
		// process forked it; the first process starts with none. Each inherited descriptor is
		// added to its open file as a holder.
		if (std::find(files.pids.begin(), files.pids.end(), pid) == files.pids.end()) {
			if (!files.pids.empty())
				fds[pid] = fds[files.pids[0]];
			files.pids.push_back(pid);
			for (const auto &[fd, k] : fds[pid])
				files.open[k].holders.push_back({pid, fd});
		}
		return fds[pid];
	}

	void step(const Call &c)
	{
		// Registers the process before anything else, so that even its first call sees its
		// inherited descriptors.
		auto &mine = table(c.pid);
		// Taken for every call, but the lookup only means something for calls whose first argument
		// is a descriptor.
		const std::string fd = c.argument(0);
		const auto at = mine.find(fd);
		if (c.is("open") && c.number() >= 0) {
			// The descriptor number now points at the new open file, so any earlier holder of that
			// number in this process is marked as reused.
			for (OpenFile &f : files.open)
				for (OpenFile::Holder &h : f.holders)
					h.reused = h.reused || (h.pid == c.pid && h.fd == c.result);
			files.open.push_back({c.quoted(), c.argument(c.name == "openat" ? 2 : 1)});
			mine[c.result] = files.open.size() - 1;
			files.open.back().holders.push_back({c.pid, c.result});
		} else if (c.is("fork") && c.number() > 0) {
			forked = true;
			table(c.result);
		} else if (c.name == "close" && at != mine.end()) {
			mine.erase(at);
		} else if (c.is("lseek") && at != mine.end() && sought(c) >= 0) {
			// The seek moves the shared open file's offset, so it moves the offset for every
			// process holding that file.
			files.open[at->second].offset = sought(c);
		} else if (c.name == "read" && at != mine.end()) {
			OpenFile &f = files.open[at->second];
			const long long n = std::max(c.number(0), 0LL);
			// The read is placed at the open file's offset, which then advances. For example, a
			// parent that reads 4 bytes at 0 and forks leaves its child's next read at 4.
			f.reads.push_back({c.pid, c.quoted(), f.offset, n, !forked});
			f.offset += n;
			last_read[c.pid] = {at->second, f.reads.size() - 1};
		} else if (c.name == "write" && fd == "1" && last_read.count(c.pid) != 0) {
			// A line printed after a read, "p) ...", names that read.
			const std::string line = c.quoted();
			const auto [k, i] = last_read[c.pid];
			// Only the first line printed to descriptor 1 after a read can label it, because the
			// pending read is dropped on any such write. A line starting with a space does not
			// count.
			if (line.size() > 2 && line[0] != ' ' && line[1] == ')' && line[2] == ' ')
				files.open[k].reads[i].label = line.substr(0, 1);
			last_read.erase(c.pid);
		}
	}
};

} // namespace

Files open_files(const std::vector<Call> &calls)
{
	Kernel k;
	for (const Call &c : own_part(calls))
		if (!c.name.empty())
			k.step(c);
	return k.files;
}

namespace
{

std::string who_is(const Files &f, const std::string &pid)
{
	// The first process seen is the parent; every other one is called the child.
	return !f.pids.empty() && pid == f.pids[0] ? _("parent") : _("child");
}

// Each holder's descriptor, joined to the open file it points at, and
// that file to its inode.
std::string holders_of(const Files &files, std::size_t k, const std::string &inode, const Glyphs &g)
{
	const OpenFile &f = files.open[k];
	std::size_t left = 0;
	std::vector<std::string> lines;
	lines.reserve(f.holders.size());
	// One line per holder, giving who, pid and descriptor; holders_of then pads them all to the
	// widest so the joining glyphs line up.
	for (const OpenFile::Holder &h : f.holders)
		lines.push_back(" " + pad(who_is(files, h.pid), 6) + " " + pad(h.pid, 7) + " fd " +
		                h.fd + (h.reused ? " " + std::string(_("(closed)")) : "") + " ");
	for (const std::string &line : lines)
		left = std::max(left, columns(line));
	std::string out;
	for (std::size_t i = 0; i < lines.size(); i++)
		out += pad(lines[i], left) + g.line + (i == 0 ? g.top_right : g.tee_left) + "\n";
	const std::string indent(left + 1, ' ');
	const std::string described =
	    fill(files.open.size() == 1 ? _("open file: $flags, offset $offset")
	                                : _("open file $k: $flags, offset $offset"),
	         {{"k", std::to_string(k + 1)},
	          {"flags", f.flags},
	          {"offset", std::to_string(f.offset)}});
	// The width left after the indent and the four columns of corner, line, arrow and space is
	// used for folding. Folded lines after the first are indented by four spaces to align under
	// the text.
	const std::vector<std::string> folded = lines_of(fold(described, text_width() - left - 5));
	for (std::size_t i = 0; i < folded.size(); i++)
		out +=
		    (i == 0 ? indent + g.bottom_left + g.line + g.arrow + " " : indent + "    ") +
		    folded[i] + "\n";
	out += indent + "    " + g.bottom_left + g.line + g.arrow + " " +
	       fill(_("inode $inode ($path)"), {{"inode", inode}, {"path", f.path}}) + "\n";
	return out;
}

// The slices of one open file, in the order its reads took them.
std::string slices_of(const Files &files, const OpenFile &f, const Glyphs &g)
{
	// Each read marked as the program printed it where it marked each one
	// apart, else numbered in order.
	std::set<std::string> printed;
	for (const Read &r : f.reads)
		printed.insert(r.label);
	// The printed labels are used only when every read has one and no two are the same: "p" and
	// "c" are kept, while "p" and "p" collapse in the set and fall back to 1 and 2.
	const bool as_printed = printed.size() == f.reads.size() && printed.count("") == 0;
	std::vector<long long> offsets = {0};
	std::vector<std::string> labels;
	std::string said;
	for (std::size_t i = 0; i < f.reads.size(); i++) {
		const Read &r = f.reads[i];
		const std::string mark = as_printed ? r.label : std::to_string(i + 1);
		// A slice goes into the strip only if it read something and began where the previous slice
		// ended, counting from 0. A read after a seek, or one reading bytes again, is only listed
		// below.
		if (r.count > 0 && r.at == offsets.back()) {
			offsets.push_back(r.at + r.count);
			labels.push_back(mark + " " + r.text);
		}
		const Values values = {{"n", mark},
		                       {"who", who_is(files, r.pid)},
		                       {"pid", r.pid},
		                       {"count", std::to_string(r.count)},
		                       {"at", std::to_string(r.at)}};
		const auto count = static_cast<unsigned long>(r.count);
		said +=
		    " " +
		    fill(r.before_fork
		             ? ngettext("$n: $who ($pid) read $count byte at $at, before the fork",
		                        "$n: $who ($pid) read $count bytes at $at, before the fork",
		                        count)
		             : ngettext("$n: $who ($pid) read $count byte at $at",
		                        "$n: $who ($pid) read $count bytes at $at", count),
		         values) +
		    "\n";
	}
	return (offsets.size() > 1 ? strip(offsets, labels, room(40), g) : "") + said;
}

} // namespace

std::string picture_open_files(const std::string &file, long long size, const std::string &inode,
                               const std::vector<Call> &calls, const Glyphs &g)
{
	if (calls.empty())
		return sentence(_("(No picture of the reads: the calls were not traced.)"));
	const Files files = open_files(calls);
	const auto n = static_cast<unsigned long>(files.open.size());
	// The shared heading is used only when there is a single open file with more than one holder;
	// otherwise the files are counted.
	std::string out = bold(
	    n == 1 && files.open[0].holders.size() > 1
	        ? fill(_("$file, $size bytes: one open file, and one offset, for parent and child"),
	               {{"file", file}, {"size", std::to_string(size)}})
	        : fill(ngettext("$file, $size bytes: $n open file",
	                        "$file, $size bytes: $n open "
	                        "files, each with its own offset",
	                        n),
	               {{"file", file}, {"size", std::to_string(size)}, {"n", std::to_string(n)}}));
	for (std::size_t k = 0; k < files.open.size(); k++)
		out += holders_of(files, k, inode, g);
	for (const OpenFile &f : files.open)
		out += "\n" + slices_of(files, f, g);
	return out;
}

std::vector<Span> writes_of(const std::vector<Call> &calls)
{
	std::string fd;
	long long at = 0;
	std::vector<Span> spans;
	for (const Call &c : own_part(calls)) {
		// Only the most recently opened descriptor is followed, starting at offset 0. For example,
		// a write of 5 bytes, a seek to 100 and another write of 5 give {0,5} and {100,5}.
		if (c.is("open") && c.number() >= 0) {
			fd = c.result;
			at = 0;
		} else if (c.is("lseek") && c.argument(0) == fd && sought(c) >= 0) {
			at = sought(c);
		} else if (c.name == "write" && c.argument(0) == fd && c.number() > 0) {
			spans.push_back({at, c.number()});
			at += c.number();
		}
	}
	return spans;
}

std::string picture_hole(const std::string &file, const std::string &bytes, long long blocks,
                         const std::optional<std::vector<Span>> &writes, const Glyphs &g)
{
	const auto size = static_cast<long long>(bytes.size());
	std::vector<long long> offsets;
	std::vector<std::string> texts;
	std::vector<bool> zero;
	for (std::size_t at = 0; at < bytes.size(); at++) {
		const auto c = static_cast<unsigned char>(bytes[at]);
		// A new run starts at the first byte and at each change between zero and non-zero, so
		// neighbouring runs always differ in kind.
		if (at == 0 || (c == 0) != zero.back()) {
			offsets.push_back(static_cast<long long>(at));
			texts.emplace_back();
			zero.push_back(c == 0);
		}
		// Keeps at most 17 characters of a run, with unprintable bytes shown as '?'. That is
		// enough to tell a run that fits a label, 16 or fewer, from a longer one, which gets the
		// label "data".
		if (texts.back().size() <= 16)
			texts.back() += c >= 32 && c < 127 ? static_cast<char>(c) : '?';
	}
	// The file's size closes the last run; an empty file leaves only {0}, and strip then draws
	// nothing.
	offsets.push_back(size);
	// Zeros are the hole only where no write is known to have covered them.
	auto unwritten = [&](std::size_t i) {
		// Without known writes no zeros are called the hole. With them, a write overlapping the
		// run's half-open range counts as covering it: a write {0,5} does not touch a run [5,100).
		if (!writes)
			return false;
		for (const Span &w : *writes)
			if (w.from < offsets[i + 1] && w.from + w.size > offsets[i])
				return false;
		return true;
	};
	std::vector<std::string> labels;
	labels.reserve(texts.size());
	bool hole = false, zeros = false, data = false;
	for (std::size_t i = 0; i < texts.size(); i++) {
		const bool never = zero[i] && unwritten(i);
		hole = hole || never;
		zeros = zeros || zero[i];
		data = data || !zero[i];
		// TRANSLATORS: labels in boxes of the picture, 15, 5 and 4 columns in English.
		labels.emplace_back(never     ? _("zeros: the hole")
		                    : zero[i] ? _("zeros")
		                              : (texts[i].size() <= 16 ? texts[i] : _("data")));
	}
	const Values values = {
	    {"file", file}, {"size", std::to_string(size)}, {"blocks", std::to_string(blocks)}};
	// The cases are tried in this order; a file with no non-zero byte, an empty one included, is
	// said to be zeros only.
	const std::string heading =
	    hole && data ? fill(_("$file, $size bytes: data and a hole; $blocks blocks of 512 "
	                          "bytes allocated"),
	                        values)
	    : zeros && data
	        ? fill(_("$file, $size bytes: data and zeros; $blocks blocks of 512 bytes "
	                 "allocated"),
	               values)
	    : data
	        ? fill(_("$file, $size bytes: data only; $blocks blocks of 512 bytes allocated"),
	               values)
	        : fill(_("$file, $size bytes: zeros only; $blocks blocks of 512 bytes allocated"),
	               values);
	return bold(heading) + strip(offsets, labels, room(50), g);
}

std::string picture_names(const std::string &folder, const std::string &lines, const Glyphs &g)
{
	std::string out = bold(
	    fill(_("$directory: each entry, with the inode it names"), {{"directory", folder}}));
	std::vector<std::string> order;
	std::map<std::string, std::vector<std::string>> names;
	for (const std::string &line : lines_of(lines)) {
		// Takes only lines of the form "i-node NUMBER, NAME" with a decimal number, and skips
		// every other line.
		if (line.rfind("i-node ", 0) != 0)
			continue;
		const std::size_t comma = line.find(", ", 7);
		if (comma == std::string::npos)
			continue;
		const std::string inode = line.substr(7, comma - 7);
		if (inode.empty() || inode.find_first_not_of("0123456789") != std::string::npos)
			continue;
		// Inodes keep the order in which they first appear. A name listed twice is kept twice.
		if (names.count(inode) == 0)
			order.push_back(inode);
		names[inode].push_back(line.substr(comma + 2));
	}
	for (const std::string &inode : order) {
		const std::vector<std::string> &each = names[inode];
		const std::size_t k = each.size();
		const std::string many =
		    fill(ngettext("($count name, one inode)", "($count names, one inode)",
		                  static_cast<unsigned long>(k)),
		         {{"count", std::to_string(k)}});
		std::string under;
		for (std::size_t j = 0; j < k; j++) {
			std::string line = " " + pad(each[j], 12) + " " + g.line;
			if (j == 0) {
				// The first name carries the arrow to the inode, with a tee down where further
				// names join it. Each later name ends in a tee, and the last in a corner.
				line += std::string(k > 1 ? g.tee_down : g.line) + g.line +
				        g.arrow + " i-node " + inode;
				// The count beside the first name, or under the names where
				// the line has no room for it.
				if (k > 1 && columns(line) + 3 + columns(many) <= text_width())
					line += "   " + many;
				else if (k > 1)
					under = indented(many, 19);
			} else {
				line += j + 1 < k ? g.tee_left : g.bottom_right;
			}
			out += line + "\n";
		}
		out += under;
	}
	return out;
}
