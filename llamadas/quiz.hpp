// SPDX-License-Identifier: ISC
// llamadas quiz: predict what a program does, then let its run decide.
#pragma once

#include <cstdint>
#include <string>

#include "tools.hpp"

struct QuizOptions {
	std::uint64_t seed = 0;
	bool key = false;      // the answers, and no question asked
	std::string student{}; // whose quiz, where the seed is the student's
	std::string class_word{};
	std::string hand_in{}; // the file the answers go to, as they are given
};

// One question on each program, drawn from the seed. Its exit status: 0
// where every question that counts was answered, 3 where some were not (the
// answers ended, or one could not be read), 1 where a run could not be
// marked, 2 where the quiz cannot be asked here.
int quiz(const Tools &tools, const QuizOptions &options);
