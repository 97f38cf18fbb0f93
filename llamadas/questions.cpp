// SPDX-License-Identifier: ISC
// The fourteen kinds of question, two on each program. Each draws its setup
// from the seed in the shell quiz's order, so that a seed asks what it
// always asked; each reads its answer from what the run left.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <set>
#include <sstream>

#include "questions.hpp"

#include "files.hpp"
#include "process.hpp"
#include "text.hpp"

std::int64_t Draw::next(std::int64_t n)
{
	state = (state * 1103515245 + 12345) % 2147483648;
	return state / 65536 % n;
}

namespace
{

template <typename T> const T &pick(Draw &d, const std::vector<T> &from)
{
	return from[static_cast<std::size_t>(d.next(static_cast<std::int64_t>(from.size())))];
}

std::string without_final_newlines(std::string text)
{
	while (!text.empty() && text.back() == '\n')
		text.pop_back();
	return text;
}

std::string captured(const std::string &command, const std::string &folder)
{
	return without_final_newlines(run({.argv = {"/bin/sh", "-c", command},
	                                   .cwd = folder,
	                                   .out = Sink::capture,
	                                   .err = Sink::null})
	                                  .out);
}

const char *const why_length_graba =
    N_("graba never truncates. It writes a zero byte at offset 1024, so a shorter file grows to "
       "1025 bytes and a longer one keeps its length; the array overwrites bytes 0 to 399.");

void graba_length(Draw &d, Question &q, bool)
{
	const int picked = pick<int>(d, {0, 10, 600, 1024, 2000, 4096});
	q.setup = "head -c " + std::to_string(picked) + " /dev/urandom > datos";
	q.command = "graba datos";
	q.question = fill(_("datos holds $picked bytes. How many bytes long is it after graba?"),
	                  {{"picked", std::to_string(picked)}});
	q.why = _(why_length_graba);
	q.k = picked;
}

void graba_writes(Draw &, Question &q, bool)
{
	q.command = "strace -o traza -e trace=write graba datos";
	q.question = _("How many write calls does graba make on the file (descriptor 3)?");
	q.why = _("One write of the stretch byte, then one 4-byte write per element, 100 of them: "
	          "nothing is gathered into a larger write.");
}

void lee_word(Draw &d, Question &q, bool little_endian)
{
	q.k = d.next(100);
	const long long picked = pick<long long>(d, {-1, -2, -10000, 256, 65535, 16777216});
	// The four bytes in the host's order, so that every machine asks the same.
	const auto u = static_cast<unsigned long long>(picked) & 0xffffffffULL;
	std::string bytes;
	for (int i = 0; i < 4; i++) {
		const int shift = 8 * (little_endian ? i : 3 - i);
		char octal[8];
		std::snprintf(octal, sizeof octal, "\\%03llo", (u >> shift) & 255);
		bytes += octal;
	}
	q.setup = "graba datos >/dev/null\nprintf '" + bytes +
	          "' | dd of=datos bs=1 seek=" + std::to_string(4 * q.k) +
	          " conv=notrunc status=none";
	q.command = "lee datos";
	const Values k = {{"k", std::to_string(q.k)}};
	q.question = fill(_("What number does lee print for a[$k]?"), k);
	q.why = fill(
	    little_endian
	        ? _("a[$k] is the 4 bytes at offset 4 x $k read as one signed 32-bit integer in "
	            "this machine's byte order, least significant byte first (little-endian): "
	            "ff ff ff ff is -1, and 00 01 00 00 is 256.")
	        : _("a[$k] is the 4 bytes at offset 4 x $k read as one signed 32-bit integer in "
	            "this machine's byte order, most significant byte first (big-endian): ff ff "
	            "ff ff is -1, and 00 00 01 00 is 256."),
	    k);
}

void lee_short(Draw &d, Question &q, bool)
{
	const int picked = pick<int>(d, {0, 100, 399, 400, 1000});
	q.setup = "head -c " + std::to_string(picked) + " /dev/zero > corto";
	q.command = "lee corto";
	q.question = fill(_("corto holds $picked zero bytes. What exit status does lee end with?"),
	                  {{"picked", std::to_string(picked)}});
	q.why = _(
	    "lee refuses a regular file shorter than 400 bytes, with status 1: the words past its "
	    "end would read as zeros that are not in the file. From 400 bytes on the 100 "
	    "elements are there, and lee prints them.");
}

void escribe_length(Draw &d, Question &q, bool little_endian)
{
	graba_length(d, q, little_endian);
	q.command = "escribe datos";
	q.question = fill(_("datos holds $picked bytes. How many bytes long is it after escribe?"),
	                  {{"picked", std::to_string(q.k)}});
	q.why =
	    _("escribe prepares the file as graba does and never truncates: the zero byte at "
	      "offset 1024 makes a shorter file 1025 bytes long, so that the whole mapped window "
	      "lies inside it; a longer file keeps its length.");
}

void escribe_writes(Draw &d, Question &q, bool little_endian)
{
	graba_writes(d, q, little_endian);
	q.command = "strace -o traza -e trace=write escribe datos";
	q.question = _("How many write calls does escribe make on the file (descriptor 3)?");
	q.why =
	    _("Only the stretch byte is written with write. The array is stored into memory, into "
	      "a shared mapping of the file, which carries it to the file: no call at all.");
}

// The six setups of vigila's two FIFOs: the shell holds each open for
// writing, so that an empty one is not ready.
struct VigilaSetup {
	const char *name, *setup, *command;
};
const std::vector<VigilaSetup> vigila_setups = {
    {"data2", "mkfifo p1 p2\nexec 3<>p1 4<>p2\necho hola >&4", "vigila p1 p2"},
    {"data1", "mkfifo p1 p2\nexec 3<>p1 4<>p2\necho hola >&3", "vigila p1 p2"},
    {"both", "mkfifo p1 p2\nexec 3<>p1 4<>p2\necho uno >&3; echo dos >&4", "vigila p1 p2"},
    {"closes", "mkfifo p1 p2\nexec 3<>p1\n(: > p2) &", "vigila p1 p2"},
    {"twice", "mkfifo p1\nexec 3<>p1\necho hola >&3", "vigila p1 p1"},
    {"regular", "mkfifo p1\nexec 3<>p1\ntouch datos", "vigila p1 datos"},
};

void vigila_setup(Draw &d, Question &q)
{
	const VigilaSetup &s = pick(d, vigila_setups);
	q.vigila_setup = s.name;
	q.setup = s.setup;
	q.command = s.command;
	q.why =
	    _("The shell holds each FIFO open for writing (exec 3<>p1), so an empty one shows no "
	      "end of file and is not ready. One with data is ready; so is one whose last writer "
	      "closed it, data or not (a reader would see end of file); a regular file always is. "
	      "ret counts the ready descriptors, and a path given twice is two descriptors.");
}

void vigila_line(Draw &d, Question &q, bool)
{
	vigila_setup(d, q);
	q.question = _("What line does vigila print?");
	q.form = Form::line;
}

void vigila_count(Draw &d, Question &q, bool)
{
	vigila_setup(d, q);
	q.question = _("What number does vigila print after ret=?");
}

void hereda_counts(Draw &d, Question &q, bool)
{
	const std::int64_t r = d.next(13);
	q.setup = "printf '" + std::string("abcdefghijkl").substr(0, static_cast<std::size_t>(r)) +
	          "' > letras";
	q.command = "hereda letras | cat";
	q.question =
	    fill(_("letras holds $r bytes. What counts (after Leyo) do the three lines after "
	           "the first show, in increasing order?"),
	         {{"r", std::to_string(r)}});
	q.form = Form::list;
	q.why = _("Parent and child share one file offset: after the first read each read goes on "
	          "where the last one, in either process, stopped, so the three take the rest in "
	          "pieces of at most 3, in whatever order they run. At the end of the file a read "
	          "returns 0.");
}

void hereda_text(Draw &d, Question &q, bool)
{
	const std::string picked =
	    pick<std::string>(d, {"ab\\0cdefghijk", "a\\0bcdefghijk", "abcdefghijkl", "xy\\0z"});
	q.setup = "printf '" + picked + "' > letras";
	q.command = "hereda letras | cat";
	q.question = _("What text does the first line show between < and >?");
	q.form = Form::line;
	q.why =
	    _("The first read takes 3 bytes and puts a zero byte after them, which makes them a "
	      "string; the line prints that string, which a zero byte among the three ends early, "
	      "while the count still says 3.");
}

void hole_length(Draw &d, Question &q, bool)
{
	const int picked = pick<int>(d, {0, 10, 45, 100, 4096});
	q.setup = "head -c " + std::to_string(picked) + " /dev/urandom > hueco";
	q.command = "hole hueco";
	q.question = fill(_("hueco holds $picked bytes. How many bytes long is it after hole?"),
	                  {{"picked", std::to_string(picked)}});
	q.why =
	    _("hole creates the file with creat, which first cuts an existing one to 0 bytes; then "
	      "10 bytes at offset 0 and 10 at offset 40 make it 50 bytes long, whatever it held.");
}

void hole_byte(Draw &d, Question &q, bool)
{
	q.k = d.next(50);
	q.command = "hole hueco";
	q.question = fill(_("What is byte $offset of hueco? (A letter, or 0 for a zero byte.)"),
	                  {{"offset", std::to_string(q.k)}});
	q.form = Form::byte;
	q.why =
	    _("Bytes 0 to 9 are abcdefghij and 40 to 49 ABCDEFGHIJ. The seek to 40 wrote nothing: "
	      "bytes 10 to 39 are a hole, which reads as zero bytes.");
}

void inodos_lines(Draw &d, Question &q, bool)
{
	const std::int64_t r = d.next(6);
	std::string names;
	for (std::int64_t i = 1; i <= r; i++)
		names += " carpeta/f" + std::to_string(i);
	q.setup = "mkdir carpeta" + (names.empty() ? "" : "\ntouch" + names);
	q.command = "inodos carpeta";
	q.question = _("How many lines does inodos print?");
	q.why = _("One line per directory entry, and every folder has two entries besides what it "
	          "holds: . (itself) and .. (its parent).");
}

void inodos_links(Draw &d, Question &q, bool)
{
	const std::int64_t r = d.next(3);
	q.setup = "mkdir carpeta\ntouch carpeta/uno carpeta/otro";
	for (std::int64_t i = 0; i <= r; i++)
		q.setup += "\nln carpeta/uno carpeta/enlace" + std::to_string(i);
	q.command = "inodos carpeta";
	q.question = _("How many different inode numbers does inodos show?");
	q.why = _("A hard link is one more name for the same inode, so uno and its links show one "
	          "number; ., .. and otro have one each.");
}

struct Kind {
	const char *name;
	const char *program;
	void (*prepare)(Draw &, Question &, bool);
};

// In the programs' order, two a program: the draw picks one of each pair.
const Kind kinds[] = {
    {"graba_length", "graba", graba_length},
    {"graba_writes", "graba", graba_writes},
    {"lee_word", "lee", lee_word},
    {"lee_short", "lee", lee_short},
    {"escribe_length", "escribe", escribe_length},
    {"escribe_writes", "escribe", escribe_writes},
    {"vigila_line", "vigila", vigila_line},
    {"vigila_count", "vigila", vigila_count},
    {"hereda_counts", "hereda", hereda_counts},
    {"hereda_text", "hereda", hereda_text},
    {"hole_length", "hole", hole_length},
    {"hole_byte", "hole", hole_byte},
    {"inodos_lines", "inodos", inodos_lines},
    {"inodos_links", "inodos", inodos_links},
};

} // namespace

std::vector<Question> draw_quiz(std::uint64_t seed, bool traceable, bool little_endian)
{
	Draw d{static_cast<std::int64_t>(seed)};
	std::vector<Question> quiz;
	for (std::size_t program = 0; program < 7; program++) {
		const Kind *chosen = &kinds[2 * program + static_cast<std::size_t>(d.next(2))];
		// Where strace cannot trace, the program's length question instead.
		if (!traceable && std::string(chosen->name).ends_with("_writes"))
			chosen = &kinds[2 * program];
		Question q;
		q.kind = chosen->name;
		q.program = chosen->program;
		chosen->prepare(d, q, little_endian);
		quiz.push_back(std::move(q));
	}
	return quiz;
}

std::string canonical(Form form, const std::string &text)
{
	std::string s;
	for (const char c : text) {
		const char b = c == '\t' ? ' ' : c;
		if (b == ' ' && (s.empty() || s.back() == ' '))
			continue;
		s += b;
	}
	if (!s.empty() && s.back() == ' ')
		s.pop_back();
	static const std::regex number("^(-?)0*([0-9]+)$");
	static const std::regex integer("-?[0-9]+");
	switch (form) {
	case Form::number:
		return std::regex_replace(s, number, "$1$2");
	case Form::list: {
		std::string out;
		for (auto it = std::sregex_iterator(s.begin(), s.end(), integer);
		     it != std::sregex_iterator(); ++it) {
			std::string n = it->str();
			const bool minus = n[0] == '-';
			n.erase(0, minus ? 1 : 0);
			n.erase(0, std::min(n.find_first_not_of('0'), n.size() - 1));
			out += (out.empty() ? "" : " ") + std::string(minus ? "-" : "") + n;
		}
		return out;
	}
	case Form::byte:
		return s == "0" || s == "\\0" || s == "nul" || s == "NUL" ? "0" : s;
	case Form::line:
		break;
	}
	return s;
}

namespace
{

// The lines that begin with prefix.
std::string lines_beginning(const std::string &text, const std::string &prefix)
{
	std::string out;
	for (const std::string &line : lines_of(text))
		if (line.rfind(prefix, 0) == 0)
			out += line + "\n";
	return out;
}

Marked length(const std::string &folder, const std::string &file)
{
	struct stat st = {};
	if (stat((folder + "/" + file).c_str(), &st) != 0)
		return {};
	const std::string size = std::to_string(st.st_size);
	return {size, file + ": " + size + " bytes"};
}

} // namespace

Marked read_answer(const Question &q, const std::string &folder, int status)
{
	const std::string kind = q.kind;
	const std::string out = read_bytes(folder + "/out");
	const std::string err = read_bytes(folder + "/err");
	if (kind == "graba_length" || kind == "escribe_length")
		return length(folder, "datos");
	if (kind == "hole_length")
		return length(folder, "hueco");
	if (kind == "graba_writes" || kind == "escribe_writes") {
		const std::vector<std::string> writes =
		    lines_of(lines_beginning(read_bytes(folder + "/traza"), "write(3,"));
		std::string evidence;
		if (kind == "escribe_writes") {
			evidence = lines_beginning(read_bytes(folder + "/traza"), "write");
		} else if (!writes.empty()) {
			for (std::size_t i = 0; i < 3 && i + 1 < writes.size(); i++)
				evidence += writes[i] + "\n";
			evidence += "..." + writes.back();
		}
		return {std::to_string(writes.size()), without_final_newlines(evidence)};
	}
	if (kind == "lee_word") {
		std::smatch m;
		const std::regex element("a\\[" + std::to_string(q.k) + "\\]=(-?[0-9]*), ");
		if (!std::regex_search(out, m, element))
			return {};
		const std::string bytes = read_bytes(folder + "/datos");
		char od[64];
		const auto at = static_cast<std::size_t>(4 * q.k);
		auto byte = [&](std::size_t i) {
			return at + i < bytes.size() ? static_cast<unsigned char>(bytes[at + i])
			                             : 0U;
		};
		std::snprintf(od, sizeof od, "%07zu %02x %02x %02x %02x", at, byte(0), byte(1),
		              byte(2), byte(3));
		return {m.str(1), m.str(0) + "\n" + od};
	}
	if (kind == "lee_short") {
		const std::string first =
		    lines_of(out).empty() ? "" : lines_of(out)[0].substr(0, 60);
		return {std::to_string(status),
		        without_final_newlines(err + first) + "\n" +
		            fill(_("(status $status)"), {{"status", std::to_string(status)}})};
	}
	if (kind == "vigila_line")
		return {without_final_newlines(out), without_final_newlines(out)};
	if (kind == "vigila_count") {
		std::smatch m;
		static const std::regex ret("^Hay datos ret=([0-9]*) ");
		const std::string line = lines_of(out).empty() ? "" : lines_of(out)[0];
		return {std::regex_search(line, m, ret) ? m.str(1) : "",
		        without_final_newlines(out)};
	}
	if (kind == "hereda_counts") {
		std::vector<long long> counts;
		static const std::regex leyo(" Leyo (-?[0-9]+) bytes");
		const std::vector<std::string> lines = lines_of(out);
		for (std::size_t i = 1; i < lines.size(); i++) {
			std::smatch m;
			if (std::regex_search(lines[i], m, leyo))
				counts.push_back(std::stoll(m.str(1)));
		}
		std::sort(counts.begin(), counts.end());
		std::string answer;
		for (const long long c : counts)
			answer += std::to_string(c) + " ";
		return {answer, without_final_newlines(out)};
	}
	if (kind == "hereda_text") {
		const std::string line = lines_of(out).empty() ? "" : lines_of(out)[0];
		const std::size_t open = line.find('<');
		std::string answer;
		if (open != std::string::npos && line.ends_with(">"))
			answer = line.substr(open + 1, line.size() - open - 2);
		return {answer,
		        line + "\n" + captured("od -A d -c -N 3 letras | head -n 1", folder)};
	}
	if (kind == "hole_byte") {
		const std::string bytes = read_bytes(folder + "/hueco");
		std::string answer;
		if (static_cast<std::size_t>(q.k) < bytes.size()) {
			const auto c =
			    static_cast<unsigned char>(bytes[static_cast<std::size_t>(q.k)]);
			char octal[8];
			std::snprintf(octal, sizeof octal, "%03o", c);
			answer = c == 0              ? "\\0"
			         : c > 32 && c < 127 ? std::string(1, static_cast<char>(c))
			                             : octal;
		}
		return {answer, captured("od -A d -c hueco", folder)};
	}
	if (kind == "inodos_lines")
		return {std::to_string(lines_of(out).size()), without_final_newlines(out)};
	if (kind == "inodos_links") {
		std::set<std::string> inodes;
		static const std::regex inode("^i-node ([0-9]*),.*");
		for (const std::string &line : lines_of(out))
			inodes.insert(std::regex_replace(line, inode, "$1"));
		return {std::to_string(inodes.size()), without_final_newlines(out)};
	}
	return {};
}
