// SPDX-License-Identifier: ISC
// The runs recorded on other machines' own kernels (data/traces), and how
// they make the same steps through other calls.
#pragma once

#include <string>
#include <vector>

#include "trace.hpp"

struct Recording {
	std::string machine; // as uname -m names it: x86_64, i686, aarch64...
	std::string made_by; // the kernel, C library and strace that made it
	bool little_endian = true;
	std::string folder{};
	// A trace of the recorded tour's, by its name: "hole" for hole.traza.
	std::vector<Call> calls(const std::string &trace) const;
	std::string file(const std::string &name) const;
};

// Every recording there is, in a fixed order of machines.
std::vector<Recording> recordings();
// The recording of one machine, or nullptr.
const Recording *recording_of(const std::vector<Recording> &all, const std::string &machine);

// This machine, as uname -m names it.
std::string this_machine();
// A machine as a reader knows it: "arm64 (aarch64)".
std::string machine_label(const std::string &machine);

// How the recorded machines other than here make the calls of one of the
// tour's runs (trace names it) under other names than here's own calls
// give them: one sentence, or "" where every machine names them alike.
std::string elsewhere(const std::vector<Recording> &all, const std::string &trace,
                      const std::vector<Call> &here_calls, const std::string &here);
