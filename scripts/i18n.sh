# shellcheck shell=sh
# SPDX-License-Identifier: ISC
# What the scripts say to a person goes through GNU gettext, in one text
# domain, llamadas, whose catalogues are the po folder's, compiled on first
# use into build/locale. Sourced from the top of the tree by every script;
# it sets gettext, eval_gettext and eval_ngettext, as gettext.sh names them.
#
# The language is gettext's usual choice (LANGUAGE, LC_ALL, LC_MESSAGES,
# LANG): Spanish for an es locale, English otherwise. Two cases in which
# gettext alone would say English are mended here, for the gettext calls
# only: LANGUAGE where no locale is set (a minimal Debian runs in C or
# C.UTF-8, where gettext ignores LANGUAGE), and a locale that was never
# generated (gettext then falls back to C), whose language is taken from
# its name. Without gettext installed, or a catalogue, the scripts speak
# English.

TEXTDOMAIN=llamadas
TEXTDOMAINDIR=$PWD/build/locale
export TEXTDOMAIN TEXTDOMAINDIR

# A catalogue newer than its compiled form is compiled again, into a file
# of its own first, so that two scripts started at once never read half a
# catalogue.
if command -v msgfmt >/dev/null; then
	for po in po/*.po; do
		[ -f "$po" ] || continue
		mo=$TEXTDOMAINDIR/$(basename "$po" .po)/LC_MESSAGES/$TEXTDOMAIN.mo
		if [ -f "$mo" ] && [ -z "$(find "$po" -newer "$mo")" ]; then continue; fi
		if mkdir -p "${mo%/*}" 2>/dev/null && msgfmt -o "$mo.$$" "$po" 2>/dev/null; then
			mv -f "$mo.$$" "$mo"
		else
			rm -f "$mo.$$"
		fi
	done
fi

i18n_locale=${LC_ALL:-${LC_MESSAGES:-${LANG:-}}}
i18n_language=${LANGUAGE:-}
case $i18n_locale in
"" | C | C.* | POSIX)
	# Where LC_ALL names C itself, C is what was asked for.
	[ -z "${LC_ALL:-}" ] || i18n_language=""
	;;
*)
	# A locale that exists needs nothing; one that does not gives its
	# language.
	if [ -n "$(LC_ALL=$i18n_locale locale 2>&1 >/dev/null)" ]; then
		i18n_language=${i18n_language:-${i18n_locale%%[.@]*}}
	else
		i18n_language=""
	fi
	;;
esac
# gettext reads LANGUAGE only under a locale other than C, and glibc 2.41
# counts C.UTF-8 as C. So a language that has a catalogue gets a locale of
# its own for the gettext calls, made once with localedef (from Debian's
# locales package) into build/locale, as es_ES.UTF-8 for es.
i18n_locale=""
i18n_lang=${i18n_language%%[:_.@]*}
if [ -n "$i18n_lang" ] && [ -f "po/$i18n_lang.po" ] && command -v localedef >/dev/null; then
	i18n_locale=${i18n_lang}_$(printf '%s' "$i18n_lang" | tr '[:lower:]' '[:upper:]').UTF-8
	i18n_made=$TEXTDOMAINDIR/locales/$i18n_locale
	if [ ! -f "$i18n_made/LC_CTYPE" ] && mkdir -p "$TEXTDOMAINDIR/locales" 2>/dev/null &&
		localedef -i "${i18n_locale%.UTF-8}" -f UTF-8 "$i18n_made.$$" >/dev/null 2>&1; then
		# A script started at the same time may have put its own there
		# first; either will do.
		mv -T "$i18n_made.$$" "$i18n_made" 2>/dev/null || true
	fi
	rm -rf "$i18n_made.$$"
	[ -f "$i18n_made/LC_CTYPE" ] || i18n_locale=""
fi

if command -v gettext.sh >/dev/null && command -v envsubst >/dev/null; then
	# shellcheck source=/dev/null # Debian's gettext-base
	. gettext.sh
	# Through env, so that the shell itself never tries the locale.
	if [ -n "$i18n_locale" ]; then
		gettext() {
			env LOCPATH="$TEXTDOMAINDIR/locales" LC_ALL="$i18n_locale" LANGUAGE="$i18n_language" gettext "$@"
		}
		ngettext() {
			env LOCPATH="$TEXTDOMAINDIR/locales" LC_ALL="$i18n_locale" LANGUAGE="$i18n_language" ngettext "$@"
		}
	fi
else
	# English, the variables in the text filled in as gettext.sh does. The
	# texts are the scripts' own.
	gettext() { printf '%s' "$1"; }
	eval_gettext() { eval "printf '%s' \"$1\""; }
	eval_ngettext() {
		if [ "$3" -eq 1 ]; then eval "printf '%s' \"$1\""; else eval "printf '%s' \"$2\""; fi
	}
fi

# A script's usage line, on standard error, and status 2.
usage() {
	printf '%s\n' "$(gettext "$1")" >&2
	exit 2
}

# A sentence said to a person on standard error: "script: sentence".
complain() { printf '%s: %s\n' "${0##*/}" "$(eval_gettext "$1")" >&2; }
