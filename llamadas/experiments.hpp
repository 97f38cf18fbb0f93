// SPDX-License-Identifier: ISC
// What an experiment is on each of the seven: the run that shows it, the
// one measurable thing the learner predicts, how the run says it, the
// picture of the run, and three changes worth trying.
#pragma once

#include <string>
#include <vector>

#include "answers.hpp"
#include "trace.hpp"

// What one run left, for its measure and its picture.
struct Outcome {
	std::string folder;      // where it ran, with the files it left
	std::vector<Call> calls; // its trace, or none where it could not be traced
	std::string output;      // what the program printed
	std::string after{};     // what the command run after it printed
};

struct Experiment {
	const char *program;
	const char *setup;   // shell commands run first, in the run's folder
	const char *command; // the program's operands: "hueco", "p1 p2"
	const char *trace_options;
	const char *after;    // a command run after, whose output the measure reads, or nullptr
	const char *question; // to predict, in the reader's language when said
	Form form;
	const char *wanted; // the form, as a learner is told it: "a number of lines"
	bool needs_trace;   // the measure is read from the calls
	Said (*measure)(const Outcome &);
	std::string (*draw)(const Outcome &);
	std::vector<const char *> changes; // three, each with what to predict after it
};

const std::vector<Experiment> &experiments();
// The experiment on a program, or nullptr.
const Experiment *experiment_of(const std::string &program);
