#!/usr/bin/env bash
# The README's Harbour example, as it stands there: built with hbmk2 and kalimor.hbc, it says
# what the comments beside its commands say.
. "$(dirname "$0")/lib.sh"
readme=$4 hbc=$5
sed -n '/^```clipper$/,/^```$/p' "$readme" | sed '1d;$d' >hello.prg
"$harbour/bin/linux/gcc/hbmk2" -q0 -gtcgi hello.prg "$hbc"
check "./hello" "$(clean ./hello)" "F=NULL NOIDLE=OFF run time F="
cp hello copy
check "./hello copy" "$(clean ./hello copy | tail -1)" "brand copy: 0"
check "./copy" "$(clean ./copy)" "F=40   NOIDLE=ON run time F=40"
check "DIREVA=F:20 ./copy //NOIDLE:OFF" "$(clean DIREVA=F:20 ./copy //NOIDLE:OFF)" \
  "F=20 NOIDLE=OFF run time F=20"
check "CLIPPER=//F:99 ./copy" "$(clean CLIPPER=//F:99 ./copy)" "F=40   NOIDLE=ON run time F=40"
for line in "./hello  *# F=NULL NOIDLE=OFF run time F=$" \
  "^./copy  *# F=40   NOIDLE=ON run time F=40$" "# F=20 NOIDLE=OFF run time F=20$"; do
  check "README says: $line" "$(grep -c -- "$line" "$readme")" 1
done
finish
