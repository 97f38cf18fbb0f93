// SPDX-License-Identifier: ISC
#include "handin.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

#include "text.hpp"

#ifndef VERSION
// The version recorded in each hand-in when the build gives none.
#define VERSION "unknown"
#endif

namespace
{

// read_hand_in refuses any text not opening with this line.
const char *const first_line = "llamadas hand-in 1";

// Keeps each value on one line. Backslash, newline, carriage return and tab become two-character
// escapes; other control bytes and DEL become \xHH, so byte 1 is written \x01.
std::string escaped(const std::string &value)
{
	std::string out;
	for (const char c : value) {
		const auto u = static_cast<unsigned char>(c);
		if (c == '\\')
			out += "\\\\";
		else if (c == '\n')
			out += "\\n";
		else if (c == '\r')
			out += "\\r";
		else if (c == '\t')
			out += "\\t";
		else if (u < 0x20 || u == 0x7f) {
			char hex[8];
			std::snprintf(hex, sizeof hex, "\\x%02x", u);
			out += hex;
		} else {
			out += c;
		}
	}
	return out;
}

std::optional<std::string> unescaped(const std::string &value)
{
	std::string out;
	for (std::size_t i = 0; i < value.size(); i++) {
		if (value[i] != '\\') {
			out += value[i];
			continue;
		}
		// A backslash at the very end reads as '\0', which no case takes, so the value fails.
		const char c = i + 1 < value.size() ? value[++i] : '\0';
		if (c == '\\' || c == 'n' || c == 'r' || c == 't') {
			out += c == '\\' ? '\\' : c == 'n' ? '\n' : c == 'r' ? '\r' : '\t';
		} else if (c == 'x' && i + 2 < value.size() &&
		           std::isxdigit(static_cast<unsigned char>(value[i + 1])) != 0 &&
		           std::isxdigit(static_cast<unsigned char>(value[i + 2])) != 0) {
			// Takes exactly two hex digits after x, so \x09 gives a tab and \x9 fails.
			out += static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16));
			i += 2;
		} else {
			// Any escape escaped() never writes makes the whole value unreadable.
			return std::nullopt;
		}
	}
	return out;
}

std::string this_machine()
{
	utsname u = {};
	if (uname(&u) != 0)
		return "?";
	return std::string(u.nodename) + " " + u.sysname + " " + u.release + " " + u.machine;
}

std::string now()
{
	const std::time_t t = std::time(nullptr);
	std::tm tm = {};
	gmtime_r(&t, &tm);
	char out[32];
	// Universal time in ISO 8601 form, to the second, marked Z.
	std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", &tm);
	return out;
}

} // namespace

HandIn hand_in_for(const std::string &student, const std::string &class_word, std::uint64_t seed,
                   const std::vector<Question> &quiz)
{
	HandIn h{student, class_word, seed, VERSION, this_machine(), now(), kinds_digest()};
	for (const Question &q : quiz)
		h.questions.push_back({q.kind->name, digest(q)});
	// One answer slot for each question, each unset until answered.
	h.answers.resize(quiz.size());
	return h;
}

std::string hand_in_text(const HandIn &h)
{
	std::string text = std::string(first_line) + "\n";
	const std::pair<const char *, std::string> fields[] = {
	    {"student", h.student}, {"class", h.class_word}, {"seed", std::to_string(h.seed)},
	    {"version", h.version}, {"machine", h.machine},  {"time", h.time},
	    {"kinds", h.kinds}};
	for (const auto &[name, value] : fields)
		text += std::string(name) + ": " + escaped(value) + "\n";
	// Questions go out unescaped. An answer line follows its question only where that question was
	// answered.
	for (std::size_t i = 0; i < h.questions.size(); i++) {
		const std::string n = std::to_string(i + 1);
		text += "question " + n + ": " + h.questions[i].kind + " " + h.questions[i].digest +
		        "\n";
		if (i < h.answers.size() && h.answers[i])
			text += "answer " + n + ": " + escaped(*h.answers[i]) + "\n";
	}
	return text;
}

std::string write_hand_in(const std::string &path, HandIn &h)
{
	// The time is taken anew at each write, not when the hand-in was made.
	h.time = now();
	const std::string text = hand_in_text(h);
	std::string part = path + ".XXXXXX";
	// The text is written to a temporary file beside the target, then renamed over it, so the path
	// holds either the old text or the whole new one.
	const int fd = mkostemp(part.data(), O_CLOEXEC);
	if (fd == -1)
		return std::strerror(errno);
	// umask can only be read by setting it, so it is set back at once. mkostemp makes the file
	// 0600, and fchmod gives the mode a plain creat with 0666 would.
	const mode_t mask = umask(0);
	umask(mask);
	fchmod(fd, 0666 & ~mask);
	std::size_t done = 0;
	while (done < text.size()) {
		const ssize_t n = write(fd, text.data() + done, text.size() - done);
		if (n < 0 && errno == EINTR)
			continue;
		// A write of nothing would loop forever, so it is taken as a full disk.
		if (n == 0)
			errno = ENOSPC;
		if (n <= 0)
			break;
		done += static_cast<std::size_t>(n);
	}
	// errno is kept before close can change it.
	const int error = done < text.size() ? errno : 0;
	// Any failure removes the temporary file and returns the reason. An empty string means the
	// hand-in was written.
	if (close(fd) != 0 || error != 0 || rename(part.c_str(), path.c_str()) != 0) {
		std::string why = std::strerror(error != 0 ? error : errno);
		unlink(part.c_str());
		return why;
	}
	return {};
}

namespace
{

const char *const named_fields[] = {"student", "version", "machine", "time",
                                    "kinds",   "class",   "seed"};

// "question 3" and "answer 3": the number, or 0 where the field is no such.
std::size_t numbered(const std::string &field, const std::string &prefix)
{
	// Accepts one to three digits with no leading zero: "question 12" gives 12, while "question
	// 012" and "question 1000" give 0.
	if (!field.starts_with(prefix + " ") || field.size() <= prefix.size() + 1 ||
	    field.size() > prefix.size() + 4)
		return 0;
	const std::string n = field.substr(prefix.size() + 1);
	return n.find_first_not_of("0123456789") == std::string::npos && n[0] != '0' ? std::stoul(n)
	                                                                             : 0;
}

bool known(const std::string &field)
{
	for (const char *name : named_fields)
		if (field == name)
			return true;
	return numbered(field, "question") > 0 || numbered(field, "answer") > 0;
}

// The fields of the text, each once, values unescaped; "" where it cannot
// be read, with why.
std::map<std::string, std::string> fields_of(const std::string &text, std::string &why)
{
	std::map<std::string, std::string> fields;
	const std::vector<std::string> lines = lines_of(text);
	for (std::size_t i = 1; i < lines.size() && why.empty(); i++) {
		std::string line = lines[i];
		// CR LF line endings read as LF ones.
		if (line.ends_with('\r'))
			line.pop_back();
		if (line.empty())
			continue;
		const std::size_t colon = line.find(':');
		const std::string field = line.substr(0, colon);
		const Values where = {{"n", std::to_string(i + 1)}, {"field", field}};
		std::optional<std::string> value;
		// The value begins after ": ", or just after ":" where no blank follows it.
		if (colon != std::string::npos)
			value = unescaped(
			    line.substr(colon + (line.compare(colon, 2, ": ") == 0 ? 2 : 1)));
		if (colon == std::string::npos || !known(field))
			why = fill(_("line $n is no field of a hand-in"), where);
		else if (!value)
			why = fill(_("line $n: a backslash that escapes nothing"), where);
		else if (fields.count(field) != 0)
			why = fill(_("line $n: $field a second time"), where);
		else
			fields[field] = *value;
	}
	return fields;
}

// The questions and answers, numbered from 1 with none missing.
bool take_questions(std::map<std::string, std::string> &fields, HandIn &h, std::string &why)
{
	// Questions are taken while their numbers run on from 1. The first missing number ends them.
	for (std::size_t n = 1; fields.count("question " + std::to_string(n)) != 0; n++) {
		const std::string asked = fields["question " + std::to_string(n)];
		const std::size_t blank = asked.find(' ');
		h.questions.push_back({asked.substr(0, blank),
		                       blank == std::string::npos ? "" : asked.substr(blank + 1)});
	}
	h.answers.resize(h.questions.size());
	for (const auto &[field, value] : fields) {
		const std::size_t q = numbered(field, "question"), a = numbered(field, "answer");
		// Anything numbered past that run is refused. With questions 1, 2 and 4, question 4 lies
		// past 2, and the message asks for question 3.
		if (q > h.questions.size() || a > h.questions.size()) {
			why =
			    fill(_("it has a $field but no question $n"),
			         {{"field", field}, {"n", std::to_string(h.questions.size() + 1)}});
			return false;
		}
		if (a > 0)
			h.answers[a - 1] = value;
	}
	if (h.questions.empty())
		why = _("it holds no question");
	return !h.questions.empty();
}

} // namespace

std::optional<HandIn> read_hand_in(const std::string &text, std::string &why)
{
	why.clear();
	const std::string first = text.substr(0, text.find('\n'));
	// The first line is accepted with or without a trailing carriage return.
	if (first != first_line && first != std::string(first_line) + "\r") {
		why = _("it is no hand-in of llamadas quiz");
		return std::nullopt;
	}
	std::map<std::string, std::string> fields = fields_of(text, why);
	if (!why.empty())
		return std::nullopt;
	for (const char *name : named_fields)
		if (fields.count(name) == 0) {
			why = fill(_("it has no $field"), {{"field", name}});
			return std::nullopt;
		}
	HandIn h{fields["student"], fields["class"], 0, fields["version"], fields["machine"],
	         fields["time"],    fields["kinds"]};
	const std::string &seed = fields["seed"];
	if (h.student.empty()) {
		why = _("its student is empty");
		return std::nullopt;
	}
	// A limit of ten digits keeps stoull from overflowing before the seed is compared with
	// largest_seed.
	if (seed.empty() || seed.size() > 10 ||
	    seed.find_first_not_of("0123456789") != std::string::npos ||
	    std::stoull(seed) > largest_seed) {
		why = fill(_("its seed is no seed: $seed"), {{"seed", seed}});
		return std::nullopt;
	}
	h.seed = std::stoull(seed);
	if (!take_questions(fields, h, why))
		return std::nullopt;
	return h;
}
