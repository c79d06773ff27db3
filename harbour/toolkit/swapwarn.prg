/*
 * The swap-trace warning: white on red on a colour display, inverse otherwise, whatever
 * palette the program uses; three tones, then a key.
 */

FUNCTION SWAPWARNIN()
   LOCAL cWarn := iif( IsColor(), "w+/r", "I" )
   LOCAL aWnd := TW_MAKEWND( 8, 13, 12, 59, NIL, cWarn )

   SetCursor( 0 )
   SetColor( cWarn )
   DevPos( 9, 14 )
   DevOut( PadC( "You have enabled SwapTrace", 44 ) )
   DevPos( 10, 14 )
   DevOut( PadC( "Screen Garbage may result!", 44 ) )
   Tone( 600, 3 )
   Tone( 800, 3 )
   Tone( 1000, 3 )
   Inkey( 0 )
   TW_CLOSWND( aWnd )
   RETURN NIL
