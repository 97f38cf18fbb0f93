// SPDX-License-Identifier: ISC
// The tour's lessons, one a program, as a table of steps. A lesson says
// first what its program is meant to do; everything it says of a run comes
// after that run, from what the run left: its calls, its files, its output.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>

#include "common.hpp"
#include "files.hpp"
#include "lesson.hpp"
#include "narrate.hpp"
#include "pictures.hpp"
#include "process.hpp"
#include "text.hpp"

namespace
{

// The calls a picture may say this run made: none where they are another
// machine's recording.
std::vector<Call> this_run(const Tour &t)
{
	// An empty list tells a picture or a sentence that no calls of this run are known, so it
	// claims none.
	return t.from.empty() ? t.calls : std::vector<Call>{};
}

long long size_of(const Tour &t, const std::string &name)
{
	struct stat st = {};
	// -1 where the file cannot be stat'ed, as when the run did not make it.
	return stat((t.scratch + "/" + name).c_str(), &st) == 0 ? st.st_size : -1;
}

void byte_order(Tour &t)
{
	const std::string bytes = scratch_file(t, "datos");
	std::string word;
	// At most the first four bytes, each as " xx"; hex has room for the three characters and the
	// terminator. A shorter file gives fewer, an empty one "". Example: where the least
	// significant byte comes first, 10000 gives " 10 27 00 00".
	for (std::size_t k = 0; k < 4 && k < bytes.size(); k++) {
		char hex[8];
		std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned char>(bytes[k]));
		word += hex;
	}
	const char *order = host_little_endian() ? _("little-endian, least significant byte first")
	                                         : _("big-endian, most significant byte first");
	say(fill(_("10000 is 0x2710, and this machine stores a word in its byte order ($order): "
	           "the file's first four bytes are$word. The last byte, at 1024, is the stretch "
	           "byte:"),
	         {{"order", order}, {"word", word}}));
}

void graba_picture(Tour &t)
{
	// The file as an array, its bytes read back after the run; no calls are given to this picture.
	picture(picture_array("datos", scratch_file(t, "datos"), false, {}, host_little_endian(),
	                      glyphs()));
}

void lee_picture(Tour &t)
{
	// The file's size is -1 where datos is missing.
	picture(picture_window("datos", size_of(t, "datos"), this_run(t), glyphs()));
}

// Whether the run read its file, or took it from memory.
void lee_reads(Tour &t)
{
	long long reads = 0;
	const std::vector<Call> calls = this_run(t);
	// A read whose first argument, the descriptor, is "0" reads standard input and is not counted;
	// every other read in the program's own part is.
	for (const Call &c : own_part(calls))
		reads += c.name == "read" && c.argument(0) != "0" ? 1 : 0;
	// Said only where this run's calls are known; for a recording or an untraced run, nothing is
	// said.
	if (!calls.empty())
		say(reads == 0
		        ? _("No read call: the integers it printed came from memory, from the "
		            "mapping.")
		        : fill(ngettext("$n read call on the file.", "$n read calls on the file.",
		                        static_cast<unsigned long>(reads)),
		               {{"n", std::to_string(reads)}}));
}

// Whether datos is there yet, for what its run can then be said to have done.
void before_escribe(Tour &t)
{
	// Checked after mv has moved datos aside and before escribe is traced, so true means the
	// traced run made the file itself.
	t.was_new = access((t.scratch + "/datos").c_str(), F_OK) != 0;
}

void escribe_picture(Tour &t)
{
	const std::string bytes = scratch_file(t, "datos");
	picture(picture_array("datos", bytes, true, this_run(t), host_little_endian(), glyphs()));
	long long written = 0;
	const std::vector<Call> calls = this_run(t);
	// The bytes that write calls on descriptor 3 carried, their results summed; a failed write's
	// -1 counts as 0.
	for (const Call &c : own_part(calls))
		written +=
		    c.name == "write" && c.argument(0) == "3" ? std::max(c.number(0), 0LL) : 0;
	// All four must hold: the file was new, the calls are this run's, it now holds the array, and
	// the writes carried fewer than array_bytes bytes; only then can the integers be said to have
	// come through the mapping.
	if (t.was_new && !calls.empty() && holds_the_array(bytes, host_little_endian()) &&
	    written < array_bytes)
		say(_(" datos was a new file, and no write carried the integers: they reached it "
		      "through the mapping."));
}

// escribe from both word sizes, where the other's build was given; where
// this machine cannot run or trace that build, its calls as recorded on a
// 32-bit machine's own kernel.
void word_sizes(Tour &t)
{
	// With no other build given, the lesson has no second word size to show.
	if (t.tools.other.empty())
		return;
	heading(_("The same steps in 32 and in 64 bits"));
	say(_("escribe again, built for each word size. A 32-bit program reaches the same steps "
	      "through other calls: its long and its pointers are 32 bits wide, so a 64-bit file "
	      "offset needs _llseek, and mmap2 takes its offset in pages."));
	std::string first = t.tools.folder + "/escribe", second = t.tools.other + "/escribe";
	// Where this folder's build is the 32-bit one, the two are swapped, so that the other build is
	// told first and the 32-bit one second.
	if (word_size(first) == 32)
		std::swap(first, second);
	const How &how = t.tools.other_how;
	for (const std::string &program : {first, second}) {
		// A build is the other one where its path starts with the other folder and a '/'.
		const bool other = program.rfind(t.tools.other + "/", 0) == 0;
		const Values values = {{"size", std::to_string(word_size(program))},
		                       {"why", how.why}};
		say(fill(_("The $size-bit build:"), values));
		// This folder's build, or the other where it runs natively and strace works here, is
		// traced into its own file. Example: escribe-32.traza for the 32-bit build.
		if (!other || (how.runs == Runs::natively && t.tools.untraceable.empty())) {
			traced(t, program + " datos", "",
			       "escribe-" + std::to_string(word_size(program)) + ".traza");
			tell_calls(t, "escribe datos");
			continue;
		}
		// Otherwise the reason is said, and the calls come from the i686 recording, if there is
		// one; after this loop t holds the last build's calls.
		const Recording *i686 = recording_of(t.recorded, "i686");
		say(fill(
		    how.runs == Runs::not_at_all
		        ? _("this machine's kernel cannot run it ($why).")
		        : _("it runs here only under user-mode emulation, where strace traces the "
		            "emulator, not the program."),
		    values));
		if (i686 == nullptr)
			continue;
		t.calls = i686->calls("escribe");
		t.from = i686->machine;
		tell_calls(t, "escribe datos");
	}
}

// vigila traced, with a writer in the background that is traced too, so
// that the picture says what it did to each FIFO.
void vigila_traced(Tour &t)
{
	// Untraced, the runs above were the run; the calls are a recording's.
	if (!t.tools.untraceable.empty()) {
		// Untraced, this machine's recording of vigila stands for the run; with none, calls are
		// empty and from is "".
		const Recording *here = recording_of(t.recorded, this_machine());
		t.calls = here == nullptr ? std::vector<Call>{} : here->calls("vigila");
		t.from = here == nullptr ? "" : here->machine;
		return;
	}
	say(_("Once more, traced, and the writer with it:"));
	// One sh script, writer and command on two lines, so '&' sends only the writer to the
	// background; its second of sleep leaves vigila time to open both FIFOs first, and the
	// writer's own trace goes into escritor.traza.
	const std::string writer = "(sleep 1; strace -o escritor.traza sh -c 'echo hola > p2') &";
	const std::string command = "strace -o vigila.traza vigila p1 p2";
	std::printf("%s$ %s\n$ %s%s\n", colours().cmd.c_str(), writer.c_str(), command.c_str(),
	            colours().reset.c_str());
	const Ran r = run({.argv = {"/bin/sh", "-c", writer + "\n" + command},
	                   .cwd = t.scratch,
	                   .out = Sink::capture,
	                   .err_to_out = true,
	                   .no_leak_detection = true});
	// Printed without printed, so no status sentence follows this run.
	std::fputs(r.out.c_str(), stdout);
	t.output = r.out;
	t.from.clear();
	t.trace_file = "vigila.traza";
	t.calls = read_trace(scratch_file(t, t.trace_file));
}

void vigila_picture(Tour &t)
{
	// The writer's trace is read only for a run traced here; for a recording, the picture gets no
	// writer calls.
	picture(picture_select(this_run(t), t.from.empty(),
	                       t.from.empty() ? read_trace(scratch_file(t, "escritor.traza"))
	                                      : std::vector<Call>{},
	                       glyphs()));
}

void espera(Tour &t)
{
	// The time-out takes ten seconds, so it is shown only when the tour was started with --espera.
	if (!t.espera) {
		say(_("(Run the tour with --espera to also see the ten-second time-out.)"));
		return;
	}
	say(_("Now nobody writes, but the shell keeps both FIFOs open for writing, so neither "
	      "shows end of file: vigila waits for its time-out."));
	// exec 7<>p1 8<>p2 leaves the shell holding each FIFO open for reading and writing, so a
	// writer is always there and neither FIFO reaches end of file.
	show(t, "exec 7<>p1 8<>p2; vigila p1 p2");
}

// The labels of hereda's lines, and whose each line is in this run.
void hereda_labels(Tour &t)
{
	std::string parent, child, order;
	// A label, one of 1, h, p or 4, a ')' and "El proceso" followed by an identifier, at the start
	// of one of the lines that hereda printed.
	static const std::regex line("^([1hp4])\\) El proceso ([0-9]+) ");
	for (const std::string &l : lines_of(t.output)) {
		std::smatch m;
		if (!std::regex_search(l, m, line))
			continue;
		// The labels in the order their lines came. Example: "1) h) p) 4)" where the child printed
		// before the parent's two later reads.
		order += (order.empty() ? "" : " ") + m.str(1) + ")";
		// Where several lines carry one label, the last of them gives the identifier.
		if (m.str(1) == "1")
			parent = m.str(2);
		if (m.str(1) == "h")
			child = m.str(2);
	}
	say(_("Each line is one read, and its label says which: 1) the parent's, before the fork; "
	      "h) the child's; p) and 4) the parent's two after the fork. After El proceso comes "
	      "the identifier of the process that read."));
	// The run's own identifiers are said only where both the parent's line and the child's were
	// found.
	if (!parent.empty() && !child.empty())
		say(fill(
		    _("In this run the parent is process $parent and the child $child, and the "
		      "lines came in the order $order."),
		    {{"parent", parent}, {"child", child}, {"order", order}}));
}

void hereda_picture(Tour &t)
{
	struct stat st = {};
	const std::string path = t.scratch + "/letras";
	// The inode number, or "?" where letras cannot be stat'ed.
	const std::string inode = stat(path.c_str(), &st) == 0 ? std::to_string(st.st_ino) : "?";
	picture(picture_open_files("letras", size_of(t, "letras"), inode, this_run(t), glyphs()));
}

// The file's length beside the room it takes, and the hole the file
// system keeps, as SEEK_HOLE finds it.
void hole_blocks(Tour &t)
{
	const std::string path = t.scratch + "/hueco";
	struct stat st = {};
	// Without hueco there is nothing to measure, and nothing is said.
	if (stat(path.c_str(), &st) != 0)
		return;
	// st_blocks counts units of 512 bytes, so bytes is the room on disk. Example: 8 blocks give
	// 4096 bytes.
	const Values v = {{"size", std::to_string(st.st_size)},
	                  {"blocks", std::to_string(st.st_blocks)},
	                  {"bytes", std::to_string(st.st_blocks * 512)}};
	say(fill(_("hueco is $size bytes long and takes $blocks blocks of 512 bytes, $bytes bytes, "
	           "on this file system."),
	         v));
	const int fd = open(path.c_str(), O_RDONLY);
	// SEEK_HOLE from 0 gives the first hole's offset; the end of the file counts as a hole, so an
	// offset at or past st_size means the file has none inside it. SEEK_DATA from there gives
	// where data starts again.
	const off_t hole = fd == -1 ? -1 : lseek(fd, 0, SEEK_HOLE);
	const off_t data = fd == -1 || hole == -1 ? -1 : lseek(fd, hole, SEEK_DATA);
	// The descriptor is closed as soon as both offsets are known, before anything is said.
	if (fd != -1)
		close(fd);
	if (hole == -1)
		return;
	// A file system keeps holes a whole block at a time.
	if (hole >= st.st_size && st.st_size <= st.st_blksize)
		say(fill(
		    _("The file system keeps no hole in it: the whole file lies within one "
		      "block of $block bytes, which is stored whole, zeros and all (lseek with "
		      "SEEK_HOLE finds none before the end)."),
		    {{"block", std::to_string(st.st_blksize)}}));
	else if (hole >= st.st_size)
		say(_(
		    "The file system keeps no hole in it: its zeros are stored in its blocks like "
		    "the rest (lseek with SEEK_HOLE finds none before the end)."));
	else
		say(fill(_("The file system keeps a hole from $from to $to, which takes no block: "
		           "lseek with SEEK_HOLE finds it."),
		         {{"from", std::to_string(hole)},
		          {"to", std::to_string(data == -1 ? st.st_size : data)}}));
}

// The bytes of the file its writes covered, as a sentence says them.
std::vector<std::string> written(const std::vector<Span> &spans)
{
	std::vector<std::string> ranges;
	ranges.reserve(spans.size());
	for (const Span &w : spans)
		ranges.push_back(
		    fill(_("$from to $to"), {{"from", std::to_string(w.from)},
		                             {"to", std::to_string(w.from + w.size - 1)}}));
	return ranges;
}

void hole_picture(Tour &t)
{
	struct stat st = {};
	const std::string path = t.scratch + "/hueco";
	// 0 blocks where hueco cannot be stat'ed.
	const long long blocks = stat(path.c_str(), &st) == 0 ? st.st_blocks : 0;
	const std::vector<Call> calls = this_run(t);
	const std::vector<Span> spans = writes_of(calls);
	// No spans are given where this run's calls are unknown, which differs from writes that are
	// known and cover nothing.
	picture(picture_hole("hueco", scratch_file(t, "hueco"), blocks,
	                     calls.empty() ? std::nullopt : std::optional(spans), glyphs()));
	const std::vector<std::string> covered = written(spans);
	// One range gets the short sentence; several add that the bytes between them were never
	// written.
	if (!covered.empty())
		say(fill(covered.size() == 1
		             ? _(" Its writes covered bytes $ranges.")
		             : _(" Its writes covered bytes $ranges; no byte between was "
		                 "ever written, and each reads as zero."),
		         {{"ranges", joined(covered)}}));
}

// The entries as inode number and name, whichever program listed them.
std::vector<std::pair<std::string, std::string>> entries(const std::string &text,
                                                         const std::regex &form)
{
	std::vector<std::pair<std::string, std::string>> v;
	for (const std::string &l : lines_of(text)) {
		std::smatch m;
		// The whole line must match; group 1 is the inode number and group 2 the name, which may
		// hold spaces, as "dos tres" does.
		if (std::regex_match(l, m, form))
			v.emplace_back(m.str(1), m.str(2));
	}
	return v;
}

void ls_agrees(Tour &t)
{
	// ls -f lists the directory unsorted, so its order can be set against that of inodos.
	const std::string ls = show(t, "ls -i -f -1 carpeta");
	// t.output is what the traced inodos printed. ls pads its numbers with spaces, hence the
	// leading " *". The lists are equal only with the same pairs in the same order.
	const bool same = entries(t.output, std::regex("i-node ([0-9]+), (.*)")) ==
	                  entries(ls, std::regex(" *([0-9]+) (.*)"));
	say(same ? _("The same numbers for the same names, in the same order.")
	         : _("ls lists them otherwise than inodos did."));
}

void inodos_picture(Tour &t)
{
	// inodos runs again, after the hard link, so that enlace is among the names; tee also keeps
	// its output in inodos.salida.
	picture(picture_names("carpeta", show(t, "inodos carpeta | tee inodos.salida"), glyphs()));
}

} // namespace

const std::vector<Step> &lessons()
{
	// Built once, at the first call. N_ only marks the texts for translation. The order within a
	// lesson matters: a need makes its file before the runs that read it, before_escribe has to
	// come between mv and the trace, and each act that reads t.output or t.calls comes after the
	// run it speaks of.
	static const std::vector<Step> steps = {
	    {"graba", Do::heading, N_("graba: an array written with write calls")},
	    {"graba", Do::say,
	     N_("graba is meant to store the integers 10000 to 10099 in a file with plain write "
	        "calls, one for each, after a zero byte at offset 1024, the stretch byte, that "
	        "makes the file 1025 bytes long.")},
	    {"graba", Do::trace, nullptr, "graba datos"},
	    {"graba", Do::show, nullptr, "ls -l datos"},
	    {"graba", Do::show, nullptr, "od -A d -t x1 datos | head -2"},
	    {"graba", Do::act, nullptr, nullptr, nullptr, byte_order},
	    {"graba", Do::show, nullptr, "od -A d -t x1 -j 1008 datos"},
	    {"graba", Do::calls, "graba datos"},
	    {"graba", Do::act, nullptr, nullptr, nullptr, graba_picture},

	    {"lee", Do::heading, N_("lee: the array through a read-only mapping")},
	    {"lee", Do::say,
	     N_("lee is meant to map the file's first 1024 bytes read-only, close the descriptor "
	        "(the mapping stays), and print the integers ten to a line, straight from "
	        "memory.")},
	    {"lee", Do::need, nullptr, "graba datos", "datos"},
	    {"lee", Do::trace, nullptr, "lee datos"},
	    {"lee", Do::say, N_("A file of three bytes, too short to hold the array:")},
	    {"lee", Do::show, nullptr, "printf 'abc' > corto; lee corto"},
	    {"lee", Do::calls, "lee datos"},
	    {"lee", Do::act, nullptr, nullptr, nullptr, lee_reads},
	    {"lee", Do::act, nullptr, nullptr, nullptr, lee_picture},

	    {"escribe", Do::heading, N_("escribe: the array through a shared writable mapping")},
	    {"escribe", Do::say,
	     N_("escribe is meant to prepare the file as graba does, map its window with "
	        "PROT_WRITE and MAP_SHARED, and store the integers into memory: no write call is "
	        "to carry them, yet they are to reach the file.")},
	    {"escribe", Do::need, nullptr, "graba datos", "datos"},
	    {"escribe", Do::say,
	     N_("graba's file is set aside as antes, so that escribe makes datos anew:")},
	    {"escribe", Do::show, nullptr, "mv datos antes"},
	    {"escribe", Do::act, nullptr, nullptr, nullptr, before_escribe},
	    {"escribe", Do::trace, nullptr, "escribe datos"},
	    {"escribe", Do::show, nullptr, "cmp antes datos && echo '$same'"},
	    {"escribe", Do::calls, "escribe datos"},
	    {"escribe", Do::act, nullptr, nullptr, nullptr, escribe_picture},
	    {"escribe", Do::act, nullptr, nullptr, nullptr, word_sizes},

	    {"vigila", Do::heading, N_("vigila: two FIFOs watched by one select call")},
	    {"vigila", Do::say,
	     N_("vigila is meant to open both FIFOs without blocking and wait, for ten seconds at "
	        "most, until either is ready to read. A writer in the background puts a line into "
	        "p2 a second later:")},
	    {"vigila", Do::show, nullptr, "mkfifo p1 p2"},
	    {"vigila", Do::show, nullptr, "(sleep 1; echo hola > p2) & vigila p1 p2"},
	    {"vigila", Do::say,
	     N_("Now a writer opens p1 and closes it without writing, as a reader at end of file "
	        "would see it:")},
	    {"vigila", Do::show, nullptr, "(sleep 1; : > p1) & vigila p1 p2"},
	    {"vigila", Do::say, N_("And two regular files:")},
	    {"vigila", Do::need, nullptr, "graba datos", "datos"},
	    {"vigila", Do::need, nullptr, "graba nuevo", "nuevo"},
	    {"vigila", Do::show, nullptr, "vigila datos nuevo"},
	    {"vigila", Do::act, nullptr, nullptr, nullptr, vigila_traced},
	    {"vigila", Do::calls, "vigila p1 p2"},
	    {"vigila", Do::act, nullptr, nullptr, nullptr, vigila_picture},
	    {"vigila", Do::act, nullptr, nullptr, nullptr, espera},

	    {"hereda", Do::heading, N_("hereda: one file offset shared across fork")},
	    {"hereda", Do::say,
	     N_("hereda is meant to read 3 bytes, fork, and then read 3 bytes once in the child "
	        "and "
	        "twice in the parent, through the one descriptor they share. The descriptor points "
	        "at an open file, which the kernel keeps for both, and which holds the file "
	        "offset: "
	        "where the next read begins.")},
	    {"hereda", Do::show, nullptr, "printf abcdefghijkl > letras"},
	    {"hereda", Do::trace, nullptr, "hereda letras", "-f"},
	    {"hereda", Do::act, nullptr, nullptr, nullptr, hereda_labels},
	    {"hereda", Do::calls, "hereda letras"},
	    {"hereda", Do::act, nullptr, nullptr, nullptr, hereda_picture},

	    {"hole", Do::heading, N_("hole: a file with a hole")},
	    {"hole", Do::say,
	     N_("hole is meant to write ten bytes, seek to offset 40 and write ten more: the 30 "
	        "bytes between are never written.")},
	    {"hole", Do::trace, nullptr, "hole hueco"},
	    {"hole", Do::show, nullptr, "od -A d -c hueco"},
	    {"hole", Do::show, nullptr, "stat -c '$format' hueco"},
	    {"hole", Do::act, nullptr, nullptr, nullptr, hole_blocks},
	    {"hole", Do::calls, "hole hueco"},
	    {"hole", Do::act, nullptr, nullptr, nullptr, hole_picture},

	    {"inodos", Do::heading, N_("inodos: a directory's entries and their inode numbers")},
	    {"inodos", Do::say,
	     N_("inodos is meant to read the directory stream and print the inode number that each "
	        "entry itself carries, in the stream's order, looking nothing up per entry. ls -i "
	        "-f -1 lists the same, unsorted.")},
	    {"inodos", Do::show, nullptr, "mkdir carpeta && touch carpeta/uno 'carpeta/dos tres'"},
	    {"inodos", Do::trace, nullptr, "inodos carpeta"},
	    {"inodos", Do::act, nullptr, nullptr, nullptr, ls_agrees},
	    {"inodos", Do::calls, "inodos carpeta"},
	    {"inodos", Do::say,
	     N_("A hard link gives uno a second name, enlace: one more entry in the directory.")},
	    {"inodos", Do::show, nullptr, "ln carpeta/uno carpeta/enlace"},
	    {"inodos", Do::act, nullptr, nullptr, nullptr, inodos_picture},
	};
	// The same table at every call, and it lasts to the end of the program.
	return steps;
}
