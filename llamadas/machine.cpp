// SPDX-License-Identifier: ISC
#include "machine.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "files.hpp"
#include "process.hpp"
#include "text.hpp"

namespace
{

Finding failed(const char *call)
{
	return {false, std::string(call) + ": " + std::strerror(errno)};
}

Finding fifos(const std::string &dir)
{
	const std::string path = dir + "/p1";
	if (mkfifo(path.c_str(), 0600) != 0)
		return failed("mkfifo");
	// Both ends open without waiting for the other, then one byte each way.
	const int in = open(path.c_str(), O_RDONLY | O_NONBLOCK);
	if (in == -1)
		return failed("open");
	// The read end is opened first: a non-blocking open for writing fails while no reader has the
	// FIFO open, so swapping the two opens would report failure on a machine that has FIFOs.
	const int out = open(path.c_str(), O_WRONLY | O_NONBLOCK);
	char got = 0;
	// Each step runs only if the one before worked, and the first to fail names itself. The byte
	// read back shows that data crossed the FIFO, not just that the FIFO exists.
	Finding f = out == -1                 ? failed("open")
	            : write(out, "x", 1) != 1 ? failed("write")
	            : read(in, &got, 1) != 1
	                ? failed("read")
	                : Finding{true, _("made, and a byte went through one")};
	close(in);
	if (out != -1)
		close(out);
	return f;
}

// Counts whole KiB, truncated: 8192 bytes gives "8 KiB" and 1023 gives "0 KiB".
std::string kib(long long bytes)
{
	return fill(_("$count KiB"), {{"count", std::to_string(bytes / 1024)}});
}

// A mebibyte of which only the first and the last byte were written: all
// but a block or two at either end is a hole, as in hole's own file.
Finding holes(const std::string &dir)
{
	// 1 << 20 is 1048576. The two writes land at offsets 0 and 1048575, so the file's size is
	// exactly that.
	const off_t length = 1 << 20;
	const int fd = open((dir + "/hueco").c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
	if (fd == -1)
		return failed("open");
	if (pwrite(fd, "a", 1, 0) != 1 || pwrite(fd, "z", 1, length - 1) != 1) {
		Finding f = failed("write");
		close(fd);
		return f;
	}
	// SEEK_HOLE gives the first hole at or after offset 0. Where the file system knows of none, it
	// gives the file's end, 1048576, which the check below reads as no hole.
	const off_t hole = lseek(fd, 0, SEEK_HOLE);
	// Built here, right after lseek, so its text carries lseek's errno before fstat and close can
	// change it. It is returned only when hole is -1.
	Finding seek = failed("lseek SEEK_HOLE");
	struct stat st = {};
	fstat(fd, &st);
	close(fd);
	// st_blocks counts 512-byte units. If the file system keeps just two 4 KiB blocks, this is 16
	// * 512 = 8192, shown as 8 KiB. One that stores every byte takes at least 1048576 and fails
	// the check below.
	const long long taken = static_cast<long long>(st.st_blocks) * 512;
	if (hole == -1)
		return seek;
	if (hole >= length)
		return {false, _("SEEK_HOLE finds none in 1 MiB with two bytes written")};
	if (taken >= length)
		return {false, fill(_("SEEK_HOLE finds one, but the 1 MiB takes $size of blocks"),
		                    {{"size", kib(taken)}})};
	return {true, fill(_("SEEK_HOLE finds one, and 1 MiB with two bytes written takes $size"),
	                   {{"size", kib(taken)}})};
}

// Gives 0 where stat fails, so a missing file compares as number 0.
ino_t inode(const std::string &path)
{
	struct stat st = {};
	return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// inodos prints the numbers the directory stream carries; ls -i, stat and
// a hard link go by the inode's own.
Finding inode_numbers(const std::string &dir)
{
	const std::string folder = dir + "/carpeta";
	if (mkdir(folder.c_str(), 0700) != 0)
		return failed("mkdir");
	const int fd = open((folder + "/uno").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
	if (fd == -1)
		return failed("open");
	close(fd);
	DIR *stream = opendir(folder.c_str());
	if (stream == nullptr)
		return failed("opendir");
	// Holds every entry readdir gives, "." and ".." included, keyed by name with the number the
	// stream carries.
	std::map<std::string, ino_t> listed;
	while (const dirent *e = readdir(stream))
		listed[e->d_name] = e->d_ino;
	closedir(stream);
	// Checks the folder, its parent and the file. listed[name] makes an absent name read as 0,
	// which differs from any number stat gives.
	for (const auto &[name, path] : {std::pair<const char *, std::string>{".", folder},
	                                 {"..", dir},
	                                 {"uno", folder + "/uno"}}) {
		if (listed[name] != inode(path))
			return {false,
			        fill(_("the directory stream gives $name the number $listed, "
			               "stat gives $stat"),
			             {{"name", name},
			              {"listed", std::to_string(listed[name])},
			              {"stat", std::to_string(inode(path))}})};
	}
	// A rename within one folder must keep the inode, so the number is read by stat before and
	// after it.
	const ino_t before = inode(folder + "/uno");
	if (rename((folder + "/uno").c_str(), (folder + "/dos").c_str()) != 0)
		return failed("rename");
	if (const ino_t after = inode(folder + "/dos"); after != before)
		return {false, fill(_("a rename changed a file's number from $before to $after"),
		                    {{"before", std::to_string(before)},
		                     {"after", std::to_string(after)}})};
	return {true, _("the directory stream and stat agree, and a rename keeps them")};
}

Finding hard_links(const std::string &dir)
{
	const std::string one = dir + "/uno", other = dir + "/enlace";
	const int fd = open(one.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
	if (fd == -1)
		return failed("open");
	close(fd);
	if (link(one.c_str(), other.c_str()) != 0)
		return failed("link");
	struct stat a = {}, b = {};
	stat(one.c_str(), &a);
	stat(other.c_str(), &b);
	// A working link gives both names one inode and raises its count of links from 1 to 2. The
	// structs start zeroed, so a failed stat reads as number 0 with 0 links.
	if (a.st_ino == b.st_ino && a.st_nlink == 2 && b.st_nlink == 2)
		return {true, _("two names of one inode, each counting two links")};
	return {false,
	        fill(_("the two names have the numbers $one and $other, and count $links and "
	               "$other_links links"),
	             {{"one", std::to_string(a.st_ino)},
	              {"other", std::to_string(b.st_ino)},
	              {"links", std::to_string(a.st_nlink)},
	              {"other_links", std::to_string(b.st_nlink)}})};
}

// The type as the mount table names it, from the mount whose device is
// the folder's; else from the file system's magic number.
std::string file_system(const std::string &folder)
{
	struct stat st = {};
	if (stat(folder.c_str(), &st) != 0)
		return {};
	// Written as "major:minor", the form of mountinfo's third field: device 8,1 gives "8:1".
	const std::string device =
	    std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
	std::ifstream mounts("/proc/self/mountinfo");
	std::string line, type;
	while (std::getline(mounts, line)) {
		std::istringstream fields(line);
		std::string id, parent, dev, word;
		// A mountinfo line holds the mount id, the parent id and the device, then words up to a
		// lone "-", then the type, source and super options. The inner loop skips those words.
		fields >> id >> parent >> dev;
		while (fields >> word && word != "-") {
		}
		std::string fstype, source, options;
		fields >> fstype >> source >> options;
		// WSL 2 serves Windows's drives as 9p; WSL 1 names them drvfs.
		if (dev == device)
			type = fstype +
			       (options.find("aname=drvfs") != std::string::npos ? " (drvfs)" : "");
	}
	// Each matching line overwrites type, so where a device is mounted more than once, the last
	// line read gives the name.
	if (!type.empty())
		return type;
	// Used where mountinfo can't be read or names no mount of this device.
	struct statfs fs = {};
	if (statfs(folder.c_str(), &fs) != 0)
		return {};
	static const std::map<std::uint32_t, const char *> magic = {
	    {0xef53, "ext2/ext3/ext4"}, {0x01021994, "tmpfs"}, {0x794c7630, "overlay"},
	    {0x01021997, "9p"},         {0x65735546, "fuse"},  {0x9123683e, "btrfs"},
	    {0x58465342, "xfs"}};
	// f_type is cast to 32 bits to match the keys. An unlisted number gives "?", and a failed stat
	// or statfs gives "".
	const auto found = magic.find(static_cast<std::uint32_t>(fs.f_type));
	return found != magic.end() ? found->second : "?";
}

} // namespace

// Built on the first call. Its order is the order of Place::found and of examine's numbered
// subfolders. N_ only marks the strings, and _ translates them where they are shown.
const std::array<Need, need_count> &needs()
{
	static const std::array<Need, need_count> table = {{
	    {N_("FIFOs"), N_("vigila watches two"), fifos},
	    {N_("holes"), N_("hole's file and its blocks show one"), holes},
	    {N_("inode numbers"), N_("inodos and ls -i are compared"), inode_numbers},
	    {N_("hard links"), N_("the tour gives a file a second name"), hard_links},
	}};
	return table;
}

bool Place::holds_all() const
{
	// lacks alone isn't enough: it returns "" for an unusable place, where nothing was tried.
	return lacks().empty() && unusable.empty();
}

// Joins the failed needs in table order: holes and hard links failing gives "holes, hard links".
std::string Place::lacks() const
{
	std::string names;
	for (std::size_t k = 0; k < need_count; k++)
		if (unusable.empty() && !found[k].ok)
			names += (names.empty() ? "" : ", ") + std::string(_(needs()[k].name));
	return names;
}

std::string Place::name() const
{
	switch (source) {
	case tmpdir:
		return fill(_("TMPDIR's folder, $folder"), {{"folder", folder}});
	case home:
		return fill(_("your home, $folder"), {{"folder", folder}});
	// /tmp is shown as the bare folder, with no label.
	case tmp:
		break;
	}
	return folder;
}

Place examine(Place::Source source, const std::string &folder)
{
	// The type is read first, so a place that turns out unusable still carries it.
	Place p{source, folder, file_system(folder)};
	// mkdtemp replaces the six X's in place, hence the string's own writable buffer.
	std::string dir = folder + "/llamadas-check.XXXXXX";
	if (mkdtemp(dir.data()) == nullptr) {
		p.unusable = std::strerror(errno);
		return p;
	}
	for (std::size_t k = 0; k < need_count; k++) {
		// Each need gets a subfolder named by its index, 0 to 3, so names such as "uno", used by
		// two probes, never meet. A failed mkdir counts as that need failing.
		const std::string own = dir + "/" + std::to_string(k);
		p.found[k] =
		    mkdir(own.c_str(), 0700) == 0 ? needs()[k].probe(own) : failed("mkdir");
	}
	remove_folder(dir);
	return p;
}

const Place *RunPlace::place() const
{
	// -1 means none was usable; any other value indexes tried.
	return chosen < 0 ? nullptr : &tried[static_cast<std::size_t>(chosen)];
}

RunPlace choose_run_place()
{
	// The home as HOME names it: the password database would take the
	// shared libraries of the C library even in a static build.
	const std::pair<Place::Source, const char *> candidates[] = {
	    {Place::tmpdir, std::getenv("TMPDIR")},
	    {Place::tmp, "/tmp"},
	    {Place::home, std::getenv("HOME")}};
	RunPlace r;
	// The first place holding every need ends the search, so later candidates are never examined.
	for (const auto &[source, given] : candidates) {
		std::string folder = given == nullptr ? "" : given;
		// Trailing slashes go, so "/tmp/" and "/tmp" compare equal, but a lone "/" stays.
		while (folder.size() > 1 && folder.back() == '/')
			folder.pop_back();
		// Skips an unset or empty variable and any folder already examined: with TMPDIR=/tmp/,
		// /tmp is examined once, labelled as TMPDIR's.
		bool seen = folder.empty();
		for (const Place &p : r.tried)
			seen = seen || p.folder == folder;
		if (seen)
			continue;
		r.tried.push_back(examine(source, folder));
		if (r.tried.back().holds_all()) {
			r.chosen = static_cast<int>(r.tried.size() - 1);
			return r;
		}
	}
	// When no place held everything, the first where a folder could be made wins. If there is
	// none, chosen stays -1.
	for (std::size_t k = 0; k < r.tried.size() && r.chosen < 0; k++)
		if (r.tried[k].unusable.empty())
			r.chosen = static_cast<int>(k);
	return r;
}

std::string why_there(const RunPlace &r)
{
	std::string passed_over;
	// Only places tried before the chosen one are explained; with none chosen, every place is.
	const std::size_t before =
	    r.chosen < 0 ? r.tried.size() : static_cast<std::size_t>(r.chosen);
	for (std::size_t k = 0; k < before; k++) {
		const Place &p = r.tried[k];
		passed_over +=
		    (passed_over.empty() ? "" : "; ") +
		    (p.unusable.empty() ? fill(_("$place lacks $lacks"),
		                               {{"place", p.name()}, {"lacks", p.lacks()}})
		                        : fill(_("no folder can be made in $place ($why)"),
		                               {{"place", p.name()}, {"why", p.unusable}}));
	}
	const Place *chosen = r.place();
	if (chosen == nullptr)
		return fill(_("No folder can be made for the runs: $passed_over."),
		            {{"passed_over", passed_over}});
	// A chosen place that lacks something is the fallback, so its own lacks are what is said.
	if (!chosen->holds_all())
		return fill(_("The runs are made in $place, which lacks $lacks: what needs them is "
		              "left out (llamadas doctor says more)."),
		            {{"place", chosen->name()}, {"lacks", chosen->lacks()}});
	if (passed_over.empty())
		return {};
	return fill(_("The runs are made in $place: $passed_over (llamadas doctor says more)."),
	            {{"place", chosen->name()}, {"passed_over", passed_over}});
}

namespace
{

// What may stand in ptrace's way, each read where the kernel tells it.
struct Facts {
	std::string release;   // the kernel's: WSL 1's says Microsoft
	int yama = -1;         // kernel.yama.ptrace_scope, or -1 without Yama
	int seccomp = 0;       // 2 under a seccomp filter
	bool may_trace = true; // CAP_SYS_PTRACE in the effective set
	// Set when the container variable is present or /.dockerenv or /run/.containerenv exists.
	bool container = false;
	int traceme = 0; // errno of PTRACE_TRACEME in a child, or 0
};

std::string first_line(const std::string &text)
{
	return text.substr(0, text.find('\n'));
}

std::string status_field(const std::string &status, const std::string &name)
{
	// Finds the name at a line's start. The offset skips the newline, name and colon, so
	// "\nSeccomp:\t2" leaves "\t2", which atoi reads as 2.
	const std::size_t at = status.find("\n" + name + ":");
	return at == std::string::npos ? "" : first_line(status.substr(at + name.size() + 2));
}

// A child asks to be traced, as strace's does, and says what ptrace answered.
int traceme_errno()
{
	int report[2];
	if (pipe2(report, O_CLOEXEC) != 0)
		return 0;
	const pid_t pid = fork();
	// The child only asks, reports errno through the pipe and leaves by _exit, so none of the
	// parent's cleanup runs in it. Success reports 0.
	if (pid == 0) {
		const int e = ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0 ? 0 : errno;
		_exit(write(report[1], &e, sizeof e) == sizeof e ? 0 : 1);
	}
	// Closing the parent's write end lets read see end of file, rather than block, if the child
	// dies without writing.
	close(report[1]);
	int e = 0;
	// A failed fork or a short read give 0, the same as success, so a nonzero errno comes only
	// from the child.
	if (pid == -1 || read(report[0], &e, sizeof e) != sizeof e)
		e = 0;
	close(report[0]);
	// Reaps the child.
	if (pid != -1)
		waitpid(pid, nullptr, 0);
	return e;
}

Facts facts()
{
	Facts f;
	f.release = read_bytes("/proc/sys/kernel/osrelease");
	const std::string yama = read_bytes("/proc/sys/kernel/yama/ptrace_scope");
	// A missing Yama file reads as empty and gives -1; "1\n" gives 1.
	f.yama = yama.empty() ? -1 : std::atoi(yama.c_str());
	const std::string status = read_bytes("/proc/self/status");
	f.seccomp = std::atoi(status_field(status, "Seccomp").c_str());
	const std::string caps = status_field(status, "CapEff");
	// Tested as a bit of the hex mask: CapEff 0000000000080000 has only that bit and gives true.
	// An absent CapEff counts as allowed.
	const int cap_sys_ptrace = 19;
	f.may_trace =
	    caps.empty() || (std::strtoull(caps.c_str(), nullptr, 16) >> cap_sys_ptrace & 1);
	struct stat st = {};
	f.container = std::getenv("container") != nullptr || stat("/.dockerenv", &st) == 0 ||
	              stat("/run/.containerenv", &st) == 0;
	f.traceme = traceme_errno();
	return f;
}

// A test on the facts and the advice shown when it holds.
struct Reason {
	bool (*holds)(const Facts &);
	const char *what;
};

// The first that holds is the likely one.
const Reason reasons[] = {
    {[](const Facts &f) {
	     return f.release.find("Microsoft") != std::string::npos;
     },
     N_("This is WSL 1, whose ptrace is partial: make this distribution WSL 2, in Windows's "
        "PowerShell: wsl --set-version Debian 2.")},
    {[](const Facts &f) {
	     return f.traceme == ENOSYS;
     },
     N_("This system has no ptrace, as under user-mode emulation (qemu-user): use a virtual "
        "machine of this machine's own kind.")},
    {[](const Facts &f) {
	     return f.yama == 3;
     },
     N_("Yama's kernel.yama.ptrace_scope is 3, which refuses ptrace to everyone until the "
        "machine restarts: use another machine, or a virtual machine.")},
    {[](const Facts &f) {
	     // Scope 2 still lets root trace, so it is the reason only for other users.
	     return f.yama == 2 && geteuid() != 0;
     },
     N_("Yama's kernel.yama.ptrace_scope is 2, which lets only root trace: sudo sysctl "
        "kernel.yama.ptrace_scope=1.")},
    {[](const Facts &f) {
	     return f.seccomp == 2;
     },
     N_("A seccomp filter refuses ptrace here, as a container's may: start the container with "
        "--cap-add=SYS_PTRACE, or with --security-opt seccomp=unconfined.")},
    {[](const Facts &f) {
	     return f.container && !f.may_trace;
     },
     N_("This container lacks the SYS_PTRACE capability: start it with --cap-add=SYS_PTRACE.")},
};

} // namespace

Tracing try_tracing()
{
	Tracing t;
	// With no strace on the path, nothing runs and no facts are read.
	if (on_path("strace").empty()) {
		t.outcome = Tracing::not_installed;
		return t;
	}
	// -f, as the tour traces hereda's two processes: WSL 1 lacks the
	// options that following a fork takes.
	const Ran r = run({.argv = {"strace", "-f", "-o", "/dev/null", "true"},
	                   .out = Sink::null,
	                   .err = Sink::capture},
	                  trace_limit);
	// Success leaves the default outcome, traces, with said and why empty.
	if (r.status == 0 && !r.timed_out)
		return t;
	t.outcome = r.timed_out ? Tracing::hangs : Tracing::fails;
	t.said = first_line(r.err);
	// Facts are read only after a failure, as reading them forks a child.
	const Facts f = facts();
	t.why =
	    t.outcome == Tracing::hangs
	        ? _("Where ptrace is partial, as on WSL 1, strace waits for ever: use a machine "
	            "or a virtual machine where it is whole.")
	        : _("Nothing here says why: strace's own words are all there is.");
	// The first reason that holds replaces the default sentence; if none holds, the default chosen
	// by outcome stays.
	for (const Reason &reason : reasons) {
		if (reason.holds(f)) {
			t.why = _(reason.what);
			break;
		}
	}
	return t;
}

std::string untraceable(const Tracing &t)
{
	switch (t.outcome) {
	// traces falls through to return "", so callers test the result for emptiness.
	case Tracing::traces:
		break;
	case Tracing::not_installed:
		return _("strace is not installed");
	case Tracing::hangs:
		return fill(_("strace did not end within $seconds seconds here"),
		            {{"seconds", std::to_string(trace_limit)}});
	case Tracing::fails:
		return fill(_("strace cannot trace here: $why"), {{"why", t.said}});
	}
	return {};
}

bool write_x86_32_program(const std::string &path)
{
	// ELF header, one loadable segment, then the code: set_thread_area(0)
	// (call 243, which fails harmlessly) and exit(0), through int 0x80.
	const unsigned char code[] = {0xb8, 0xf3, 0, 0, 0, 0x31, 0xdb, 0xcd, 0x80,
	                              0xb8, 1,    0, 0, 0, 0x31, 0xdb, 0xcd, 0x80};
	// The header and segment entry take 84 bytes and the code 18, so size is 102. The entry point,
	// base + 84, is where the code starts once the whole file is loaded at base.
	const std::uint32_t base = 0x08048000, headers = 52 + 32, size = headers + sizeof code;
	std::string elf("\x7f"
	                "ELF\x01\x01\x01",
	                7);
	// Pads the identification with zeros to its 16 bytes.
	elf.resize(16, '\0');
	// Appends value little-endian in the given number of bytes: 0x1000 in 4 bytes gives 00 10 00
	// 00.
	const auto put = [&elf](std::uint32_t value, int bytes) {
		for (int k = 0; k < bytes; k++)
			elf += static_cast<char>(value >> (8 * k) & 0xff);
	};
	for (const auto &[value, bytes] :
	     {std::pair<std::uint32_t, int>{2, 2},
	      {3, 2},
	      {1, 4},
	      {base + headers, 4},
	      {52, 4},
	      {0, 4},
	      {0, 4},
	      {52, 2},
	      {32, 2},
	      {1, 2},
	      {0, 2},
	      {0, 2},
	      {0, 2},
	      // The one segment: the whole file, readable and executable.
	      {1, 4},
	      {0, 4},
	      {base, 4},
	      {base, 4},
	      {size, 4},
	      {size, 4},
	      {5, 4},
	      {0x1000, 4}})
		put(value, bytes);
	// The code follows the headers directly, at offset 84, where the entry point lies.
	elf.append(reinterpret_cast<const char *>(code), sizeof code);
	std::ofstream out(path, std::ios::binary);
	out << elf;
	out.close();
	// good() after close also catches a failed write or flush. Mode 0755 lets the program be run.
	return out.good() && chmod(path.c_str(), 0755) == 0;
}
