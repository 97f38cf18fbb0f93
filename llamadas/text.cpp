// SPDX-License-Identifier: ISC
#include "text.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

// Scans for each $, takes the run of letters, digits and underscores after it as the name, and
// puts in the first value whose key matches. For example, fill("$folder/x", {{"folder", "/a"}})
// gives "/a/x", while "$folders" keeps its whole name and is copied unchanged.
std::string fill(std::string_view text, Values values)
{
	std::string out;
	std::size_t i = 0;
	while (i < text.size()) {
		if (text[i] != '$') {
			out += text[i++];
			continue;
		}
		std::size_t end = i + 1;
		while (
		    end < text.size() &&
		    (text[end] == '_' || std::isalnum(static_cast<unsigned char>(text[end])) != 0))
			end++;
		const std::string_view name = text.substr(i + 1, end - i - 1);
		bool found = false;
		for (const auto &[key, value] : values) {
			// A bare "$", or a "$" before punctuation, has an empty name and never matches, so it
			// is copied as it stands.
			if (!name.empty() && key == name) {
				out += value;
				found = true;
				break;
			}
		}
		if (!found)
			out += text.substr(i, end - i);
		i = end;
	}
	return out;
}

namespace
{

// Where the character that begins at i ends, its accents included: UTF-8's
// continuation bytes, and U+0300 to U+036F, the combining accents, which
// are 0xcc 0x80 to 0xcd 0xaf.
bool combining_at(std::string_view text, std::size_t i)
{
	// The bounds check on i + 1 keeps a 0xcd at the very end from reading past the text.
	const auto c = static_cast<unsigned char>(text[i]);
	return c == 0xcc ||
	       (c == 0xcd && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xb0);
}

// Always steps at least one byte, so a stray continuation byte or a leading accent still counts as
// one character. An "e" followed by 0xcc 0x81 is one character of three bytes.
std::size_t character_end(std::string_view text, std::size_t i)
{
	do
		i++;
	while (i < text.size() &&
	       ((static_cast<unsigned char>(text[i]) & 0xc0) == 0x80 || combining_at(text, i)));
	return i;
}

} // namespace

std::size_t columns(std::string_view text)
{
	std::size_t n = 0;
	// An accent with no letter before it still takes its column.
	for (std::size_t i = 0; i < text.size(); i = character_end(text, i))
		n++;
	return n;
}

// A text already as wide as width or wider comes back unchanged.
std::string pad(std::string_view text, std::size_t width)
{
	std::string out(text);
	const std::size_t have = columns(text);
	if (have < width)
		out.append(width - have, ' ');
	return out;
}

// Cuts a word wider than a line into pieces of width columns.
static void cut_word(std::string_view word, std::size_t width, std::vector<std::string> &pieces)
{
	// A piece is pushed only when it is full and another character follows, so the last piece is
	// never empty. At width 3, "abcdefg" gives "abc", "def", "g".
	std::string piece;
	std::size_t taken = 0;
	for (std::size_t i = 0; i < word.size();) {
		const std::size_t end = character_end(word, i);
		if (taken == width) {
			pieces.push_back(piece);
			piece.clear();
			taken = 0;
		}
		piece += word.substr(i, end - i);
		taken++;
		i = end;
	}
	pieces.push_back(piece);
}

// Every paragraph, an empty one included, yields at least one line. "" gives "\n", and "a\n" gives
// "a\n\n", since the loop runs again at start == size.
std::string fold(std::string_view text, std::size_t width)
{
	std::string out;
	std::size_t start = 0;
	while (start <= text.size()) {
		std::size_t end = text.find('\n', start);
		if (end == std::string_view::npos)
			end = text.size();
		const std::string_view paragraph = text.substr(start, end - start);
		std::vector<std::string> words;
		std::size_t at = 0;
		while (at < paragraph.size()) {
			const std::size_t blank = paragraph.find(' ', at);
			const std::size_t stop =
			    blank == std::string_view::npos ? paragraph.size() : blank;
			// Empty words between runs of blanks are skipped, so several blanks fold to one.
			if (stop > at) {
				const std::string_view word = paragraph.substr(at, stop - at);
				if (columns(word) > width)
					cut_word(word, width, words);
				else
					words.emplace_back(word);
			}
			at = stop + 1;
		}
		std::string line;
		for (const std::string &word : words) {
			if (!line.empty() && columns(line) + 1 + columns(word) > width) {
				out += line + "\n";
				line.clear();
			}
			line += (line.empty() ? "" : " ") + word;
		}
		out += line + "\n";
		if (end == text.size())
			break;
		start = end + 1;
	}
	return out;
}

// A call's line breaks after a blank or between flags, never inside a
// quoted string, where a blank is the string's own; at first only after
// its arguments' commas.
static std::vector<std::string> pieces_of(std::string_view line, bool after_commas)
{
	// Each piece keeps the blank or '|' it broke after, so joining the pieces gives the line back.
	// Inside quotes, a backslash takes the next character with it, so \" does not end the string.
	// The check on i + 1 leaves no empty last piece.
	std::vector<std::string> pieces(1);
	bool quoted = false;
	for (std::size_t i = 0; i < line.size(); i++) {
		pieces.back() += line[i];
		if (quoted && line[i] == '\\' && i + 1 < line.size())
			pieces.back() += line[++i];
		else if (line[i] == '"')
			quoted = !quoted;
		else if (!quoted && i + 1 < line.size() &&
		         (after_commas ? line[i] == ' ' && i > 0 && line[i - 1] == ','
		                       : line[i] == ' ' || line[i] == '|'))
			pieces.emplace_back();
	}
	return pieces;
}

std::string hanging(std::string_view lead, std::string_view line)
{
	const std::size_t width = text_width();
	const std::string more(columns(lead) + 4, ' ');
	// With a width of 80 and a lead of "$ " (2 columns), continuation lines start behind 6 blanks
	// and leave room for 74. The "+ 1" below allows for a piece's trailing blank, which does not
	// show.
	const std::size_t room = width - more.size();
	// A piece too wide for a line of its own breaks at its other blanks,
	// and one still too wide is cut.
	std::vector<std::string> pieces;
	for (const std::string &argument : pieces_of(line, true))
		for (const std::string &piece : columns(argument) > room + 1
		                                    ? pieces_of(argument, false)
		                                    : std::vector<std::string>{argument})
			if (columns(piece) > room + 1)
				cut_word(piece, room, pieces);
			else
				pieces.push_back(piece);
	std::string out, current(lead);
	bool begun = false;
	for (const std::string &piece : pieces) {
		// The trailing blank is left out of the fit. Because of begun, the first piece always
		// stays on the lead's line, however wide it is.
		const std::size_t shown = columns(piece) - (piece.ends_with(' ') ? 1 : 0);
		if (begun && columns(current) + shown > width) {
			// Blanks a piece ended with are trimmed, so no line ends in a blank.
			while (current.ends_with(' '))
				current.pop_back();
			out += current + "\n";
			current = more;
		}
		current += piece;
		begun = true;
	}
	return out + current + "\n";
}

const Colours &colours()
{
	// Decided once, at the first call: empty escapes when standard output is not a terminal or
	// TERM is "dumb".
	static const Colours c = [] {
		const char *term = std::getenv("TERM");
		if (isatty(1) == 0 || (term != nullptr && std::strcmp(term, "dumb") == 0))
			return Colours{};
		return Colours{"\033[1m", "\033[36m", "\033[m"};
	}();
	return c;
}

std::size_t text_width()
{
	// Measured once, at the first call. COLUMNS is used only when all of it is a positive number:
	// "120" gives 100 after the clamp, and "40x" is ignored, leaving 80.
	static const std::size_t width = [] {
		winsize ws = {};
		std::size_t n = 80;
		if (ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) {
			n = ws.ws_col;
		} else if (const char *c = std::getenv("COLUMNS"); c != nullptr && *c != '\0') {
			char *end = nullptr;
			const unsigned long given = std::strtoul(c, &end, 10);
			if (*end == '\0' && given > 0)
				n = given;
		}
		return std::clamp<std::size_t>(n, 60, 100);
	}();
	return width;
}

std::string sentence(std::string_view text)
{
	std::string indent;
	// Only one leading blank is kept; the fold width shrinks by that one column.
	if (!text.empty() && text[0] == ' ') {
		indent = " ";
		text.remove_prefix(1);
	}
	const std::string folded = fold(text, text_width() - indent.size());
	std::string out;
	std::size_t start = 0;
	// fold ends every line with a newline, so find never fails here.
	while (start < folded.size()) {
		const std::size_t end = folded.find('\n', start);
		out += indent + folded.substr(start, end - start + 1);
		start = end + 1;
	}
	return out;
}

std::string indented(std::string_view text, std::size_t indent)
{
	std::string out;
	for (const std::string &line : lines_of(fold(text, text_width() - indent)))
		out += std::string(indent, ' ') + line + "\n";
	return out;
}

void say(std::string_view text)
{
	std::fputs(sentence(text).c_str(), stdout);
}

void heading(std::string_view text)
{
	std::printf("\n");
	// Folded 3 columns narrower to leave room for "== " on the first line and three blanks on the
	// rest.
	const std::vector<std::string> lines = lines_of(fold(text, text_width() - 3));
	for (std::size_t i = 0; i < lines.size(); i++)
		std::printf("%s%s%s%s\n", colours().bold.c_str(), i == 0 ? "== " : "   ",
		            lines[i].c_str(), colours().reset.c_str());
}

// text folded to width, each line after the first behind four blanks.
static std::string indented_after_first(std::string_view text, std::size_t width)
{
	std::string out;
	for (const std::string &line : lines_of(fold(text, width - 4)))
		out += (out.empty() ? "" : "    ") + line + "\n";
	return out;
}

void complain(std::string_view text)
{
	tell("llamadas: " + std::string(text));
}

void tell(std::string_view line)
{
	// Standard output is flushed first, so that text already printed appears before this on a
	// shared terminal.
	std::fflush(stdout);
	// Folded for a reader at a terminal; one line for a program that reads it.
	winsize ws = {};
	// The width comes from standard error's own terminal, not from text_width(), which measures
	// standard output.
	if (ioctl(2, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)
		std::fputs(
		    indented_after_first(line, std::clamp<std::size_t>(ws.ws_col, 60, 100)).c_str(),
		    stderr);
	else
		std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

std::vector<std::string> lines_of(const std::string &text)
{
	std::vector<std::string> lines;
	std::istringstream in(text);
	std::string line;
	// A final newline adds no empty line, and "" gives no lines at all.
	while (std::getline(in, line))
		lines.push_back(line);
	return lines;
}
