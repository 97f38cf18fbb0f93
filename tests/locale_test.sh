#!/bin/sh
# SPDX-License-Identifier: ISC
# The programs set no locale: under a Spanish one that exists, LANGUAGE=es
# too, each prints byte for byte what it prints under C, its errors (the
# system's own words) included, and ends with the same status.
# Usage: locale_test.sh TOOLSDIR; LLAMADAS_TOOLS, where set, names the
# programs' folder in place of TOOLSDIR.
set -eu
PATH=$(realpath "${LLAMADAS_TOOLS:-$1}"):$PATH
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if ! localedef -i es_ES -f UTF-8 "$scratch/es_ES.UTF-8" 2>/dev/null; then
	echo "locale: skipped: localedef cannot make es_ES.UTF-8 here (Debian's package locales)"
	exit 77
fi
export LOCPATH="$scratch"
[ "$(LC_ALL=es_ES.UTF-8 date -u -d @0 +%A)" = jueves ] || { echo "locale: es_ES.UTF-8 does not work"; exit 1; }
status=0
# Each command in a folder of its own for each locale, as a learner types it.
while IFS= read -r command; do
	for locale in C es_ES.UTF-8; do
		mkdir "$scratch/run-$locale"
		(cd "$scratch/run-$locale" && env LC_ALL="$locale" LANGUAGE=es sh -c "$command; echo status \$?" >out 2>&1)
	done
	cmp -s "$scratch/run-C/out" "$scratch/run-es_ES.UTF-8/out" ||
		{ echo "locale: $command: $(cat "$scratch/run-es_ES.UTF-8/out")"; status=1; }
	rm -r "$scratch/run-C" "$scratch/run-es_ES.UTF-8"
done <<'EOF_COMMANDS'
lee nada
graba
graba /nada/datos
graba datos && lee datos && escribe datos && lee datos
lee /
hole /nada/hueco
hole hueco && od -c hueco
vigila nada nada
vigila /etc/hostname /etc/hostname
hereda nada
inodos nada
inodos /
EOF_COMMANDS
exit $status
