// SPDX-License-Identifier: ISC
// The kinds of question, three on each program. A kind's setup is drawn so
// that no one answer is right for many seeds: a learner who always gives
// the commonest answer learns nothing, and neither does one who copies a
// neighbour's. Each row reads its answer from what the run left, never
// from what the program is supposed to do.
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <regex>
#include <set>

#include "questions.hpp"

#include "files.hpp"
#include "pictures.hpp"
#include "process.hpp"
#include "text.hpp"
#include "tools.hpp"
#include "trace.hpp"

namespace
{

// Hashes text with 64-bit FNV-1a: each byte is XORed into the running value, which is then
// multiplied by the FNV prime, so the result depends on every byte and on their order. Draw seeds,
// student seeds and both digests all come from it, so changing it changes every quiz and every
// digest.
std::uint64_t fnv1a64(std::string_view text)
{
	std::uint64_t h = 14695981039346656037ULL;
	for (const char c : text)
		h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
	return h;
}

// Folds the 64-bit hash to 32 bits by XORing its high half into its low half, then prints that as
// eight lowercase hex digits, zero-padded. For example, h = 0x0000000100000002 gives 0x00000003
// and "00000003".
std::string hex32(std::uint64_t h)
{
	char out[16];
	std::snprintf(out, sizeof out, "%08llx",
	              static_cast<unsigned long long>((h ^ (h >> 32)) & 0xffffffffULL));
	return out;
}

} // namespace

// The state is the hash of the seed in decimal, a slash and the label. For example, seed 42 and
// label "graba" hash "42/graba". The same seed therefore gives each label a stream of its own, and
// the same seed and label always give the same stream.
Draw::Draw(std::uint64_t seed, std::string_view label)
    : state(fnv1a64(std::to_string(seed) + "/" + std::string(label)))
{
}

// The SplitMix64 step: the state advances by a fixed odd increment, and the new state is scrambled
// by two xor-shift-multiply rounds and a final xor-shift. The state itself only ever moves by the
// increment.
std::uint64_t Draw::next64()
{
	state += 0x9e3779b97f4a7c15ULL;
	std::uint64_t z = state;
	z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
	z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
	return z ^ (z >> 31);
}

// Gives a value in [0, n) by taking the 64-bit draw modulo n, so callers pass a positive n. Every
// call uses up one step of the stream, so adding, removing or reordering calls changes every later
// value drawn from the same Draw.
std::int64_t Draw::next(std::int64_t n)
{
	return static_cast<std::int64_t>(next64() % static_cast<std::uint64_t>(n));
}

// The class word and the student's name are joined with a newline and hashed, so the same pair
// always gives the same seed. Reducing modulo largest_seed + 1 keeps the seed in [0,
// largest_seed].
std::uint64_t student_seed(std::string_view class_word, std::string_view student)
{
	return fnv1a64(std::string(class_word) + "\n" + std::string(student)) % (largest_seed + 1);
}

namespace
{

// Picks one element, each index equally often up to the modulo in next(). The vector must not be
// empty, and exactly one draw is used.
template <typename T> const T &pick(Draw &d, const std::vector<T> &from)
{
	return from[static_cast<std::size_t>(d.next(static_cast<std::int64_t>(from.size())))];
}

// Strips every trailing newline, not just one: "a\n\n" becomes "a", and "\n" becomes "".
std::string without_final_newlines(std::string text)
{
	while (!text.empty() && text.back() == '\n')
		text.pop_back();
	return text;
}

// Runs a command line through /bin/sh in the run's folder. Its standard output is captured and its
// standard error discarded, and the output comes back without trailing newlines; the readers use
// this to show od dumps as evidence.
std::string captured(const std::string &command, const std::string &folder)
{
	return without_final_newlines(run({.argv = {"/bin/sh", "-c", command},
	                                   .cwd = folder,
	                                   .out = Sink::capture,
	                                   .err = Sink::null})
	                                  .out);
}

// Reads a file the run left in its folder, named relative to that folder.
std::string file_of(const Run &r, const std::string &name)
{
	return read_bytes(r.folder + "/" + name);
}

// The lines of what the command wrote to standard output, which script() sends to the file "out".
std::vector<std::string> out_lines(const Run &r)
{
	return lines_of(file_of(r, "out"));
}

// The empty string stands for no output at all, so callers get the same answer for a missing line
// and an empty one.
std::string first_line(const Run &r)
{
	const std::vector<std::string> lines = out_lines(r);
	return lines.empty() ? "" : lines[0];
}

std::vector<Call> traced(const Run &r)
{
	return read_trace(file_of(r, "traza"));
}

// Returns -1 when stat fails, so that a missing file can be told apart from an empty one, which
// gives 0.
long long size_of(const Run &r, const std::string &name)
{
	struct stat st = {};
	return stat((r.folder + "/" + name).c_str(), &st) == 0 ? st.st_size : -1;
}

// The four bytes of a 32-bit integer as this machine stores it.
std::string int32_bytes(long long value, bool little_endian)
{
	// Only the low 32 bits are kept, so negative values come out in two's complement. Byte i is
	// taken from shift 8*i for little-endian and 8*(3-i) for big-endian: 256 gives 00 01 00 00 and
	// 00 00 01 00 respectively, and -1 gives ff ff ff ff either way.
	const auto u = static_cast<unsigned long long>(value) & 0xffffffffULL;
	std::string bytes;
	for (int i = 0; i < 4; i++)
		bytes += static_cast<char>((u >> (8 * (little_endian ? i : 3 - i))) & 255);
	return bytes;
}

// Formats one od-like line: the offset in seven decimal digits, then the four bytes from it in
// hex. Bytes past the end of the data show as 00. For example, 10000 stored little-endian at
// offset 8 reads "0000008 10 27 00 00".
std::string hex_bytes(const std::string &bytes, std::size_t at)
{
	char line[64];
	auto byte = [&](std::size_t i) {
		return at + i < bytes.size() ? static_cast<unsigned char>(bytes[at + i]) : 0U;
	};
	std::snprintf(line, sizeof line, "%07zu %02x %02x %02x %02x", at, byte(0), byte(1), byte(2),
	              byte(3));
	return line;
}

// Puts the separator only between numbers, so {3, 5} with ", " gives "3, 5", and an empty vector
// gives "".
std::string joined(const std::vector<long long> &numbers, const char *between)
{
	std::string out;
	for (const long long n : numbers)
		out += (out.empty() ? "" : between) + std::to_string(n);
	return out;
}

// A missing file gives an empty Found, that is, no answer. Otherwise the answer is the size in
// decimal and the evidence is one translated line naming the file and its size.
Found size_found(const Run &r, const std::string &file)
{
	const long long size = size_of(r, file);
	if (size < 0)
		return {};
	return {{std::to_string(size)},
	        fill(_("$file: $size bytes"), {{"file", file}, {"size", std::to_string(size)}})};
}

// The picture reads datos in this machine's byte order, the same order that graba and lee use on
// it.
std::string array_picture(const Question &, const Run &r)
{
	return picture_array("datos", file_of(r, "datos"), false, {}, host_little_endian(),
	                     glyphs());
}

std::string hole_picture(const Question &, const Run &r)
{
	struct stat st = {};
	const std::string path = r.folder + "/hueco";
	// A block count of 0 stands in when stat fails, so the picture is still drawn.
	const long long blocks = stat(path.c_str(), &st) == 0 ? st.st_blocks : 0;
	// Its run is not traced: what wrote its zeros is not known.
	return picture_hole("hueco", read_bytes(path), blocks, std::nullopt, glyphs());
}

std::string names_picture(const Question &, const Run &r)
{
	return picture_names("carpeta", file_of(r, "out"), glyphs());
}

// ---- graba and escribe: the integer array file -------------------------

// Files shorter than 1025 bytes grow to it, longer ones keep their length:
// a quarter of the draws are short, so that 1025 is not most answers.
void draw_array_length(Draw &d, Question &q, const char *program)
{
	// One draw in four is short, from 0 to 1025 bytes; the others run from 1026 to 8192. The
	// d.next(4) comes first and the size second, and reordering them would change every student's
	// quiz for the same seed.
	const long long picked = d.next(4) == 0 ? d.next(1026) : 1026 + d.next(7167);
	q.drawn = {picked};
	q.setup = "head -c " + std::to_string(picked) + " /dev/urandom > datos";
	q.command = std::string(program) + " datos";
}

void graba_length(Draw &d, Question &q, bool)
{
	// The setup fills datos with random bytes of the drawn length, so that only its length, and
	// not its contents, can carry the answer.
	draw_array_length(d, q, "graba");
	q.question = fill(_("datos holds $picked bytes. How many bytes long is it after graba?"),
	                  {{"picked", std::to_string(q.drawn[0])}});
	q.why = _("graba never truncates. It writes a zero byte at offset 1024, so a shorter file "
	          "grows to 1025 bytes and a longer one keeps its length; the array overwrites "
	          "bytes 0 to 399.");
}

void escribe_length(Draw &d, Question &q, bool)
{
	draw_array_length(d, q, "escribe");
	// Drawn exactly as for graba, so the two programs' length questions share one distribution of
	// sizes.
	q.question = fill(_("datos holds $picked bytes. How many bytes long is it after escribe?"),
	                  {{"picked", std::to_string(q.drawn[0])}});
	q.why =
	    _("escribe prepares the file as graba does and never truncates: the zero byte at "
	      "offset 1024 makes a shorter file 1025 bytes long, so that the whole mapped window "
	      "lies inside it; a longer file keeps its length.");
}

// The answer is the length of datos after the run, whichever of graba or escribe made it.
Found read_datos_size(const Question &, const Run &r)
{
	return size_found(r, "datos");
}

void graba_offset(Draw &d, Question &q, bool)
{
	// k runs from 0 to 99, the hundred elements of the array.
	q.drawn = {d.next(100)};
	q.command = "graba datos";
	q.question = fill(_("At what offset of datos, counting from 0, does graba store a[$k]?"),
	                  {{"k", std::to_string(q.drawn[0])}});
	q.why = _("Each write stores one 4-byte integer where the last one ended, from offset 0 "
	          "on: a[k] lands at offset 4 x k. The stretch byte, written first, lies beyond "
	          "them, at 1024.");
}

Found read_offset(const Question &q, const Run &r)
{
	const std::string bytes = file_of(r, "datos");
	// read_offset finds a[k] by its value, 10000 + k, in host byte order. The answer is the offset
	// of the first place those four bytes appear. For example, k = 3 little-endian looks for 13 27
	// 00 00 and shows "0000012 13 27 00 00  = 10003".
	const long long value = 10000 + q.drawn[0];
	const std::size_t at = bytes.find(int32_bytes(value, host_little_endian()));
	if (at == std::string::npos)
		return {};
	return {{std::to_string(at)}, hex_bytes(bytes, at) + "  = " + std::to_string(value)};
}

void graba_write_number(Draw &d, Question &q, bool)
{
	// As in graba_offset, k runs from 0 to 99.
	q.drawn = {d.next(100)};
	// The trace is limited to write calls and is written to traza in the run's folder, where
	// traced() reads it back.
	q.command = "strace -o traza -e trace=write graba datos";
	q.question = fill(_("Counting graba's write calls on the file (descriptor 3) from 1, which "
	                    "one writes a[$k]?"),
	                  {{"k", std::to_string(q.drawn[0])}});
	q.why = _("graba first writes the stretch byte at offset 1024, then goes back to 0 and "
	          "writes the array one element a call, nothing gathered: a[0] is the second "
	          "write, and a[k] the write number k + 2.");
}

// A string as strace quotes it, its escapes undone.
std::string unquoted(std::string_view s)
{
	// Undoes the escapes strace uses in a quoted buffer. A trailing lone backslash is kept as it
	// is, and an escape that is none of \xHH, an octal escape or one of the named letters adds
	// nothing. For example, "\20'\0\0" becomes the bytes 10 27 00 00.
	std::string out;
	for (std::size_t i = 0; i < s.size(); i++) {
		if (s[i] != '\\' || i + 1 == s.size()) {
			out += s[i];
			continue;
		}
		const char c = s[++i];
		const std::string_view from = "ntrvf\\\"", to = "\n\t\r\v\f\\\"";
		// \x counts as hex only with two hex digits after it; without them the x falls through to
		// the other cases.
		if (c == 'x' && i + 2 < s.size() &&
		    std::isxdigit(static_cast<unsigned char>(s[i + 1])) != 0 &&
		    std::isxdigit(static_cast<unsigned char>(s[i + 2])) != 0) {
			out += static_cast<char>(
			    std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
			i += 2;
		} else if (c >= '0' && c <= '7') {
			int v = c - '0';
			// n counts the digits read so far, so an octal escape takes at most three digits:
			// "\0000" is one zero byte followed by the character 0.
			for (int n = 1;
			     n < 3 && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7'; n++)
				v = v * 8 + (s[++i] - '0');
			out += static_cast<char>(v);
		} else if (from.find(c) != std::string_view::npos) {
			// from and to line up character by character, so the letter's position in from picks
			// its byte in to.
			out += to[from.find(c)];
		}
	}
	return out;
}

Found read_write_number(const Question &q, const Run &r)
{
	std::vector<Call> writes;
	// Only writes on descriptor 3 count, the file's, as the question says; writes to standard
	// output or error are skipped.
	for (const Call &c : traced(r))
		if (c.is("write") && c.argument(0) == "3")
			writes.push_back(c);
	// The element is matched by its four bytes, found the same way as in read_offset, against each
	// write's decoded buffer.
	const std::string element = int32_bytes(10000 + q.drawn[0], host_little_endian());
	for (std::size_t i = 0; i < writes.size(); i++) {
		if (unquoted(writes[i].quoted()) != element)
			continue;
		std::string evidence;
		// The evidence shows the first two writes, then "..." if any were skipped, then the match.
		// For example, a match at i = 5 shows writes 1 and 2, "...", and 6. At i = 2 no write is
		// skipped, so no "..." is shown.
		for (std::size_t j = 0; j < std::min<std::size_t>(i, 2); j++)
			evidence += std::to_string(j + 1) + ": " + writes[j].line(false) + "\n";
		if (i > 2)
			evidence += "...\n";
		return {{std::to_string(i + 1)},
		        evidence + std::to_string(i + 1) + ": " + writes[i].line(false)};
	}
	return {};
}

// ---- lee ----------------------------------------------------------------

void lee_word(Draw &d, Question &q, bool little_endian)
{
	// The element index is drawn before the value; reordering these draws would change every
	// seed's question.
	const long long k = d.next(100);
	const long long picked =
	    pick<long long>(d, {-1, -2, -10000, 1, 256, 65535, 65536, 16777216});
	// drawn holds k and the value but not the byte order, so the same seed gives the same drawn
	// values on every machine.
	q.drawn = {k, picked};
	// The four bytes in the host's order, so that every machine asks the same.
	std::string octal;
	for (const char b : int32_bytes(picked, little_endian)) {
		char e[8];
		// Each byte becomes a three-digit octal escape for printf, such as \377 for 255, which
		// printf in any POSIX shell turns back into that byte.
		std::snprintf(e, sizeof e, "\\%03o", static_cast<unsigned char>(b));
		octal += e;
	}
	// dd writes the four bytes over a[k] at offset 4k; conv=notrunc keeps the rest of graba's file
	// as it was.
	q.setup = "graba datos >/dev/null\nprintf '" + octal +
	          "' | dd of=datos bs=1 seek=" + std::to_string(4 * k) +
	          " conv=notrunc status=none";
	q.command = "lee datos";
	const Values values = {{"k", std::to_string(k)}};
	q.question = fill(_("What number does lee print for a[$k]?"), values);
	q.why = fill(
	    little_endian
	        ? _("a[$k] is the 4 bytes at offset 4 x $k read as one signed 32-bit integer in "
	            "this machine's byte order, least significant byte first (little-endian): "
	            "ff ff ff ff is -1, and 00 01 00 00 is 256.")
	        : _("a[$k] is the 4 bytes at offset 4 x $k read as one signed 32-bit integer in "
	            "this machine's byte order, most significant byte first (big-endian): ff ff "
	            "ff ff is -1, and 00 00 01 00 is 256."),
	    values);
}

Found read_word(const Question &q, const Run &r)
{
	std::smatch m;
	const std::string out = file_of(r, "out");
	// The brackets are escaped, so for k = 7 the pattern matches "a[7]=" and not "a[17]=". The
	// required ", " after the number ends the capture, which may be negative.
	const std::regex element("a\\[" + std::to_string(q.drawn[0]) + "\\]=(-?[0-9]*), ");
	if (!std::regex_search(out, m, element))
		return {};
	return {{m.str(1)},
	        m.str(0) + "\n" +
	            hex_bytes(file_of(r, "datos"), static_cast<std::size_t>(4 * q.drawn[0]))};
}

void lee_line(Draw &d, Question &q, bool)
{
	// k runs from 0 to 99, so the expected line is between 1 and 10.
	q.drawn = {d.next(100)};
	q.setup = "graba datos >/dev/null";
	q.command = "lee datos";
	q.question = fill(_("On which line of lee's output, counting from 1, is a[$k]?"),
	                  {{"k", std::to_string(q.drawn[0])}});
	q.why = _("lee prints ten elements to a line, a[0] to a[9] on the first: a[k] is on line "
	          "k / 10 + 1, the division rounded down.");
}

// The line an element is on, its first, that element and its last shown.
Found read_line_of(const Question &q, const Run &r)
{
	const std::string element = "a[" + std::to_string(q.drawn[0]) + "]=";
	const std::vector<std::string> lines = out_lines(r);
	for (std::size_t i = 0; i < lines.size(); i++) {
		std::vector<std::string> items;
		// Splits the line on ", ". at jumps past each separator, and the last piece ends at the
		// line's end because find gives npos there, which min clamps to the size.
		for (std::size_t at = 0, end = 0; at < lines[i].size(); at = end + 2) {
			end = std::min(lines[i].find(", ", at), lines[i].size());
			items.push_back(lines[i].substr(at, end - at));
		}
		const auto it =
		    std::find_if(items.begin(), items.end(), [&](const std::string &item) {
			    return item.starts_with(element);
		    });
		if (it == items.end())
			continue;
		std::string shown = items.front();
		// The matched element is shown between the line's first and last only when it is neither
		// of them, so no item appears twice. For example, k = 23 shows "a[20]=..., ..., a[23]=...,
		// ..., a[29]=...," and the answer is 3.
		if (it != items.begin() && it + 1 != items.end())
			shown += ", ..., " + *it;
		if (items.size() > 1)
			shown += ", ..., " + items.back();
		return {{std::to_string(i + 1)}, std::to_string(i + 1) + ": " + shown + ","};
	}
	return {};
}

// Some files too short, some long enough, the sizes about 400 most often.
void lee_refuses(Draw &d, Question &q, bool)
{
	// The sizes are split at 400. Sizes chosen are erased from these local copies, so the four
	// files are always distinct.
	std::vector<long long> shorts = {0, 1, 4, 100, 200, 396, 399};
	std::vector<long long> longs = {400, 401, 404, 1000, 1024, 4096};
	// From 1 to 3 of the four sizes are short, so at least one file is refused and at least one is
	// accepted.
	const std::int64_t short_count = 1 + d.next(3);
	std::vector<long long> sizes;
	for (std::int64_t i = 0; i < 4; i++) {
		std::vector<long long> &from = i < short_count ? shorts : longs;
		const auto k =
		    static_cast<std::size_t>(d.next(static_cast<std::int64_t>(from.size())));
		sizes.push_back(from[k]);
		from.erase(from.begin() + static_cast<std::ptrdiff_t>(k));
	}
	// Sorting makes drawn, the setup and the question list the sizes in one order, whatever order
	// they were drawn in.
	std::sort(sizes.begin(), sizes.end());
	q.drawn = sizes;
	q.setup = "for n in " + joined(sizes, " ") + "; do head -c $n /dev/zero > f$n; done";
	// The shell's glob lists f* in name order, not numeric order, so f1000 comes before f200.
	// read_refused therefore sorts the sizes itself.
	q.command = "for f in f*; do lee $f >/dev/null 2>&1; echo \"$f $?\"; done";
	q.question = fill(_("lee runs on four files of zeros, of $sizes bytes. Which does it "
	                    "refuse, with a status other than 0? (Their sizes, in any order.)"),
	                  {{"sizes", joined(sizes, ", ")}});
	q.why = _("lee refuses a regular file shorter than 400 bytes, with status 1: the words "
	          "past its end would read as zeros that are not in the file. From 400 bytes on "
	          "the 100 elements are there, and lee prints them.");
}

Found read_refused(const Question &, const Run &r)
{
	std::vector<long long> refused;
	// Each line reads "fSIZE STATUS". A file counts as refused when its status is anything but 0,
	// for example "f396 1".
	static const std::regex line("^f([0-9]+) ([0-9]+)$");
	for (const std::string &l : out_lines(r)) {
		std::smatch m;
		if (std::regex_match(l, m, line) && m.str(2) != "0")
			refused.push_back(std::stoll(m.str(1)));
	}
	std::sort(refused.begin(), refused.end());
	// The answer lists the refused sizes in ascending order, separated by spaces.
	return {{joined(refused, " ")}, without_final_newlines(file_of(r, "out"))};
}

// ---- escribe ------------------------------------------------------------

void escribe_kept(Draw &d, Question &q, bool)
{
	// One draw in four is 0 to 400 bytes, and the rest 401 to 4000. As in draw_array_length, the
	// size draw follows the d.next(4).
	const long long picked = d.next(4) == 0 ? d.next(401) : 401 + d.next(3600);
	q.drawn = {picked};
	// tr turns the zeros from /dev/zero into x's, so any byte that is not an x after the run was
	// written by escribe or added by the file's growth.
	q.setup = "head -c " + std::to_string(picked) + " /dev/zero | tr '\\0' x > datos";
	q.command = "escribe datos";
	q.question = fill(_("datos holds $picked bytes, each an x. How many of its bytes are still "
	                    "x after escribe?"),
	                  {{"picked", std::to_string(picked)}});
	q.why = _("escribe never truncates: the array overwrites bytes 0 to 399, and the stretch "
	          "byte is written at 1024. Every other byte keeps its x; a file shorter than "
	          "1025 bytes grows, with zeros, which are no x.");
}

Found read_kept(const Question &, const Run &r)
{
	const std::string bytes = file_of(r, "datos");
	long long count = 0;
	std::string ranges;
	// Each run of x's is counted whole and then skipped by moving at to its end, so the ranges are
	// maximal. For example, a 500-byte file grown to 1025 bytes with x at 400 to 499 gives
	// "400-499" and 100.
	for (std::size_t at = 0; at < bytes.size(); at++) {
		if (bytes[at] != 'x')
			continue;
		std::size_t end = at;
		while (end + 1 < bytes.size() && bytes[end + 1] == 'x')
			end++;
		count += static_cast<long long>(end - at + 1);
		ranges +=
		    (ranges.empty() ? "" : ", ") + std::to_string(at) + "-" + std::to_string(end);
		at = end;
	}
	const Values values = {{"size", std::to_string(bytes.size())}, {"ranges", ranges}};
	return {{std::to_string(count)},
	        ranges.empty() ? fill(_("datos: $size bytes; no byte is an x"), values)
	                       : fill(_("datos: $size bytes; x at $ranges"), values)};
}

// The answer first, then the descriptors below it taken and perhaps some
// above: a gap below would make the lowest free number another.
void escribe_descriptor(Draw &d, Question &q, bool)
{
	// The free descriptor is from 3 to 8. Every number below it is held, and of the two above it
	// each is held with even chance. The second draw is made only for those two, because the
	// condition stops at the first test that settles it.
	const long long free = 3 + d.next(6);
	q.drawn = {free};
	// drawn[0] is the answer and the rest are the held numbers. For example, free = 5 with 6 held
	// gives drawn {5, 3, 4, 6} and the setup "exec 3</dev/null 4</dev/null 6</dev/null".
	for (long long fd = 3; fd <= 9; fd++)
		if (fd < free || (fd > free && fd <= free + 2 && d.next(2) == 1))
			q.drawn.push_back(fd);
	std::string held;
	for (std::size_t i = 1; i < q.drawn.size(); i++)
		held += " " + std::to_string(q.drawn[i]) + "</dev/null";
	// When free is 3 and nothing above it is held, there is no exec line at all.
	q.setup = held.empty() ? "" : "exec" + held;
	q.command = "strace -o traza escribe datos";
	q.question = _("Which descriptor does escribe give mmap for datos, as its fifth argument?");
	q.why = _("open returns the lowest descriptor number not in use. escribe starts with 0, 1 "
	          "and 2 and whatever else the shell held open (the exec lines); the lowest number "
	          "left is the file's, and mmap maps the file through it.");
}

Found read_descriptor(const Question &, const Run &r)
{
	std::string opened;
	// The evidence keeps the last open of datos seen before the mapping. The answer is taken from
	// the first shared mmap, whose fifth argument (index 4) is the descriptor.
	for (const Call &c : own_part(traced(r))) {
		if (c.is("open") && c.quoted() == "datos")
			opened = c.line(false);
		if (c.is("mmap") && c.args.find("MAP_SHARED") != std::string::npos)
			return {{c.argument(4)}, opened + "\n" + c.line(false)};
	}
	return {};
}

// ---- vigila -------------------------------------------------------------

// Setups of vigila's FIFOs and its operands. The shell holds a FIFO open
// for writing through $a (p1) and $b (p2), so that an empty one is not
// ready; a writer that opens and closes it makes it ready with no data.
struct Fifos {
	// setup is a template: fill() replaces $a and $b with the descriptor numbers each question
	// picks. operands are vigila's arguments as typed.
	const char *setup, *operands;
};
// drawn stores an index into this table, so reordering or inserting rows changes the setup behind
// every existing seed and digest.
const std::vector<Fifos> fifos = {
    {"mkfifo p1 p2\nexec $a<>p1 $b<>p2\necho hola >&$b", "p1 p2"},
    {"mkfifo p1 p2\nexec $a<>p1 $b<>p2\necho hola >&$a", "p1 p2"},
    {"mkfifo p1 p2\nexec $a<>p1 $b<>p2\necho uno >&$a; echo dos >&$b", "p1 p2"},
    {"mkfifo p1 p2\nexec $a<>p1 $b<>p2\necho uno >&$a; echo dos >&$b", "p2 p1"},
    {"mkfifo p1 p2\nexec $a<>p1\n(: > p2) &", "p1 p2"},
    {"mkfifo p1 p2\nexec $b<>p2\n(: > p1) &", "p1 p2"},
    {"mkfifo p1\nexec $a<>p1\necho hola >&$a", "p1 p1"},
    {"mkfifo p1\nexec $a<>p1\ntouch datos", "p1 datos"},
    {"mkfifo p1\nexec $a<>p1", "/dev/null p1"},
};

// Marked with N_ for translation and translated with _ where it is used, since a static string
// cannot be translated when it is initialised.
const char *const why_select =
    N_("The shell holds each FIFO open for writing (the exec line's <>), so an empty one "
       "shows no end "
       "of file and is not ready. One with data is ready; so is one whose last writer closed "
       "it, data or not (a reader would see end of file); a regular file, or /dev/null, "
       "always is. ret counts the ready descriptors, a path given twice is two, and the "
       "ready paths are named in the order given.");

void vigila_line(Draw &d, Question &q, bool)
{
	const auto s = d.next(static_cast<std::int64_t>(fifos.size()));
	const Fifos &f = fifos[static_cast<std::size_t>(s)];
	q.drawn = {s};
	// Here the shell holds the FIFOs on descriptors 3 and 4.
	q.setup = fill(f.setup, {{"a", "3"}, {"b", "4"}});
	q.command = std::string("vigila ") + f.operands;
	q.question = _("What line does vigila print?");
	q.why = _(why_select);
}

Found read_vigila_line(const Question &, const Run &r)
{
	const std::string line = first_line(r);
	const std::size_t ret = line.find("ret=");
	// Two answers are accepted: the whole line, or the part from "ret=" on. If there is no "ret=",
	// the second is empty.
	return {{line, ret == std::string::npos ? "" : line.substr(ret)},
	        without_final_newlines(file_of(r, "out"))};
}

// Descriptors held below vigila's own, and the FIFOs held high, above them.
void vigila_ready(Draw &d, Question &q, bool)
{
	const auto s = d.next(static_cast<std::int64_t>(fifos.size()));
	const Fifos &f = fifos[static_cast<std::size_t>(s)];
	// From 0 to 3 descriptors, 3 to 2 + below, are held on /dev/null, and the FIFOs sit at 8 and
	// 9. The FIFOs therefore never take the low numbers that vigila's own opens get.
	const long long below = d.next(4);
	q.drawn = {s, below};
	std::string held;
	for (long long fd = 3; fd < 3 + below; fd++)
		held += " " + std::to_string(fd) + "</dev/null";
	q.setup =
	    (held.empty() ? "" : "exec" + held + "\n") + fill(f.setup, {{"a", "8"}, {"b", "9"}});
	q.command = std::string("strace -o traza vigila ") + f.operands;
	q.question = _("Which descriptors does select find ready? (The numbers after in, in what "
	               "it returns.)");
	q.why = std::string(_("vigila's two opens take the two lowest descriptor numbers not in "
	                      "use, above those the shell holds open; select gives back, after "
	                      "in, those that are ready.")) +
	        " " + _(why_select);
}

Found read_ready(const Question &, const Run &r)
{
	std::string evidence;
	// Every open is kept as evidence. The answer comes from the first select whose result lists
	// "in [...]".
	for (const Call &c : own_part(traced(r))) {
		if (c.is("open"))
			evidence += c.line(false) + "\n";
		const std::size_t in = c.rest.find("in [");
		if (!c.is("select") || in == std::string::npos)
			continue;
		// The text between "in [" and the next "]" is put into the numbers form by canonical(). If
		// that gives nothing, the answer is empty. For example, "(in [3 4])" yields the text "3
		// 4".
		const std::string ready = c.rest.substr(in + 4, c.rest.find(']', in) - in - 4);
		return {{canonical(Form::numbers, ready).value_or("")}, evidence + c.line(false)};
	}
	return {};
}

std::string select_picture(const Question &, const Run &r)
{
	return picture_select(traced(r), false, {}, glyphs());
}

const std::vector<std::string> words = {"hola",  "uno",   "dos",   "tres",
                                        "datos", "mundo", "adios", "fin"};

void vigila_left(Draw &d, Question &q, bool)
{
	// fifo is 1 or 2 and picks descriptor 3 or 4, the two that the exec line holds. first indexes
	// the eight words, and second can also be 8, which means that no second line is written.
	const long long fifo = 1 + d.next(2), first = d.next(8), second = d.next(9);
	q.drawn = {fifo, first, second};
	const std::string fd = std::to_string(2 + fifo);
	q.setup = "mkfifo p1 p2\nexec 3<>p1 4<>p2\necho " + words[static_cast<std::size_t>(first)] +
	          " >&" + fd;
	if (second < 8)
		q.setup += "; echo " + words[static_cast<std::size_t>(second)] + " >&" + fd;
	// The shell's read runs after vigila, in the same shell, and reads from the same descriptor
	// that the setup wrote to.
	q.command = "vigila p1 p2; read palabra <&" + fd + "; echo \"$palabra\"";
	q.question = fill(_("After vigila, the shell reads one line from p$fifo. What does echo "
	                    "print?"),
	                  {{"fifo", std::to_string(fifo)}});
	q.why = _("select only says that a descriptor is ready: it reads nothing. The data stays "
	          "in the FIFO, and the shell's read takes its first line, as it was written.");
}

Found read_left(const Question &, const Run &r)
{
	const std::vector<std::string> lines = out_lines(r);
	// Line one is vigila's own output and line two is echo's, so fewer than two lines give an
	// empty answer.
	return {{lines.size() < 2 ? "" : lines[1]}, without_final_newlines(file_of(r, "out"))};
}

// ---- hereda -------------------------------------------------------------

// Files of 0 to 15 bytes: three or fewer leave nothing after the first
// read, twelve or more fill all four.
void draw_letters(Draw &d, Question &q)
{
	// r is from 0 to 15, and the file is made of the first r letters of a 15-letter string, so r =
	// 0 makes an empty file.
	const long long r = d.next(16);
	q.drawn = {r};
	q.setup = "printf '" +
	          std::string("abcdefghijklmno").substr(0, static_cast<std::size_t>(r)) +
	          "' > letras";
	// The output goes through cat, so hereda writes to a pipe rather than a terminal, as the
	// three-part pipeline in script() expects.
	q.command = "hereda letras | cat";
}

// The counts after Leyo, line by line in the order printed.
std::vector<long long> counts(const Run &r)
{
	std::vector<long long> found;
	// One count per matching line. A negative count is accepted, so a failed read still shows as a
	// line.
	static const std::regex leyo(" Leyo (-?[0-9]+) bytes");
	for (const std::string &line : out_lines(r)) {
		std::smatch m;
		if (std::regex_search(line, m, leyo))
			found.push_back(std::stoll(m.str(1)));
	}
	return found;
}

void hereda_counts(Draw &d, Question &q, bool)
{
	draw_letters(d, q);
	q.question = fill(_("letras holds $r bytes. What counts (after Leyo) do the three lines "
	                    "after the first show? (In any order.)"),
	                  {{"r", std::to_string(q.drawn[0])}});
	q.why = _("Parent and child share one file offset: after the first read each read goes on "
	          "where the last one, in either process, stopped, so the three take the rest in "
	          "pieces of at most 3, in whatever order they run. At the end of the file a read "
	          "returns 0.");
}

Found read_counts(const Question &, const Run &r)
{
	std::vector<long long> c = counts(r);
	// Exactly four counts are needed, the first read's and the three after it. The first is
	// dropped and the rest are sorted, so any order is accepted. For example, r = 7 gives 3 3 1 0
	// and the answer "0 1 3".
	if (c.size() != 4)
		return {};
	c.erase(c.begin());
	std::sort(c.begin(), c.end());
	return {{joined(c, " ")}, without_final_newlines(file_of(r, "out"))};
}

void hereda_total(Draw &d, Question &q, bool)
{
	draw_letters(d, q);
	q.question = fill(_("letras holds $r bytes. How many bytes do hereda's four reads take in "
	                    "all?"),
	                  {{"r", std::to_string(q.drawn[0])}});
	q.why = _("The four reads share one file offset, so no byte is read twice: together they "
	          "take the file's first 12 bytes at most, 3 at a time, however the two processes "
	          "take turns.");
}

Found read_total(const Question &, const Run &r)
{
	const std::vector<long long> c = counts(r);
	long long total = 0;
	// Negative counts add nothing to the total. For example, r = 7 gives 7 and r = 15 gives 12.
	for (const long long n : c)
		total += std::max(n, 0LL);
	if (c.size() != 4)
		return {};
	return {{std::to_string(total)}, without_final_newlines(file_of(r, "out"))};
}

// Eight four-letter words, matching the d.next(8) in hereda_text.
const std::vector<std::string> hereda_words = {"hola", "gato", "casa", "mesa",
                                               "pato", "luna", "nube", "vaca"};

// A zero byte after one, two or three of a word's letters.
void hereda_text(Draw &d, Question &q, bool)
{
	// zero_at is from 1 to 3. Only 1 and 2 put a zero byte among the first three bytes, so a third
	// of the draws show three letters.
	const long long word = d.next(8), zero_at = 1 + d.next(3);
	q.drawn = {word, zero_at};
	const std::string &w = hereda_words[static_cast<std::size_t>(word)];
	const auto z = static_cast<std::size_t>(zero_at);
	// For example, "gato" with zero_at = 1 writes g, a zero byte, "ato" and then "xyz", and the
	// line shows "g". With zero_at = 3 no zero byte is written, and it shows "gat".
	q.setup =
	    "printf '" + w.substr(0, z) + (z < 3 ? "\\0" : "") + w.substr(z) + "xyz' > letras";
	q.command = "hereda letras | cat";
	q.question = _("What text does the first line show between < and >?");
	q.why =
	    _("The first read takes 3 bytes and puts a zero byte after them, which makes them a "
	      "string; the line prints that string, which a zero byte among the three ends early, "
	      "while the count still says 3.");
}

Found read_text(const Question &, const Run &r)
{
	const std::string line = first_line(r);
	// The line must end with '>'. Two answers are accepted: the text with its brackets, and the
	// text between them.
	const std::size_t open = line.find('<');
	if (open == std::string::npos || !line.ends_with(">"))
		return {};
	// od's first line shows the file's first three bytes as characters, with the zero byte as \0.
	return {{line.substr(open), line.substr(open + 1, line.size() - open - 2)},
	        line + "\n" + captured("od -A d -c -N 3 letras | head -n 1", r.folder)};
}

// ---- hole ---------------------------------------------------------------

// A quarter of the bytes asked lie in the hole, so that a zero byte is not
// most answers.
void hole_byte(Draw &d, Question &q, bool)
{
	const long long letter = d.next(20);
	// letter is drawn first, always, and then the quarter test. A hole offset is from 10 to 39.
	// Otherwise letter gives 0 to 9, or 40 to 49 once shifted by 30: letter = 13 gives offset 43.
	q.drawn = {d.next(4) == 0 ? 10 + d.next(30) : (letter < 10 ? letter : 30 + letter)};
	q.command = "hole hueco";
	q.question = fill(_("What is byte $offset of hueco? (A letter, or 0 for a zero byte.)"),
	                  {{"offset", std::to_string(q.drawn[0])}});
	q.why =
	    _("Bytes 0 to 9 are abcdefghij and 40 to 49 ABCDEFGHIJ. The seek to 40 wrote nothing: "
	      "bytes 10 to 39 are a hole, which reads as zero bytes.");
}

Found read_byte(const Question &q, const Run &r)
{
	const std::string bytes = file_of(r, "hueco");
	const auto k = static_cast<std::size_t>(q.drawn[0]);
	// An offset beyond the file's end gives no answer.
	if (k >= bytes.size())
		return {};
	// The byte is quoted as a character and put into the same form as a typed answer, so 'E' and a
	// zero byte compare with what the student gives.
	const std::optional<std::string> b =
	    canonical(Form::byte, "'" + std::string(1, bytes[k]) + "'");
	return {{b.value_or("")}, captured("od -A d -c hueco", r.folder)};
}

// Another name for the file hole cuts, or a copy of it, which keeps its
// length: a quarter of the draws are names.
void hole_link(Draw &d, Question &q, bool)
{
	// The length is from 0 to 3999, and values of 50 or more move up by one, so it runs 0 to 49
	// and 51 to 4000. It is never 50, the length the hint gives for the file hole writes.
	long long picked = d.next(4000);
	picked += picked >= 50 ? 1 : 0;
	// how 0 is a hard link and how 1 a symbolic link; 2 to 7 are copies, three quarters of the
	// draws.
	const long long how = d.next(8);
	q.drawn = {picked, how};
	q.setup = "head -c " + std::to_string(picked) + " /dev/urandom > copia\n" +
	          (how == 0   ? "ln copia hueco"
	           : how == 1 ? "ln -s copia hueco"
	                      : "cp copia hueco");
	q.command = "hole hueco";
	q.question = fill(_("copia holds $picked bytes. How many bytes long is copia after hole?"),
	                  {{"picked", std::to_string(picked)}});
	q.why = _("creat opens an existing file and cuts it to 0 bytes. A hard link or a symbolic "
	          "link is another name for copia's own file, which hole cuts and fills with 50 "
	          "bytes; a copy is a file of its own, and copia keeps its length.");
}

std::string link_target(const std::string &path)
{
	char target[4096];
	// readlink does not add a terminating zero, so the string is built from the returned length.
	// "?" stands for a link that cannot be read.
	const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
	return n < 0 ? "?" : std::string(target, static_cast<std::size_t>(n));
}

std::string named(const Run &r, const std::string &name)
{
	struct stat st = {};
	// lstat describes a symbolic link itself rather than its target. A missing name is shown as
	// "-".
	if (lstat((r.folder + "/" + name).c_str(), &st) != 0)
		return name + ": -";
	if (S_ISLNK(st.st_mode))
		return fill(_("$name: a symbolic link to $target"),
		            {{"name", name}, {"target", link_target(r.folder + "/" + name)}});
	return fill(_("$name: $size bytes, i-node $inode"), {{"name", name},
	                                                     {"size", std::to_string(st.st_size)},
	                                                     {"inode", std::to_string(st.st_ino)}});
}

Found read_link_size(const Question &, const Run &r)
{
	// The answer is copia's size. The evidence shows both names, and for a hard link their equal
	// i-node numbers.
	const Found f = size_found(r, "copia");
	return {f.said, named(r, "copia") + "\n" + named(r, "hueco")};
}

void hole_zeros(Draw &d, Question &q, bool)
{
	// The offset is from 0 to 49, so it can start inside the written letters, inside the hole, or
	// after it.
	q.drawn = {d.next(50)};
	q.command = "hole hueco";
	q.question = fill(_("How many zero bytes does hueco hold from offset $offset to its end?"),
	                  {{"offset", std::to_string(q.drawn[0])}});
	q.why = _("hole writes bytes 0 to 9 and 40 to 49; the seek to 40 skipped 10 to 39, a hole "
	          "that reads as 30 zero bytes.");
}

Found read_zeros(const Question &q, const Run &r)
{
	const std::string bytes = file_of(r, "hueco");
	if (bytes.empty())
		return {};
	// The start is clamped to the file's size, so an offset past the end counts no zeros instead
	// of reading out of range. An empty file gives no answer.
	const auto from = std::min(static_cast<std::size_t>(q.drawn[0]), bytes.size());
	const auto zeros =
	    std::count(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), '\0');
	return {{std::to_string(zeros)}, captured("od -A d -c hueco", r.folder)};
}

// ---- inodos -------------------------------------------------------------

// Up to five entries, one of them perhaps a folder with entries of its own
// (not inodos's to list) and one perhaps hidden (inodos lists it).
void inodos_lines(Draw &d, Question &q, bool)
{
	// entries is from 0 to 5. The sub-folder draw happens only when there is at least one entry,
	// and the hidden-file draw only when a slot is still left, so the draws used depend on earlier
	// values.
	const long long entries = d.next(6);
	const long long folder = entries > 0 ? d.next(2) : 0;
	const long long hidden = entries - folder > 0 ? d.next(2) : 0;
	q.drawn = {entries, folder, hidden};
	q.setup = "mkdir carpeta";
	if (folder == 1)
		q.setup += "\nmkdir carpeta/sub\ntouch carpeta/sub/a carpeta/sub/b";
	std::string names;
	// The plain files take the slots left, f1 upwards. For example, entries = 3 with folder and
	// hidden both 1 gives sub, f1 and .oculto.
	for (long long i = 1; i <= entries - folder - hidden; i++)
		names += " carpeta/f" + std::to_string(i);
	names += hidden == 1 ? " carpeta/.oculto" : "";
	// With no names to touch, the touch line is left out, so the setup does not run touch with no
	// operands.
	q.setup += names.empty() ? "" : "\ntouch" + names;
	q.command = "inodos carpeta";
	q.question = _("How many lines does inodos print?");
	q.why = _("One line per entry of the folder itself, a hidden name (.oculto) included; "
	          "what a folder inside it holds has entries of its own, not its. Every folder "
	          "has two entries besides: . (itself) and .. (its parent).");
}

Found read_lines(const Question &, const Run &r)
{
	// Every line of output counts, whatever it says.
	return {{std::to_string(out_lines(r).size())}, without_final_newlines(file_of(r, "out"))};
}

// Four names, enough for the largest files count that callers pass, 1 + d.next(4).
const char *const file_names[] = {"uno", "dos", "tres", "cuatro"};

// Files, up to hard links to the first, and perhaps a symbolic link to
// one of them.
void draw_links(Draw &d, Question &q, long long files, long long hard_up_to, const char *target)
{
	// hard is from 0 to hard_up_to and symbolic is 0 or 1, drawn after files.
	const long long hard = d.next(hard_up_to + 1), symbolic = d.next(2);
	q.drawn = {files, hard, symbolic};
	q.setup = "mkdir carpeta\ntouch";
	for (long long i = 0; i < files; i++)
		q.setup += std::string(" carpeta/") + file_names[i];
	// Every hard link names uno, as enlace1, enlace2 and so on.
	for (long long i = 1; i <= hard; i++)
		q.setup += "\nln carpeta/uno carpeta/enlace" + std::to_string(i);
	// The link's target is written relative to carpeta, where the link lives. Without a target
	// given, it points to the last file made.
	if (symbolic == 1)
		q.setup += std::string("\nln -s ") +
		           (target != nullptr ? target : file_names[files - 1]) +
		           " carpeta/simbolico";
	q.command = "inodos carpeta";
}

void inodos_links(Draw &d, Question &q, bool)
{
	// From 1 to 4 files and up to 2 hard links. Each name shares uno's inode or has its own.
	draw_links(d, q, 1 + d.next(4), 2, nullptr);
	q.question = _("How many different inode numbers does inodos show?");
	q.why = _("A hard link is one more name for the same inode, so it adds no number; a "
	          "symbolic link is a small file of its own, with an inode of its own. ., .. and "
	          "each file have one each.");
}

std::vector<std::pair<std::string, std::string>> entries(const Run &r)
{
	std::vector<std::pair<std::string, std::string>> found; // inode, name
	// A line counts only in the form "i-node NUMBER, NAME"; other lines are skipped.
	static const std::regex entry("^i-node ([0-9]+), (.*)$");
	for (const std::string &line : out_lines(r)) {
		std::smatch m;
		if (std::regex_match(line, m, entry))
			found.emplace_back(m.str(1), m.str(2));
	}
	return found;
}

Found read_inodes(const Question &, const Run &r)
{
	// Inode numbers are compared as the strings printed, so each distinct one is counted once.
	std::set<std::string> inodes;
	for (const auto &[inode, name] : entries(r))
		inodes.insert(inode);
	return {{std::to_string(inodes.size())}, without_final_newlines(file_of(r, "out"))};
}

void inodos_names(Draw &d, Question &q, bool)
{
	// Two files, uno and dos, up to three hard links to uno, and a symbolic link, if any, to uno.
	draw_links(d, q, 2, 3, "uno");
	q.question = _("How many of the names inodos shows carry uno's inode number, uno's own "
	               "included?");
	q.why = _("ln makes a hard link: one more entry that names uno's inode. ln -s makes a "
	          "symbolic link, a small file of its own, whose entry names another inode.");
}

Found read_names(const Question &, const Run &r)
{
	const auto found = entries(r);
	std::string inode;
	// The inode is the one shown on the last entry named uno. If there is none, there is no
	// answer.
	for (const auto &[i, name] : found)
		inode = name == "uno" ? i : inode;
	if (inode.empty())
		return {};
	// The count includes uno itself. For example, two hard links give 3, and the symbolic link,
	// with an inode of its own, adds nothing.
	const auto same = std::count_if(found.begin(), found.end(), [&](const auto &e) {
		return e.first == inode;
	});
	return {{std::to_string(same)}, without_final_newlines(file_of(r, "out"))};
}

} // namespace

const std::vector<Kind> &kinds()
{
	// Each row gives the kind's name, its program, a flag (true exactly on the three rows whose
	// command runs strace), the answer's form, a hint marked for translation, and its draw, reader
	// and picture, the last possibly null. There are three rows for each of the seven programs.
	// Row order does not affect draws, since draw_quiz sorts by name.
	static const std::vector<Kind> table = {
	    {"graba_length", "graba", false, Form::number, N_("a number of bytes"), graba_length,
	     read_datos_size, array_picture},
	    {"graba_offset", "graba", false, Form::number, N_("an offset in bytes"), graba_offset,
	     read_offset, array_picture},
	    {"graba_write_number", "graba", true, Form::number, N_("the number of a write call"),
	     graba_write_number, read_write_number, nullptr},
	    {"lee_line", "lee", false, Form::number, N_("a line number"), lee_line, read_line_of,
	     nullptr},
	    {"lee_refuses", "lee", false, Form::numbers, N_("the files' sizes, as numbers"),
	     lee_refuses, read_refused, nullptr},
	    {"lee_word", "lee", false, Form::number, N_("a number"), lee_word, read_word, nullptr},
	    {"escribe_descriptor", "escribe", true, Form::number, N_("a descriptor number"),
	     escribe_descriptor, read_descriptor, nullptr},
	    {"escribe_kept", "escribe", false, Form::number, N_("a number of bytes"), escribe_kept,
	     read_kept, array_picture},
	    {"escribe_length", "escribe", false, Form::number, N_("a number of bytes"),
	     escribe_length, read_datos_size, array_picture},
	    {"vigila_left", "vigila", false, Form::line, N_("the word echo prints"), vigila_left,
	     read_left, nullptr},
	    {"vigila_line", "vigila", false, Form::line, N_("the line vigila prints"), vigila_line,
	     read_vigila_line, nullptr},
	    {"vigila_ready", "vigila", true, Form::numbers, N_("descriptor numbers"), vigila_ready,
	     read_ready, select_picture},
	    {"hereda_counts", "hereda", false, Form::numbers, N_("three numbers"), hereda_counts,
	     read_counts, nullptr},
	    {"hereda_text", "hereda", false, Form::line, N_("the text between < and >"),
	     hereda_text, read_text, nullptr},
	    {"hereda_total", "hereda", false, Form::number, N_("a number of bytes"), hereda_total,
	     read_total, nullptr},
	    {"hole_byte", "hole", false, Form::byte,
	     N_("a byte: a letter, or 0 for a zero byte ('E' and '\\0' will do too)"), hole_byte,
	     read_byte, hole_picture},
	    {"hole_link", "hole", false, Form::number, N_("a number of bytes"), hole_link,
	     read_link_size, hole_picture},
	    {"hole_zeros", "hole", false, Form::number, N_("a number of bytes"), hole_zeros,
	     read_zeros, hole_picture},
	    {"inodos_lines", "inodos", false, Form::number, N_("a number of lines"), inodos_lines,
	     read_lines, names_picture},
	    {"inodos_links", "inodos", false, Form::number, N_("a number of inode numbers"),
	     inodos_links, read_inodes, names_picture},
	    {"inodos_names", "inodos", false, Form::number, N_("a number of names"), inodos_names,
	     read_names, names_picture},
	};
	return table;
}

std::vector<Question> draw_quiz(std::uint64_t seed, bool little_endian,
                                const std::vector<Kind> &table)
{
	std::vector<Question> quiz;
	// Programs are taken in the order programs() gives, one question each. A program with no kinds
	// is skipped.
	for (const char *program : programs()) {
		std::vector<const Kind *> its;
		for (const Kind &k : table)
			if (std::string_view(k.program) == program)
				its.push_back(&k);
		if (its.empty())
			continue;
		// Sorting by name makes the choice independent of where rows sit in the table.
		std::sort(its.begin(), its.end(), [](const Kind *a, const Kind *b) {
			return std::string_view(a->name) < std::string_view(b->name);
		});
		// The choice uses a stream keyed by the program, and the values a stream keyed by the
		// kind's name. A new kind for one program changes only that program's choices, and a
		// kind's values stay the same whichever other kinds exist.
		Draw which(seed, program);
		const Kind *chosen = its[static_cast<std::size_t>(
		    which.next(static_cast<std::int64_t>(its.size())))];
		Question q;
		q.kind = chosen;
		Draw d(seed, chosen->name);
		chosen->draw(d, q, little_endian);
		quiz.push_back(std::move(q));
	}
	return quiz;
}

namespace
{

// The setup, which must succeed, and the command share one shell, as they
// would typed. /bin/sh may have no pipefail: a pipeline's first command
// leaves its own status in a file, so that a signal that ended it is seen.
std::string script(const Question &q)
{
	// A failing setup exits with 125, which run_question reports as the setup failing and not as
	// the command's fault.
	std::string s = q.setup.empty() ? "" : "{\n" + q.setup + "\n} || exit 125\n";
	// Only the first " | " splits the command. The part after it, including any further pipes, is
	// run as one piece.
	const std::size_t bar = q.command.find(" | ");
	if (bar == std::string::npos)
		return s + "{ " + q.command + "\n} >out 2>err\n";
	// For example, "hereda letras | cat" becomes "{ hereda letras; echo $? >.first; } 2>err | cat
	// >out 2>>err". The first command's status wins when it is not 0; otherwise the last command's
	// status is used.
	return s + "{ " + q.command.substr(0, bar) + "; echo $? >.first; } 2>err | " +
	       q.command.substr(bar + 3) +
	       " >out 2>>err\nlast=$?\nfirst=$(cat .first)\n[ \"$first\" -eq 0 ] || exit "
	       "\"$first\"\n"
	       "exit $last\n";
}

} // namespace

Run run_question(const Question &q, const std::string &folder)
{
	const Ran r = run({.argv = {"/bin/sh", "-c", script(q)}, .cwd = folder});
	// Any status outside those below, such as 1 from lee refusing a file, is an ordinary result
	// that the readers look at.
	Run got{folder, r.status};
	if (r.status == 125) {
		got.failed = _("the setup failed");
	} else if (r.status == 126 || r.status == 127 || r.status > 128) {
		const std::string said = read_bytes(folder + "/err");
		got.failed = fill(_("$command did not run (status $status): $said"),
		                  {{"command", q.command},
		                   {"status", std::to_string(r.status)},
		                   {"said", said.substr(0, said.find('\n'))}});
	}
	return got;
}

std::string digest(const Question &q)
{
	// Not the setup, which spells lee's bytes in this machine's order.
	std::string text = std::string(q.kind->name) + "\n" + q.command + "\n";
	// Each drawn value is followed by a space, so {1, 23} and {12, 3} hash differently.
	for (const long long n : q.drawn)
		text += std::to_string(n) + " ";
	return hex32(fnv1a64(text));
}

std::string kinds_digest(const std::vector<Kind> &table)
{
	std::vector<std::string> names;
	names.reserve(table.size());
	for (const Kind &k : table)
		names.emplace_back(k.name);
	// The names are sorted, so the digest changes only when a kind is added, removed or renamed,
	// not when rows move.
	std::sort(names.begin(), names.end());
	std::string text;
	for (const std::string &n : names)
		text += n + "\n";
	return hex32(fnv1a64(text));
}
