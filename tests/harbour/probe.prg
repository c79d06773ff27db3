// Prints what the program sees of its settings: each argument "NAME" as KM5VALUE gives it, a
// number as KM5VALUE(number), "#n" as KM5NAME(n), "@n" as KM5SOURCE(n), "?NAME" as the run
// time's own lookups give it (present, text, number), one line each.
PROCEDURE Main( ... )
   LOCAL cArg

   FOR EACH cArg IN hb_AParams()
      DO CASE
      CASE Left( cArg, 1 ) == "#"
         OutStd( cArg + "=" + KM5NAME( Val( SubStr( cArg, 2 ) ) ) + hb_eol() )
      CASE Left( cArg, 1 ) == "@"
         OutStd( cArg + "=" + KM5SOURCE( Val( SubStr( cArg, 2 ) ) ) + hb_eol() )
      CASE Left( cArg, 1 ) == "?"
         OutStd( cArg + "=" + iif( hb_ArgCheck( SubStr( cArg, 2 ) ), "present", "absent" ) + ;
            "," + hb_ArgString( SubStr( cArg, 2 ) ) + "," + ;
            hb_ntos( ArgNum( SubStr( cArg, 2 ) ) ) + hb_eol() )
      CASE IsDigit( cArg ) .OR. Left( cArg, 1 ) == "-"
         OutStd( cArg + "=" + KM5VALUE( Val( cArg ) ) + hb_eol() )
      OTHERWISE
         OutStd( cArg + "=" + KM5VALUE( cArg ) + hb_eol() )
      ENDCASE
   NEXT

   RETURN
