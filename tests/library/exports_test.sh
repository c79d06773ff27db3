#!/usr/bin/env bash
# The shared libraries export exactly the functions the public headers mark KALIMOR_API, each at
# the version node of the soname, and need from the program nothing but its settings block.
# The static libraries define no global name of their own outside the kalimor_ prefix and C++
# namespaces, so that none clashes with a name of the program they are linked into.
# Usage: exports_test.sh INCLUDE_DIR LIBRARY:KIND... (KIND: "block" for a shared library that
# leaves the block to the program, "own" for one that carries it, "static" for an archive).
set -euo pipefail
include=$1; shift
fail() { echo "exports test: $*" >&2; exit 1; }

# The documented names, C++ ones qualified by their namespace and struct.
declared=$( {
  sed -n 's/^KALIMOR_API [^(]* \**\(kalimor_[a-z_]*\)(.*/\1/p' "$include/kalimor/settings_c.h"
  awk '/^struct [A-Za-z]+/ { s = $2 "::" } /^};/ { s = "" }
       /KALIMOR_API/ { d = $0; sub(/\(.*/, "", d); n = split(d, w, /[ *&]+/); print "kalimor::" s w[n] }' \
    "$include/kalimor/settings.h"
} | sort)
[ "$(wc -l <<<"$declared")" -ge 10 ] || fail "found too few declarations in $include: $declared"

for arg in "$@"; do
  lib=${arg%:*} block=${arg##*:}
  if [ "$block" = static ]; then
    # Global names that are not mangled inside a namespace: kalimor_, or a C++ run-time helper;
    # AddressSanitizer marks each global with an indicator named after it.
    loose=$(nm --defined-only --extern-only "$lib" 2>/dev/null | awk 'NF >= 3 && $2 ~ /[TDBRGS]/ { print $3 }' |
      sed 's/^__odr_asan\.//' | grep -vE '^(kalimor_|DW\.ref\.|_ZN|_ZSt|_ZT[ISV](N|St)|_Z(GV|TH|TW)N)' | sort -u || true)
    [ -z "$loose" ] || fail "$lib defines names outside the library's own: $loose"
    continue
  fi
  soname=$(objdump -p "$lib" | awk '$1 == "SONAME" { print $2 }')
  node=KALIMOR_${soname##*.so.}
  defined=$(nm -D --defined-only "$lib" | awk '$2 != "A" { print $3 }' | c++filt)
  wrong=$(grep -v "@@$node\$" <<<"$defined" || true)
  [ -z "$wrong" ] || fail "$lib: symbols outside the version node $node: $wrong"
  exported=$(sed -e "s/@@$node\$//" -e 's/\[abi:[a-z0-9]*\]//g' -e 's/(.*//' <<<"$defined" | sort -u)
  if [ "$exported" != "$(sort -u <<<"$declared")" ]; then
    fail "$lib exports what the headers do not declare, or misses a declared function:
$(diff <(sort -u <<<"$declared") <(echo "$exported") || true)"
  fi
  needs=$(nm -D --undefined-only "$lib" | awk '{ print $2 }' | grep -i kalimor || true)
  case $block in
    block) [ "$needs" = kalimor_reference_block ] || fail "$lib needs from the program: ${needs:-nothing}" ;;
    own) [ -z "$needs" ] || fail "$lib needs from the program: $needs" ;;
  esac
done
echo "exports test: $# libraries checked; the shared ones export the $(wc -l <<<"$declared") documented functions alone"
