// SPDX-License-Identifier: ISC
// llamadas tour: a guided run of the seven programs in a scratch folder,
// with the evidence from outside (od, ls, stat) that shows what each one
// did, the system calls each one made as strace reports them, cut to the
// program's own part, and a picture of each run. The steps are a table;
// the few that are more than a sentence, a command or a trace are
// functions of their own.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "files.hpp"
#include "pictures.hpp"
#include "process.hpp"
#include "text.hpp"
#include "tour.hpp"
#include "trace.hpp"

namespace
{

struct Tour {
	const Tools &tools;
	bool espera, keep;
	std::string scratch;
	std::vector<Call> trace{}; // the last trace, for the picture after it
};

enum class Do { heading, say, show, calls, act };

struct Step {
	Do what;
	const char *text = nullptr;    // a sentence, a heading or what to watch in the calls
	const char *command = nullptr; // a command as typed
	const char *options = nullptr; // strace's, for the calls; or what runs first, unseen
	void (*act)(Tour &) = nullptr;
};

// The words inside commands as typed, in the reader's language.
std::string typed(const char *command)
{
	// TRANSLATORS: shown as typed in single quotes: no quote in it.
	const char *same = _("same bytes as graba");
	// TRANSLATORS: shown as typed in single quotes: no quote in it.
	const char *fresh = _("a new file: the same 1025 bytes");
	// TRANSLATORS: stat's format, shown as typed in single quotes: no quote in it.
	const char *format = _("%n: %s bytes, %b blocks of %B bytes");
	return fill(command, {{"same", same}, {"new", fresh}, {"format", format}});
}

// Shows a command as typed, then runs it in the scratch folder; a status
// other than 0 is shown too.
void show(Tour &t, const std::string &command, const char *unseen = nullptr)
{
	std::printf("%s$ %s%s\n", colours().cmd.c_str(), command.c_str(), colours().reset.c_str());
	const Ran r = shell(unseen == nullptr ? command : std::string(unseen) + command, t.scratch);
	if (r.status != 0)
		say(fill(_("(status $status)"), {{"status", std::to_string(r.status)}}));
}

// The file a command's trace is kept in: its program's name, with .traza.
std::string trace_file(const std::string &command)
{
	std::string program = command.substr(0, command.find(' '));
	program = program.substr(program.rfind('/') + 1);
	return program + ".traza";
}

// Traces a command and shows the calls its program made, cut to its own
// part; the trace stays in t.trace for the picture that follows, and in
// the scratch folder.
void calls(Tour &t, const std::string &watch, const std::string &command, const char *options,
           const std::string &file)
{
	t.trace.clear();
	if (!t.tools.untraceable.empty()) {
		say(fill(_("(The calls are not shown: $untraceable.)"),
		         {{"untraceable", t.tools.untraceable}}));
		return;
	}
	const std::string opts = options == nullptr ? "" : std::string(options) + " ";
	std::printf("%s$ strace -o %s %s%s >/dev/null%s\n", colours().cmd.c_str(), file.c_str(),
	            opts.c_str(), command.c_str(), colours().reset.c_str());
	std::vector<std::string> argv = {"strace", "-o", file};
	std::istringstream words(opts + command);
	std::string word;
	while (words >> word)
		argv.push_back(word);
	run({.argv = argv,
	     .cwd = t.scratch,
	     .out = Sink::null,
	     .err = Sink::null,
	     .no_leak_detection = true});
	say(watch);
	t.trace = read_trace(read_bytes(t.scratch + "/" + file));
	const std::vector<Call> own = own_part(t.trace);
	if (own.empty())
		say(_("(strace recorded none of the program's own calls: it did not get as far as "
		      "its first one.)"));
	for (const Shown &shown : elide(own)) {
		const std::string line =
		    shown.left_out == 0
		        ? shown.call.line()
		        : fill(ngettext("... $count more call like these, left out ...",
		                        "... $count more calls like these, left out ...",
		                        static_cast<unsigned long>(shown.left_out)),
		               {{"count", std::to_string(shown.left_out)}});
		std::printf("    %s\n", line.c_str());
	}
}

void scratch_folder(Tour &t)
{
	say(fill(t.keep ? _("Scratch folder: $scratch (kept at the end, with each run's trace).")
	                : _("Scratch folder: $scratch (removed at the end)."),
	         {{"scratch", t.scratch}}));
}

void byte_order(Tour &t)
{
	const std::string bytes = read_bytes(t.scratch + "/datos");
	std::string word;
	for (std::size_t k = 0; k < 4 && k < bytes.size(); k++) {
		char hex[8];
		std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned char>(bytes[k]));
		word += hex;
	}
	const char *order = host_little_endian() ? _("little-endian, least significant byte first")
	                                         : _("big-endian, most significant byte first");
	say(fill(
	    _("10000 is 0x2710, stored in this machine's byte order ($order) as$word. Bytes 400 "
	      "to 1023 were never written and read as zeros; the last byte is the stretch byte:"),
	    {{"order", order}, {"word", word}}));
}

void picture(const std::string &drawn)
{
	std::printf("\n%s", drawn.c_str());
	std::fflush(stdout);
}

void graba_picture(Tour &t)
{
	picture(picture_array("datos", read_bytes(t.scratch + "/datos"), false, {},
	                      host_little_endian(), glyphs()));
}

void lee_picture(Tour &t)
{
	picture(picture_window("datos",
	                       static_cast<long long>(read_bytes(t.scratch + "/datos").size()),
	                       t.trace, glyphs()));
}

void escribe_picture(Tour &t)
{
	picture(picture_array("datos", read_bytes(t.scratch + "/datos"), true, t.trace,
	                      host_little_endian(), glyphs()));
}

// vigila traced, with a writer in the background again. Opened read-write,
// the FIFO never waits for a reader: the writer ends even where vigila
// does not run. Where strace can trace, the writer's calls are kept for
// the picture.
void vigila_traced(Tour &t)
{
	const bool traced = t.tools.untraceable.empty();
	std::vector<std::string> writer = {"sh", "-c", "echo hola 1<>p2"};
	if (traced)
		writer.insert(writer.begin(), {"strace", "-o", "escritor.traza", "-e",
		                               "trace=" + strace_names("open") + ",write"});
	const Child child = start({.argv = writer,
	                           .cwd = t.scratch,
	                           .out = Sink::null,
	                           .err = Sink::null,
	                           .sleep_first = 1});
	calls(t,
	      _("With the writer in the background again: watch the two opens with O_NONBLOCK and "
	        "the one select (which the C library makes a pselect6 call on most machines) with "
	        "descriptor count 1024, its read set and time-out, and after the = the count with "
	        "the set it returned."),
	      "vigila p1 p2", nullptr, "vigila.traza");
	finish(child);
	picture(picture_select(t.trace, true, read_trace(read_bytes(t.scratch + "/escritor.traza")),
	                       glyphs()));
	if (t.espera) {
		say(_("Now nobody writes, but the shell keeps both FIFOs open for writing, so "
		      "neither "
		      "shows end of file: after ten seconds select gives up."));
		show(t, "vigila p1 p2", "exec 7<>p1 8<>p2; ");
	} else {
		say(_("(Run the tour with --espera to also see the ten-second time-out.)"));
	}
}

void hereda_picture(Tour &t)
{
	picture(picture_reads("letras",
	                      static_cast<long long>(read_bytes(t.scratch + "/letras").size()),
	                      t.trace, glyphs()));
}

void hole_picture(Tour &t)
{
	struct stat st = {};
	const std::string path = t.scratch + "/hueco";
	const long long blocks = stat(path.c_str(), &st) == 0 ? st.st_blocks : 0;
	picture(picture_hole("hueco", read_bytes(path), blocks, glyphs()));
}

void inodos_picture(Tour &t)
{
	// Kept, as the traces are, with what the picture is drawn from.
	run({.argv = {t.tools.folder + "/inodos", "carpeta"},
	     .cwd = t.scratch,
	     .out = Sink::file,
	     .err = Sink::null,
	     .out_path = "inodos.salida"});
	picture(picture_names("carpeta", read_bytes(t.scratch + "/inodos.salida"), glyphs()));
}

// escribe from both word sizes, where the other's build was given.
void word_sizes(Tour &t)
{
	if (t.tools.other.empty())
		return;
	heading(_("The same steps in 32 and in 64 bits"));
	say(_(
	    "escribe again, built for each word size. The steps are the same, but a 32-bit "
	    "program reaches them through other calls: its long and its pointers are 32 bits wide, "
	    "so a 64-bit file offset needs _llseek, and mmap2 takes its offset in pages."));
	std::string first = t.tools.folder + "/escribe", second = t.tools.other + "/escribe";
	if (word_size(first) == 32)
		std::swap(first, second);
	const How &how = t.tools.other_how;
	for (const std::string &program : {first, second}) {
		const Values values = {{"size", std::to_string(word_size(program))},
		                       {"why", how.why}};
		const bool other = program.rfind(t.tools.other + "/", 0) == 0;
		if (other && how.runs == Runs::not_at_all)
			say(fill(_("The $size-bit build: this machine's kernel cannot run it "
			           "($why), so its "
			           "calls cannot be shown here; scripts/distcheck debian12-i386-vm "
			           "shows them "
			           "on a real 32-bit kernel (see README)."),
			         values));
		else if (other && how.runs == Runs::emulated)
			say(fill(_("The $size-bit build: it runs here only under user-mode "
			           "emulation, where "
			           "strace traces the emulator, so its calls cannot be shown; "
			           "scripts/distcheck debian12-i386-vm shows them on a real 32-bit "
			           "kernel "
			           "(see README)."),
			         values));
		else
			calls(t, fill(_("The $size-bit build:"), values), program + " datos",
			      nullptr, "escribe-" + std::to_string(word_size(program)) + ".traza");
	}
}

const Step steps[] = {
    {Do::act, nullptr, nullptr, nullptr, scratch_folder},
    {Do::say,
     N_("After each program's output the tour shows the system calls it made, as strace reports "
        "them, cut to the program's own part: from its first own call, a poll (ppoll where the "
        "machine has no poll call, as on arm64) that finds which standard descriptors are closed "
        "(so that no file of its own takes their number), to its exit.")},

    {Do::heading, N_("graba: the array with 100 write calls")},
    {Do::say,
     N_("graba opens datos (creating it with mode 0600), writes one zero byte at offset 1024, "
        "goes back to offset 0 and writes the integers 10000 to 10099 with one 4-byte write each. "
        "Watch the file's length: 1025 bytes.")},
    {Do::show, nullptr, "graba datos"},
    {Do::show, nullptr, "ls -l datos"},
    {Do::show, nullptr, "od -A d -t x1 datos | head -2"},
    {Do::act, nullptr, nullptr, nullptr, byte_order},
    {Do::show, nullptr, "od -A d -t x1 -j 1008 datos"},
    {Do::calls,
     N_("Watch the open with O_CREAT and mode 0600, the seek to 1024 and the one-byte write of "
        "the stretch byte, the seek back to 0, then one 4-byte write per element."),
     "graba datos"},
    {Do::act, nullptr, nullptr, nullptr, graba_picture},

    {Do::heading, N_("lee: the array through a read-only mapping")},
    {Do::say,
     N_("lee maps the file's first 1024 bytes, closes the descriptor (the mapping stays), and "
        "prints the integers ten to a line, straight from memory.")},
    {Do::show, nullptr, "lee datos"},
    {Do::say, N_("A file too short to hold the array is refused rather than read as zeros:")},
    {Do::show, nullptr, "printf 'abc' > corto; lee corto"},
    {Do::calls,
     N_("Watch the mmap of 1024 bytes with PROT_READ and MAP_SHARED and the close right after "
        "it; then come only writes to standard output, with no read call: the integers are read "
        "from memory."),
     "lee datos"},
    {Do::act, nullptr, nullptr, nullptr, lee_picture},

    {Do::heading, N_("escribe: the array through a shared writable mapping")},
    {Do::say,
     N_("escribe prepares the file as graba does, maps the window with PROT_WRITE and MAP_SHARED "
        "and stores the integers into memory; no write call carries them, yet they reach the "
        "file.")},
    {Do::show, nullptr, "cp datos antes; escribe datos"},
    {Do::show, nullptr, "cmp antes datos && echo '$same'"},
    {Do::show, nullptr, "escribe nuevo && cmp datos nuevo && echo '$new'"},
    {Do::calls,
     N_("Watch the fallocate that reserves the window's blocks, the mmap with PROT_WRITE alone, "
        "and the close right after it: after that there is no write of the array at all, only "
        "the line on standard output."),
     "escribe datos"},
    {Do::act, nullptr, nullptr, nullptr, escribe_picture},

    {Do::heading, N_("vigila: two FIFOs watched by one select call")},
    {Do::say,
     N_("vigila opens both FIFOs without blocking and waits, for ten seconds at most, until "
        "either is ready to read. A writer in the background puts a line into p2 one second "
        "later:")},
    {Do::show, nullptr, "mkfifo p1 p2"},
    {Do::show, nullptr, "(sleep 1; echo hola > p2) & vigila p1 p2"},
    {Do::say,
     N_("A writer that opens p1 and closes it without writing also makes p1 ready: the reader "
        "would see end of file.")},
    {Do::show, nullptr, "(sleep 1; : > p1) & vigila p1 p2"},
    {Do::say, N_("Regular files are always ready:")},
    {Do::show, nullptr, "vigila datos nuevo"},
    {Do::act, nullptr, nullptr, nullptr, vigila_traced},

    {Do::heading, N_("hereda: one file offset shared across fork")},
    {Do::say,
     N_("hereda reads 3 bytes, forks, and then the child reads once and the parent twice from "
        "the same descriptor. Each read goes on where the last one, in either process, stopped: "
        "def, ghi and jkl each appear once, whoever gets there first. The numbers are the "
        "process identifiers. (Piped through cat, which waits for the child's line too.)")},
    {Do::show, nullptr, "printf abcdefghijkl > letras"},
    {Do::show, nullptr, "hereda letras | cat"},
    {Do::calls,
     N_("Traced with -f, each call starts with its process's identifier (and a call that the "
        "other process cuts into is split in two, <unfinished ...> and <... resumed>): watch the "
        "read before the fork, the clone that makes the child, then the reads of child and "
        "parent, each going on where the last one stopped, through the one shared offset."),
     "hereda letras", "-f"},
    {Do::act, nullptr, nullptr, nullptr, hereda_picture},

    {Do::heading, N_("hole: a file with a hole")},
    {Do::say,
     N_("hole writes ten bytes, seeks to offset 40 and writes ten more. The 30 bytes between "
        "were never written: they read back as zeros.")},
    {Do::show, nullptr, "hole hueco"},
    {Do::show, nullptr, "od -A d -c hueco"},
    {Do::say,
     N_("Its length beside the blocks the file system gave it; the hole is inside the file's "
        "first block, so a file this small still takes a whole block:")},
    {Do::show, nullptr, "stat -c '$format' hueco"},
    {Do::calls,
     N_("Watch the creat (an openat with O_CREAT and O_TRUNC where the machine has no creat "
        "call, as on arm64), the write of 10 bytes, the seek to 40, past the end of the file, "
        "and the second write."),
     "hole hueco"},
    {Do::act, nullptr, nullptr, nullptr, hole_picture},

    {Do::heading, N_("inodos: a directory's entries and their inode numbers")},
    {Do::say,
     N_("inodos reads the directory stream and prints the inode number that each entry itself "
        "carries, in the stream's order, without looking anything up per entry. ls -i -f -1 (no "
        "sorting) agrees:")},
    {Do::show, nullptr, "mkdir carpeta && touch carpeta/uno 'carpeta/dos tres'"},
    {Do::show, nullptr, "inodos carpeta"},
    {Do::show, nullptr, "ls -i -f -1 carpeta"},
    {Do::calls,
     N_("Watch the one getdents64 that returns all the entries at once, then one write per "
        "line: nothing is looked up per entry."),
     "inodos carpeta"},
    {Do::say,
     N_("A hard link gives uno a second name, enlace: one more entry, and the same inode.")},
    {Do::show, nullptr, "ln carpeta/uno carpeta/enlace"},
    {Do::act, nullptr, nullptr, nullptr, inodos_picture},

    {Do::act, nullptr, nullptr, nullptr, word_sizes},
};

} // namespace

int tour(const Tools &tools, bool espera, bool keep,
         [[maybe_unused]] const std::vector<std::string> &only)
{
	const std::string name = scratch_folder("llamadas-tour");
	if (name.empty()) {
		complain(std::string("mkdtemp: ") + std::strerror(errno));
		return 1;
	}
	Tour t{tools, espera, keep, name};
	for (const Step &step : steps) {
		if (stop_signal != 0)
			break;
		switch (step.what) {
		case Do::heading:
			heading(_(step.text));
			break;
		case Do::say:
			say(_(step.text));
			break;
		case Do::show:
			show(t, typed(step.command), step.options);
			break;
		case Do::calls:
			calls(t, _(step.text), step.command, step.options,
			      trace_file(step.command));
			break;
		case Do::act:
			step.act(t);
			break;
		}
	}
	if (!keep)
		remove_folder(t.scratch);
	if (stop_signal != 0)
		stop_now();
	std::printf("\n%s%s%s\n", colours().bold.c_str(), _("Done."), colours().reset.c_str());
	return 0;
}
