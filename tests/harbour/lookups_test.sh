#!/usr/bin/env bash
# The run time's own settings lookups (hb_cmdargCheck, hb_cmdargString, hb_cmdargNum), its
# start-up included, answer from the slots in a static, a multi-threaded and a shared build: the
# "//" arguments and the EVAR variable reach them through the slots, CLIPPER and HARBOUR never.
. "$(dirname "$0")/lib.sh"

# environment | arguments | what the program's lookups gave | whether start-up printed INFO
cases=(
  "CLIPPER=//F:50 HARBOUR=//F:51|?F|?F=absent,,-1|no"
  "DIREVA=F:20|?F|?F=present,20,20|no"
  "DIREVA=F:20|?F //F:30|?F=present,30,30|no"
  "DIREVA=F:12X|?F|?F=present,12X,12|no"
  "HARBOUR=//INFO CLIPPER=//INFO|?INFO|?INFO=absent,,-1|no"
  "DIREVA=INFO|?INFO|?INFO=present,ON,0|yes"
  "DIREVA=INFO|?INFO //INFO:OFF|?INFO=absent,,-1|no"
  "X=1|?INFO //INFO|?INFO=present,ON,0|yes"
  "X=1|?info ?GT ?swapk|?info=absent,,-1 ?GT=absent,,-1 ?swapk=absent,,-1|no"
  "X=1|?EVAR ?USERID|?EVAR=present,DIREVA,0 ?USERID=present,USER,0|no"
)
for prog in probe probe_mt probe_shared; do
  for c in "${cases[@]}"; do
    IFS='|' read -r envs args want info <<<"$c"
    # shellcheck disable=SC2086
    out=$(clean $envs "$bin/$prog" $args 2>err | tr '\n' ' ' | sed 's/ $//')
    check "$prog: $envs $args" "$out" "$want"
    if grep -q '^Harbour 3' err; then got=yes; else got=no; fi
    check "$prog: $envs $args: INFO at start-up" "$got" "$info"
  done
done
finish
