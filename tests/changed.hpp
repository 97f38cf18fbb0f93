// SPDX-License-Identifier: ISC
// One of the seven changed as a learner changes it: a few texts of its
// source replaced, then built with the system's C++ compiler into a folder
// that holds the other six as they are.
#pragma once

#include <string>
#include <vector>

struct Edit {
	std::string from, to; // each found exactly once in the source
};

// The source with each edit made, or "" with why set where one does not
// match exactly once.
std::string edited(std::string source, const std::vector<Edit> &edits, std::string &why);

// Makes the folder dir of programs with program changed by edits. Gives ""
// where it can, else why not (no compiler here, an edit that matches
// nothing, a source that does not build).
std::string make_changed(const std::string &dir, const std::string &program,
                         const std::vector<Edit> &edits);
