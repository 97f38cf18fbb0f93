// SPDX-License-Identifier: ISC
// inodos: a directory's entries and their inode numbers, in the stream's order.
#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "harness.hpp"

namespace
{

// The listing as this process's own directory stream gives it.
std::string listing(const std::string &dir)
{
	std::string text;
	DIR *d = opendir(dir.c_str());
	// The failure is not fatal, so the test goes on after it is reported.
	EXPECT_NE(d, nullptr);
	while (const dirent *e = readdir(d))
		text += "i-node " + std::to_string(e->d_ino) + ", " + e->d_name + "\n";
	closedir(d);
	return text;
}

// Each name holds a space, and the files stay empty.
void fill(const std::string &dir, int count)
{
	for (int i = 0; i < count; i++)
		write_file(dir + "/entrada " + std::to_string(i), "");
}

// An overlay whose lower layer is a tmpfs of its own: with xino=on the
// entries that come from it carry inode numbers near 2^63, past any 32-bit
// variable. Mounting needs root; why it could not be made is left in refused.
struct Overlay {
	// Declared before merged, because merged's initializer uses s and members are built in
	// declaration order.
	Scratch s;
	std::string merged = s / "merged";
	// Empty once the overlay is mounted and shown to give inode numbers past 32 bits.
	std::string refused;
	Overlay()
	{
		for (const char *d : {"lower", "upper", "work", "merged"})
			mkdir((s / d).c_str(), 0755);
		if (mount("tmpfs", (s / "lower").c_str(), "tmpfs", 0, nullptr) != 0) {
			refused = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
			return;
		}
		// Written before the overlay is mounted, so this entry comes from the lower layer.
		write_file(s / "lower/de abajo", "");
		const std::string layers = "lowerdir=" + s / "lower" + ",upperdir=" + s / "upper" +
		                           ",workdir=" + s / "work" + ",xino=on";
		if (mount("overlay", merged.c_str(), "overlay", 0, layers.c_str()) != 0) {
			refused = std::string("cannot mount an overlay: ") + std::strerror(errno);
			return;
		}
		// Written through the merged view, so this entry lands in the upper layer.
		write_file(merged + "/de arriba", "");
		struct stat st;
		if (stat((merged + "/de abajo").c_str(), &st) != 0 || st.st_ino <= 0xffffffffU)
			refused = "the overlay keeps its inode numbers under 2^32 here";
	}
	// The overlay is unmounted before the tmpfs it stands on; the folders are removed by s only
	// after this body has run.
	~Overlay()
	{
		umount(merged.c_str());
		umount((s / "lower").c_str());
	}
};

TEST(Inodos, ListsTheStreamInItsOwnOrder)
{
	// With 3000 names the listing runs to thousands of lines, and with 0 it holds only the
	// subfolder, dot and dot-dot.
	for (const int count : {0, 3, 3000}) {
		SCOPED_TRACE(count);
		Scratch s;
		fill(s.dir, count);
		mkdir((s / "sub dir").c_str(), 0755);
		const Result r = run("inodos", {s.dir});
		// The lines must match exactly, in the order that this process's own stream gives them.
		EXPECT_EQ(r.out, listing(s.dir));
		EXPECT_EQ(r.err, "");
		EXPECT_EQ(r.status, 0);
	}
	// Last, so that the cases above have run when this one is skipped.
	Overlay o;
	if (!o.refused.empty())
		GTEST_SKIP() << "inode numbers past 32 bits: " << o.refused;
	const Result r = run("inodos", {o.merged});
	EXPECT_EQ(r.out, listing(o.merged));
	EXPECT_EQ(r.status, 0);
}

TEST(Inodos, EmptyDirectoryHasDotAndDotDot)
{
	Scratch s;
	const Result r = run("inodos", {s.dir});
	struct stat self, parent;
	ASSERT_EQ(stat(s.dir.c_str(), &self), 0);
	// The parent is taken to be /tmp, the folder the scratch folder is made in.
	ASSERT_EQ(stat("/tmp", &parent), 0);
	const std::string dot = "i-node " + std::to_string(self.st_ino) + ", .\n";
	const std::string dotdot = "i-node " + std::to_string(parent.st_ino) + ", ..\n";
	// Either order is accepted, because the stream fixes no order for the two.
	EXPECT_TRUE(r.out == dot + dotdot || r.out == dotdot + dot) << r.out;
}

TEST(Inodos, MakesNoCallPerEntryAndFlushesEachLine)
{
	SKIP_UNLESS_TRACEABLE();
	Scratch s;
	fill(s.dir, 200);
	const Result r = run("inodos", {s.dir}, {.strace = {"-e", "trace=%%stat,write"}});
	EXPECT_EQ(r.status, 0);
	const std::string &trace = r.trace;
	// No stat-family call names an entry, so each inode number must come from the stream itself.
	EXPECT_EQ(matches(trace, "(^|\n)[a-z0-9_]*stat[^\n]*entrada"), 0) << trace;
	// 202 writes are the 200 files plus dot and dot-dot, each line written on its own.
	EXPECT_EQ(matches(trace, "write\\(1, \"i-node [0-9]+, [^\"]*\\\\n\", [0-9]+\\) = "), 202);
}

TEST(Inodos, ReportsWhatItCannotOpenOrRead)
{
	Scratch s;
	write_file(s / "file", "");
	// 0311 lets the owner pass through the folder but not read it, so opening it fails when the
	// run has no privileges.
	mkdir((s / "closed").c_str(), 0311);
	mkdir((s / "big").c_str(), 0755);
	fill(s / "big", 3000);
	const std::string big = s / "big";
	const std::string deep = deep_folder(s.dir) + "/nada";
	struct Case {
		const char *what;
		std::string path;
		Options opt;
		std::string err;
	};
	const Case cases[] = {
	    {"regular file",
	     s / "file",
	     {},
	     "Al abrir el directorio " + s / "file" + ": Not a directory\n"},
	    {"missing",
	     s / "nada",
	     {},
	     "Al abrir el directorio " + s / "nada" + ": No such file or directory\n"},
	    {"deep path",
	     deep,
	     {},
	     "Al abrir el directorio " + deep + ": No such file or directory\n"},
	    {"name too long",
	     s / too_long_name,
	     {},
	     "Al abrir el directorio " + s / too_long_name + ": File name too long\n"},
	    {"unreadable",
	     s / "closed",
	     {.unprivileged = true},
	     "Al abrir el directorio " + s / "closed" + ": Permission denied\n"},
	    {"failing stream",
	     big,
	     {.strace = {"-e", "inject=getdents64:error=EIO:when=2", "-P", big}},
	     "Al leer el directorio " + big + ": Input/output error\n"},
	};
	LeftOut left;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		if (const std::string why = why_not_here(c.opt); !why.empty()) {
			left.add(c.what, why);
			continue;
		}
		const Result r = run("inodos", {c.path}, c.opt);
		EXPECT_EQ(r.err, c.err);
		// Every one of these failures ends with status 2.
		EXPECT_EQ(r.status, 2);
		if (c.path == big) {
			// What was listed before the failure is a true start of the listing.
			EXPECT_NE(r.out, "");
			// The part printed before the error must be a prefix of the full listing.
			EXPECT_EQ(listing(big).substr(0, r.out.size()), r.out);
		} else {
			EXPECT_EQ(r.out, "");
		}
	}
	SKIP_IF_LEFT_OUT(left);
}

} // namespace
