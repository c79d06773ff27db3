#!/usr/bin/env bash
# The installed binding: kalimor.hbc and the libraries beside it, copied anywhere, build a
# program that holds the block and answers the run time's lookups from it.
. "$(dirname "$0")/lib.sh"
build=$4
DESTDIR=$work/root cmake --install "$build" --prefix /opt/k >/dev/null
hbc=$(find "$work/root" -name kalimor.hbc)
check "installed" "$(cd "$(dirname "$hbc")" && find . -type f | sort | xargs)" \
  "./kalimor.hbc ./kmtoolkit.hbc ./libkalimor_harbour.a ./libkmtoolkit.a ./vm/libhbvm.a ./vm/libhbvmmt.a"
mv "$(dirname "$hbc")" moved
cat >hello.prg <<'PRG'
PROCEDURE Main()
   OutStd( "F=" + KM5VALUE( "F" ) + " " + hb_ArgString( "F" ) + hb_eol() )
   RETURN
PRG
"$harbour/bin/linux/gcc/hbmk2" -q0 -gtcgi hello.prg moved/kalimor.hbc
check "a program built with it" "$(clean DIREVA=F:20 HARBOUR=//F:30 ./hello)" "F=20 20"
check "its block" "$("$km5" show hello | grep -c '^ 17  EVAR')" 1
finish
