#!/usr/bin/env bash
# Harbour's own regression suite, built with Kalimor linked in, passes all its calls; and in that
# very build the run time's start-up switch INFO reaches it only through its slot: from the
# "//" arguments and the EVAR variable as the resolution stores them, never from CLIPPER or
# HARBOUR. Harbour's own build of the suite shows the difference.
. "$(dirname "$0")/lib.sh"
ours=$bin/hbtest_kalimor
theirs=$harbour/bin/linux/gcc/hbtest

clean "$ours" >out 2>&1 && rc=0 || rc=$?
check "hbtest exit status" "$rc" 0
check "hbtest calls" "$(grep -E 'Test calls (passed|failed):' out | tr -s ' ' | cut -d'(' -f1)" \
  "$(lines 'Test calls passed: 4861 ' 'Test calls failed: 0 ')"
check "its settings block" "$("$km5" show "$ours" | grep -c '^ 17  EVAR')" 1

info() {
  local err
  err=$(clean "$@" 2>&1 >/dev/null)
  if grep -q '^Harbour 3' <<<"$err"; then echo info; else echo none; fi
}
# environment | arguments | Kalimor's build | Harbour's own build
cases=(
  "HARBOUR=//INFO||none|info"
  "CLIPPER=//INFO||none|info"
  "DIREVA=INFO||info|none"
  "X=1|//INFO|info|info"
  "X=1|//INFO:OFF|none|info"
  "DIREVA=INFO|//INFO:OFF|none|info"
)
for c in "${cases[@]}"; do
  IFS='|' read -r envs args want control <<<"$c"
  # shellcheck disable=SC2086
  check "ours: $envs $args" "$(info $envs "$ours" $args)" "$want"
  # shellcheck disable=SC2086
  check "theirs: $envs $args" "$(info $envs "$theirs" $args)" "$control"
done
finish
