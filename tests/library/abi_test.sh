#!/usr/bin/env bash
# Compares each shared library's interface with its baseline in abi/ (abidiff): any change fails
# until the baseline, and for an incompatible change the soname, are updated on purpose (scripts/abi-baseline; README, "The library's ABI").
# Usage: abi_test.sh SOURCE_DIR LIBRARY...
set -euo pipefail
source=$1; shift
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for lib in "$@"; do
  soname=$(objdump -p "$lib" | awk '$1 == "SONAME" { print $2 }')
  baseline=$source/abi/$soname.abi.gz
  if [ ! -f "$baseline" ]; then
    echo "abi test: no baseline $baseline for $lib (a new soname wants one: scripts/abi-baseline)" >&2
    exit 1
  fi
  gzip -dc "$baseline" > "$tmp/$soname.abi"
  status=0
  abidiff "$tmp/$soname.abi" "$lib" \
    > "$tmp/report" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$tmp/report" >&2
    if (( status & 8 )); then
      echo "abi test: $lib breaks its interface: give it a new soname and a new baseline" >&2
    else
      echo "abi test: $lib changed its interface (abidiff status $status). If on purpose: a new function" \
        "wants a new baseline (scripts/abi-baseline), any other change a new soname as well" >&2
    fi
    exit 1
  fi
done
echo "abi test: $# libraries keep their baselines"
