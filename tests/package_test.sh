#!/bin/sh
# SPDX-License-Identifier: ISC
# A DESTDIR install holds the seven programs, their pages in English and
# Spanish, llamadas with its catalogue and the documents, each file with the
# mode Debian expects whatever the umask; the programs run from where they
# were put and pass Debian's hardening checks. The Debian package itself is built and checked by
# dpkg-buildpackage, lintian and autopkgtest (scripts/distcheck).
# Usage: package_test.sh BUILDDIR STATIC(ON|OFF) OWN_HARDENING(ON|OFF) TOOL...
set -eu
build=$1
static=$2
own_hardening=$3
shift 3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
fail() { echo "$*"; status=1; }

# Runs installed programs from root: graba and lee agree, and hole makes its file.
works() {
	root=$1
	"$root/usr/bin/graba" "$scratch/datos" >/dev/null || fail "$root: graba failed"
	[ "$("$root/usr/bin/lee" "$scratch/datos" | wc -l)" -eq 10 ] || fail "$root: lee failed"
	if ! "$root/usr/bin/hole" "$scratch/hueco" || [ "$(wc -c <"$scratch/hueco")" -ne 50 ]; then
		fail "$root: hole failed"
	fi
	rm -f "$scratch/datos" "$scratch/hueco"
}

# Under the strictest umask a builder may have.
(umask 077 && DESTDIR="$scratch/dest" cmake --install "$build" --prefix /usr >/dev/null)
for tool in "$@"; do
	[ -x "$scratch/dest/usr/bin/$tool" ] || fail "install: no bin/$tool"
	[ -f "$scratch/dest/usr/share/man/man1/$tool.1.gz" ] || fail "install: no man1/$tool.1.gz"
	[ -f "$scratch/dest/usr/share/man/es/man1/$tool.1.gz" ] || fail "install: no es/man1/$tool.1.gz"
	MANWIDTH=80 man -l "$scratch/dest/usr/share/man/man1/$tool.1.gz" 2>&1 | grep -q "^ *$tool  *- " ||
		fail "install: $tool.1.gz does not render"
done
for doc in copyright changelog.gz; do
	[ -f "$scratch/dest/usr/share/doc/llamadas/$doc" ] || fail "install: no doc/llamadas/$doc"
done
# Files get their modes from the install whatever the umask; folders do
# not (CMake makes them with mkdir, which applies it), and a Debian build
# has dh_fixperms for them.
odd=$(find "$scratch/dest" \( -type f -path '*/share/*' ! -perm 0644 \) -o \
	\( -type f -path '*/bin/*' ! -perm 0755 \))
[ -z "$odd" ] || fail "install: modes under umask 077: $odd"
works "$scratch/dest"
# The companion and its catalogue, beside the programs.
[ -x "$scratch/dest/usr/bin/llamadas" ] || fail "install: no bin/llamadas"
[ -f "$scratch/dest/usr/share/locale/es/LC_MESSAGES/llamadas.mo" ] || fail "install: no llamadas.mo"
# Its data, real files where the build tree has links: the table of calls
# and each machine's recorded runs.
for data in calls.txt traces/x86_64/made-by traces/i686/hereda.traza; do
	if [ ! -f "$scratch/dest/usr/share/llamadas/$data" ] || [ -L "$scratch/dest/usr/share/llamadas/$data" ]; then
		fail "install: no share/llamadas/$data"
	fi
done

# hardening-check, where installed, passes on the installed programs. The
# control-flow marks (and arm64's branch protection, which newer versions
# check on every architecture) reach a program only where every object
# linked has them, and Debian 12's start files and libc.a have none: the
# programs' own objects must. hardening-check knows no static
# position-independent program either: it takes one for a shared library,
# and looks for __stack_chk_fail only among dynamic symbols, of which it
# has none; so there the PIE is checked by build.static_pie and the stack
# protector in the symbol table.
# A sanitized build is a debugging build, with neither optimisation nor
# _FORTIFY_SOURCE: hardening is the installed builds' business.
sanitized=false
! grep -q '^SANITIZE:BOOL=ON$' "$build/CMakeCache.txt" || sanitized=true
if $sanitized; then
	echo "hardening-check: not run on a sanitized build"
elif command -v hardening-check >/dev/null; then
	ignored="--nocfprotection"
	! hardening-check --help 2>&1 | grep -q -- --nobranchprotection ||
		ignored="$ignored --nobranchprotection"
	[ "$static" != ON ] || ignored="$ignored --nopie --nostackprotector"
	for tool in "$@"; do
		# shellcheck disable=SC2086 # one word per option
		report=$(hardening-check $ignored "$scratch/dest/usr/bin/$tool") ||
			fail "hardening-check: $report"
		[ "$static" != ON ] || nm "$build/tools/$tool" | grep -q ' __stack_chk_fail$' ||
			fail "$tool: no stack protector"
	done
	# The build's own flags carry the marks; flags from the environment
	# (Debian 12's dpkg-buildflags has no -fcf-protection) are the caller's.
	case $(uname -m) in
	x86_64 | i?86) marks="x86 feature: IBT, SHSTK" ;;
	aarch64) marks="AArch64 feature: BTI, PAC" ;;
	*) marks="" ;;
	esac
	# Only the build's own flags promise the marks; flags from the
	# environment are the caller's (Debian 12's dpkg-buildflags has no
	# -fcf-protection).
	[ "$own_hardening" = ON ] || marks=""
	for object in "$build"/tools/CMakeFiles/*.dir/*.o; do
		[ -z "$marks" ] || readelf -n "$object" | grep -q "$marks" || fail "$object: no $marks"
	done
fi
exit $status
