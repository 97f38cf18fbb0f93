#!/bin/sh
# SPDX-License-Identifier: ISC
# A DESTDIR install and the Debian package both hold the seven programs,
# their pages (in Spanish too, in the package) and llamadas with its
# catalogue, and the programs run from
# where they were put; the package passes lintian, and the programs Debian's
# hardening checks.
# Usage: package_test.sh BUILDDIR STATIC(ON|OFF) TOOL...
set -eu
build=$1
static=$2
shift 2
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

DESTDIR="$scratch/dest" cmake --install "$build" --prefix /usr >/dev/null
for tool in "$@"; do
	[ -x "$scratch/dest/usr/bin/$tool" ] || fail "install: no bin/$tool"
	[ -f "$scratch/dest/usr/share/man/man1/$tool.1.gz" ] || fail "install: no man1/$tool.1.gz"
	MANWIDTH=80 man -l "$scratch/dest/usr/share/man/man1/$tool.1.gz" 2>&1 | grep -q "^ *$tool  *- " ||
		fail "install: $tool.1.gz does not render"
done
works "$scratch/dest"
# The companion and its catalogue, beside the programs.
[ -x "$scratch/dest/usr/bin/llamadas" ] || fail "install: no bin/llamadas"
[ -f "$scratch/dest/usr/share/locale/es/LC_MESSAGES/llamadas.mo" ] || fail "install: no llamadas.mo"

# Under the strictest umask a builder may have: lintian finds any folder
# that is not 0755.
(umask 077 && cpack -G DEB -B "$scratch/pkg" --config "$build/CPackConfig.cmake" >/dev/null)
deb=$(ls "$scratch"/pkg/*.deb)
# Debian's own checks, where lintian is installed: not one error or warning.
if command -v lintian >/dev/null; then
	report=$(lintian --fail-on error,warning "$deb" 2>&1) || fail "lintian: $report"
fi
for field in Package Version Maintainer Description Section Architecture; do
	[ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "deb: no $field"
done
[ "$(dpkg-deb -f "$deb" Package)" = llamadas ] || fail "deb: wrong package name"
if [ "$static" = ON ]; then
	[ -z "$(dpkg-deb -f "$deb" Depends)" ] || fail "deb: static programs depend on $(dpkg-deb -f "$deb" Depends)"
fi
listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
for tool in "$@"; do
	echo "$listing" | grep -qx "./usr/bin/$tool" || fail "deb: no usr/bin/$tool"
	echo "$listing" | grep -qx "./usr/share/man/man1/$tool.1.gz" || fail "deb: no $tool.1.gz"
	echo "$listing" | grep -qx "./usr/share/man/es/man1/$tool.1.gz" || fail "deb: no es/man1/$tool.1.gz"
done
echo "$listing" | grep -qx "./usr/bin/llamadas" || fail "deb: no usr/bin/llamadas"
echo "$listing" | grep -qx "./usr/share/locale/es/LC_MESSAGES/llamadas.mo" || fail "deb: no llamadas.mo"
for page in man1/llamadas.1.gz es/man1/llamadas.1.gz; do
	echo "$listing" | grep -qx "./usr/share/man/$page" || fail "deb: no $page"
done
[ "$(echo "$listing" | grep -c '^\./usr/bin/.')" -eq $(($# + 1)) ] || fail "deb: unexpected programs"
# hardening-check, where installed, passes every check that applies to a
# static position-independent program. It knows no such program: it takes
# one for a shared library, and looks for __stack_chk_fail only among
# dynamic symbols, of which it has none; so the PIE is checked by
# build.static_pie and the stack protector in the symbol table here. The
# control-flow marks (and arm64's branch protection, which newer versions
# check on every architecture) survive a static link only where every object
# has them, and Debian's libc.a has none: the programs' own objects must.
if [ "$static" = ON ] && command -v hardening-check >/dev/null; then
	ignored="--nopie --nostackprotector --nocfprotection"
	! hardening-check --help 2>&1 | grep -q -- --nobranchprotection ||
		ignored="$ignored --nobranchprotection"
	for tool in "$@"; do
		# shellcheck disable=SC2086 # one word per option
		report=$(hardening-check $ignored "$build/tools/$tool") ||
			fail "hardening-check: $report"
		nm "$build/tools/$tool" | grep -q ' __stack_chk_fail$' || fail "$tool: no stack protector"
	done
	case $(uname -m) in
	x86_64 | i?86) marks="x86 feature: IBT, SHSTK" ;;
	aarch64) marks="AArch64 feature: BTI, PAC" ;;
	*) marks="" ;;
	esac
	for object in "$build"/tools/CMakeFiles/*.dir/*.o; do
		[ -z "$marks" ] || readelf -n "$object" | grep -q "$marks" || fail "$object: no $marks"
	done
fi
dpkg -x "$deb" "$scratch/root"
works "$scratch/root"
exit $status
