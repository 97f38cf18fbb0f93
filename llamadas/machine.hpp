// SPDX-License-Identifier: ISC
// What this machine lets the runs do, found by trying rather than by
// reading its configuration: what a folder's file system holds (FIFOs,
// holes, inode numbers, hard links), the folder the runs are made in, and
// whether strace can trace, and if not the likely reason.
#pragma once

#include <array>
#include <string>
#include <vector>

// What was found of one thing the runs need, in the reader's language.
struct Finding {
	bool ok = false;
	std::string detail{};
};

// One thing the runs need of a folder's file system; probe tries it in an
// empty folder of its own there.
struct Need {
	const char *name;     // translated where it is said
	const char *for_what; // what goes missing without it, translated too
	Finding (*probe)(const std::string &dir);
};
inline constexpr std::size_t need_count = 4;
const std::array<Need, need_count> &needs();

// A folder the runs could be made in, and what its file system holds.
struct Place {
	enum Source { tmpdir, tmp, home } source = tmp;
	std::string folder{};
	std::string type{};     // the file system's type: ext4, tmpfs, overlay, 9p (drvfs)...
	std::string unusable{}; // why no folder can be made in it, or ""
	std::array<Finding, need_count> found{};

	bool holds_all() const;
	// The names of what it lacks, "FIFOs, holes"; "" where it lacks nothing.
	std::string lacks() const;
	// How the reader knows it: "TMPDIR's folder, /x", "/tmp", "your home, /root".
	std::string name() const;
};
Place examine(Place::Source source, const std::string &folder);

// TMPDIR's folder, else /tmp, else the reader's home, each tried in turn
// until one holds all the runs need. The one chosen is that one; where none
// does, the first in which a folder can be made at all; where none can,
// none.
struct RunPlace {
	std::vector<Place> tried{};
	int chosen = -1;
	const Place *place() const;
};
RunPlace choose_run_place();
// Why the runs are made where they are, a sentence for the reader; "" where
// the first place tried holds all they need.
std::string why_there(const RunPlace &r);

// Whether strace can trace here, tried on a real run whose wait is bounded,
// as strace hangs where ptrace is partial (WSL 1).
struct Tracing {
	enum Outcome { traces, not_installed, fails, hangs } outcome = traces;
	std::string said{}; // strace's first line, where it failed
	std::string why{};  // where it failed: the likely reason and what to do
};
inline constexpr int trace_limit = 3; // seconds: a run of true takes milliseconds
Tracing try_tracing();
// Why the calls cannot be traced, in a few words; "" where they can.
std::string untraceable(const Tracing &t);

// A 32-bit x86 program of a few bytes, written to path: it calls
// set_thread_area, as every 32-bit x86 program does on a real kernel, and
// ends. Whether and how it runs tells what this machine does with the
// 32-bit build where none is at hand.
bool write_x86_32_program(const std::string &path);
