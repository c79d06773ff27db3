#!/usr/bin/env bash
# A switch of the run time's own that no slot holds (BUILD prints the build information at
# start, GT names the terminal driver) reaches it as a user keyword of that name, as the README
# says: branded, then turned off from the EVAR variable or a "//" argument like any switch.
. "$(dirname "$0")/lib.sh"

cp "$bin/probe" p
build_info() {
  local err
  err=$(clean "$@" 2>&1 >/dev/null)
  if grep -q '^Harbour Build Info' <<<"$err"; then echo on; else echo off; fi
}
check "not a slot: the run time gets none" "$(build_info ./p //BUILD)" off
"$km5" brand --new p BUILD=ON GT=CGI >/dev/null
check "branded user keyword BUILD" "$(build_info ./p)" on
check "BUILD:OFF in DIREVA" "$(build_info DIREVA=BUILD:OFF ./p)" off
check "//BUILD:OFF" "$(build_info ./p //BUILD:OFF)" off
check "a valued one, without the cell's filling" "$(clean ./p '?GT' GT)" \
  "$(lines '?GT=present,CGI,0' 'GT=CGI       ')"
finish
