#!/usr/bin/env bash
# Installs the build tree into a temporary prefix, builds the consumer against it and runs it.
set -euo pipefail
build=$1 source=$2 flags=${3:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
test -x "$tmp/prefix/bin/km5"
cmake -S "$source/tests/tools/consumer" -B "$tmp/build" -G Ninja -DCMAKE_PREFIX_PATH="$tmp/prefix" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$tmp/build"
out=$(env -u CLIPPER DIREVA='F:33' "$tmp/build/consumer")
echo "$out"
[ "$out" = "F=33 EVAR=DIREVA" ]
