// SPDX-License-Identifier: ISC
// The seven programs llamadas runs, and how this machine runs them: the
// check of their folder that the tour and the quiz make before anything.
#pragma once

#include <array>
#include <string>

// The seven, in the order the tour takes them.
const std::array<const char *, 7> &programs();

// How this machine runs a program, found by running it once.
enum class Runs { natively, emulated, not_at_all };
struct How {
	Runs runs = Runs::natively;
	std::string why{}; // for emulated and not_at_all: in the reader's language
};
How how_program_runs(const std::string &program);

// The seven that a folder lacks, or cannot run: " graba lee", or "".
std::string missing_programs(const std::string &folder);

// Whether this machine stores a word least significant byte first.
bool host_little_endian();

// ELF's class, byte 4 of a program's header: 32 or 64, or 0 where it is no
// ELF program.
int word_size(const std::string &program);

// What the tour and the quiz know once the programs' folder is checked.
struct Tools {
	std::string folder;        // the seven programs
	std::string other{};       // the other word size's, or ""
	How other_how{};           // how this machine runs the other's
	std::string untraceable{}; // why the calls cannot be traced here, or ""
};
// Checks the folder: it holds the seven programs and each runs (with no
// argument it prints its usage line). Otherwise says why in one line and
// gives false. Puts the folder first on PATH.
bool use_tools(Tools &tools);
