#!/usr/bin/env bash
# KM_BRAND from Clipper code: on another Harbour program and on its own running executable, with
# code 0 and each failure code a real file can give; a refused brand writes nothing.
. "$(dirname "$0")/lib.sh"

cp "$bin/probe" other
touch -d '2001-02-03 04:05:06' other
check "another program, date kept" "$(clean "$bin/brand" other DIREVA keep f=44 noidle=on)" \
  "0 F=NULL"
check "it receives the values" "$(clean ./other F NOIDLE)" "$(lines 'F=44  ' NOIDLE=ON)"
check "date kept" "$(stat -c %y other | cut -c1-19)" "2001-02-03 04:05:06"
clean "$bin/brand" other DIREVA nokeep F=45 >/dev/null
check "date not kept" "$(stat -c %y other | cut -c1-4)" "$(date +%Y)"

cp "$bin/brand" self
check "its own running executable" "$(clean ./self self DIREVA - F=46)" "0 F=NULL"
check "at its next start" "$(clean ./self self DIREVA -)" "0 F=46  "

cp "$bin/probe" full
"$km5" brand --new full U1=A U2=B U3=C U4=D >/dev/null
printf 'plain text\n' >text
cp /bin/true noblock
mkdir folder
# code | file | identifier | pairs
cases=(
  "-2|missing|DIREVA|F=1"
  "-2|folder|DIREVA|F=1"
  "-3|text|DIREVA|F=1"
  "-6|noblock|wrong|F=1"
  "-8|full|direva|F=1"
  "-8|full|DIREVA_AND_MORE|F=1"
  "-9|full|DIREVA|F=1 U5=E"
  "-10|full|DIREVA|F=1 F=4X"
  "-10|full|DIREVA|EVAR=TOOLONGXY"
  "-10|full|DIREVA|NOIDLE=YES"
)
for c in "${cases[@]}"; do
  IFS='|' read -r code file id pairs <<<"$c"
  before=$( [ -f "$file" ] && sha256sum <"$file" || true)
  # shellcheck disable=SC2086
  check "$file $id $pairs" "$(clean "$bin/brand" "$file" "$id" - $pairs | cut -d' ' -f1)" "$code"
  check "$file $id $pairs: unchanged" "$( [ -f "$file" ] && sha256sum <"$file" || true)" "$before"
done
finish
