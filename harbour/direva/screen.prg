/*
 * The fixed texts of the main screen, and the terminal screen's opening at start.
 */

#include "set.ch"
#include "inkey.ch"
#include "hbgtinfo.ch"

REQUEST HB_GT_TRM

STATIC s_lAlternate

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
   whatever palette its type claims, on the terminal's alternate screen, so that the screen
   before the program comes back after it. Alt-C ends the program at any key wait with status 1
   and nothing said. The screen must hold 80 columns and 25 rows; otherwise the terminal is
   given back, one line goes to standard error, and the status is 2. */
FUNCTION DV_OPENSCR()
   LOCAL nCols, nRows
   LOCAL cTerm := GetEnv( "TERM" )

   s_lAlternate := hb_LeftEq( cTerm, "tmux" ) .OR. hb_LeftEq( cTerm, "screen" ) .OR. ;
                   hb_LeftEq( cTerm, "xterm" )
   IF Empty( GetEnv( "HB_TERM" ) ) .AND. s_lAlternate
      hb_SetEnv( "HB_TERM", "xterm-16color" )
   ENDIF
   IF s_lAlternate
      OutStd( Chr( 27 ) + "[?1049h" )
   ENDIF
   hb_gtReload( "TRM" )
   Set( _SET_CANCEL, .F. )
   hb_gtInfo( HB_GTI_INKEYFILTER, {| nKey | iif( nKey == K_ALT_C, Cancelled(), nKey ) } )
   nCols := MaxCol() + 1
   nRows := MaxRow() + 1
   IF nCols >= 80 .AND. nRows >= 25
      RETURN .T.
   ENDIF
   DV_CLOSSCR()
   OutErr( hb_FNameNameExt( hb_ProgName() ) + ": the terminal is " + hb_ntos( nCols ) + "x" + ;
           hb_ntos( nRows ) + "; this program needs at least 80x25" + hb_eol() )
   ErrorLevel( 2 )
   RETURN .F.

/* Gives the terminal back: its own modes, and the screen from before the program. */
FUNCTION DV_CLOSSCR()
   IF s_lAlternate != NIL
      hb_gtReload( "NUL" )
      IF s_lAlternate
         OutStd( Chr( 27 ) + "[?1049l" )
      ENDIF
      s_lAlternate := NIL
   ENDIF
   RETURN NIL

EXIT PROCEDURE DV_EXIT()
   DV_CLOSSCR()
   RETURN

STATIC FUNCTION Cancelled()
   ErrorLevel( 1 )
   QUIT
   RETURN 0
