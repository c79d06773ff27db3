#!/usr/bin/env bash
# Builds the Debian packages (scripts/package), runs lintian on each and hardening-check on every
# program and shared library they ship, and installs them in a fresh Debian root (an overlay
# over the cached root of fresh_root.sh, so that the overlay's upper layer is exactly what the
# test changed): `apt-get install ./...deb` resolves their dependencies; the examples are built
# and run against libkalimor-dev, with CMake, pkg-config and static links, while the curses
# development files are not installed; the demo and the screen component come after, then the
# packages' own tests (debian/tests); then `dpkg -r` of every package leaves nothing of theirs.
# Usage: package_test.sh SOURCE_DIR [PACKAGES_DIR] (packages built before, instead of building)
set -euo pipefail
source=$1 built=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf --one-file-system "$tmp"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "package test: skipped, it needs root"; exit 77; }

if [ -n "$built" ]; then
  mkdir "$tmp/pkg" && cp "$built"/*.deb "$tmp/pkg/"
else
  "$source/scripts/package" "$tmp/pkg" >/dev/null
fi
debs=("$tmp"/pkg/*.deb)
names=$(for d in "${debs[@]}"; do dpkg-deb --field "$d" Package; done | grep -v -- '-dbgsym$' | sort | xargs)
[ "$names" = "kalimor-demo km5 libkalimor-dev libkalimor-ffi5 libkalimor5" ] || fail "packages: $names"

# One version in the header (which the build reads) and the Debian changelog; lintian checks
# that each run-time package is named after its soname.
header=$(sed -n 's/^#define KALIMOR_VERSION_STRING "\(.*\)"/\1/p' "$source/include/kalimor/version.h")
changelog=$(cd "$source" && dpkg-parsechangelog -S Version)
[ "${changelog%-*}" = "$header" ] || fail "debian/changelog has $changelog, the header $header"
# Its temporary files (mldbm-elf-*, which it leaves) go into a folder that goes with $tmp.
mkdir "$tmp/lintian-tmp"
TMPDIR="$tmp/lintian-tmp" lintian --fail-on error,warning "${debs[@]}" >"$tmp/lintian" 2>&1 ||
  { cat "$tmp/lintian" >&2; fail lintian; }

# Every shipped program and shared library has each protection hardening-check looks for.
command -v hardening-check >/dev/null || fail "hardening-check is missing (devscripts; scripts/deps)"
mkdir "$tmp/contents"
for d in "${debs[@]}"; do
  [[ $d == *-dbgsym_* ]] || dpkg-deb -x "$d" "$tmp/contents"
done
checked=0
while IFS= read -r -d '' f; do
  file -b "$f" | grep -q '^ELF' || continue
  hardening-check "$f" >"$tmp/hardening" 2>&1 || { cat "$tmp/hardening" >&2; fail "hardening-check ${f#"$tmp/contents"}"; }
  checked=$((checked + 1))
done < <(find "$tmp/contents" -type f \( -perm -u+x -o -name '*.so*' \) -print0)
[ "$checked" -ge 4 ] || fail "hardening-check found only $checked binaries"

# Made once with debootstrap, which needs the Debian mirror: without it the test is skipped,
# which ctest shows.
root=$("$here/fresh_root.sh" "$source/build/fresh-root") ||
  { echo "package test: skipped, no fresh root could be made (see above)"; exit 77; }
mkdir -p "$tmp"/{upper,work,merged}
mkdir -p "$tmp/upper/tmp/pkg"
cp "${debs[@]}" "$tmp/upper/tmp/pkg/"
cp "$here/package_root.sh" "$tmp/upper/tmp/"
cp -r "$source/tests/tools/consumer" "$tmp/upper/tmp/consumer"
cp -r "$source/debian/tests" "$tmp/upper/tmp/debian-tests"
# The root's mounts: the overlay, /proc, and /dev bound with its mounts, made a slave so that
# taking it down never unmounts the host's own.
in_root='
  mount -t overlay overlay -o "lowerdir=$1,upperdir=$2/upper,workdir=$2/work" "$2/merged"
  mount -t proc proc "$2/merged/proc"
  mount --rbind /dev "$2/merged/dev"
  mount --make-rslave "$2/merged/dev"
  chroot "$2/merged" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    bash /tmp/package_root.sh
'
# In a mount namespace of its own, so that nothing stays mounted whatever happens. A chroot
# (whose root is no mount point) or a container may not make one: then the mounts are made here
# and taken down on every way out; where nothing may be mounted, the test is skipped.
if nons=$(unshare --mount --propagation private true 2>&1); then
  unshare --mount --propagation private --fork bash -euc "$in_root" _ "$root" "$tmp" || fail "in the fresh root"
else
  echo "package test: no mount namespace of its own (${nons//$'\n'/ }); mounting in this one"
  mkdir "$tmp"/probe{,-upper,-work,-merged}
  if ! cannot=$(mount -t overlay overlay \
      -o "lowerdir=$tmp/probe,upperdir=$tmp/probe-upper,workdir=$tmp/probe-work" "$tmp/probe-merged" 2>&1); then
    echo "package test: skipped, it can neither make a mount namespace (${nons//$'\n'/ })" \
      "nor mount an overlay here (${cannot//$'\n'/ })"
    exit 77
  fi
  umount "$tmp/probe-merged"
  unmount() {
    if mountpoint -q "$tmp/merged"; then umount -R "$tmp/merged" || umount -R -l "$tmp/merged" || true; fi
  }
  trap 'unmount; rm -rf --one-file-system "$tmp"' EXIT
  bash -euc "$in_root" _ "$root" "$tmp" || fail "in the fresh root"
  unmount
fi

# What the packages left: the overlay's upper layer holds every change to the root.
left=$(cd "$tmp/upper" && find . -mindepth 1 \( -path ./tmp -o -path ./var/lib/dpkg -o -path ./var/lib/apt \
  -o -path ./var/cache -o -path ./var/log -o -path ./root \) -prune -o -print |
  grep -i 'kalimor\|km5\|direva' || true)
[ -z "$left" ] || fail "left after dpkg -r: $left"
echo "package test: ${#debs[@]} packages lintian-clean, installed, used and removed in a fresh root"
