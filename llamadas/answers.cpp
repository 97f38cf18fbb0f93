// SPDX-License-Identifier: ISC
#include "answers.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <regex>
#include <vector>

namespace
{

bool blank(char c)
{
	return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Strips the six C blanks from both ends, so a CRLF line end never reaches the readers below.
std::string_view trimmed(std::string_view s)
{
	while (!s.empty() && blank(s.front()))
		s.remove_prefix(1);
	while (!s.empty() && blank(s.back()))
		s.remove_suffix(1);
	return s;
}

bool digit(char c)
{
	return c >= '0' && c <= '9';
}

int hex_value(char c)
{
	if (digit(c))
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

// A letter of a word: ASCII's, or any byte of a character beyond it (ñ, é).
bool letter(char c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
	       static_cast<unsigned char>(c) >= 0x80;
}

// Only ASCII letters are folded; the bytes of ñ or é pass unchanged, so the word tables must hold
// such words in lower case as written.
std::string lower(std::string_view s)
{
	std::string out(s);
	for (char &c : out)
		if (c >= 'A' && c <= 'Z')
			c = static_cast<char>(c - 'A' + 'a');
	return out;
}

// Digits without their leading zeros; "" where there are too many to be a
// count of anything here.
std::string decimal(std::string_view digits)
{
	// At least one digit is kept, so "000" becomes "0" rather than empty. Eighteen digits still
	// fit a long long, which the stoll in numbers relies on.
	while (digits.size() > 1 && digits.front() == '0')
		digits.remove_prefix(1);
	return digits.size() > 18 ? "" : std::string(digits);
}

// The numbers a person may spell out, in either language the quiz speaks.
struct Word {
	const char *word;
	int value;
};
// Searched in full and linearly; "un", "uno" and "una" all give 1. The tens are here too, so
// number reads "thirty" and only_units refuses "twenty two".
const Word number_words[] = {
    {"zero", 0},       {"one", 1},         {"two", 2},        {"three", 3},       {"four", 4},
    {"five", 5},       {"six", 6},         {"seven", 7},      {"eight", 8},       {"nine", 9},
    {"ten", 10},       {"eleven", 11},     {"twelve", 12},    {"thirteen", 13},   {"fourteen", 14},
    {"fifteen", 15},   {"sixteen", 16},    {"seventeen", 17}, {"eighteen", 18},   {"nineteen", 19},
    {"twenty", 20},    {"cero", 0},        {"un", 1},         {"uno", 1},         {"una", 1},
    {"dos", 2},        {"tres", 3},        {"cuatro", 4},     {"cinco", 5},       {"seis", 6},
    {"siete", 7},      {"ocho", 8},        {"nueve", 9},      {"diez", 10},       {"once", 11},
    {"doce", 12},      {"trece", 13},      {"catorce", 14},   {"quince", 15},     {"dieciseis", 16},
    {"dieciséis", 16}, {"diecisiete", 17}, {"dieciocho", 18}, {"diecinueve", 19}, {"veinte", 20},
    {"thirty", 30},    {"forty", 40},      {"fifty", 50},     {"sixty", 60},      {"seventy", 70},
    {"eighty", 80},    {"ninety", 90},     {"treinta", 30},   {"cuarenta", 40},   {"cincuenta", 50},
    {"sesenta", 60},   {"setenta", 70},    {"ochenta", 80},   {"noventa", 90},
};

// Units and words that would make the number another one: 4 KiB is no 4,
// nor five hundred 5.
const char *const multipliers[] = {
    "k",        "kb",        "kib",       "m",        "mb",        "mib",     "g",
    "gb",       "gib",       "kilobytes", "kbytes",   "megabytes", "hundred", "hundreds",
    "thousand", "thousands", "million",   "millions", "cien",      "ciento",  "cientos",
    "mil",      "miles",     "millón",    "millon",   "millones"};

// What follows a number: nothing, or words (a unit, "write calls") that do
// not scale it.
bool only_units(std::string_view rest)
{
	std::size_t i = 0;
	// Splits rest at blanks into words. A word holding a digit or other punctuation, a multiplier
	// or a number word refuses the whole answer: " bytes" passes, " 4" and " kib" do not.
	while (i < rest.size()) {
		while (i < rest.size() && blank(rest[i]))
			i++;
		const std::size_t start = i;
		while (i < rest.size() && !blank(rest[i])) {
			const char c = rest[i];
			if (!letter(c) && c != '(' && c != ')' && c != '-' && c != '\'' && c != '/')
				return false;
			i++;
		}
		const std::string unit = lower(rest.substr(start, i - start));
		for (const char *m : multipliers)
			if (unit == m)
				return false;
		// "twenty two" is no 20, nor "cincuenta y dos" 50.
		for (const Word &w : number_words)
			if (unit == w.word)
				return false;
	}
	return true;
}

std::optional<std::string> number(std::string_view s)
{
	// Trimmed again after the period goes, so "5 ." leaves "5".
	if (s.ends_with('.'))
		s = trimmed(s.substr(0, s.size() - 1));
	// "la 22", "the 3rd": the article says nothing of the number.
	for (const std::string_view article : {"el ", "la ", "the "})
		if (lower(s.substr(0, article.size())) == article)
			s = trimmed(s.substr(article.size()));
	bool minus = false;
	// The Unicode minus is three bytes in UTF-8, hence the prefix of 3. The sign is put back only
	// on a nonzero value, so "-0" and "0" spell alike.
	if (s.starts_with("-") || s.starts_with("+") || s.starts_with("\u2212")) {
		minus = s[0] != '+';
		s.remove_prefix(s[0] == '-' || s[0] == '+' ? 1 : 3);
	}
	std::string value;
	std::size_t end = 0;
	if ((s.starts_with("0x") || s.starts_with("0X")) && s.size() > 2 && hex_value(s[2]) >= 0) {
		end = 2;
		std::uint64_t n = 0;
		// The loop stops at end 17, so at most 15 hexadecimal digits are read and n stays below
		// 2^60, never wrapping.
		while (end < s.size() && hex_value(s[end]) >= 0 && end < 17)
			n = n * 16 + static_cast<std::uint64_t>(hex_value(s[end++]));
		value = std::to_string(n);
	} else if (!s.empty() && digit(s[0])) {
		while (end < s.size() && digit(s[end]))
			end++;
		std::string digits(s.substr(0, end));
		// Thousands grouped as people write them, 1.048.586 or 1,048,586: no
		// count of bytes or calls has a fraction.
		static const std::regex grouped(
		    "^[0-9]{1,3}(([.][0-9]{3})+|([,][0-9]{3})+)(?![0-9.,])");
		std::match_results<std::string_view::const_iterator> m;
		// For "1,048,586 bytes" the match is "1,048,586", end becomes 9 and digits "1048586". For
		// "1,5" there is no match, end stays 1, and only_units refuses the comma.
		if (std::regex_search(s.begin(), s.end(), m, grouped)) {
			end = static_cast<std::size_t>(m.length(0));
			digits.clear();
			for (const char c : s.substr(0, end))
				if (digit(c))
					digits += c;
		}
		value = decimal(digits);
	} else {
		// Reads a run of letters, so "five bytes" stops at the blank. A word missing from the
		// table leaves value empty and the answer unreadable.
		while (end < s.size() && letter(s[end]))
			end++;
		const std::string word = lower(s.substr(0, end));
		for (const Word &w : number_words)
			if (word == w.word)
				value = std::to_string(w.value);
	}
	if (value.empty() || !only_units(s.substr(end)))
		return std::nullopt;
	return minus && value != "0" ? "-" + value : value;
}

// A C escape after its backslash, at s[i]: its byte, with i past it; -1
// where it is none.
int escape(std::string_view s, std::size_t &i)
{
	if (i >= s.size())
		return -1;
	const char c = s[i++];
	// Octal takes up to three digits and refuses anything above 255: "\777" is 511. After \x, at
	// most two hexadecimal digits are taken, and -1 comes back when none follow.
	if (c >= '0' && c <= '7') {
		int v = c - '0';
		for (int n = 1; n < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7'; n++)
			v = v * 8 + (s[i++] - '0');
		return v <= 255 ? v : -1;
	}
	if (c == 'x') {
		int v = -1;
		for (int n = 0; n < 2 && i < s.size() && hex_value(s[i]) >= 0; n++)
			v = (v < 0 ? 0 : v * 16) + hex_value(s[i++]);
		return v;
	}
	// Each letter in from maps to the byte at the same index in to.
	const std::string_view from = "ntrabfv\\'\"?", to = "\n\t\r\a\b\f\v\\'\"?";
	const std::size_t k = from.find(c);
	return k == std::string_view::npos ? -1 : static_cast<unsigned char>(to[k]);
}

// A number in a base, all of s, at most 255.
int in_base(std::string_view s, int base)
{
	// Four digits at most, so v cannot overflow before the 255 check ("ffff" is 65535).
	if (s.empty() || s.size() > 4)
		return -1;
	int v = 0;
	for (const char c : s) {
		const int d = hex_value(c);
		if (d < 0 || d >= base)
			return -1;
		v = v * base + d;
	}
	return v <= 255 ? v : -1;
}

int byte_value(std::string_view s)
{
	const std::string word = lower(s);
	if (word == "0" || word == "nul" || word == "null")
		return 0;
	// A quoted literal holds either one byte taken as it is or exactly one escape. i starts at 1
	// because inner[0] is the backslash, and anything left after the escape gives -1.
	if (s.size() >= 3 && s.front() == '\'' && s.back() == '\'') {
		const std::string_view inner = s.substr(1, s.size() - 2);
		if (inner.size() == 1)
			return static_cast<unsigned char>(inner[0]);
		std::size_t i = 1;
		const int v = inner[0] == '\\' ? escape(inner, i) : -1;
		return i == inner.size() ? v : -1;
	}
	if (s.front() == '\\') {
		std::size_t i = 1;
		const int v = escape(s, i);
		return i == s.size() ? v : -1;
	}
	if (s.starts_with("0x") || s.starts_with("0X"))
		return in_base(s.substr(2), 16);
	// A leading zero means octal: "0105" is 69, "00" is 0, and "09" fails since 9 is no octal
	// digit.
	if (s.size() >= 2 && s.front() == '0')
		return in_base(s.substr(1), 8);
	// One character; one beyond ASCII is more than a byte.
	return s.size() == 1 && static_cast<unsigned char>(s[0]) < 0x80
	           ? static_cast<unsigned char>(s[0])
	           : -1;
}

std::optional<std::string> byte(std::string_view s)
{
	const int v = byte_value(s);
	if (v < 0)
		return std::nullopt;
	// Zero has its own spelling. Space, DEL and every byte outside 33..126 get three octal digits:
	// 10 becomes "\012" and 32 becomes "\040".
	if (v == 0)
		return "\\0";
	if (v > ' ' && v < 127)
		return std::string(1, static_cast<char>(v));
	char octal[16];
	std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned>(v) & 0377U);
	return octal;
}

std::optional<std::string> numbers(std::string_view s)
{
	std::vector<long long> found;
	// Every byte that is not a digit is skipped. "[0, -3]" yields 0 and -3, because the minus
	// follows a blank.
	for (std::size_t i = 0; i < s.size();) {
		if (!digit(s[i])) {
			i++;
			continue;
		}
		std::size_t end = i;
		while (end < s.size() && digit(s[end]))
			end++;
		const std::string digits = decimal(s.substr(i, end - i));
		// An over-long run of digits makes the whole answer unreadable rather than a wrapped
		// number.
		if (digits.empty())
			return std::nullopt;
		// A minus that begins a word is the number's own, not a separator.
		const bool minus = i > 0 && s[i - 1] == '-' &&
		                   (i == 1 || blank(s[i - 2]) || s[i - 2] == '[' ||
		                    s[i - 2] == '(' || s[i - 2] == ',' || s[i - 2] == ';');
		found.push_back(std::stoll(digits) * (minus ? -1 : 1));
		i = end;
	}
	if (found.empty())
		return std::nullopt;
	// Sorting makes order irrelevant, but duplicates stay, so "1 1 2" and "1 2" differ.
	std::sort(found.begin(), found.end());
	std::string out;
	for (const long long n : found)
		out += (out.empty() ? "" : " ") + std::to_string(n);
	return out;
}

} // namespace

std::optional<std::string> canonical(Form form, std::string_view typed)
{
	const std::string_view s = trimmed(typed);
	if (s.empty())
		return std::nullopt;
	// Line is the only form with no reading of its own: the trimmed text is its spelling.
	switch (form) {
	case Form::number:
		return number(s);
	case Form::byte:
		return byte(s);
	case Form::numbers:
		return numbers(s);
	case Form::line:
		break;
	}
	return std::string(s);
}

Mark mark(Form form, std::string_view typed, const Said &said)
{
	const std::optional<std::string> given = canonical(form, typed);
	if (!given)
		return Mark::unreadable;
	// The run's value is read in the same form, so a said "0x45" and a typed "E" both become "E".
	// A value that cannot be read is compared as it stands.
	const std::string run = canonical(form, said.value).value_or(said.value);
	if (form != Form::line)
		return *given == run ? Mark::right : Mark::wrong;
	// With no least, least is the whole run, so the answer must equal it. With run "Hay datos
	// ret=1 en p2" and least "ret=1 en p2", typing "ret=1 en p2" is right and "datos" is wrong.
	const std::string least = said.least.empty() ? run : said.least;
	return run.find(*given) != std::string::npos && given->find(least) != std::string::npos
	           ? Mark::right
	           : Mark::wrong;
}
