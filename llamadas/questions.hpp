// SPDX-License-Identifier: ISC
// The quiz's questions: the kinds of question as a table, the draw that
// chooses them from a seed, and how an answer is read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The seed's own sequence, the same on every machine and the same as the
// shell quiz's: a linear congruential generator modulo 2^31.
struct Draw {
	std::int64_t state;
	// A number in [0, n).
	std::int64_t next(std::int64_t n);
};
// The largest seed whose first step fits in 64 bits, as the shell's did.
inline constexpr std::uint64_t largest_seed = (INT64_MAX - 12345) / 1103515245;

enum class Form { number, line, list, byte };

// One question, its setup drawn.
struct Question {
	const char *kind = ""; // graba_length, lee_word...
	const char *program = "";
	std::string setup{};    // commands, one a line, as typed
	std::string command{};  // the one to predict
	std::string question{}; // said in the reader's language, filled in
	std::string why{};
	Form form = Form::number;
	std::string vigila_setup{}; // which of the six, for vigila's questions
	long long k = 0;            // the element (lee_word) or the byte (hole_byte) asked about
};

// The seven questions of a seed, in the programs' order; where the calls
// cannot be traced, a question that needs them becomes its program's other.
std::vector<Question> draw_quiz(std::uint64_t seed, bool traceable, bool little_endian);

// What the run in folder left says the answer is, and the evidence for it;
// answer is "" where the run gave none.
struct Marked {
	std::string answer, evidence;
};
Marked read_answer(const Question &q, const std::string &folder, int status);

// An answer reduced to what it says: blanks around it and runs of blanks
// inside go; a number loses its leading zeros; a zero byte may be written
// 0, \0 or nul.
std::string canonical(Form form, const std::string &text);
