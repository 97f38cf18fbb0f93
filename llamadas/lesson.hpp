// SPDX-License-Identifier: ISC
// What the tour's lessons share: the state of one tour, and the steps each
// lesson is made of (a command shown and run, a program's run traced, its
// calls told, a picture), so that the table of lessons says only what each
// program's lesson holds.
#pragma once

#include <string>
#include <vector>

#include "elsewhere.hpp"
#include "tools.hpp"
#include "trace.hpp"

struct Tour {
	const Tools &tools;
	bool espera, keep;
	std::string scratch;
	std::vector<Recording> recorded;
	bool primed = false; // the reading of a trace has been taught
	// The lesson's traced run: its calls, what its program printed, and the
	// machine it was recorded on where it is not this run's ("").
	std::vector<Call> calls{};
	std::string output{};
	std::string from{};
	std::string trace_file{}; // where its trace was kept: graba.traza
	bool was_new = false;     // the file the run writes did not exist before it
};

// What a lesson is made of, in order: a heading, a sentence, a command
// shown and run (where a file it needs is missing, or always), the
// program's run traced, its calls told, or a step of its own.
enum class Do { heading, say, need, show, trace, calls, act };
struct Step {
	const char *program; // the lesson it is part of
	Do what;
	const char *text = nullptr;    // a heading, a sentence, or the table's run for calls
	const char *command = nullptr; // as typed
	const char *extra = nullptr;   // the file a need makes, or strace's options
	void (*act)(Tour &) = nullptr;
};
// The lessons, each program's steps together, in the tour's order.
const std::vector<Step> &lessons();

// A command as typed, and its run in the scratch folder, its standard error
// in order with its output; a status other than 0 is said. Gives what it
// printed.
std::string show(Tour &t, const std::string &command);
// A program's run, traced where strace can trace (options, -f, before the
// command), its output shown; the calls go into t. Where this machine
// cannot trace, the run is shown untraced, and t takes this machine's
// recorded calls instead, where there is a recording. The trace is kept in
// the program's name with .traza, or in file.
void traced(Tour &t, const std::string &command, const std::string &options,
            const std::string &file = "");
// The run's calls: read once, where it is the first; told in a sentence;
// shown, cut to the program's own part; and set against the table's where
// they differ (table is the run's heading there: "graba datos").
void tell_calls(Tour &t, const std::string &table);
// The calls as the tour lists them, a line each: a run of one shape cut
// short, and each process's lines marked with whose they are.
std::vector<std::string> listed(const std::vector<Call> &own);
// How the other recorded machines make this run's calls.
void tell_elsewhere(Tour &t, const std::string &trace);
// A picture, after a blank line.
void picture(const std::string &drawn);
// A file of the scratch folder's, whole.
std::string scratch_file(const Tour &t, const std::string &name);
