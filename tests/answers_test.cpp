// SPDX-License-Identifier: ISC
// Answers as people type them, each form's spellings marked against what a
// run said: right, wrong, or not to be read in that form at all.
#include "answers.hpp"
#include "harness.hpp"

namespace
{

// One case: the form the answer is read in, what was typed, what the run said, and the mark that
// mark() must give.
struct Typed {
	Form form;
	const char *typed;
	Said said;
	Mark mark;
};

// Rows in the same order the test reads them. For numbers, trailing words, an English or Spanish
// word, hex and leading zeros are read; a unit prefix, a fraction and a two-word number are not.
// Dots or commas read as thousands separators only when used alone, so "1.048,586" and "10.24" are
// unreadable. For bytes, octal 0105 and hex 0x45 both give 'E', but a bare decimal "69" is not
// read. "'0'" is the digit, not NUL, so it is wrong. For numbers, order and separators do not
// count, but a repeat does.
const Typed typed_forms[] = {
    {Form::number, "101\r", {"101"}, Mark::right},
    {Form::number, "  1025 bytes ", {"1025"}, Mark::right},
    {Form::number, "1 write", {"1"}, Mark::right},
    {Form::number, "101 writes", {"101"}, Mark::right},
    {Form::number, "1.", {"1"}, Mark::right},
    {Form::number, "five", {"5"}, Mark::right},
    {Form::number, "Cinco bytes", {"5"}, Mark::right},
    {Form::number, "0x401", {"1025"}, Mark::right},
    {Form::number, "007", {"7"}, Mark::right},
    {Form::number, "-1", {"-1"}, Mark::right},
    {Form::number, "1024", {"1025"}, Mark::wrong},
    {Form::number, "1", {"-1"}, Mark::wrong},
    {Form::number, "", {"1"}, Mark::unreadable},
    {Form::number, "1 2", {"1"}, Mark::unreadable},
    {Form::number, "4 KiB", {"4096"}, Mark::unreadable},
    {Form::number, "five hundred", {"500"}, Mark::unreadable},
    {Form::number, "1.5", {"1"}, Mark::unreadable},
    {Form::number, "1.048.586", {"1048586"}, Mark::right},
    {Form::number, "1,048,586 bytes", {"1048586"}, Mark::right},
    {Form::number, "1.048,586", {"1048586"}, Mark::unreadable},
    {Form::number, "10.24", {"1024"}, Mark::unreadable},
    {Form::number, "cincuenta", {"50"}, Mark::right},
    {Form::number, "twenty two", {"22"}, Mark::unreadable},
    {Form::number, "cincuenta y dos", {"52"}, Mark::unreadable},
    {Form::number, "la 22", {"22"}, Mark::right},
    {Form::number, "The 3", {"3"}, Mark::right},
    {Form::byte, "E", {"E"}, Mark::right},
    {Form::byte, "'E'", {"E"}, Mark::right},
    {Form::byte, "0x45", {"E"}, Mark::right},
    {Form::byte, "0105", {"E"}, Mark::right},
    {Form::byte, "'\\x45'", {"E"}, Mark::right},
    {Form::byte, "e", {"E"}, Mark::wrong},
    {Form::byte, "0", {"\\0"}, Mark::right},
    {Form::byte, "'\\0'", {"\\0"}, Mark::right},
    {Form::byte, "\\0", {"\\0"}, Mark::right},
    {Form::byte, "00", {"\\0"}, Mark::right},
    {Form::byte, "0x00", {"\\0"}, Mark::right},
    {Form::byte, "NUL", {"\\0"}, Mark::right},
    {Form::byte, "'0'", {"\\0"}, Mark::wrong},
    {Form::byte, "69", {"E"}, Mark::unreadable},
    {Form::byte, "EF", {"E"}, Mark::unreadable},
    {Form::byte, "ñ", {"E"}, Mark::unreadable},
    {Form::numbers, "[0, 1, 3]", {"0 1 3"}, Mark::right},
    {Form::numbers, "3 1 0", {"0 1 3"}, Mark::right},
    {Form::numbers, "3,1;0\r", {"0 1 3"}, Mark::right},
    {Form::numbers, "f0 f399", {"0 399"}, Mark::right},
    {Form::numbers, "-1, 3", {"-1 3"}, Mark::right},
    {Form::numbers, "0 1", {"0 1 3"}, Mark::wrong},
    {Form::numbers, "0 1 3 3", {"0 1 3"}, Mark::wrong},
    {Form::numbers, "none", {"0"}, Mark::unreadable},
    {Form::line, "Hay datos ret=1 en p2", {"Hay datos ret=1 en p2", "ret=1 en p2"}, Mark::right},
    {Form::line, " ret=1 en p2\r", {"Hay datos ret=1 en p2", "ret=1 en p2"}, Mark::right},
    {Form::line, "en p2", {"Hay datos ret=1 en p2", "ret=1 en p2"}, Mark::wrong},
    {Form::line, "hay datos ret=1 en p2", {"Hay datos ret=1 en p2", "ret=1 en p2"}, Mark::wrong},
    {Form::line, "ret=1  en p2", {"Hay datos ret=1 en p2", "ret=1 en p2"}, Mark::wrong},
    {Form::line, "<ab>", {"<ab>", "ab"}, Mark::right},
    {Form::line, "a", {"<ab>", "ab"}, Mark::wrong},
    {Form::line, " \t", {"<ab>", "ab"}, Mark::unreadable},
};

TEST(Answers, TypedFormsAreMarked)
{
	for (const Typed &t : typed_forms) {
		// Names the row by its typed text and the said value, so a failing row among many can be
		// told apart.
		SCOPED_TRACE(std::string(t.typed) + " against " + t.said.value);
		EXPECT_EQ(mark(t.form, t.typed, t.said), t.mark);
	}
}

// The one spelling that each value is marked, and shown, in.
struct Spelled {
	Form form;
	const char *typed;
	// nullopt where the typed text has no spelling in that form at all.
	std::optional<std::string> spelling;
};

// Cases: "-0" is spelled "0", and the Unicode minus sign is read as '-'. Bytes are shown as
// three-digit octal escapes: newline \012, space \040. 0400 is 256, past a byte, so it has no
// spelling. Numbers come out sorted ascending, and in "0-1" the dash separates rather than signs.
// A line loses its outer blanks and CR LF but keeps inner double blanks.
const Spelled spellings[] = {
    {Form::number, "-0", "0"},
    {Form::number, "+12 bytes.", "12"},
    {Form::number, "\u22121", "-1"},
    {Form::number, "12 KB", std::nullopt},
    {Form::byte, "'\\n'", "\\012"},
    {Form::byte, "' '", "\\040"},
    {Form::byte, "0377", "\\377"},
    {Form::byte, "0400", std::nullopt},
    {Form::numbers, "3, -1, 007", "-1 3 7"},
    {Form::numbers, "0-1", "0 1"},
    {Form::line, "  ret=1  en p2 \r\n", "ret=1  en p2"},
};

TEST(Answers, OneSpellingEach)
{
	for (const Spelled &s : spellings) {
		SCOPED_TRACE(s.typed);
		// canonical gives an optional, so a nullopt row checks that no spelling is found.
		EXPECT_EQ(canonical(s.form, s.typed), s.spelling);
	}
}

} // namespace
