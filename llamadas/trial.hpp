// SPDX-License-Identifier: ISC
// An experiment's run, once its program is built: see trial.cpp.
#pragma once

#include <string>

#include "experiment.hpp"

// Its exit status.
int run_experiment(Tools &tools, const ExperimentOptions &o, const std::string &program);
