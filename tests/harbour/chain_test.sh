#!/usr/bin/env bash
# The settings chain as a Harbour program sees it through KM5VALUE: every source in its place,
# each rule of precedence shown by a setting that the next source up leaves alone, and the
# edge cases of the EVAR variable and the "//" arguments.
. "$(dirname "$0")/lib.sh"

cp "$bin/probe" p
"$km5" brand p F=1 X=1 E=1 SWAPK=1 XSEG=1 DYNF=1 STDERR=1 CFGFILE=BASE.CFG >/dev/null
dos_lines X=2 E=2 SWAPK=2 XSEG=2 DYNF=2 STDERR=2 >BASE.CFG
dos_lines "ANN=ANN.CFG" "DEFAULT=OTHER.CFG" >USER.LOG
dos_lines E=3 SWAPK=3 XSEG=3 DYNF=3 STDERR=3 >ANN.CFG
dos_lines SWAPK=4 XSEG=4 DYNF=4 STDERR=4 >ENV.CFG
dos_lines DYNF=6 STDERR=6 >ARG.CFG
dos_lines E=9 >OTHER.CFG
keys=(F X E SWAPK XSEG DYNF STDERR CFGFILE)

check "every source, CLIPPER and HARBOUR not read" \
  "$(clean USER=ann DIREVA='CFGFILE:ENV.CFG;XSEG:5;DYNF:5;STDERR:5' CLIPPER='//F:98' \
     HARBOUR='//F:99' ./p "${keys[@]}" //CFGFILE:ARG.CFG //STDERR:7)" \
  "$(lines 'F=1   ' X=2 E=3 SWAPK=4 XSEG=5 DYNF=6 STDERR=7 CFGFILE=ARG.CFG)"
# KM5SOURCE names the source that set each slot last: F, X, E, SWAPK, XSEG, DYNF, STDERR and
# CFGFILE are slots 14, 15, 13, 11, 12, 16, 10 and 23; the "//" arguments come 10th and 11th.
sources=(@14 @15 @13 @11 @12 @16 @10 @23 @22)
check "each slot's source" \
  "$(clean USER=ann DIREVA='CFGFILE:ENV.CFG;XSEG:5;DYNF:5;STDERR:5' ./p "${sources[@]}" \
     //CFGFILE:ARG.CFG //STDERR:7 | tr '\n' ' ')" \
  "@14=branded @15=cfg:BASE.CFG @13=cfg:ANN.CFG @11=cfg:ENV.CFG @12=env:DIREVA @16=cfg:ARG.CFG \
@10=arg:11 @23=arg:10 @22=branded "
check "CFGFILE chosen by the user log" "$(clean USER=ann ./p @23 @13)" \
  "$(lines @23=log:USER.LOG @13=cfg:ANN.CFG)"
check "the branded file and the user log's DEFAULT line" "$(clean USER=bob ./p "${keys[@]}")" \
  "$(lines 'F=1   ' X=2 E=9 SWAPK=2 XSEG=2 DYNF=2 STDERR=2 CFGFILE=OTHER.CFG)"
check "a missing file named by a // argument" "$(clean ./p X CFGFILE //CFGFILE:NONE.CFG)" \
  "$(lines X=2 CFGFILE=NULL)"

# DIREVA value | arguments | the program's answers
cases=(
  "F:40;SWAPK:2048;NOIDLE|F SWAPK NOIDLE|F=40 SWAPK=2048 NOIDLE=ON"
  "NOIDLE:OFF;F:20|NOIDLE F|NOIDLE=OFF F=20"
  "F:40|F //F:30 //F:31|F=30"
  "F:12345;SWAPK:123456|F SWAPK|F=1234 SWAPK=12345"
  'swappath:c:\tmp|SWAPPATH|SWAPPATH=C:\TMP'
  "EVAR:OTHER;SERIAL:123;USERID:X|EVAR SERIAL USERID|EVAR=DIREVA SERIAL=NULL USERID=USER"
  "CFGFILE:SALES.CFG;F:20|CFGFILE F|CFGFILE=NULL F=20"
  "DIREVA:XYZ|DIREVA|DIREVA=DIREVA"
  "|F EVAR //F:30 //EVAR:X|F=30 EVAR=DIREVA"
)
cp "$bin/probe" q
for c in "${cases[@]}"; do
  IFS='|' read -r value args want <<<"$c"
  # shellcheck disable=SC2086
  got=$(clean DIREVA="$value" ./q $args | tr '\n' ' ' | sed 's/ $//')
  check "DIREVA=$value $args" "$got" "$want"
done
# A switch branded on: NOIDLE:OFF turns it off, NOIDLE:OFF followed by more entries does not.
"$km5" brand q NOIDLE=ON >/dev/null
check "NOIDLE:OFF" "$(clean DIREVA=NOIDLE:OFF ./q NOIDLE)" "NOIDLE=OFF"
check "NOIDLE:OFF;F:20" "$(clean DIREVA='NOIDLE:OFF;F:20' ./q NOIDLE)" "NOIDLE=ON"
check "//NOIDLE:OFF over DIREVA" "$(clean DIREVA=NOIDLE ./q NOIDLE //NOIDLE:OFF)" "NOIDLE=OFF"
finish
