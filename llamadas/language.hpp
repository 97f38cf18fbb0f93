// SPDX-License-Identifier: ISC
// The reader's language, chosen as gettext chooses it, and the catalogue
// its texts come from.
#pragma once

#include <vector>

#include "process.hpp"

// Chooses the language and finds the catalogue. Gives back the variables it
// changed for llamadas's own texts, as they were, for the commands it runs.
std::vector<Variable> setup_language();
