#!/usr/bin/env bash
# KM5VALUE by keyword and by number, switches ON, OFF and NULL, user keywords and KM5NAME, as a
# Harbour program gets them; and every wrong argument type answered without a run-time error.
. "$(dirname "$0")/lib.sh"

cp "$bin/probe" p
ask() { clean "$@" | tr '\n' ' ' | sed 's/ $//'; }

check "shipped block" \
  "$(ask ./p NOIDLE 4 noidle F 14 17 EVAR 24 26 21 '#24' '#25' '#1' '#0' '#29')" \
  "$(echo NOIDLE=OFF 4=OFF noidle=NULL F=NULL 14=NULL 17=DIREVA EVAR=DIREVA 24=DIREVA 26=NULL \
    21=NULL '#24=DIREVA' '#25=' '#1=U' '#0=NULL' '#29=NULL')"
check "set from DIREVA" "$(ask DIREVA='NOIDLE;F:0;X' ./p NOIDLE 4 F X)" "NOIDLE=ON 4=ON F=0 X=ON"
check "keyword beginning with a user keyword's name" "$(ask ./p DIREVAX DIREV)" \
  "DIREVAX=DIREVA DIREV=NULL"

"$km5" brand --new p SERIAL=ab12 TEMPPATH=/tmp/x MYKEY=val SW=ON >/dev/null
check "branded serial, path and user keywords" \
  "$(ask ./p 21 TEMPPATH MYKEY SW 25 26 27 '#25' '#26' '#27')" \
  "$(printf '21=%-32s TEMPPATH=%-32s MYKEY=%-10s SW=ON 25=%-10s' AB12 /TMP/X VAL VAL) $(echo \
    26=ON 27=NULL '#25=MYKEY' '#26=SW' '#27=')"
check "a switch user keyword turned off" "$(ask DIREVA=SW:OFF ./p SW 26)" "SW=OFF 26=OFF"
check "a user keyword named in DIREVA keeps its text" "$(ask DIREVA=MYKEY:OTHER ./p MYKEY)" \
  "MYKEY=VAL       "

cp "$bin/probe" target
check "wrong argument types" "$(clean "$bin/types" target)" "$(lines \
  'KM5VALUE()=NULL' 'KM5VALUE(NIL)=NULL' 'KM5VALUE(.T.)=NULL' 'KM5VALUE({})=NULL' \
  'KM5VALUE(date)=NULL' 'KM5VALUE(block)=NULL' 'KM5VALUE(hash)=NULL' 'KM5VALUE(0)=NULL' \
  'KM5VALUE(29)=NULL' 'KM5VALUE(-1)=NULL' 'KM5VALUE(2.9)=OFF' 'KM5VALUE(28.5)=NULL' \
  'KM5VALUE(byref)=DIREVA' 'KM5VALUE(F,4)=DIREVA' 'KM5NAME()=NULL' 'KM5NAME(F)=NULL' \
  'KM5NAME(.F.)=NULL' 'KM5NAME(30)=NULL' 'KM5NAME(0)=NULL' \
  'KM5SOURCE()=unknown' 'KM5SOURCE(F)=unknown' 'KM5SOURCE({})=unknown' 'KM5SOURCE(0)=unknown' \
  'KM5SOURCE(29)=unknown' 'KM5SOURCE(1.5)=branded' \
  'KM_BRAND()=-1' 'KM_BRAND(f,{})=-1' 'KM_BRAND(1,{},id)=-1' 'KM_BRAND(f,c,id)=-1' \
  'KM_BRAND(f,{},5)=-1' 'KM_BRAND(f,{},id,c)=-1' 'KM_BRAND(f,{},id,NIL)=-1' \
  'KM_BRAND(5 args)=-1' 'KM_BRAND(one)=-10' 'KM_BRAND(flat)=-10' 'KM_BRAND(number)=-10' \
  'KM_BRAND(three)=-10' 'KM_BRAND(later)=-10' 'KM_BRAND(cycle)=-10' 'KM_BRAND(deep)=-10' 'F=NULL')"
cmp -s target "$bin/probe" || check "a refused brand writes nothing" "changed" "unchanged"
finish
