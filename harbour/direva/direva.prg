/*
 * DIREVA, the demonstration program: the palette, the fixed main screen with the settings
 * panel, the menu loop over the four items, the information and how-to pages, and the closing
 * screen with its short wait. Any parameter, or NO_COLOR set to anything, gives the monochrome
 * palette.
 */

#include "set.ch"
#include "inkey.ch"

/* The run time binds F1 to HELP at start, since the program defines one. */
REQUEST __SETHELPK

STATIC s_cNormal, s_cHilite, s_cFrame, s_cTitle, s_nLastRow

PROCEDURE Main( cArg )
   IF ! DV_OPENSCR()
      RETURN
   ENDIF
   /* "//" arguments, which the run time keeps from the parameters, count as parameters too. */
   SetPalette( cArg == NIL .AND. hb_argc() == 0 .AND. IsColor() .AND. ;
               Empty( GetEnv( "NO_COLOR" ) ) )
   Set( _SET_SCOREBOARD, .F. )
   Set( _SET_WRAP, .T. )
   DrawMainScreen()
   MenuLoop()
   ClosingScreen()
   RETURN

STATIC PROCEDURE SetPalette( lColour )
   IF lColour
      s_cNormal := "W+/B"
      s_cHilite := "GR+/B"
      s_cFrame := "BG+/B"
      s_cTitle := s_cHilite
   ELSE
      s_cNormal := "W/N"
      s_cHilite := "W+/N"
      s_cFrame := "N/W"
      s_cTitle := s_cFrame
   ENDIF
   s_nLastRow := MaxRow()
   RETURN

STATIC PROCEDURE Say( nRow, nCol, cText )
   DevPos( nRow, nCol )
   DevOut( cText )
   RETURN

STATIC PROCEDURE DrawMainScreen()
   LOCAL nRow, aCredits := DV_CREDITS()

   SetColor( s_cTitle )
   Say( 0, 0, PadC( DV_TITLE(), 80 ) )
   Say( 1, 0, PadC( DV_NOTICE(), 80 ) )

   SetColor( s_cFrame )
   FOR nRow := 2 TO s_nLastRow
      Say( nRow, 0, Replicate( Chr( 176 ), 80 ) )
   NEXT
   DispBox( 3, 1, s_nLastRow - 1, 78, Chr( 218 ) + Chr( 196 ) + Chr( 191 ) + Chr( 179 ) + ;
            Chr( 217 ) + Chr( 196 ) + Chr( 192 ) + Chr( 179 ) )
   Say( 13, 1, Chr( 195 ) + Replicate( Chr( 196 ), 76 ) + Chr( 180 ) )
   Say( 3, 2, "Branded with Kalimor for Clipper 5.2" )

   SetColor( s_cNormal )
   IF Left( KM5VALUE( "SWAPTRACE" ), 2 ) == "ON"
      SWAPWARNIN()
   ENDIF
   DV_LABELS()

   SetColor( s_cHilite )
   FOR nRow := 14 TO 17
      Say( nRow, 2, Space( 76 ) )
   NEXT
   FOR nRow := 1 TO 5
      Say( 17 + nRow, 2, aCredits[ nRow ] )
   NEXT
   RETURN

STATIC PROCEDURE MenuLoop()
   LOCAL nOption := 1

   DO WHILE nOption > 0 .AND. nOption < 4
      SetColor( s_cHilite )
      DV_VALUES()
      SetColor( s_cNormal )
      XM_PROMPT( 15, 6, " ~Kalimor Information " )
      XM_PROMPT( 15, 30, " ~How To Use the Demo " )
      XM_PROMPT( 15, 54, " ~Edit " )
      XM_PROMPT( 15, 64, " e~Xit " )
      nOption := XM_MENU( {| x | iif( x == NIL, nOption, nOption := x ) }, "nOption", NIL )
      DO CASE
      CASE nOption == 1
         PROMO()
      CASE nOption == 2
         HELP()
      CASE nOption == 3
         KMGET()
      ENDCASE
   ENDDO
   RETURN

STATIC PROCEDURE ClosingScreen()
   /* On a taller screen the frame's bottom edge and the shaded row move up to rows 23 and 24. */
   IF s_nLastRow > 24
      Scroll( 23, 0, s_nLastRow, 79, s_nLastRow - 24 )
   ENDIF
   SetColor( s_cHilite )
   Say( 14, 2, " Kalimor for Clipper S'87 was a ground-breaking Clipper utility - and     " )
   Say( 15, 2, " Kalimor for Clipper 5 is even better.  It can solve your toughest     " )
   Say( 16, 2, " environment problems TODAY.  Be smart, safe and secure with Kalimor!     " )
   SetColor( s_cFrame )
   Say( 23, 26, "(press any key to continue)" )
   SetPos( 23, 0 )
   CLEAR TYPEAHEAD
   DV_INKEY( 4 )
   Say( 23, 26, Replicate( Chr( 196 ), 27 ) )
   SetPos( 23, 0 )
   RETURN

/* The page area, rows 14 to the last row: saved, the footer on the frame's bottom edge, the
   text in the viewer, and everything put back. */
STATIC PROCEDURE Page( cFooter, cColour, cText )
   LOCAL cSaved := SaveScreen( 14, 2, s_nLastRow, 77 )
   LOCAL cOld := SetColor()
   LOCAL nCursor := SetCursor()

   SetColor( s_cFrame )
   Say( s_nLastRow - 1, 20, cFooter )
   SetColor( cColour )
   /* The form hides the cursor while a key handler runs; the viewer shows where it stands. */
   IF nCursor == 0
      SetCursor( 1 )
   ENDIF
   MemoEdit( cText, 14, 2, s_nLastRow - 2, 77, .F., NIL, 76 )
   SetCursor( nCursor )
   RestScreen( 14, 2, s_nLastRow, 77, cSaved )
   SetColor( cOld )
   RETURN

PROCEDURE PROMO()
   Page( "(" + Chr( 24 ) + Chr( 25 ) + " to View   ESC to exit   F1 for Info)", s_cNormal, ;
         PROMOTEXT() )
   RETURN

PROCEDURE HELP()
   Page( Replicate( Chr( 196 ), 8 ) + "(" + Chr( 24 ) + Chr( 25 ) + " to View   ESC to exit)" + ;
         Replicate( Chr( 196 ), 6 ), s_cHilite, DEMOTEXT() )
   RETURN

FUNCTION READCFG()
   RETURN ReadViewed( KM5VALUE( "CFGFILE" ) )

FUNCTION READLOG()
   RETURN ReadViewed( KM5VALUE( "LOGFILE" ) )

/* A file's contents without a last end-of-file mark, or its name and " is missing!!". */
STATIC FUNCTION ReadViewed( cName )
   LOCAL cText

   /* The name as it stands: FILE() would take wildcards in it too. */
   IF ! hb_FileExists( cName )
      RETURN cName + " is missing!!"
   ENDIF
   cText := Left( MemoRead( cName ), 65516 )
   IF Right( cText, 1 ) == Chr( 26 )
      cText := Left( cText, Len( cText ) - 1 )
   ENDIF
   RETURN cText
