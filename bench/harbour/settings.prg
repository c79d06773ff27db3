// Asks the run time for its settings as a program does at start, and prints them: the same source
// with Kalimor linked in and without.
PROCEDURE Main()
   OutStd( "F=" + hb_ArgString( "F" ) + " INFO=" + iif( hb_ArgCheck( "INFO" ), "on", "off" ) + ;
      " NOIDLE=" + iif( hb_ArgCheck( "NOIDLE" ), "on", "off" ) + ;
      " SWAPK=" + hb_ArgString( "SWAPK" ) + hb_eol() )
   RETURN
