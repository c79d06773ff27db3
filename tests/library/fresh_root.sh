#!/usr/bin/env bash
# Prints the path of a fresh Debian root for the package test, made once and cached under the
# given folder: a minimal bookworm with what a C and C++ programmer brings (a compiler, CMake,
# Ninja, pkg-config, python3) and apt's package lists, so that `apt-get install ./x.deb` resolves
# dependencies as a user's would. The curses development files are downloaded for the screen
# component's step but not installed (the curses run-time library is there: procps and python3
# need it). A new list of packages below makes a new root, and the old one goes.
set -euo pipefail
cache=$1
suite=bookworm mirror=${KALIMOR_DEBIAN_MIRROR:-http://deb.debian.org/debian}
tools=g++,cmake,ninja-build,pkg-config,python3
downloads=(libncurses-dev)
key=$(printf '%s ' "$suite" "$tools" "${downloads[@]}" | sha1sum | cut -c1-12)
root=$cache/root-$key
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
if [ ! -f "$root/.made" ]; then
  rm -rf "$cache"/root-*
  debootstrap --variant=minbase --include="$tools" "$suite" "$root.tmp" "$mirror" \
    >"$cache/debootstrap.log" 2>&1 || { tail -20 "$cache/debootstrap.log" >&2; exit 1; }
  chroot "$root.tmp" apt-get clean
  chroot "$root.tmp" apt-get update -qq >/dev/null
  chroot "$root.tmp" apt-get install -qq --download-only -y "${downloads[@]}" >/dev/null
  touch "$root.tmp/.made"
  mv "$root.tmp" "$root"
fi
echo "$root"
