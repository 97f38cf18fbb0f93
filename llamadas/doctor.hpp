// SPDX-License-Identifier: ISC
// llamadas doctor: what the tour, the quiz and an experiment need of this
// machine, each thing found said in one line, with what to do where it is
// missing.
#pragma once

#include "tools.hpp"

// Checks the programs in tools.folder (and tools.other's, if named), strace,
// the folder the runs are made in, the 32-bit programs and the language.
// Its exit status: 0 where all is well, 1 where something will be missing.
int doctor(const Tools &tools);
