/*
 * The fixed texts of the main screen, and the terminal screen's opening at start.
 */

REQUEST HB_GT_TRM

FUNCTION DV_TITLE()
   RETURN " Kalimor for Clipper 5.2 Demonstration Program "

FUNCTION DV_NOTICE()
   RETURN " Kalimor project: a settings library for Clipper 5.2 programs, on Linux "

/* Five credits lines of 76 columns: two spaces, 50 columns and 24 columns. */
FUNCTION DV_CREDITS()
   RETURN { ;
      Credit( "Kalimor for Clipper 5.2 for Linux", "Telephone: none" ), ;
      Credit( "Source, tests and documentation: see README.md", "Fax: none" ), ;
      Credit( "Settings library, brander, toolkit and this demo", "Bulletin board: none" ), ;
      Space( 76 ), ;
      Credit( "Written by the engineers of the Kalimor project", "" ) }

STATIC FUNCTION Credit( cLeft, cRight )
   RETURN "  " + PadR( cLeft, 50 ) + PadR( cRight, 24 )

/* Opens the terminal screen: the 16 colours of the PC as the terminal's 16 standard colours,
   whatever palette its type claims. The screen must hold 80 columns and 25 rows; otherwise
   the terminal is given back, one line goes to standard error, and the status is 2. */
FUNCTION DV_OPENSCREEN()
   LOCAL nCols, nRows
   LOCAL cTerm := GetEnv( "TERM" )

   IF Empty( GetEnv( "HB_TERM" ) ) .AND. ( hb_LeftEq( cTerm, "tmux" ) .OR. ;
      hb_LeftEq( cTerm, "screen" ) .OR. hb_LeftEq( cTerm, "xterm" ) )
      hb_SetEnv( "HB_TERM", "xterm-16color" )
   ENDIF
   hb_gtReload( "TRM" )
   nCols := MaxCol() + 1
   nRows := MaxRow() + 1
   IF nCols >= 80 .AND. nRows >= 25
      RETURN .T.
   ENDIF
   hb_gtReload( "NUL" )
   OutErr( hb_FNameNameExt( hb_ProgName() ) + ": the terminal is " + hb_ntos( nCols ) + "x" + ;
           hb_ntos( nRows ) + "; this program needs at least 80x25" + hb_eol() )
   ErrorLevel( 2 )
   RETURN .F.
