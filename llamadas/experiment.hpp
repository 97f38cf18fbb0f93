// SPDX-License-Identifier: ISC
// llamadas experiment: a copy of one of the seven for the learner to
// change, and the changed program's run, set beside the original's, which
// marks the learner's prediction.
#pragma once

#include <string>

#include "tools.hpp"

struct ExperimentOptions {
	std::string action;  // new or run
	std::string program; // for new
	std::string folder;  // the experiment's
	bool answers = false;
	double seconds = 15; // how long the changed program may run
};

// Its exit status.
int experiment(Tools &tools, const ExperimentOptions &options);
