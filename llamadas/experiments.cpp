// SPDX-License-Identifier: ISC
// The experiments, one a program. Each setup leaves the run nothing to
// wait for, so that a changed program is measured as soon as it ends.
#include "experiments.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <regex>

#include "files.hpp"
#include "pictures.hpp"
#include "text.hpp"
#include "tools.hpp"

namespace
{

// Everything up to the first newline, or the whole text where there is none.
std::string first_line(const std::string &text)
{
	return text.substr(0, text.find('\n'));
}

// The file's size from stat, as a decimal string, or an empty Said where the file is not there
// after the run.
Said length_of(const Outcome &o, const std::string &file)
{
	struct stat st = {};
	if (stat((o.folder + "/" + file).c_str(), &st) != 0)
		return {};
	return {std::to_string(st.st_size)};
}

// Counts only write calls on descriptor 3 in the run's own part of the trace, so writes on other
// descriptors, such as the standard output's 1, are left out. A run making a hundred writes on the
// file gives "100".
Said writes_on_the_file(const Outcome &o)
{
	long long writes = 0;
	for (const Call &c : own_part(o.calls))
		writes += c.name == "write" && c.argument(0) == "3" ? 1 : 0;
	return {std::to_string(writes)};
}

// The number of lines lines_of finds in what the program printed.
Said lines_printed(const Outcome &o)
{
	return {std::to_string(lines_of(o.output).size())};
}

// The number lee printed for a[0], from the command run after.
Said first_element(const Outcome &o)
{
	// The pattern is anchored at the first line's start, so "a[0]=-7, a[1]=..." yields "-7". A
	// first line that does not begin that way yields an empty Said.
	std::smatch m;
	static const std::regex a0("^a\\[0\\]=(-?[0-9]+), ");
	const std::string line = first_line(o.after);
	return std::regex_search(line, m, a0) ? Said{m.str(1)} : Said{};
}

// vigila's line, of which ret=... and what follows is enough.
Said vigila_line(const Outcome &o)
{
	// The Said holds the whole line and its tail from ret= on. With no ret= in the line, the tail
	// is empty.
	const std::string line = first_line(o.output);
	const std::size_t ret = line.find("ret=");
	return {line, ret == std::string::npos ? "" : line.substr(ret)};
}

// The counts after Leyo on the lines after the first, in increasing order.
Said later_counts(const Outcome &o)
{
	// Lines after the first count from either process, in whatever order they were printed.
	// Sorting makes counts printed as 8, 0, 4 or 4, 8, 0 both say "0 4 8".
	std::vector<long long> counts;
	static const std::regex leyo(" Leyo (-?[0-9]+) bytes");
	const std::vector<std::string> lines = lines_of(o.output);
	for (std::size_t i = 1; i < lines.size(); i++) {
		std::smatch m;
		if (std::regex_search(lines[i], m, leyo))
			counts.push_back(std::stoll(m.str(1)));
	}
	std::sort(counts.begin(), counts.end());
	std::string said;
	for (const long long c : counts)
		said += (said.empty() ? "" : " ") + std::to_string(c);
	return {said};
}

// The file is read whole. The third argument says whether the run was traced, and the byte order
// is the host's.
std::string draw_array(const Outcome &o)
{
	return picture_array("datos", read_bytes(o.folder + "/datos"), !o.calls.empty(), o.calls,
	                     host_little_endian(), glyphs());
}

std::string draw_window(const Outcome &o)
{
	struct stat st = {};
	// A missing datos is drawn as zero bytes long.
	const long long size = stat((o.folder + "/datos").c_str(), &st) == 0 ? st.st_size : 0;
	return picture_window("datos", size, o.calls, glyphs());
}

std::string draw_select(const Outcome &o)
{
	// Drawn from the calls alone.
	return picture_select(o.calls, false, {}, glyphs());
}

std::string draw_open_files(const Outcome &o)
{
	struct stat st = {};
	const std::string path = o.folder + "/letras";
	const bool there = stat(path.c_str(), &st) == 0;
	// Where letras is not there, the picture shows a length of 0 and "?" for its inode.
	return picture_open_files("letras", there ? st.st_size : 0,
	                          there ? std::to_string(st.st_ino) : "?", o.calls, glyphs());
}

// Past 64 << 20 bytes (67108864), no picture is drawn: the empty string is returned. The writes
// are passed only where the run was traced.
std::string draw_hole(const Outcome &o)
{
	struct stat st = {};
	const std::string path = o.folder + "/hueco";
	// st stays zeroed when stat fails, so blocks and size both read 0, and the unreadable file is
	// drawn as empty.
	const long long blocks = stat(path.c_str(), &st) == 0 ? st.st_blocks : 0;
	// A file too long to read whole for its picture is drawn from its ends.
	return st.st_size > (64 << 20)
	           ? ""
	           : picture_hole("hueco", read_bytes(path), blocks,
	                          o.calls.empty() ? std::nullopt
	                                          : std::optional(writes_of(o.calls)),
	                          glyphs());
}

// Drawn from what inodos printed, not from its calls.
std::string draw_names(const Outcome &o)
{
	return picture_names("carpeta", o.output, glyphs());
}

} // namespace

// The table is built once, on the first call, and lives until the program ends, so the pointers
// experiment_of returns stay valid.
const std::vector<Experiment> &experiments()
{
	// Each entry follows Experiment's field order: program, setup, operands, strace options,
	// after-command, question, form, wanted, needs_trace, measure, picture and changes. Only
	// graba's measure needs the trace. N_ marks a string for translation without translating it;
	// _() translates it where it is shown.
	static const std::vector<Experiment> table = {
	    {"graba",
	     "",
	     "datos",
	     "",
	     nullptr,
	     N_("How many write calls does graba make on the file (descriptor 3)?"),
	     Form::number,
	     N_("a number of calls"),
	     true,
	     writes_on_the_file,
	     draw_array,
	     {N_("Gather the hundred writes into one: fill an array of element_count integers, "
	         "then "
	         "write it with one xwrite of sizeof the array. Predict how many write calls it "
	         "makes on the file."),
	      N_("Write only the first half of the elements: the loop to element_count / 2. "
	         "Predict how many write calls it makes on the file."),
	      N_("Write each element twice, one xwrite after the other. Predict how many write "
	         "calls it makes on the file, and look at the file's length.")}},
	    {"lee",
	     "graba datos >/dev/null",
	     "datos",
	     "",
	     nullptr,
	     N_("How many lines does lee print?"),
	     Form::number,
	     N_("a number of lines"),
	     false,
	     lines_printed,
	     draw_window,
	     {N_("Print five to a line: the line ends after i % 5 == 4. Predict how many lines it "
	         "prints."),
	      N_("Print only the first 50 elements: the loop to 50. Predict how many lines it "
	         "prints."),
	      N_("Map only 200 bytes: give mmap 200 in place of window_length. Predict how many "
	         "lines it prints, and whether it dies.")}},
	    {"escribe",
	     "",
	     "datos",
	     "",
	     "lee datos",
	     N_("What number does lee print for a[0] after it?"),
	     Form::number,
	     N_("a number"),
	     false,
	     first_element,
	     draw_array,
	     {N_("Map the window MAP_PRIVATE in place of MAP_SHARED. Predict the number lee prints "
	         "for a[0] afterwards."),
	      N_("Store first_value + i + 1 in each element. Predict the number lee prints for "
	         "a[0] "
	         "afterwards."),
	      N_("Store each integer one element further on, into element[i + 1]. Predict the "
	         "number "
	         "lee prints for a[0] afterwards.")}},
	    {"vigila",
	     "mkfifo p1 p2\nexec 3<>p1 4<>p2\necho uno >&3; echo dos >&4",
	     "p1 p2",
	     "",
	     nullptr,
	     N_("What line does vigila print?"),
	     Form::line,
	     N_("the line as vigila prints it"),
	     false,
	     vigila_line,
	     draw_select,
	     {N_("Leave the second FIFO out of the read set: take away its FD_SET. Predict the "
	         "line "
	         "vigila prints."),
	      N_("Open the first path twice: argv[1] for both opens. Predict the line vigila "
	         "prints, "
	         "and compare it with the opens in its calls."),
	      N_("Print the ready FIFOs' names the other way round: argv[2 - k] in the last loop. "
	         "Predict the line vigila prints.")}},
	    {"hereda",
	     "printf abcdefghijkl > letras",
	     "letras",
	     "-f",
	     nullptr,
	     N_("What counts (after Leyo) do the three lines after the first show, in increasing "
	        "order?"),
	     Form::numbers,
	     N_("three numbers"),
	     false,
	     later_counts,
	     draw_open_files,
	     {N_("Read 4 bytes at a time: a buffer of 5 and read(fd, buf, 4). Predict the counts "
	         "of "
	         "the three lines after the first."),
	      N_("Make the child close the descriptor before its read: close(fd) first thing in "
	         "its branch. Predict the counts of the three lines after the first."),
	      N_("Make the child open the file again before its read (fd may then not be const). "
	         "Predict the counts, then look at the texts and the open files.")}},
	    {"hole",
	     "head -c 100 /dev/zero | tr '\\0' x > hueco",
	     "hueco",
	     "",
	     nullptr,
	     N_("hueco holds 100 bytes before the run. How many bytes long is it after?"),
	     Form::number,
	     N_("a number of bytes"),
	     false,
	     [](const Outcome &o) {
		     // Read from the folder, not the calls, so no trace is needed. The setup makes hueco
		     // 100 bytes of x first.
		     return length_of(o, "hueco");
	     },
	     draw_hole,
	     {N_("Seek to 1048576, a mebibyte, in place of 40. Predict the file's length after the "
	         "run, then look at its blocks."),
	      N_("Make the second write 5 bytes long. Predict the file's length after the run."),
	      N_("Open the file without O_TRUNC: open(path, O_WRONLY | O_CREAT, 0666) in place of "
	         "creat. Predict the file's length after the run (it held 100 bytes).")}},
	    {"inodos",
	     "mkdir carpeta\ntouch carpeta/uno carpeta/dos",
	     "carpeta",
	     "",
	     nullptr,
	     N_("How many lines does inodos print?"),
	     Form::number,
	     N_("a number of lines"),
	     false,
	     lines_printed,
	     draw_names,
	     {N_("Leave out the names that begin with a dot: continue when entry->d_name[0] is "
	         "'.'. "
	         "Predict how many lines it prints."),
	      N_("Print each entry twice. Predict how many lines it prints."),
	      N_("Stop after the first entry: break after its line. Predict how many lines it "
	         "prints.")}},
	};
	return table;
}

const Experiment *experiment_of(const std::string &program)
{
	// A walk through the seven that returns the first experiment whose program matches exactly,
	// and nullptr for any other name.
	for (const Experiment &e : experiments())
		if (program == e.program)
			return &e;
	return nullptr;
}
