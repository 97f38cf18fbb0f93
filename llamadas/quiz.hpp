// SPDX-License-Identifier: ISC
// llamadas quiz: predict what a program does, then let its run decide.
#pragma once

#include "tools.hpp"

// One question on each program, drawn from seed; with key, the answers and
// no questions asked. Its exit status.
int quiz(const Tools &tools, unsigned long long seed, bool key);
