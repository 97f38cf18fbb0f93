// SPDX-License-Identifier: ISC
// An experiment's run, once its program is built: see trial.cpp.
#pragma once

#include <string>

#include "tools.hpp"

// What a trial needs: the experiment's folder (absolute), its program,
// whether the answer is given rather than asked, and how long the changed
// program may run.
struct TrialOptions {
	std::string folder, program;
	bool answers = false;
	double seconds = 15;
};

// Its exit status.
int trial(Tools &tools, const TrialOptions &o);
