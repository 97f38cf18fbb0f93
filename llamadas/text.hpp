// SPDX-License-Identifier: ISC
// What llamadas says to a person: texts in the reader's language, their
// named placeholders filled in, folded by columns (not bytes), in colour
// only on a terminal.
#pragma once

#include <libintl.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A text marked for the catalogue and translated where it is said.
inline const char *_(const char *text)
{
	return gettext(text);
}
// A text marked for the catalogue only: tables keep the English and
// translate when they say it.
#define N_(text) text
// Texts that differ by a count go through ngettext(one, many, count), which
// gives each language as many forms as it has.

using Values = std::initializer_list<std::pair<std::string_view, std::string>>;
// text with each $name in values replaced by its value; a $name that values
// does not hold stays as it is.
std::string fill(std::string_view text, Values values);

// Columns that a UTF-8 text takes on a terminal: one per character, none
// for a combining accent.
std::size_t columns(std::string_view text);
// text padded with blanks to width columns (never cut).
std::string pad(std::string_view text, std::size_t width);
// text folded into lines of at most width columns at blanks; a word wider
// than a line is cut, never between a letter and its accent. Each line ends
// with a newline.
std::string fold(std::string_view text, std::size_t width);
// A call's line behind lead, in lines of text_width() columns: broken
// after a comma outside its strings where it can be, else at another blank
// outside them, each line after the first four columns deeper than lead,
// so that a terminal never wraps it in a word.
std::string hanging(std::string_view lead, std::string_view line);

// The columns llamadas writes in: the terminal's own width, else COLUMNS,
// else 80; never fewer than 60, and never more than 100, past which lines
// are hard to read.
std::size_t text_width();

// The escapes that colour a heading, a command as typed and the end of
// either: empty unless standard output is a terminal.
struct Colours {
	std::string bold, cmd, reset;
};
const Colours &colours();

// A sentence, already translated and filled in, folded to text_width();
// one that begins with a blank (in a picture) keeps the blank on every line.
std::string sentence(std::string_view text);
// text folded to what text_width() leaves after indent columns, each line
// behind that many blanks.
std::string indented(std::string_view text, std::size_t indent);
// The same on standard output.
void say(std::string_view text);
// A heading: a blank line, then "== text" in bold.
void heading(std::string_view text);
// "llamadas: text" on standard error.
void complain(std::string_view text);
// A line on standard error: folded where a reader sees it at a terminal,
// whole where a program reads it.
void tell(std::string_view line);

// The lines of a text, without their newlines.
std::vector<std::string> lines_of(const std::string &text);
