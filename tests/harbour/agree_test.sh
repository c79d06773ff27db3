#!/usr/bin/env bash
# On random brands, configuration files, variables and "//" arguments, a Harbour program, km5
# query and the run time's own numeric lookup agree on every slot: what KM5VALUE gives is what
# query says the program receives, and the number the run time takes is that value's leading
# digits read into 16 bits (-1 for a slot not set or a switch that is off).
. "$(dirname "$0")/lib.sh"

seed=${KALIMOR_SEED:-$(date +%s)}
RANDOM=$seed
echo "seed $seed (KALIMOR_SEED=$seed repeats it)"

pick() { local a=("$@"); echo "${a[RANDOM % ${#a[@]}]}"; }
# Zero to three words of a pool, each from a fresh draw (the same one may come twice).
some() {
  local n=$((RANDOM % 4)) i out=()
  for ((i = 0; i < n; i++)); do out+=("$(pick "$@")"); done
  echo "${out[@]}"
}

# The same, with no keyword twice: km5 brand takes each keyword once.
some_keywords() {
  local w seen=" " out=()
  for w in $(some "$@"); do
    [[ $seen == *" ${w%%=*} "* ]] && continue
    seen+="${w%%=*} "
    out+=("$w")
  done
  echo "${out[@]}"
}

brands=(F=40 F=7 X=300 E=9 SWAPK=512 SWAPK=65535 DYNF=3 XSEG=12 NOIDLE=ON NOIDLE=OFF INFO=OFF
  SWAPPATH=/tmp/a TEMPPATH=/var/b STDERR=2 BADCACHE=ON)
cfg=(F=12 X=5 NOALERT SWAPK=300 DYNF=4 E=2X CGACURS=OFF SQUAWK F=99999)
var=(F:33 XSEG:7 NOIDLE:OFF X:4x0 SWAPK:65536 U DYNF:8 E E:70000 INFO:OFF)
args=(//F:44 //E:3 //CFGFILE:CLERK.CFG //SWAPTRACE //X:1 //DYNF:2 //STDERR:0)
numeric=(U INFO XSAFE NOIDLE SQUAWK CGACURS NOALERT BADCACHE SWAPTRACE STDERR SWAPK XSEG E F X DYNF)

# The run time's reading of a value: leading digits in 16 bits, signed; -1 for none.
as_number() {
  case $1 in NULL | OFF) echo -1; return ;; esac
  local digits=${1%%[!0-9]*} n=0 i
  for ((i = 0; i < ${#digits}; i++)); do n=$(((n * 10 + ${digits:i:1}) % 65536)); done
  ((n >= 32768)) && n=$((n - 65536))
  echo "$n"
}

for round in $(seq 1 25); do
  cp "$bin/probe" p
  read -ra b <<<"$(some_keywords "${brands[@]}")"
  [ ${#b[@]} -eq 0 ] || "$km5" brand p "${b[@]}" >/dev/null
  read -ra c <<<"$(some "${cfg[@]}")"
  dos_lines "${c[@]}" >CLERK.CFG
  read -ra v <<<"$(some "${var[@]}")"
  variable=$(IFS=';'; echo "${v[*]}")
  read -ra a <<<"$(some "${args[@]}")"
  what="round $round: brand ${b[*]}; CLERK.CFG ${c[*]}; DIREVA=$variable; args ${a[*]}"

  query=$(clean DIREVA="$variable" "$km5" query p -- "${a[@]}" |
    awk -F'\t' '$1 ~ /^[0-9]+$/ {print $1 "=" $3}')
  mine=$(clean DIREVA="$variable" ./p $(seq 1 28) "${a[@]}" | sed 's/ *$//')
  check "$what: KM5VALUE against km5 query" "$mine" "$query"

  want=$(for k in "${numeric[@]}"; do
    value=$(clean DIREVA="$variable" ./p "$k" "${a[@]}" | sed 's/^[^=]*=//; s/ *$//')
    echo "?$k=$(as_number "$value")"
  done)
  got=$(clean DIREVA="$variable" ./p "${numeric[@]/#/?}" "${a[@]}" | sed 's/=.*,/=/')
  check "$what: the run time's numbers" "$got" "$want"
done
finish
