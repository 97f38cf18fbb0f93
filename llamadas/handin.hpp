// SPDX-License-Identifier: ISC
// A student's hand-in: who answered which quiz, on what machine and when,
// and each answer as it was typed. It holds no mark: the teacher's runs
// give those, so an answer edited after the quiz is marked as it stands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "questions.hpp"

struct HandIn {
	std::string student, class_word;
	std::uint64_t seed = 0;
	std::string version{}, machine{}, time{}, kinds{};
	// Each question's kind and digest, which tell the quiz it answered.
	struct Asked {
		std::string kind, digest;
	};
	std::vector<Asked> questions{};
	std::vector<std::optional<std::string>> answers{}; // one per question, as typed
};

// A hand-in of a quiz with no answer yet, from this version on this machine.
HandIn hand_in_for(const std::string &student, const std::string &class_word, std::uint64_t seed,
                   const std::vector<Question> &quiz);

// The hand-in as its file holds it: a first line that names the format,
// then a field a line ("answer 3: 1025 bytes"), each value with its
// backslashes, line ends and other control characters escaped as in C.
std::string hand_in_text(const HandIn &h);

// The file written whole, or not at all, with the time of writing: "", or
// why it could not be.
std::string write_hand_in(const std::string &path, HandIn &h);

// A hand-in read back from its file's text (a line end may be CRLF), or
// nothing, with why, in the reader's language.
std::optional<HandIn> read_hand_in(const std::string &text, std::string &why);
