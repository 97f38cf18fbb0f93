// SPDX-License-Identifier: ISC
// What llamadas says, as text: placeholders filled in, columns counted as a
// terminal shows them, lines folded without cutting a letter from its
// accent, and every message a translator may reorder.
#include <regex>

#include "harness.hpp"
#include "text.hpp"

namespace
{

// é written as e and a combining acute accent, U+0301.
const std::string e_acute = "e\xcc\x81";

TEST(Text, ColumnsAndFolding)
{
	struct Case {
		const char *what;
		std::string text;
		std::size_t width;
		std::string folded;
	};
	const std::string word = e_acute + "ab" + e_acute + "cd" + e_acute + "f"; // 8 columns
	const Case cases[] = {
	    {"at blanks", "uno dos tres", 7, "uno dos\ntres\n"},
	    {"a word as wide as the line", "abcde fg", 5, "abcde\nfg\n"},
	    {"a word wider than the line", "abcdefgh", 5, "abcde\nfgh\n"},
	    {"accents that take no column", "ca" + e_acute + " de" + e_acute + "s", 8,
	     "ca" + e_acute + " de" + e_acute + "s\n"},
	    {"an accent never cut from its letter", word, 5,
	     e_acute + "ab" + e_acute + "c\nd" + e_acute + "f\n"},
	    {"paragraphs kept", "uno\n\ndos", 10, "uno\n\ndos\n"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(fold(c.text, c.width), c.folded);
		for (const std::string &line : lines_of(fold(c.text, c.width)))
			EXPECT_LE(columns(line), c.width) << line;
	}
	EXPECT_EQ(columns(word), 8u);
	EXPECT_EQ(columns("┌─┐ señal"), 9u);
	EXPECT_EQ(pad("sí", 4), "sí  ");
}

// A call too wide for the terminal breaks after a comma, never at a blank
// of one of its strings; a string wider than a line is cut.
TEST(Text, CallsBreakAfterTheirCommas)
{
	setenv("COLUMNS", "60", 1);
	const std::string poll =
	    "poll([{fd=0, events=0}, {fd=1, events=0}, {fd=2, events=0}], 3, 0) = 0 (Timeout)";
	EXPECT_EQ(hanging("    ", poll), "    poll([{fd=0, events=0}, {fd=1, events=0}, {fd=2,\n"
	                                 "        events=0}], 3, 0) = 0 (Timeout)\n");
	const std::string write =
	    "write(1, \"a, b, c, d, e, f, g, h, i, j, k, l, m, n, o\", 40) = 40";
	EXPECT_EQ(hanging("    - ", write),
	          "    - write(1,\n"
	          "          \"a, b, c, d, e, f, g, h, i, j, k, l, m, n, o\",\n"
	          "          40) = 40\n");
	const std::string wide = "read(3, \"" + std::string(70, 'x') + "\", 80) = 80";
	for (const std::string &line : lines_of(hanging("    ", wide)))
		EXPECT_LE(columns(line), 60U) << line;
	EXPECT_EQ(hanging("    ", "close(3) = 0"), "    close(3) = 0\n");
	EXPECT_EQ(hanging("    ", "parent 6692 clone(child_stack=NULL, "
	                          "flags=CLONE_CHILD_CLEARTID|CLONE_CHILD_SETTID|SIGCHLD, "
	                          "child_tidptr=0x7fe8c5e44a10) = 6693"),
	          "    parent 6692 clone(child_stack=NULL,\n"
	          "        flags=CLONE_CHILD_CLEARTID|CLONE_CHILD_SETTID|\n"
	          "        SIGCHLD, child_tidptr=0x7fe8c5e44a10) = 6693\n");
	EXPECT_EQ(hanging("    ", "access(\"/etc/ld.so.preload\", R_OK) = -1 ENOENT (No existe el "
	                          "fichero o el directorio)"),
	          "    access(\"/etc/ld.so.preload\", R_OK) = -1 ENOENT (No\n"
	          "        existe el fichero o el directorio)\n");
	unsetenv("COLUMNS");
}

TEST(Text, PlaceholdersInAnyOrder)
{
	EXPECT_EQ(fill("$b, then $a", {{"a", "1"}, {"b", "2"}}), "2, then 1");
	EXPECT_EQ(fill("$a$a $missing $", {{"a", "x"}}), "xx $missing $");
	EXPECT_EQ(fill("$long and $lo", {{"lo", "1"}, {"long", "2"}}), "2 and 1");
}

// A translator may put a message's values in any order, so no message is a
// printf format: each names its values ($name).
TEST(Text, NoMessageIsAPrintfFormat)
{
	const std::string pot = read_file(std::string(SOURCE_DIR) + "/po/llamadas.pot");
	EXPECT_EQ(pot.find("c-format"), std::string::npos);
}

// A text that depends on a count has its plural forms, as many as each
// language has, not a word glued to an "s".
TEST(Text, CountsHaveTheirPluralForms)
{
	const std::string pot = read_file(std::string(SOURCE_DIR) + "/po/llamadas.pot");
	for (const char *one : {"($count name, one inode)", "a writer wrote $count byte into it",
	                        "... $count more call like these, left out ..."})
		EXPECT_NE(pot.find(std::string("msgid \"") + one + "\"\nmsgid_plural "),
		          std::string::npos)
		    << one;
	EXPECT_EQ(matches(pot, "byte%s|bytes?\\(s\\)"), 0);
}

} // namespace
