// SPDX-License-Identifier: ISC
// llamadas tour: the seven programs run, traced and drawn.
#pragma once

#include "tools.hpp"

// The guided run; with keep, its scratch folder stays, each run's trace in
// it. Its exit status.
int tour(const Tools &tools, bool espera, bool keep);
