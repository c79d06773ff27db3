#!/usr/bin/env bash
# Builds the Debian package from the build tree, unpacks it into a fresh root (dpkg -x), and
# against that root builds and runs the examples with CMake and with pkg-config, a settings-only
# program with curses hidden from CMake, and a program of the screen component.
set -euo pipefail
build=$1 source=$2 flags=${3:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >/dev/null
debs=("$tmp"/pkg/*.deb)
[ ${#debs[@]} -eq 1 ] || fail "cpack made ${#debs[@]} packages"
dpkg-deb --field "${debs[0]}" Package | grep -qx kalimor || fail "package name"
dpkg -x "${debs[0]}" "$tmp/root"
usr=$tmp/root/usr
"$usr/bin/km5" --version | grep -qx 'km5 (Kalimor for Clipper 5.2) 5.2.0' || fail "km5 --version"
for f in share/man/man1/km5.1 share/man/man3/kalimor.3 share/bash-completion/completions/km5 \
         include/kalimor/settings.h include/kalimor/settings_c.h lib/pkgconfig/kalimor.pc; do
  [ -f "$usr/$f" ] || fail "missing $f"
done
# The installed completion offers the commands, and keywords after a brand's file.
completions() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _km5; echo "${COMPREPLY[*]}"' \
    _ "$usr/share/bash-completion/completions/km5" "$@"
}
[ "$(completions km5 br)" = brand ] || fail "completion of brand"
[ "$(completions km5 brand prog sw)" = "SWAPTRACE= SWAPK= SWAPPATH=" ] || fail "completion of keywords"
[ -L "$usr/lib/libkalimor.so.5" ] || fail "no soname link libkalimor.so.5"
! grep -rq "$build\|$source\|/usr/lib/x86_64-linux-gnu" "$usr/lib/cmake" "$usr/lib/pkgconfig" ||
  fail "absolute paths in the CMake package or pkg-config files"

# Each example prints its settings and brands a copy of itself, whose F then reads 40.
run_examples() {
  local dir=$1 name
  for name in settings_example settings_example_c; do
    (cd "$dir" && env -u CLIPPER -u DIREVA "./$name" copy-$name >/dev/null &&
      env -u CLIPPER -u DIREVA "./copy-$name" | grep -q '^F  *40$') || fail "$dir/$name"
  done
}

cmake -S "$source/examples" -B "$tmp/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$usr" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$tmp/cmake" >/dev/null
run_examples "$tmp/cmake"

mkdir "$tmp/pc"
export PKG_CONFIG_PATH=$usr/lib/pkgconfig
[ "$(pkg-config --variable=prefix kalimor)" -ef "$usr" ] || fail "pkg-config prefix"
c++ -std=c++20 $flags "$source/examples/settings_example.cpp" $(pkg-config --cflags --libs kalimor) \
  -o "$tmp/pc/settings_example"
cc $flags "$source/examples/settings_example.c" $(pkg-config --cflags --libs kalimor) \
  -o "$tmp/pc/settings_example_c"
LD_LIBRARY_PATH=$usr/lib run_examples "$tmp/pc"
pkg-config --libs kalimor-screen | grep -q -- '-lkalimor_screen .*-lkalimor_block -lkalimor\b' ||
  fail "pkg-config kalimor-screen: $(pkg-config --libs kalimor-screen)"

# Through a foreign-function interface: Python's ctypes loads the library that carries its block
# (not from a sanitizer build, whose libraries need the sanitizer's run time loaded first).
[ -n "$flags" ] || python3 - "$usr/lib/libkalimor_ffi.so.5" <<'PYTHON' || fail "ctypes"
import ctypes, sys
lib = ctypes.CDLL(sys.argv[1])
argv = (ctypes.c_char_p * 2)(b"python3", b"//F:21")
assert lib.kalimor_init(2, argv, 0) == 0
buf = ctypes.create_string_buffer(40)
assert lib.kalimor_value(b"F", buf, 40, None) == 3 and buf.value == b"21", buf.value
assert lib.kalimor_value_n(17, buf, 40, None) == 3 and buf.value == b"DIREVA", buf.value
PYTHON

# A settings-only program configures with curses hidden, and never asks for it.
cmake -S "$source/tests/tools/consumer" -B "$tmp/nocurses" -G Ninja -DCMAKE_PREFIX_PATH="$usr" \
  -DCMAKE_DISABLE_FIND_PACKAGE_Curses=ON -DCMAKE_CXX_FLAGS="$flags" >/dev/null
! grep -q "^CURSES_" "$tmp/nocurses/CMakeCache.txt" || fail "the settings component looked for curses"
cmake --build "$tmp/nocurses" >/dev/null
[ "$(env -u CLIPPER DIREVA='F:33' "$tmp/nocurses/consumer")" = "F=33 EVAR=DIREVA" ] || fail "consumer"

# The screen component finds curses itself, and fails without it.
mkdir "$tmp/screen"
cp "$source/tests/tools/consumer/main.cpp" "$tmp/screen/"
cat > "$tmp/screen/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(ScreenConsumer LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(Kalimor REQUIRED COMPONENTS screen)
add_executable(consumer main.cpp)
target_link_libraries(consumer PRIVATE Kalimor::screen_static)
CMAKE
cmake -S "$tmp/screen" -B "$tmp/screen/build" -G Ninja -DCMAKE_PREFIX_PATH="$usr" \
  -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$tmp/screen/build" >/dev/null
! cmake -S "$tmp/screen" -B "$tmp/screen/hidden" -G Ninja -DCMAKE_PREFIX_PATH="$usr" \
  -DCMAKE_DISABLE_FIND_PACKAGE_Curses=ON >/dev/null 2>&1 || fail "screen without curses"
echo "package test: $(basename "${debs[0]}") passed"
