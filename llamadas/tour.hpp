// SPDX-License-Identifier: ISC
// llamadas tour: the seven programs run, traced and drawn.
#pragma once

#include <string>
#include <vector>

#include "tools.hpp"

// The guided run, of the programs named in only (all seven where it is
// empty), in that order; with keep, its scratch folder stays, each run's
// trace in it. Its exit status.
int tour(const Tools &tools, bool espera, bool keep, const std::vector<std::string> &only);
