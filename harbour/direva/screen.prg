/*
 * The fixed texts of the main screen, and the terminal screen's opening at start.
 */

#include "set.ch"
#include "inkey.ch"
#include "hbgtinfo.ch"

REQUEST HB_GT_TRM

STATIC s_lAlternate
STATIC s_nRows := 25
STATIC s_lNotice := .F.
STATIC s_aShot
STATIC s_nPaused := 0
/* What Ctrl-C from the keyboard reads as; NIL: PgDn, the code it shares with it. */
STATIC s_nCtrlC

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
   and nothing said; a terminal made too small shows a notice until it has the size again. The
   screen must hold 80 columns and 25 rows at start; otherwise the terminal is given back, one
   line goes to standard error, and the status is 2. */
FUNCTION DV_OPENSCR()
   LOCAL nCols, nRows
   LOCAL cTerm := GetEnv( "TERM" )

   s_lAlternate := hb_LeftEq( cTerm, "tmux" ) .OR. hb_LeftEq( cTerm, "screen" ) .OR. ;
                   hb_LeftEq( cTerm, "xterm" )
   IF Empty( GetEnv( "HB_TERM" ) ) .AND. s_lAlternate
      hb_SetEnv( "HB_TERM", "xterm-16color" )
   ENDIF
   DV_TTYKEEP( s_lAlternate )
   IF s_lAlternate
      OutStd( Chr( 27 ) + "[?1049h" )
   ENDIF
   hb_gtReload( "TRM" )
   DV_TTYKEEP( s_lAlternate )
   Set( _SET_CANCEL, .F. )
   nCols := MaxCol() + 1
   nRows := MaxRow() + 1
   IF nCols >= 80 .AND. nRows >= 25
      s_nRows := nRows
      /* Resizes reach the key filter, which keeps them from the program. */
      Set( _SET_EVENTMASK, hb_bitOr( INKEY_KEYBOARD, HB_INKEY_GTEVENT ) )
      hb_gtInfo( HB_GTI_INKEYREAD, {|| Snapshot() } )
      hb_gtInfo( HB_GTI_INKEYFILTER, {| nKey | KeyFilter( nKey ) } )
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

/* The screen as it stands whenever the program waits for a key, for the repaint after a
   resize; a wait at the size notice takes none. */
STATIC FUNCTION Snapshot()
   IF ! s_lNotice .AND. Fits()
      s_aShot := { SaveScreen( 0, 0, s_nRows - 1, 79 ), Row(), Col(), SetCursor() }
   ENDIF
   RETURN 0

STATIC FUNCTION Fits()
   RETURN MaxRow() + 1 >= s_nRows .AND. MaxCol() + 1 >= 80

/* Alt-C cancels, keys typed at the size notice are dropped, and a resize shows the notice
   while the terminal is too small, then the whole screen again. */
STATIC FUNCTION KeyFilter( nKey )
   /* Waits that ask for extended codes (the viewer's) get them here too. */
   LOCAL nStd := hb_keyStd( nKey )

   IF nStd == K_ALT_C
      Cancelled()
   ELSEIF s_lNotice
      RETURN 0
   ELSEIF nStd == HB_K_RESIZE
      Resized()
      RETURN 0
   ELSEIF s_nCtrlC != NIL
      /* The keys come extended while Ctrl-C reads as a key of its own: the waits get their
         standard codes, which are all any of them acts on. */
      RETURN iif( IsCtrlC( nKey ), s_nCtrlC, nStd )
   ENDIF
   RETURN nKey

/* The terminal's Ctrl-C, as the screen reports it: the letter C with the Ctrl flag. PgDn comes
   as a key of its own, and a Chr( 3 ) put in the keyboard buffer has no flags. */
STATIC FUNCTION IsCtrlC( nKey )
   RETURN nKey != hb_keyStd( nKey ) .AND. hb_keyStd( nKey ) == K_CTRL_C .AND. ;
          Upper( Chr( hb_keyVal( nKey ) ) ) == "C" .AND. ;
          hb_bitAnd( hb_keyMod( nKey ), HB_KF_CTRL ) != 0

/* Ctrl-C reads as nKey (NIL: as PgDn) from now on; the setting it replaces. Telling it from
   PgDn takes the extended codes, so they are asked for while it is set. */
FUNCTION DV_CTRLC( nKey )
   LOCAL nOld := s_nCtrlC
   LOCAL nMask := hb_bitAnd( Set( _SET_EVENTMASK ), hb_bitNot( HB_INKEY_EXT ) )

   s_nCtrlC := nKey
   Set( _SET_EVENTMASK, iif( nKey == NIL, nMask, hb_bitOr( nMask, HB_INKEY_EXT ) ) )
   RETURN nOld

/* A key, or 0 after nSeconds; the time at the size notice does not count. */
FUNCTION DV_INKEY( nSeconds )
   LOCAL nEnd := hb_MilliSeconds() + nSeconds * 1000, nKey

   DO WHILE .T.
      s_nPaused := 0
      nKey := Inkey( Max( nEnd - hb_MilliSeconds(), 10 ) / 1000 )
      nEnd += s_nPaused
      IF nKey != 0 .OR. hb_MilliSeconds() >= nEnd
         RETURN nKey
      ENDIF
   ENDDO
   RETURN 0

STATIC PROCEDURE Resized()
   LOCAL cColor := SetColor(), cSize := "", nSince := hb_MilliSeconds()

   s_lNotice := .T.
   DO WHILE ! Fits()
      IF ! cSize == hb_ntos( MaxCol() + 1 ) + "x" + hb_ntos( MaxRow() + 1 )
         cSize := hb_ntos( MaxCol() + 1 ) + "x" + hb_ntos( MaxRow() + 1 )
         Notice( { "The terminal is " + cSize + ".", ;
                   "Make it at least 80x" + hb_ntos( s_nRows ) + " to go on." } )
      ENDIF
      Inkey( 0.1 )
   ENDDO
   s_lNotice := .F.
   s_nPaused += hb_MilliSeconds() - nSince
   SetColor( "W/N" )
   CLS
   SetColor( cColor )
   IF s_aShot != NIL
      RestScreen( 0, 0, s_nRows - 1, 79, s_aShot[ 1 ] )
      SetPos( s_aShot[ 2 ], s_aShot[ 3 ] )
      SetCursor( s_aShot[ 4 ] )
   ENDIF
   RETURN

/* The lines centred on a blank terminal, without a cursor. */
STATIC PROCEDURE Notice( aLines )
   LOCAL nTop := Max( 0, Int( ( MaxRow() + 1 - Len( aLines ) ) / 2 ) ), i

   DispBegin()
   SetColor( "W/N" )
   CLS
   FOR i := 1 TO Len( aLines )
      aLines[ i ] := Left( aLines[ i ], MaxCol() + 1 )
      DevPos( nTop + i - 1, Max( 0, Int( ( MaxCol() + 1 - Len( aLines[ i ] ) ) / 2 ) ) )
      DevOut( aLines[ i ] )
   NEXT
   SetCursor( 0 )
   DispEnd()
   RETURN

STATIC FUNCTION Cancelled()
   ErrorLevel( 1 )
   QUIT
   RETURN 0
