#!/usr/bin/env bash
# km5 on a Harbour executable: show finds its block, brand writes values the program then
# receives, query gives the 28 values the program itself reads, and check accounts for them.
. "$(dirname "$0")/lib.sh"

cp "$bin/probe" p
check "show" "$("$km5" show p | grep -c '^ 17  EVAR .*"DIREVA"')" 1
"$km5" brand p F=40 NOIDLE=ON SWAPPATH=/tmp >/dev/null
check "brand" "$(clean ./p F NOIDLE SWAPPATH | sed 's/ *$//')" \
  "$(lines F=40 NOIDLE=ON SWAPPATH=/TMP)"
check "show after brand" "$("$km5" show p | grep -c '^ 14  F .*"40"')" 1

# What km5 query says the program receives is what it reads, slot by slot.
dos_lines X=7 E=8 >CLERK.CFG
dos_lines CLERK=CLERK.CFG >USER.LOG
envs=(USER=clerk DIREVA='DYNF:3;NOALERT;NOIDLE:OFF')
args=(//XSEG:9 //CFGFILE:CLERK.CFG)
query=$(clean "${envs[@]}" "$km5" query p -- "${args[@]}" |
  awk -F'\t' '$1 ~ /^[0-9]+$/ {print $1 "=" $3}')
mine=$(clean "${envs[@]}" ./p $(seq 1 28) "${args[@]}" | sed 's/ *$//')
check "query agrees with the program" "$query" "$mine"
check "query's sample" "$(grep -E '^(4|7|12|13|15|16)=' <<<"$query" | tr '\n' ' ')" \
  "4=OFF 7=ON 12=9 13=8 15=7 16=3 "
account=$(clean "${envs[@]}" "$km5" check p -- "${args[@]}")
check "check" "$(grep -c 'applied to slot 16 (DYNF)' <<<"$account")" 1
check "check's variable" "$(grep -c '^variable DIREVA' <<<"$account")" 1
finish
