// SPDX-License-Identifier: ISC
// llamadas doctor against machines made to pass or fail each check: this
// machine's own file system, and as root tmpfs, ramfs, an overlay and a
// FUSE mount, each in a mount namespace of its own so that nothing stays
// mounted; ptrace refused by a seccomp filter, strace that hangs or is not
// there; a catalogue that is not where llamadas looks. And the tour's and
// the quiz's runs, made elsewhere where TMPDIR's folder cannot hold them.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "harness.hpp"
#include "process.hpp"
#include "text.hpp"

namespace
{

// doctor's marked lines, each folded line joined again: the mark, a blank,
// the text. A mark is the first word, padded by two blanks or more.
std::vector<std::string> said(const std::string &out)
{
	std::vector<std::string> lines;
	for (const std::string &line : lines_of(out)) {
		const std::size_t blank = line.find(' ');
		if (!line.empty() && line[0] == ' ' && !lines.empty())
			lines.back() += " " + line.substr(line.find_first_not_of(' '));
		else if (blank != std::string::npos && line.compare(blank, 2, "  ") == 0)
			lines.push_back(line.substr(0, blank + 1) +
			                line.substr(line.find_first_not_of(' ', blank)));
	}
	return lines;
}

// The marks of the lines after the one that begins with header, up to the
// next place: "ok ok no ok" for FIFOs, holes, inode numbers, hard links.
std::string marks_after(const std::vector<std::string> &lines, const std::string &header)
{
	std::string marks;
	bool in = false;
	for (const std::string &line : lines) {
		const std::string text = line.substr(3);
		if (in &&
		    (text.rfind("FIFOs:", 0) == 0 || text.rfind("holes:", 0) == 0 ||
		     text.rfind("inode numbers:", 0) == 0 || text.rfind("hard links:", 0) == 0))
			marks += (marks.empty() ? "" : " ") + line.substr(0, 2);
		else if (in)
			break;
		in = in || text.rfind(header, 0) == 0;
	}
	return marks;
}

// The mark of the line whose text begins so, or "<none>".
std::string mark_of(const std::vector<std::string> &lines, const std::string &begins)
{
	for (const std::string &line : lines)
		if (line.find(begins) == 3)
			return line.substr(0, 2);
	return "<none>";
}

Result doctor(const std::function<void()> &in_child, const std::vector<std::string> &args = {})
{
	std::vector<std::string> argv = {"doctor"};
	argv.insert(argv.end(), args.begin(), args.end());
	return run("llamadas", argv, {.in_child = [&] {
		           setenv("LC_ALL", "C", 1);
		           unsetenv("LANGUAGE");
		           // LeakSanitizer, in a sanitized build, needs ptrace.
		           setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
		           in_child();
	           }});
}

// A file system as it is mounted for the case: $1 is an empty folder; the
// runs are to go in $1/run.
struct Mounted {
	const char *what;
	const char *needs; // the file system, as /proc/filesystems lists it
	const char *setup; // a shell's commands, as root in a mount namespace of its own
	const char *type;  // as doctor names it
	const char *marks;
};

const Mounted mounted[] = {
    {"tmpfs", "tmpfs", "mount -t tmpfs none \"$1/run\"", "tmpfs", "ok ok ok ok"},
    // Its files keep their holes, but SEEK_HOLE does not find them.
    {"ramfs", "ramfs", "mount -t ramfs none \"$1/run\"", "ramfs", "ok no ok ok"},
    {"an overlay on this file system, a file below", "overlay",
     "mkdir \"$1/l\" \"$1/u\" \"$1/w\" && echo x >\"$1/l/f\" && mount -t overlay overlay -o "
     "lowerdir=\"$1/l\",upperdir=\"$1/u\",workdir=\"$1/w\" \"$1/run\"",
     "overlay", "ok ok ok ok"},
    // A FUSE file system keeps what a stat said a second: the first name
    // still counts one link once the second is made.
    {"FUSE (bindfs)", "fuse", "mkdir \"$1/src\" && bindfs \"$1/src\" \"$1/run\"", "fuse",
     "ok no ok no"},
};

// Why a mounted case cannot be made here, or "".
std::string why_not_mounted(const Mounted &m)
{
	if (!as_root())
		return "mounting takes root";
	if (on_path("unshare").empty())
		return "no unshare (util-linux)";
	// In a chroot whose root is no mount point of its own, as a build
	// root's, the new namespace's mounts cannot be made private.
	static const bool private_mounts =
	    run(Spawn{.argv = {"unshare", "--mount", "--propagation", "private", "true"},
	              .err = Sink::null})
	        .status == 0;
	if (!private_mounts)
		return "unshare cannot make a mount namespace private here (a chroot?)";
	if (!std::regex_search(read_file("/proc/filesystems"),
	                       std::regex(std::string("\\s") + m.needs + "\n")))
		return std::string("this kernel has no ") + m.needs;
	if (m.what == std::string("FUSE (bindfs)") &&
	    (on_path("bindfs").empty() || access("/dev/fuse", R_OK | W_OK) != 0))
		return "no bindfs, or no /dev/fuse";
	return {};
}

// No 9p case: it takes a server (a virtual machine's host), and kernels
// built for sandboxes often have no 9p at all.
TEST(Doctor, EachFileSystemsFolder)
{
	LeftOut left;
	for (const Mounted &m : mounted) {
		SCOPED_TRACE(m.what);
		if (const std::string why = why_not_mounted(m); !why.empty()) {
			left.add(m.what, why);
			continue;
		}
		Scratch s;
		mkdir((s / "run").c_str(), 0755);
		const std::string script =
		    std::string(m.setup) +
		    " || exit 77; TMPDIR=\"$1/run\" \"$2\" doctor; status=$?; "
		    "umount \"$1/run\"; exit $status";
		const Result r = doctor([&] {
			execlp("unshare", "unshare", "--mount", "--propagation", "private", "sh",
			       "-c", script.c_str(), "sh", s.dir.c_str(), tool("llamadas").c_str(),
			       nullptr);
		});
		ASSERT_NE(r.status, 77) << r.err;
		const std::string place = "TMPDIR's folder, " + s.dir + "/run, on " + m.type;
		const std::vector<std::string> lines = said(r.out);
		if (std::string(m.marks).find("no") == std::string::npos) {
			EXPECT_EQ(mark_of(lines, "the runs are made in " + place), "ok") << r.out;
			EXPECT_EQ(marks_after(lines, "the runs are made in " + place), m.marks)
			    << r.out;
		} else {
			// Passed over, for /tmp.
			EXPECT_EQ(mark_of(lines, place + ", lacks "), "--") << r.out;
			EXPECT_EQ(marks_after(lines, place), m.marks) << r.out;
			EXPECT_EQ(mark_of(lines, "the runs are made in /tmp"), "ok") << r.out;
		}
	}
	SKIP_IF_LEFT_OUT(left);
}

// TMPDIR in this machine's own file system, as findmnt names it.
TEST(Doctor, ThisMachinesOwnFolder)
{
	Scratch s;
	const Ran type = run(Spawn{.argv = {"findmnt", "-n", "-o", "FSTYPE", "--target", s.dir},
	                           .out = Sink::capture});
	// In a chroot, which is no mount of its own, findmnt finds nothing and
	// the doctor names the file system from statfs: the place is then
	// checked without its name.
	const std::string fs = type.out.substr(0, type.out.find('\n'));
	const Result r = doctor([&] {
		setenv("TMPDIR", s.dir.c_str(), 1);
	});
	const std::vector<std::string> lines = said(r.out);
	const std::string place = "the runs are made in TMPDIR's folder, " + s.dir + ", on " + fs;
	EXPECT_EQ(mark_of(lines, place), "ok") << r.out;
	EXPECT_EQ(marks_after(lines, place), "ok ok ok ok") << r.out;
	// Its status says whether anything is marked no.
	EXPECT_EQ(r.status, r.out.find("\nno  ") == std::string::npos ? 0 : 1) << r.out;
	EXPECT_TRUE(std::filesystem::is_empty(s.dir));
}

// A filter that answers ptrace with EPERM, as a container's may, for every
// word size strace and the programs may be of.
void refuse_ptrace()
{
	const std::pair<std::uint32_t, std::uint32_t> ptrace_calls[] = {
	    {AUDIT_ARCH_X86_64, 101}, {AUDIT_ARCH_I386, 26},     {AUDIT_ARCH_AARCH64, 117},
	    {AUDIT_ARCH_ARM, 26},     {AUDIT_ARCH_RISCV64, 117}, {AUDIT_ARCH_S390X, 26}};
	std::vector<sock_filter> program = {
	    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch))};
	for (const auto &[arch, call] : ptrace_calls) {
		program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 0, 4));
		program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
		program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call, 0, 1));
		program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
		program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
	}
	program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
	const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
	if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
	    prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
		_exit(77);
}

struct Untraced {
	const char *what;
	std::function<void(const std::string &folder)> in_child; // folder: an empty one
	const char *said;                                        // a regular expression
};

TEST(Doctor, StraceThatCannotTrace)
{
	const Untraced cases[] = {
	    {"ptrace refused by a seccomp filter",
	     [](const std::string &) {
		     refuse_ptrace();
	     },
	     "no strace: it cannot trace here \\(.*Operation not permitted\\), so .* A seccomp "
	     "filter refuses ptrace here.*"},
	    {"strace that hangs",
	     [](const std::string &folder) {
		     write_file(folder + "/strace", "#!/bin/sh\nexec sleep 60\n", 0755);
		     setenv("PATH", (folder + ":" + getenv("PATH")).c_str(), 1);
	     },
	     "no strace: it did not end within 3 seconds, so .*"},
	    {"no strace",
	     [](const std::string &folder) {
		     setenv("PATH", folder.c_str(), 1);
	     },
	     "no strace: not installed, .*: sudo apt install strace"},
	};
	// Not made here: Yama's ptrace_scope, whose 3 would refuse ptrace to the
	// whole machine until it restarts.
	for (const Untraced &c : cases) {
		SCOPED_TRACE(c.what);
		Scratch s;
		const auto began = std::chrono::steady_clock::now();
		const Result r = doctor([&] {
			c.in_child(s.dir);
		});
		ASSERT_NE(r.status, 77) << "no seccomp filter could be set";
		EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
		EXPECT_EQ(r.status, 1) << r.out;
		const std::vector<std::string> lines = said(r.out);
		EXPECT_TRUE(std::regex_match(lines.at(1), std::regex(c.said))) << r.out;
	}
}

// The language the texts use and the variable that chose it, as llamadas
// was started with them; a copy of llamadas finds no catalogue beside it.
TEST(Doctor, SaysTheLanguage)
{
	Scratch s;
	std::filesystem::copy_file(tool("llamadas"), s / "llamadas");
	const std::string tools = std::filesystem::path(tool("hole")).parent_path();
	const struct {
		const char *what;
		std::string llamadas;
		const char *lc_all, *language;
		const char *said; // a regular expression for the language's line
	} cases[] = {
	    {"English", tool("llamadas"), "C", "",
	     "ok language: English \\(LC_ALL=C\\); LANGUAGE=es llamadas doctor speaks Spanish"},
	    {"Spanish", tool("llamadas"), "", "es", "[^ ]+ [^ ]+: espa.*ol \\(LANGUAGE=es\\)"},
	    {"Spanish without its catalogue", s / "llamadas", "", "es",
	     "no language: English, though LANGUAGE=es asks for Spanish: .*"},
	};
	// A copy finds no catalogue beside it, but it does find one installed:
	// this build's, or the installed programs' under test.
	const bool installed = std::filesystem::exists(LOCALEDIR "/es/LC_MESSAGES/llamadas.mo") ||
	                       std::getenv("LLAMADAS_TOOLS") != nullptr;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		if (installed && c.llamadas == s / "llamadas")
			continue;
		const Result r = run(c.llamadas, {"doctor", "--tools", tools}, {.in_child = [&] {
			                     setenv("LC_ALL", c.lc_all, 1);
			                     setenv("LANG", "C.UTF-8", 1);
			                     setenv("LANGUAGE", c.language, 1);
			                     setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
		                     }});
		// The language's line is the last before the closing one.
		const std::vector<std::string> lines = said(r.out);
		ASSERT_FALSE(lines.empty()) << r.out;
		EXPECT_TRUE(std::regex_match(lines.back(), std::regex(c.said))) << r.out;
	}
	if (installed)
		GTEST_SKIP()
		    << "Spanish without its catalogue: a catalogue is installed, which any "
		       "copy of llamadas finds";
}

TEST(Doctor, RefusesWhatItDoesNotTake)
{
	for (const std::vector<std::string> &args :
	     {std::vector<std::string>{"--seed", "1"}, {"graba"}, {"--tools"}}) {
		const Result r = doctor(
		    [] {
		    },
		    args);
		EXPECT_EQ(r.status, 2);
		EXPECT_EQ(r.err, "usage: llamadas doctor [--tools DIR] [--other-tools DIR]\n");
		EXPECT_EQ(r.out, "");
	}
}

// Where TMPDIR's folder cannot be written into, the quiz's runs go to
// /tmp, and it says why once.
TEST(Doctor, TheQuizSaysWhereItsRunsAreMade)
{
	Scratch s;
	const Result r = run("llamadas", {"quiz", "--seed", "1", "--answers"}, {.in_child = [&] {
		                     setenv("TMPDIR", (s / "none").c_str(), 1);
		                     setenv("LC_ALL", "C", 1);
	                     }});
	EXPECT_EQ(r.status, 0) << r.err;
	std::string out = r.out;
	std::replace(out.begin(), out.end(), '\n', ' ');
	EXPECT_EQ(matches(out, "The runs are made in /tmp: no folder can be made in TMPDIR's "
	                       "folder, " +
	                           s.dir + "/none \\(No such file or directory\\)"),
	          1)
	    << r.out;
	EXPECT_EQ(matches(r.out, "\n=> "), 7) << r.out;
}

} // namespace
