# Sourced by the Harbour tests: their arguments (the programs' folder, km5, the Harbour build), a
# scratch folder that goes at exit, a clean environment, and checks that say what differed.
set -euo pipefail
bin=$1 km5=$2 harbour=$3
work=$(mktemp -d /tmp/kmhb-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0

# Runs a command with nothing of the caller's environment but PATH and the NAME=VALUE words given.
clean() { env -i PATH=/usr/bin:/bin "$@"; }

# check WHAT ACTUAL EXPECTED
check() {
  if [ "$2" != "$3" ]; then
    failures=$((failures + 1))
    printf 'FAIL %s\n--- got:\n%s\n--- expected:\n%s\n' "$1" "$2" "$3"
  fi
}

# The lines of a configuration file or user log, which end in CR LF.
dos_lines() { printf '%s\r\n' "$@"; }
lines() { printf '%s\n' "$@"; }

finish() {
  if [ "$failures" -ne 0 ]; then echo "$failures check(s) failed"; exit 1; fi
  echo "all checks passed"
}
