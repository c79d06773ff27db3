#!/usr/bin/env bash
# Every manual page renders without a warning from man or groff, at two widths.
# Usage: man_test.sh PAGE...
set -euo pipefail
status=0
for page in "$@"; do
  for width in 80 120; do
    out=$(LC_ALL=C.UTF-8 MANWIDTH=$width man --warnings=w -l "$page" 2>&1 >/dev/null || echo "man failed")
    [ -z "$out" ] || { echo "$page ($width columns): $out" >&2; status=1; }
  done
  out=$(groff -ww -z -man -Tutf8 "$page" 2>&1 || echo "groff failed")
  [ -z "$out" ] || { echo "$page (groff -ww): $out" >&2; status=1; }
done
[ "$status" -eq 0 ] && echo "man test: $# pages render cleanly"
exit "$status"
