#!/usr/bin/env bash
# A set-user-id Harbour program takes nothing from the user who starts it: neither the EVAR
# variable nor "//" arguments set a slot or name a file, USERID picks no user log line, only
# absolute names are read; and its KM_BRAND changes only what that user could change.
. "$(dirname "$0")/lib.sh"
if [ "$(id -u)" -ne 0 ]; then
  echo "needs root to make set-user-id programs and run as nobody"
  exit 77
fi
nobody=65534
chown "0:$nobody" "$work" && chmod 0750 "$work"
as_nobody() {
  setpriv --reuid=$nobody --regid=$nobody --clear-groups env -i PATH=/usr/bin:/bin "$@"
}
up=${work^^}

dos_lines F=11 >OWN.CFG
dos_lines X=7 >DEF.CFG
dos_lines F=99 X=99 >SECRET.CFG
dos_lines F=12 >REL.CFG
dos_lines "NOBODY=$work/SECRET.CFG" "DEFAULT=$work/DEF.CFG" >USER.LOG
chmod 0644 ./*.CFG USER.LOG
cp "$bin/probe" suid
"$km5" brand suid CFGFILE="$work/OWN.CFG" LOGFILE="$work/USER.LOG" >/dev/null
cp suid plain
cp "$bin/probe" relative
"$km5" brand relative CFGFILE=REL.CFG >/dev/null
chmod 04755 suid relative
chmod 0755 plain

envs=(USER=nobody "DIREVA=CFGFILE:$work/SECRET.CFG;F:40;NOIDLE")
args=(F X NOIDLE CFGFILE "//CFGFILE:$work/SECRET.CFG" //F:30)
check "set-user-id" "$(as_nobody "${envs[@]}" ./suid "${args[@]}" | tr '\n' ' ')" \
  "F=11 X=7 NOIDLE=OFF CFGFILE=$up/DEF.CFG "
check "the same program without set-user-id" \
  "$(as_nobody "${envs[@]}" ./plain "${args[@]}" | tr '\n' ' ')" \
  "F=30 X=99 NOIDLE=ON CFGFILE=$up/SECRET.CFG "
check "the run time's own lookups" \
  "$(as_nobody "${envs[@]}" ./suid '?F' '?NOIDLE' //F:30 //NOIDLE | tr '\n' ' ')" \
  "?F=present,11,11 ?NOIDLE=absent,,-1 "
check "a relative name" "$(as_nobody ./relative F)" "F=NULL"
chmod 0755 relative
check "a relative name, not set-user-id" "$(as_nobody ./relative F)" "F=12"

cp "$bin/brand" sbrand && chmod 04755 sbrand
cp "$bin/probe" victim && chmod 0644 victim
# A brand writes a new copy beside the file, so the caller's file stands in a folder of theirs.
mkdir mine && cp "$bin/probe" mine/own && chown -R $nobody mine
before=$(sha256sum <victim)
check "brands no file of root's" "$(as_nobody ./sbrand victim DIREVA - F=1)" "-2 F=NULL"
check "root's file unchanged" "$(sha256sum <victim)" "$before"
check "brands the caller's own file" "$(as_nobody ./sbrand mine/own DIREVA - F=2)" "0 F=NULL"
check "which it receives" "$(as_nobody mine/own F)" "F=2   "
finish
