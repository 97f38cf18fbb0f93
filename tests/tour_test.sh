#!/bin/sh
# The tour runs every program, ends with status 0 and leaves nothing behind.
# Usage: tour_test.sh SOURCEDIR TOOLSDIR
set -eu
out=$(TOUR_TOOLS=$2 "$1/scripts/tour" 2>&1) || { echo "$out"; echo "tour: status $?"; exit 1; }
status=0
for expect in "== graba" "Escrito el arreglo al file datos" "== lee" "a[99]=10099, " \
	"== escribe" "same bytes as graba" "== vigila" "Hay datos ret=1 en p2" "Hay datos ret=1 en p1" \
	"== hereda" "Leyo 3 bytes <jkl>" "== hole" "hueco: 50 bytes" "== inodos" ", dos tres" "Done."; do
	echo "$out" | grep -qF -- "$expect" || { echo "tour: missing: $expect"; status=1; }
done
# One command fails on purpose: lee on a file too short to hold the array.
[ "$(echo "$out" | grep -c "^(status")" -eq 1 ] || { echo "tour: a command failed"; status=1; }
scratch=$(echo "$out" | sed -n 's/^Scratch folder: \([^ ]*\) .*/\1/p')
[ -n "$scratch" ] && [ ! -e "$scratch" ] || { echo "tour: scratch folder left: $scratch"; status=1; }
[ $status -eq 0 ] || echo "$out"
exit $status
