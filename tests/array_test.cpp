// SPDX-License-Identifier: ISC
// graba, escribe and lee: the integer array file, byte for byte.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <regex>

#include <gtest/gtest.h>

#include "harness.hpp"
#include "trace.hpp"

namespace
{

// graba's line repeats the path exactly as it was typed; escribe's line names no path.
const std::string graba_line(const std::string &path)
{
	return "Escrito el arreglo al file " + path + "\n";
}
const std::string escribe_line = "Escrito el arreglo al memory-mapped file\n";

// 100 consecutive int32 values from first, in host byte order, 400 bytes: words(10000) holds 10000
// to 10099.
std::string words(std::int32_t first)
{
	std::string bytes(400, '\0');
	for (std::int32_t i = 0; i < 100; i++) {
		const std::int32_t v = first + i;
		std::memcpy(&bytes[4 * static_cast<std::size_t>(i)], &v, 4);
	}
	return bytes;
}

// What a writer must leave, given what the file held before.
std::string written_over(std::string before)
{
	// Each writer stretches the file with a zero byte at offset 1024, so a shorter file reads as
	// zeros up to 1025 bytes. Bytes past 1025 in a longer file are kept. For a 10-byte file, the
	// result is 400 array bytes, then zeros to 1025. For a 2000-byte file, only the first 400
	// bytes and byte 1024 change.
	if (before.size() < 1025)
		before.resize(1025, '\0');
	before.replace(0, 400, words(10000));
	before[1024] = '\0';
	return before;
}

// lee's expected output: "a[i]=v, " for each element, with a newline after every tenth, giving ten
// lines.
std::string listing(std::int32_t first)
{
	std::string text;
	for (int i = 0; i < 100; i++) {
		text += "a[" + std::to_string(i) + "]=" + std::to_string(first + i) + ", ";
		if (i % 10 == 9)
			text += "\n";
	}
	return text;
}

// Bytes with the high bit set that change with i, so a byte that is kept, lost or zeroed shows in
// a comparison.
std::string pattern(std::size_t n)
{
	std::string s(n, '\0');
	for (std::size_t i = 0; i < n; i++)
		s[i] = static_cast<char>(0x80 | (i * 7));
	return s;
}

std::string expected_line(const std::string &writer, const std::string &path)
{
	return writer == "graba" ? graba_line(path) : escribe_line;
}

// A command line that must fail: what standard error shows and the status.
struct Failure {
	const char *what;
	std::string path;
	Options opt;
	std::string err;
	int status;
};

// The file before a run: absent, or present with size bytes of pattern().
struct Before {
	const char *what;
	bool exists;
	std::size_t size;
};

// An ext4 of 1 KiB blocks, smaller than the window, with one block left free
// and an empty file datos on it. Mounting a loop device needs root; why it
// could not be made is left in refused.
struct FullDisk {
	Scratch s;
	std::string file = s / "mnt/datos";
	std::string refused;
	FullDisk()
	{
		if (!as_root()) {
			refused = "mounting a loop device needs root";
			return;
		}
		// A 4 MiB image with 1 KiB blocks and no reserved blocks. The filler is written until the
		// disk is full, then shortened by 1K. The last test requires stat -f to report exactly one
		// free block.
		const std::string make =
		    "cd " + s.dir + " && truncate -s 4M img && mkfs.ext4 -q -b 1024 -m 0 img && " +
		    "mkdir mnt && mount -o loop img mnt && touch mnt/datos && " +
		    "{ dd if=/dev/zero of=mnt/fill bs=1k 2>/dev/null; sync; " +
		    "truncate -s -1K mnt/fill && sync; } 2>&1 && [ \"$(stat -f -c %a mnt)\" -eq 1 "
		    "]";
		// Under a heavy load the file system may free more than the one
		// block: then the case cannot be made, and is not run.
		if (std::system(make.c_str()) != 0)
			refused = "cannot make an ext4 on a loop device with one block free";
	}
	~FullDisk()
	{
		// Runs whether or not the mount was made; its result is not checked.
		umount((s / "mnt").c_str());
	}
};

class Writer : public testing::TestWithParam<const char *>
{
};

// The run is in the scratch folder with a relative path. An existing file keeps its 0640 mode,
// while a file the writer creates gets 0600.
TEST_P(Writer, LeavesTheArrayAndKeepsTheRest)
{
	const std::string writer = GetParam();
	for (const Before b :
	     {Before{"absent", false, 0}, Before{"empty", true, 0}, Before{"10 bytes", true, 10},
	      Before{"1024 bytes", true, 1024}, Before{"2000 bytes", true, 2000}}) {
		SCOPED_TRACE(b.what);
		Scratch s;
		const std::string before = b.exists ? pattern(b.size) : "";
		if (b.exists)
			write_file(s / "datos", before, 0640);
		const Result r = run(writer, {"datos"}, {.cwd = s.dir});
		EXPECT_EQ(r.out, expected_line(writer, "datos"));
		EXPECT_EQ(r.err, "");
		EXPECT_EQ(r.status, 0);
		EXPECT_EQ(read_file(s / "datos"), written_over(before));
		struct stat st;
		ASSERT_EQ(stat((s / "datos").c_str(), &st), 0);
		EXPECT_EQ(st.st_mode & 07777, b.exists ? 0640u : 0600u);
	}
}

TEST_P(Writer, EchoesThePathAsTyped)
{
	Scratch s;
	for (const std::string &path :
	     {s / "x", std::string("./y"), "../" + s.dir.substr(5) + "//z"}) {
		const Result r = run(GetParam(), {path}, {.cwd = s.dir});
		EXPECT_EQ(r.out, expected_line(GetParam(), path));
		EXPECT_EQ(r.status, 0);
	}
}

TEST_P(Writer, ReportsWhatItCannotWrite)
{
	const std::string writer = GetParam();
	Scratch s;
	ASSERT_EQ(mkfifo((s / "fifo").c_str(), 0600), 0);
	write_file(s / "ro", "", 0444);
	const std::string deep = deep_folder(s.dir) + "/big";
	const FullDisk full;
	// A failure to open exits 2 and names no file after "archivo "; a failure to write exits 1 and
	// names the path.
	const Failure cases[] = {
	    {"directory", s.dir, {}, "Al abrir el archivo : Is a directory\n", 2},
	    {"missing folder",
	     s / "no/such",
	     {},
	     "Al abrir el archivo : No such file or directory\n",
	     2},
	    {"read-only file",
	     s / "ro",
	     {.unprivileged = true},
	     "Al abrir el archivo : Permission denied\n",
	     2},
	    {"full device",
	     "/dev/full",
	     {},
	     "Al escribir el archivo /dev/full: No space left on device\n",
	     1},
	    {"unseekable",
	     s / "fifo",
	     {},
	     "Al escribir el archivo " + s / "fifo" + ": Illegal seek\n",
	     1},
	    {"file size limit",
	     s / "big",
	     {.fsize = 1000},
	     "Al escribir el archivo " + s / "big" + ": File too large\n",
	     1},
	    {"file size limit, deep path",
	     deep,
	     {.fsize = 1000},
	     "Al escribir el archivo " + deep + ": File too large\n",
	     1},
	    // The stretch byte takes the last block; the array's own block is
	    // still a hole, which a store through escribe's window cannot fill.
	    {"full file system of small blocks",
	     full.file,
	     {},
	     "Al escribir el archivo " + full.file + ": No space left on device\n",
	     1},
	};
	// Cases that cannot run here are collected, the rest still run, and SKIP_IF_LEFT_OUT at the
	// end reports the skipped ones.
	LeftOut left;
	for (const Failure &c : cases) {
		SCOPED_TRACE(c.what);
		if (const std::string why = why_not_here(c.opt); !why.empty()) {
			left.add(c.what, why);
			continue;
		}
		// The full-disk case is left out where FullDisk could not be made.
		if (c.path == full.file && !full.refused.empty()) {
			left.add(c.what, "a full file system of 1 KiB blocks: " + full.refused);
			continue;
		}
		const Result r = run(writer, {c.path}, c.opt);
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(r.err, c.err);
		EXPECT_EQ(r.status, c.status);
		EXPECT_EQ(r.signal, 0);
	}
	// The failed stretch byte left the file empty: no store went into it.
	if (runs_here({.fsize = 1000})) {
		EXPECT_EQ(read_file(s / "big"), "");
	}
	SKIP_IF_LEFT_OUT(left);
}

TEST_P(Writer, ReportsAFailedSeekOrWrite)
{
	SKIP_UNLESS_TRACEABLE();
	const std::string writer = GetParam();
	struct Case {
		const char *what;
		std::string inject;
		const char *err;
	};
	const Case cases[] = {
	    {"seek to the stretch byte", strace_names("lseek") + ":error=EIO:when=1",
	     "Input/output error"},
	    {"seek back to the start", strace_names("lseek") + ":error=ESPIPE:when=2",
	     "Illegal seek"},
	    {"stretch byte", "write:error=ENOSPC:when=1", "No space left on device"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Scratch s;
		const std::string path = s / "datos";
		const Result r = run(writer, {path},
		                     {.strace = {"-e", "trace=" + strace_names("lseek") + ",write",
		                                 "-e", "inject=" + c.inject, "-P", path}});
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(r.err, "Al escribir el archivo " + path + ": " + c.err + "\n");
		EXPECT_EQ(r.status, 1);
		EXPECT_EQ(r.signal, 0);
	}
}

TEST_P(Writer, GivesTheSameBytesAsTheOtherWriter)
{
	// The other writer runs first, then this one runs over its output. This writer must change
	// nothing, and both results must equal written_over.
	const std::string other = std::string(GetParam()) == "graba" ? "escribe" : "graba";
	Scratch s;
	const std::string before = pattern(1500);
	write_file(s / "f", before);
	ASSERT_EQ(run(other, {s / "f"}).status, 0);
	const std::string first = read_file(s / "f");
	ASSERT_EQ(run(GetParam(), {s / "f"}).status, 0);
	EXPECT_EQ(read_file(s / "f"), first);
	EXPECT_EQ(first, written_over(before));
}

// A write that a signal interrupts before it wrote anything is made again:
// the stretch byte's, and graba's of an element.
TEST_P(Writer, WritesAgainAfterAnInterruptedWrite)
{
	SKIP_UNLESS_TRACEABLE();
	const std::string writer = GetParam();
	// Counting only writes on the file (-P path): the 1st is the stretch byte, and the 6th is
	// graba's fifth element.
	for (const char *when : {"1", "6"}) {
		if (writer == "escribe" && std::string(when) != "1")
			continue; // its one write on the file is the stretch byte
		SCOPED_TRACE(when);
		Scratch s;
		const std::string path = s / "datos";
		const Result r = run(
		    writer, {path},
		    {.strace = {"-e", "trace=write", "-e",
		                std::string("inject=write:error=EINTR:when=") + when, "-P", path}});
		EXPECT_EQ(r.err, "");
		EXPECT_EQ(r.status, 0);
		// Exactly one interrupted write shows in the trace, yet the run succeeds with the full
		// contents.
		EXPECT_EQ(matches(r.trace, "ERESTARTSYS|EINTR"), 1) << r.trace;
		EXPECT_EQ(read_file(path), written_over(""));
	}
}

INSTANTIATE_TEST_SUITE_P(Array, Writer, testing::Values("graba", "escribe"));

TEST(Graba, WritesEachElementWithItsOwnCall)
{
	SKIP_UNLESS_TRACEABLE();
	Scratch s;
	const std::string path = s / "datos";
	const Result r =
	    run("graba", {path},
	        {.strace = {
	             "-e", "trace=" + strace_names("open") + "," + strace_names("lseek") + ",write",
	             "-P", path}});
	ASSERT_EQ(r.status, 0);
	const std::string &trace = r.trace;
	// Open with O_RDWR|O_CREAT and 0600 gives fd 3, then a seek to 1024, one zero byte, and a seek
	// to 0. The trace must end with exactly 100 four-byte writes.
	const std::string expected_calls =
	    "open(at)?\\((AT_FDCWD, )?\"" + path +
	    "\", O_RDWR\\|O_CREAT(\\|O_LARGEFILE)?, 0600\\)"
	    " = 3\n(l|_ll)seek\\(3, 1024, .*\n"
	    "write\\(3, \"\\\\0\", 1\\) = 1\n(l|_ll)seek\\(3, 0, .*\n"
	    "(write\\(3, \"[^\n]*\", 4\\) = 4\n){100}$";
	EXPECT_TRUE(std::regex_search(trace, std::regex(expected_calls))) << trace;
}

TEST(Graba, ContinuesAPartialWrite)
{
	SKIP_UNLESS_TRACEABLE();
	Scratch s;
	const std::string path = s / "datos";
	// The fifth element's write is cut to two bytes; the other two must
	// follow: of 10004, 0x2714, the high half on a little-endian host, the
	// low half on a big-endian one.
	const Result r = run(
	    "graba", {path},
	    {.strace = {"-e", "trace=write", "-e", "inject=write:retval=2:when=6", "-P", path}});
	ASSERT_EQ(r.status, 0);
	// strace shows byte 0x27 as ' and byte 0x14 as \24.
	const std::string rest = std::endian::native == std::endian::little ? "\\0\\0" : "'\\24";
	EXPECT_NE(r.trace.find(", 4) = 2 (INJECTED)\nwrite(3, \"" + rest + "\", 2) = 2\n"),
	          std::string::npos)
	    << r.trace;
}

TEST(Escribe, MapsTheWindowWritableAndClosesAtOnce)
{
	SKIP_UNLESS_TRACEABLE();
	Scratch s;
	const std::string path = s / "datos";
	// Not limited to the file's path: a synchronisation call names no path.
	const Result r =
	    run("escribe", {path},
	        {.strace = {"-e", "trace=" + strace_names("mmap") + ",close,write,/sync"}});
	ASSERT_EQ(r.status, 0);
	// The stretch byte is written, then 1024 bytes from offset 0 are mapped with PROT_WRITE and
	// MAP_SHARED, and fd 3 is closed before the message goes to standard output.
	EXPECT_TRUE(std::regex_search(
	    r.trace, std::regex("write\\(3, \"\\\\0\", 1\\) = 1\n" + call_pattern("mmap") +
	                        "\\(NULL, 1024, PROT_WRITE, "
	                        "MAP_SHARED, 3, 0\\) = 0x[0-9a-f]+\nclose\\(3\\) = 0\n"
	                        "write\\(1, \"Escrito el arreglo al memory-map")))
	    << r.trace;
	// No call whose name ends in sync may appear anywhere in the trace.
	EXPECT_EQ(matches(r.trace, "(^|\n)[a-z_]*sync\\("), 0) << r.trace;
}

TEST(Escribe, ClosesBeforeItReportsAFailedMapping)
{
	SKIP_UNLESS_TRACEABLE();
	Scratch s;
	const std::string path = s / "datos";
	const Result r =
	    run("escribe", {path},
	        {.strace = {"-e", "trace=" + strace_names("mmap") + ",close", "-e",
	                    "inject=" + strace_names("mmap") + ":error=ENODEV", "-P", path}});
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, "mmap: No such device\n");
	EXPECT_EQ(r.status, 1);
	// The trace must end with close(3) right after the injected mmap failure, so the file is
	// closed before the error is printed.
	EXPECT_TRUE(std::regex_search(r.trace, std::regex("\\(INJECTED\\)\nclose\\(3\\) = 0\n$")));
}

TEST(Lee, PrintsWhatEitherWriterStored)
{
	for (const char *writer : {"graba", "escribe"}) {
		Scratch s;
		ASSERT_EQ(run(writer, {s / "datos"}).status, 0);
		const Result r = run("lee", {s / "datos"});
		EXPECT_EQ(r.out, listing(10000)) << writer;
		EXPECT_EQ(r.err, "");
		EXPECT_EQ(r.status, 0);
	}
}

TEST(Lee, ReadsWhatTheOtherBuildWrote)
{
	// The test command names the other build's programs (32-bit for the
	// native suite and the other way round).
	const char *other = std::getenv("OTHER_TOOLS_DIR");
	// An unset or empty variable skips the test, as does another build that cannot run here.
	if (other == nullptr || *other == '\0')
		GTEST_SKIP() << "OTHER_TOOLS_DIR names no other build";
	if (const How how = how_it_runs(std::string(other) + "/graba");
	    how.runs == Runs::not_at_all)
		GTEST_SKIP() << "the other build cannot run here: " << how.why;
	for (const char *writer : {"graba", "escribe"}) {
		SCOPED_TRACE(writer);
		Scratch s;
		const std::string theirs = std::string(other) + "/" + writer;
		ASSERT_EQ(run(theirs, {s / "theirs"}).status, 0);
		ASSERT_EQ(run(writer, {s / "ours"}).status, 0);
		// The bytes must match both ways, and each build's lee must read the other build's file.
		EXPECT_EQ(read_file(s / "theirs"), read_file(s / "ours"));
		EXPECT_EQ(run("lee", {s / "theirs"}).out, listing(10000));
		EXPECT_EQ(run(std::string(other) + "/lee", {s / "ours"}).out, listing(10000));
	}
}

TEST(Lee, PrintsSignedValuesAndIgnoresTheRest)
{
	struct Case {
		const char *what;
		std::string bytes;
		std::string out;
	};
	// lee reads the first 400 bytes as signed int32 and ignores any bytes after them; words(-50)
	// gives -50 to 49.
	const Case cases[] = {
	    {"negative", words(-50) + pattern(624), listing(-50)},
	    {"exactly 400 bytes", words(7), listing(7)},
	    {"longer than the window", words(1) + pattern(5000), listing(1)},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Scratch s;
		write_file(s / "f", c.bytes);
		const Result r = run("lee", {s / "f"});
		EXPECT_EQ(r.out, c.out);
		EXPECT_EQ(r.err, "");
		EXPECT_EQ(r.status, 0);
	}
}

TEST(Lee, ReportsWhatItCannotRead)
{
	Scratch s;
	write_file(s / "empty", "");
	write_file(s / "short", words(0).substr(0, 399));
	// Mode 000 keeps out the owner too, not only another user.
	write_file(s / "secret", words(0), 0);
	const std::string deep = deep_folder(s.dir) + "/short";
	write_file(deep, "");
	const Failure cases[] = {
	    {"missing", s / "nada", {}, "Al abrir el archivo : No such file or directory\n", 2},
	    {"unreadable",
	     s / "secret",
	     {.unprivileged = true},
	     "Al abrir el archivo : Permission denied\n",
	     2},
	    {"directory", s.dir, {}, "mmap: No such device\n", 1},
	    {"empty",
	     s / "empty",
	     {},
	     "El archivo " + s / "empty" + " tiene menos de 400 bytes\n",
	     1},
	    {"399 bytes",
	     s / "short",
	     {},
	     "El archivo " + s / "short" + " tiene menos de 400 bytes\n",
	     1},
	    {"deep path", deep, {}, "El archivo " + deep + " tiene menos de 400 bytes\n", 1},
	};
	for (const Failure &c : cases) {
		SCOPED_TRACE(c.what);
		const Result r = run("lee", {c.path}, c.opt);
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(r.err, c.err);
		EXPECT_EQ(r.status, c.status);
		EXPECT_EQ(r.signal, 0);
	}
}

TEST(Lee, ClosesTheFileBeforeReadingTheWindow)
{
	SKIP_UNLESS_TRACEABLE();
	Scratch s;
	write_file(s / "f", words(0));
	const Result r = run("lee", {s / "f"},
	                     {.strace = {"-e", "trace=" + strace_names("mmap") + ",close,write"}});
	ASSERT_EQ(r.status, 0);
	std::smatch m;
	const std::string &trace = r.trace;
	// The mapping's fd is taken from the trace (group 1), so the close that follows can be matched
	// to it.
	ASSERT_TRUE(
	    std::regex_search(trace, m,
	                      std::regex(call_pattern("mmap") +
	                                 "\\(NULL, 1024, PROT_READ, MAP_SHARED, ([0-9]+), 0\\)")))
	    << trace;
	const std::string after = m.suffix();
	const auto closed = after.find("close(" + m[1].str() + ")");
	// If no close of that fd follows, find gives npos, which is greater than any position, and
	// this check fails.
	EXPECT_LT(closed, after.find("write(1, \"a[0]=10000"));
	// Ten lines, ten writes: each line is flushed when it ends.
	EXPECT_EQ(matches(after, "write\\(1, \"a\\["), 10);
}

} // namespace
