// SPDX-License-Identifier: ISC
// The reader's language, as gettext chooses it (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG), with two cases mended where gettext alone would
// speak English: a locale that was never generated (setlocale refuses it;
// its name still gives its language), and LANGUAGE under the C locale,
// which glibc ignores there. Both get C.UTF-8 for this process's texts,
// with LANGUAGE naming the language. The programs that llamadas runs get
// the environment it was started with, untouched.
#include "language.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files.hpp"
#include "text.hpp"

#ifndef LOCALEDIR
#define LOCALEDIR "/usr/share/locale"
#endif

namespace
{

std::string env(const char *name)
{
	const char *value = std::getenv(name);
	return value == nullptr ? std::string() : std::string(value);
}

Variable as_it_is(const char *name)
{
	const char *value = std::getenv(name);
	return {name, value == nullptr ? std::nullopt : std::optional<std::string>(value)};
}

bool is_c(const std::string &name)
{
	return name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
}

// The catalogues beside the program: ../share/locale from bin/, which is
// also where the build tree keeps its own copy; else where it was to be
// installed.
std::string catalogue_folder()
{
	std::string beside = own_folder() + "/../share/locale";
	struct stat st = {};
	if (stat((beside + "/es/LC_MESSAGES/llamadas.mo").c_str(), &st) == 0)
		return beside;
	return LOCALEDIR;
}

// Where C.UTF-8 counts as C too (glibc 2.41) and no locale of the language
// was generated: a locale of the language's name for this process alone,
// in a scratch folder removed as soon as it is loaded. gettext goes by the
// locale's name, so C.UTF-8's own data under that name is enough, and every
// system has it; where it cannot be found, one is made with localedef
// (Debian's locales package).
void private_locale(const std::string &lang, const std::string &name)
{
	const std::string dir = scratch_folder("llamadas-locale");
	if (dir.empty())
		return;
	const std::string made = dir + "/" + name;
	bool ready = false;
	for (const char *c_utf8 : {"/usr/lib/locale/C.utf8", "/usr/lib/locale/C.UTF-8"}) {
		struct stat st = {};
		if (!ready && stat((std::string(c_utf8) + "/LC_CTYPE").c_str(), &st) == 0)
			ready = symlink(c_utf8, made.c_str()) == 0;
	}
	if (!ready)
		ready =
		    run({.argv = {"localedef", "-i", lang + "_" + name.substr(lang.size() + 1, 2),
		                  "-f", "UTF-8", made},
		         .out = Sink::null,
		         .err = Sink::null})
		        .status == 0;
	if (ready) {
		setenv("LOCPATH", dir.c_str(), 1);
		if (std::setlocale(LC_ALL, name.c_str()) == nullptr)
			std::setlocale(LC_ALL, "C.UTF-8");
	}
	remove_folder(dir);
}

} // namespace

std::vector<Variable> setup_language()
{
	std::vector<Variable> as_started = {as_it_is("LANGUAGE"), as_it_is("LOCPATH")};
	const bool generated = std::setlocale(LC_ALL, "") != nullptr;
	std::string locale = env("LC_ALL");
	if (locale.empty())
		locale = env("LC_MESSAGES");
	if (locale.empty())
		locale = env("LANG");
	std::string language;
	if (is_c(locale)) {
		// LC_ALL=C asks for C itself.
		if (env("LC_ALL").empty())
			language = env("LANGUAGE");
	} else if (!generated) {
		language = env("LANGUAGE");
		if (language.empty())
			language = locale.substr(0, locale.find_first_of(".@"));
	}
	if (!language.empty()) {
		// A locale of that language, if one was generated; else C.UTF-8,
		// where glibc before 2.41 reads LANGUAGE.
		const std::string lang = language.substr(0, language.find_first_of(":_.@"));
		std::string upper;
		for (const char c : lang)
			upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
		const std::string name = lang + "_" + upper + ".UTF-8";
		const bool generated_one = std::setlocale(LC_ALL, name.c_str()) != nullptr;
		if (!generated_one && std::setlocale(LC_ALL, "C.UTF-8") == nullptr)
			std::setlocale(LC_ALL, "C");
		setenv("LANGUAGE", language.c_str(), 1);
		bindtextdomain("llamadas", catalogue_folder().c_str());
		textdomain("llamadas");
		// A text every catalogue translates tells whether gettext reads
		// LANGUAGE under C.UTF-8 here.
		const std::string mo = catalogue_folder() + "/" + lang + "/LC_MESSAGES/llamadas.mo";
		struct stat st = {};
		if (!generated_one && stat(mo.c_str(), &st) == 0 &&
		    std::strcmp(gettext("Done."), "Done.") == 0)
			private_locale(lang, name);
	}
	bindtextdomain("llamadas", catalogue_folder().c_str());
	textdomain("llamadas");
	return as_started;
}
