#!/usr/bin/env bash
# Installs the build tree into a temporary prefix, checks that only the public headers went in,
# builds the consumers against it (C++, and a project of C alone), statically and shared, and
# runs them.
set -euo pipefail
build=$1 source=$2 flags=${3:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
test -x "$tmp/prefix/bin/km5"
headers=$(cd "$tmp/prefix/include" && find . -type f | sort | tr '\n' ' ')
[ "$headers" = "./kalimor/export.h ./kalimor/settings.h ./kalimor/settings_c.h ./kalimor/version.h " ] || { echo "installed headers: $headers"; exit 1; }
for target in Kalimor::settings Kalimor::settings_static; do
  for consumer in consumer consumer_c; do
    dir=$tmp/build-$consumer-${target#Kalimor::}
    cmake -S "$source/tests/tools/$consumer" -B "$dir" -G Ninja -DCMAKE_PREFIX_PATH="$tmp/prefix" \
      -DCONSUMER_TARGET=$target -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" >/dev/null
    cmake --build "$dir" >"$tmp/build.log" 2>&1 || { tail -20 "$tmp/build.log"; exit 1; }
    out=$(env -u CLIPPER DIREVA='F:33' "$dir/$consumer")
    echo "$consumer, $target: $out"
    [ "$out" = "F=33 EVAR=DIREVA" ]
  done
done
