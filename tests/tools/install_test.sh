#!/usr/bin/env bash
# Installs the build tree into a temporary prefix, checks that only the public headers went in,
# builds the consumer against it, statically and shared, and runs it.
set -euo pipefail
build=$1 source=$2 flags=${3:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
test -x "$tmp/prefix/bin/km5"
headers=$(cd "$tmp/prefix/include" && find . -type f | sort | tr '\n' ' ')
[ "$headers" = "./kalimor/export.h ./kalimor/settings.h ./kalimor/settings_c.h ./kalimor/version.h " ] || { echo "installed headers: $headers"; exit 1; }
for target in Kalimor::settings Kalimor::settings_static; do
  cmake -S "$source/tests/tools/consumer" -B "$tmp/build-$target" -G Ninja -DCMAKE_PREFIX_PATH="$tmp/prefix" \
    -DCONSUMER_TARGET=$target -DCMAKE_CXX_FLAGS="$flags" >/dev/null
  cmake --build "$tmp/build-$target" >/dev/null
  out=$(env -u CLIPPER DIREVA='F:33' "$tmp/build-$target/consumer")
  echo "$target: $out"
  [ "$out" = "F=33 EVAR=DIREVA" ]
done
