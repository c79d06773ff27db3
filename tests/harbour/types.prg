// Calls the functions with arguments of every wrong type and prints each answer, one per line:
// none of them may raise a run-time error. FILE is an executable that may be branded.
PROCEDURE Main( cFile )
   LOCAL aCycle := {}, cKey := "EVAR"

   AAdd( aCycle, aCycle )

   Show( "KM5VALUE()", KM5VALUE() )
   Show( "KM5VALUE(NIL)", KM5VALUE( NIL ) )
   Show( "KM5VALUE(.T.)", KM5VALUE( .T. ) )
   Show( "KM5VALUE({})", KM5VALUE( {} ) )
   Show( "KM5VALUE(date)", KM5VALUE( Date() ) )
   Show( "KM5VALUE(block)", KM5VALUE( {|| "F" } ) )
   Show( "KM5VALUE(hash)", KM5VALUE( { "F" => 1 } ) )
   Show( "KM5VALUE(0)", KM5VALUE( 0 ) )
   Show( "KM5VALUE(29)", KM5VALUE( 29 ) )
   Show( "KM5VALUE(-1)", KM5VALUE( -1 ) )
   Show( "KM5VALUE(2.9)", KM5VALUE( 2.9 ) )
   Show( "KM5VALUE(28.5)", KM5VALUE( 28.5 ) )
   Show( "KM5VALUE(byref)", KM5VALUE( @cKey ) )
   Show( "KM5VALUE(F,4)", KM5VALUE( "EVAR", 4 ) )
   Show( "KM5NAME()", KM5NAME() )
   Show( "KM5NAME(F)", KM5NAME( "F" ) )
   Show( "KM5NAME(.F.)", KM5NAME( .F. ) )
   Show( "KM5NAME(30)", KM5NAME( 30 ) )
   Show( "KM5NAME(0)", KM5NAME( 0 ) )
   Show( "KM_BRAND()", KM_BRAND() )
   Show( "KM_BRAND(f,{})", KM_BRAND( cFile, {} ) )
   Show( "KM_BRAND(1,{},id)", KM_BRAND( 1, {}, "DIREVA" ) )
   Show( "KM_BRAND(f,c,id)", KM_BRAND( cFile, "F", "DIREVA" ) )
   Show( "KM_BRAND(f,{},5)", KM_BRAND( cFile, {}, 5 ) )
   Show( "KM_BRAND(f,{},id,c)", KM_BRAND( cFile, {}, "DIREVA", "Y" ) )
   Show( "KM_BRAND(f,{},id,NIL)", KM_BRAND( cFile, {}, "DIREVA", NIL ) )
   Show( "KM_BRAND(5 args)", KM_BRAND( cFile, {}, "DIREVA", .T., .T. ) )
   Show( "KM_BRAND(one)", KM_BRAND( cFile, { { "F" } }, "DIREVA" ) )
   Show( "KM_BRAND(flat)", KM_BRAND( cFile, { "F", "40" }, "DIREVA" ) )
   Show( "KM_BRAND(number)", KM_BRAND( cFile, { { "F", 40 } }, "DIREVA" ) )
   Show( "KM_BRAND(three)", KM_BRAND( cFile, { { "F", "40", "X" } }, "DIREVA" ) )
   Show( "KM_BRAND(later)", KM_BRAND( cFile, { { "F", "40" }, Date() }, "DIREVA" ) )
   Show( "KM_BRAND(cycle)", KM_BRAND( cFile, aCycle, "DIREVA" ) )
   Show( "KM_BRAND(deep)", KM_BRAND( cFile, { { { "F" }, "40" } }, "DIREVA" ) )
   Show( "F", KM5VALUE( "F" ) )

   RETURN

STATIC PROCEDURE Show( cCall, xResult )
   OutStd( cCall + "=" + iif( HB_ISNUMERIC( xResult ), hb_ntos( xResult ), xResult ) + hb_eol() )
   RETURN
