// Brands a file from Clipper code and prints KM_BRAND's code: brand FILE ID KEEP KEY=VALUE...
// FILE "self" is this program's own running executable; KEEP is "keep" (true), "nokeep" (false)
// or "-" (no fourth argument).
PROCEDURE Main( cFile, cId, cKeep, ... )
   LOCAL aPairs := {}, cPair, nAt, nCode

   FOR EACH cPair IN hb_AParams()
      IF cPair:__enumIndex() > 3
         nAt := At( "=", cPair )
         AAdd( aPairs, { Left( cPair, nAt - 1 ), SubStr( cPair, nAt + 1 ) } )
      ENDIF
   NEXT
   IF cFile == "self"
      cFile := hb_ProgName()
   ENDIF
   DO CASE
   CASE cKeep == "keep"
      nCode := KM_BRAND( cFile, aPairs, cId, .T. )
   CASE cKeep == "nokeep"
      nCode := KM_BRAND( cFile, aPairs, cId, .F. )
   OTHERWISE
      nCode := KM_BRAND( cFile, aPairs, cId )
   ENDCASE
   OutStd( hb_ntos( nCode ) + " F=" + KM5VALUE( "F" ) + hb_eol() )

   RETURN
