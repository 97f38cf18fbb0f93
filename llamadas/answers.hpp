// SPDX-License-Identifier: ISC
// Answers as a person types them, read in the form asked for and marked
// against what a run says. Nothing here knows which question was asked:
// whatever predicts one measurable thing of a run can mark it this way.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class Form {
	// An integer, its unit or a final period after it ("1025 bytes",
	// "101 writes", "1."), in hexadecimal (0x401) or as a word to twenty,
	// English or Spanish ("five", "cinco").
	number,
	// One byte: a character, a C character literal ('E', '\0', '\x45'), an
	// escape on its own (\0), hexadecimal (0x45) or octal with its leading
	// zero (0105, 00); 0 and NUL are the zero byte.
	byte,
	// Integers in any order, with anything between them that is not a digit:
	// "[0, 1, 3]", "3 1 0", "f0 f399".
	numbers,
	// A line as a program prints it, case and inner blanks included.
	line,
};

// A typed answer in the one spelling of its value, or nothing where it
// cannot be read in that form. Blanks around it and a line end (CRLF too)
// never count. The spellings: a number in decimal ("-1", "1025"); a byte
// as its character where it is printable ASCII, else "\0" or three octal
// digits ("\012"); numbers in increasing order, a blank between them
// ("0 1 3"); a line as it is.
std::optional<std::string> canonical(Form form, std::string_view typed);

// What a run says the answer is. For a line, least is the part of it that
// is enough on its own ("ret=1 en p2" of "Hay datos ret=1 en p2"), or ""
// where only the whole is.
struct Said {
	std::string value;
	std::string least{};
};

enum class Mark { right, wrong, unreadable };

// A typed answer against what the run said, both read in the form. A line
// is right where it is part of the run's line and holds least.
Mark mark(Form form, std::string_view typed, const Said &said);
