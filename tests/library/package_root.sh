#!/usr/bin/env bash
# The package test's steps inside the fresh root (package_test.sh copies the packages to
# /tmp/pkg, the small consumer project to /tmp/consumer and debian/tests to /tmp/debian-tests):
# what a user and a programmer do with the installed packages.
set -euo pipefail
fail() { echo "package test (in the root): $*" >&2; exit 1; }
export DEBIAN_FRONTEND=noninteractive
install() { apt-get install -y -q "$@" >/tmp/apt.log 2>&1 || { cat /tmp/apt.log >&2; fail "apt-get install $*"; }; }
cd /tmp/pkg

# The settings packages alone, for a programmer without the curses development files.
install /tmp/pkg/libkalimor5_*.deb /tmp/pkg/libkalimor-dev_*.deb /tmp/pkg/km5_*.deb
[ ! -e /usr/include/curses.h ] || fail "curses development files installed"
dpkg -s libkalimor5 libkalimor-dev km5 >/dev/null
ldconfig -p | grep -q 'libkalimor\.so\.5 ' || fail "ldconfig did not take libkalimor.so.5"
km5 --version | grep -qx 'km5 (Kalimor for Clipper 5.2) 5.2.0' || fail "km5 --version"
! ldd /usr/bin/km5 | grep -q curses || fail "km5 links curses"
for f in man3/kalimor.3.gz man1/km5.1.gz; do [ -f "/usr/share/man/$f" ] || fail "no manual page $f"; done
completions() {
  bash -c 'source /usr/share/bash-completion/completions/km5; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _km5; echo "${COMPREPLY[*]}"' _ "$@"
}
[ "$(completions km5 br)" = brand ] || fail "completion of brand"
[ "$(completions km5 brand prog sw)" = "SWAPTRACE= SWAPK= SWAPPATH=" ] || fail "completion of keywords"
multiarch=$(gcc -print-multiarch)
! grep -rq '/tmp/\|/build/' "/usr/lib/$multiarch/cmake/Kalimor" "/usr/lib/$multiarch/pkgconfig" ||
  fail "build paths in the CMake package or pkg-config files"

# Each example prints its settings and brands a copy of itself, whose F then reads 40.
run_examples() {
  local dir=$1 name
  for name in settings_example settings_example_c; do
    (cd "$dir" && env -u CLIPPER -u DIREVA "./$name" copy-$name >/dev/null &&
      env -u CLIPPER -u DIREVA "./copy-$name" | grep -q '^F  *40$') || fail "$dir/$name"
  done
}
examples=/usr/share/doc/libkalimor-dev/examples
cmake -S "$examples" -B /tmp/cmake -G Ninja >/dev/null && cmake --build /tmp/cmake >/dev/null || fail "CMake examples"
run_examples /tmp/cmake
mkdir /tmp/pc
c++ -std=c++20 "$examples/settings_example.cpp" $(pkg-config --cflags --libs kalimor) -o /tmp/pc/settings_example
cc "$examples/settings_example.c" $(pkg-config --cflags --libs kalimor) -o /tmp/pc/settings_example_c
run_examples /tmp/pc
ldd /tmp/pc/settings_example_c | grep -q 'libkalimor\.so\.5' || fail "the pkg-config link is not shared"
# Static links, without CMake and with it: no libkalimor.so needed at run time.
mkdir /tmp/static
c++ -std=c++20 "$examples/settings_example.cpp" $(pkg-config --cflags kalimor) \
  -Wl,-Bstatic -lkalimor -Wl,-Bdynamic -o /tmp/static/settings_example
cc "$examples/settings_example.c" $(pkg-config --cflags kalimor) \
  -Wl,-Bstatic -lkalimor -Wl,-Bdynamic -lstdc++ -lm -o /tmp/static/settings_example_c
run_examples /tmp/static
cp -r "$examples" /tmp/examples-static
sed -i 's/Kalimor::settings)/Kalimor::settings_static)/' /tmp/examples-static/CMakeLists.txt
cmake -S /tmp/examples-static -B /tmp/cmake-static -G Ninja >/dev/null && cmake --build /tmp/cmake-static >/dev/null ||
  fail "CMake examples, static"
run_examples /tmp/cmake-static
for p in /tmp/{static,cmake-static}/settings_example{,_c}; do
  ! ldd "$p" | grep -q libkalimor || fail "$p is not linked statically"
done
# The settings component configures without curses; the screen component asks for it.
cmake -S /tmp/consumer -B /tmp/consumer-shared -G Ninja >/dev/null && cmake --build /tmp/consumer-shared >/dev/null
[ "$(env -u CLIPPER DIREVA='F:33' /tmp/consumer-shared/consumer)" = "F=33 EVAR=DIREVA" ] || fail "consumer"
sed -i 's/COMPONENTS settings/COMPONENTS screen/; s/${CONSUMER_TARGET}/Kalimor::screen/' /tmp/consumer/CMakeLists.txt
! cmake -S /tmp/consumer -B /tmp/screen-nocurses -G Ninja >/dev/null 2>&1 || fail "screen without curses"

# Through a foreign-function interface: Python's ctypes loads the library by its soname.
install /tmp/pkg/libkalimor-ffi5_*.deb
python3 - <<'PYTHON' || fail "ctypes"
import ctypes
lib = ctypes.CDLL("libkalimor_ffi.so.5")
argv = (ctypes.c_char_p * 2)(b"python3", b"//F:21")
assert lib.kalimor_init(2, argv, 0) == 0
buf = ctypes.create_string_buffer(40)
assert lib.kalimor_value(b"F", buf, 40, None) == 3 and buf.value == b"21", buf.value
assert lib.kalimor_value_n(17, buf, 40, None) == 3 and buf.value == b"DIREVA", buf.value
PYTHON

# The demo, and the screen component once the curses development files are there.
install /tmp/pkg/kalimor-demo_*.deb
(cd /tmp && KALIMOR_SCREEN=headless KALIMOR_KEYS=x KALIMOR_SCREEN_DUMP=/tmp/screen.txt direva.exe) || fail "direva.exe"
grep -q Kalimor /tmp/screen.txt || fail "direva.exe's screen: $(cat /tmp/screen.txt)"
install libncurses-dev
cmake -S /tmp/consumer -B /tmp/screen -G Ninja >/dev/null && cmake --build /tmp/screen >/dev/null || fail "screen component"
[ "$(env -u CLIPPER DIREVA='F:34' /tmp/screen/consumer)" = "F=34 EVAR=DIREVA" ] || fail "screen consumer"
c++ -std=c++20 /tmp/consumer/main.cpp $(pkg-config --cflags --libs kalimor-screen) -o /tmp/screen-pc ||
  fail "pkg-config kalimor-screen: $(pkg-config --libs kalimor-screen)"
[ "$(env -u CLIPPER DIREVA='F:35' /tmp/screen-pc)" = "F=35 EVAR=DIREVA" ] || fail "screen consumer (pkg-config)"

# The packages' own tests, as a distribution's test runner runs them against what is installed.
for t in examples brand-and-query; do
  mkdir "/tmp/autopkgtest-$t"
  AUTOPKGTEST_TMP=/tmp/autopkgtest-$t bash "/tmp/debian-tests/$t" >"/tmp/$t.log" 2>&1 ||
    { cat "/tmp/$t.log" >&2; fail "debian/tests/$t"; }
done

# Removed, the packages leave no file and no library in ldconfig's cache.
files=$(dpkg -L libkalimor5 libkalimor-ffi5 libkalimor-dev km5 kalimor-demo | sort -u)
dpkg -r kalimor-demo km5 libkalimor-dev libkalimor-ffi5 libkalimor5 >/tmp/dpkg.log 2>&1 || { cat /tmp/dpkg.log >&2; fail "dpkg -r"; }
while read -r f; do
  [ -d "$f" ] || [ ! -e "$f" ] || fail "left after dpkg -r: $f"
done <<<"$files"
! dpkg -l | grep -E '^.. +(libkalimor|km5|kalimor-demo)' || fail "packages still known to dpkg"
! ldconfig -p | grep -q kalimor || fail "libkalimor still in ldconfig's cache"
