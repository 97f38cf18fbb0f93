// SPDX-License-Identifier: ISC
// The quiz's questions: the kinds of question as a table, each row all of
// a kind's behaviour; the draw that chooses a quiz from a seed; and the run
// of a question, which its row reads the answer from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "answers.hpp"

// A sequence of numbers drawn from a seed and a label (a program's name, a
// kind's), the same on every machine: SplitMix64 over 64-bit integers.
struct Draw {
	std::uint64_t state;
	Draw(std::uint64_t seed, std::string_view label);
	std::uint64_t next64();
	// A number in [0, n).
	std::int64_t next(std::int64_t n);
};
// Seeds go from 0 to this, as they always have, so that a seed written
// down earlier can still be typed.
inline constexpr std::uint64_t largest_seed = 8358173644;

// The seed of a student's quiz: from the student's identifier and the
// teacher's word for the class, so that two courses differ.
std::uint64_t student_seed(std::string_view class_word, std::string_view student);

struct Kind;

// One question, its setup drawn.
struct Question {
	const Kind *kind = nullptr;
	std::string setup{};    // commands, one a line, as typed
	std::string command{};  // the one to predict
	std::string question{}; // said in the reader's language, filled in
	std::string why{};
	std::vector<long long> drawn{}; // what the draw chose, as the row reads it
};

// A question's run in its folder, which holds what the run left (out, err,
// the files and the trace): its status, or why it says nothing of the
// program (the setup failed, the command did not start, a signal ended it).
struct Run {
	std::string folder;
	int status = 0;
	std::string failed{};
};
Run run_question(const Question &q, const std::string &folder);

// What the run says the answer is, and the evidence for it, as shown.
struct Found {
	Said said;
	std::string evidence{};
};

// A kind of question, all its behaviour in its row.
struct Kind {
	const char *name; // in hand-ins, and in the order of a program's kinds
	const char *program;
	bool needs_trace;
	Form form;
	const char *wanted; // the form as a person is asked for it, marked N_
	void (*draw)(Draw &, Question &, bool little_endian);
	Found (*read)(const Question &, const Run &);
	std::string (*picture)(const Question &, const Run &); // nullptr: none
};
const std::vector<Kind> &kinds();

// The seven questions of a seed, in the programs' order. Each program's
// kind is drawn from the seed and the program's name among its kinds taken
// in the order of their names, and its setup from the seed and the kind's
// name: nothing else, neither this machine nor the order of the table. The
// byte order only spells lee's bytes so that every machine asks the same.
std::vector<Question> draw_quiz(std::uint64_t seed, bool little_endian,
                                const std::vector<Kind> &table = kinds());

// Eight hexadecimal digits that tell one question's draw from another's,
// and one table of kinds from another.
std::string digest(const Question &q);
std::string kinds_digest(const std::vector<Kind> &table = kinds());
