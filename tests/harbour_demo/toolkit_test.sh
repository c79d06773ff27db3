#!/bin/sh
# The toolkit's checks, built with hbmk2 against the toolkit library: toolkit_test.sh HBMK2
# TOOLKIT_HBC PRG.
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$1" -q0 -gtnul -w3 -es2 "$3" "$2" -o"$work/toolkit" >"$work/build.log" 2>&1 || {
  cat "$work/build.log"
  exit 1
}
"$work/toolkit" </dev/null
