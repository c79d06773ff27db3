/*
 * KMGET and ONOFF: the edit form over the upper half of the framed area, the save through
 * KM_BRAND into this program's own file, the question before it brands values the user did not
 * put there, and the windows that say how it went. The table of edits is kept for the whole
 * run.
 */

#include "inkey.ch"
#include "set.ch"

#define ST_VALUE    1
#define ST_KEYWORD  2

STATIC s_aStuff
/* The table as it was built from the slots, to tell the values the user typed from those the
   program started with. */
STATIC s_aBuilt

/* Rows and columns of the question inside the edit window. */
#define ASK_TOP     4
#define ASK_LEFT    3
#define ASK_BOTTOM  12
#define ASK_RIGHT   76
#define ASK_ROWS    5

PROCEDURE KMGET()
   LOCAL aWnd := TW_MAKEWND( 3, 1, 13, 78, "Branded with Kalimor for Clipper 5.2", NIL )
   LOCAL aGets, aUnasked, nCtrlC

   IF s_aStuff == NIL
      s_aStuff := BuildStuff()
      s_aBuilt := AClone( s_aStuff )
   ENDIF
   BlankUnusable( s_aStuff )
   Set( _SET_CONFIRM, .T. )
   DV_EDLABEL()
   /* A user presses Ctrl-C to get out, so here it leaves as Esc does rather than save as
      PgDn. */
   nCtrlC := DV_CTRLC( K_ESC )
   DO WHILE .T.
      aGets := DefineFields( s_aStuff )
      ReadModal( aGets )
      aGets := NIL
      IF LastKey() == K_ESC
         EXIT
      ENDIF
      /* Values the program merely started with would reach every later user once branded. */
      aUnasked := DV_UNTYPED( s_aStuff, s_aBuilt )
      IF ! Empty( aUnasked ) .AND. ! BrandUntyped( aUnasked )
         LOOP
      ENDIF
      ShowResult( Brand( s_aStuff ) )
      DV_INKEY( 2 )
      EXIT
   ENDDO
   DV_CTRLC( nCtrlC )
   /* Closing the edit window also takes away the result window inside it. */
   TW_CLOSWND( aWnd )
   RETURN

/* Lists the values a save would brand unasked, with their sources, and waits for Enter (brand)
   or Esc (back to the edit); .T. for Enter. */
STATIC FUNCTION BrandUntyped( aList )
   LOCAL cWarn := WarningColour()
   LOCAL nCursor := SetCursor()
   LOCAL aWnd := TW_MAKEWND( ASK_TOP, ASK_LEFT, ASK_BOTTOM, ASK_RIGHT, NIL, cWarn )
   LOCAL nRow := ASK_TOP + 2, cLine, nKey := 0

   SetCursor( 0 )
   SetColor( cWarn )
   Say( ASK_TOP + 1, ASK_LEFT + 1, ;
        " Saving also brands these, which you neither typed nor found branded:" )
   FOR EACH cLine IN DV_UNTLINES( aList, ASK_RIGHT - ASK_LEFT - 3, ASK_ROWS )
      Say( nRow++, ASK_LEFT + 2, cLine )
   NEXT
   Say( ASK_BOTTOM - 1, ASK_LEFT + 1, ;
        " Enter: brand them with the rest        Esc: back to the edit" )
   DO WHILE nKey != K_ENTER .AND. nKey != K_ESC
      nKey := Inkey( 0 )
   ENDDO
   TW_CLOSWND( aWnd )
   SetCursor( nCursor )
   RETURN nKey == K_ENTER

/* The entry condition of the switch fields: the space bar toggles the value; Up, Down and
   Enter leave it as the form would; PgUp, PgDn and Esc go back to the form to act on. */
FUNCTION ONOFF( oGet )
   LOCAL cSpec := oGet:colorSpec
   LOCAL cWarn := WarningColour()
   LOCAL nCursor := SetCursor()
   LOCAL aWnd := TW_MAKEWND( 10, 23, 12, 49, NIL, cWarn )
   LOCAL nKey

   SetCursor( 0 )
   SetColor( cWarn )
   Say( 11, 24, " Space bar toggles entry " )
   DO WHILE .T.
      oGet:colorDisp( iif( IsColor(), "w+/r", "U" ) )
      nKey := Inkey( 0 )
      IF nKey == K_SPACE
         oGet:varPut( iif( oGet:varGet() == "OFF", "ON ", "OFF" ) )
      ELSEIF nKey == K_UP .OR. nKey == K_DOWN .OR. nKey == K_ENTER
         EXIT
      ELSEIF nKey == K_PGUP .OR. nKey == K_PGDN .OR. nKey == K_ESC
         oGet:colorDisp( cSpec )
         TW_CLOSWND( aWnd )
         SetCursor( nCursor )
         KEYBOARD Chr( nKey )
         RETURN .T.
      ENDIF
   ENDDO
   oGet:colorDisp( cSpec )
   TW_CLOSWND( aWnd )
   SetCursor( nCursor )
   /* The form types the value in again, unchanged, and moves on as the key said. */
   KEYBOARD oGet:varGet() + iif( nKey == K_UP, Chr( K_UP ), Chr( K_ENTER ) )
   RETURN .T.

/* The toolkit's window with an opening of this module's own: any colour argument that is not
   NIL is applied, and the title follows the device setting. */
STATIC FUNCTION TW_MAKEWND( nTop, nLeft, nBottom, nRight, cTitle, cColor )
   LOCAL aWnd := TW_WNDREC( nTop, nLeft, nBottom, nRight )

   IF cColor != NIL
      SetColor( cColor )
   ENDIF
   SetCursor( 1 )
   DispBox( nTop, nLeft, nBottom, nRight, TW_FRAME() )
   IF ValType( cTitle ) == "C"
      DevPos( nTop, nLeft + 1 )
      DevOut( "[" + cTitle + "]" )
   ENDIF
   RETURN aWnd

STATIC FUNCTION WarningColour()
   RETURN iif( IsColor(), "w+/r", "I" )

STATIC PROCEDURE Say( nRow, nCol, cText )
   DevPos( nRow, nCol )
   DevOut( cText )
   RETURN

/* {value, keyword} for each field of the panel, the value filled or cut to its width. */
STATIC FUNCTION BuildStuff()
   LOCAL aStuff := {}, aField, cValue, cKeyword

   FOR EACH aField IN DV_FIELDS()
      IF ValType( aField[ 1 ] ) == "N"
         cKeyword := PadR( KM5NAME( aField[ 1 ] ), aField[ 5 ] )
      ELSE
         cKeyword := aField[ 1 ]
      ENDIF
      cValue := KM5VALUE( aField[ 1 ] )
      IF aField[ 5 ] > 0
         cValue := PadR( cValue, aField[ 5 ] )
      ENDIF
      AAdd( aStuff, { cValue, cKeyword } )
   NEXT
   RETURN aStuff

/* A value that reads "NULL", or whose keyword is empty, becomes blanks of its length. */
STATIC PROCEDURE BlankUnusable( aStuff )
   LOCAL aEntry

   FOR EACH aEntry IN aStuff
      IF RTrim( aEntry[ ST_VALUE ] ) == "NULL" .OR. Empty( aEntry[ ST_KEYWORD ] )
         aEntry[ ST_VALUE ] := Space( Len( aEntry[ ST_VALUE ] ) )
      ENDIF
   NEXT
   RETURN

/* The 33 fields in the order the form visits them: one for each entry, two (name, then value)
   for each user keyword. */
STATIC FUNCTION DefineFields( aStuff )
   LOCAL aGets := {}, aFields := DV_FIELDS(), i, aField

   FOR i := 1 TO Len( aFields )
      aField := aFields[ i ]
      IF ValType( aField[ 1 ] ) == "N"
         AddField( aGets, aField, aField[ 3 ] - 10, aStuff[ i ], ST_KEYWORD, "UDK" )
      ENDIF
      AddField( aGets, aField, aField[ 3 ], aStuff[ i ], ST_VALUE, aStuff[ i ][ ST_KEYWORD ] )
   NEXT
   RETURN aGets

STATIC PROCEDURE AddField( aGets, aField, nCol, aEntry, nPart, cName )
   LOCAL oGet := GetNew( aField[ 2 ], nCol, FieldBlock( aEntry, nPart, aField[ 4 ] ), ;
                         RTrim( cName ), iif( Empty( aField[ 4 ] ), NIL, aField[ 4 ] ) )

   IF aField[ 6 ] == "S"
      oGet:preBlock := {| o | ONOFF( o ) }
   ELSEIF aField[ 6 ] == "N"
      oGet:preBlock := {|| .F. }
   ENDIF
   oGet:display()
   AAdd( aGets, oGet )
   RETURN

/* The field's access to its part of the entry. A digit field holds as many positions as its
   picture has digits, whatever the length of the value it starts from: the host's field
   would otherwise be only as wide as that value. */
STATIC FUNCTION FieldBlock( aEntry, nPart, cPicture )
   LOCAL nDigits := iif( " 9" $ cPicture, Len( cPicture ) - At( " ", cPicture ), 0 )

   RETURN {| x | iif( x == NIL, PadR( aEntry[ nPart ], Max( nDigits, Len( aEntry[ nPart ] ) ) ), ;
                      aEntry[ nPart ] := x ) }

/* KM_BRAND's result for every pair whose keyword and value are both not empty; anything but
   the number 0 is a failure. */
STATIC FUNCTION Brand( aStuff )
   LOCAL aPairs := {}, aEntry, nResult

   FOR EACH aEntry IN aStuff
      IF ! Empty( aEntry[ ST_KEYWORD ] ) .AND. ! Empty( aEntry[ ST_VALUE ] )
         AAdd( aPairs, { RTrim( aEntry[ ST_KEYWORD ] ), RTrim( aEntry[ ST_VALUE ] ) } )
      ENDIF
   NEXT
   nResult := KM_BRAND( "direva.exe", aPairs, KM5NAME( 24 ), .T. )
   RETURN ValType( nResult ) == "N" .AND. nResult == 0

STATIC PROCEDURE ShowResult( lOk )
   LOCAL cWarn := WarningColour()

   IF lOk
      TW_MAKEWND( 4, 27, 13, 53, NIL, cWarn )
      SetColor( cWarn )
      Say( 7, 31, "Sucessfully Branded" )
      Say( 8, 31, " Quit and re-start" )
      Say( 9, 31, "  to see changes" )
   ELSE
      TW_MAKEWND( 5, 29, 9, 51, NIL, cWarn )
      SetColor( cWarn )
      Say( 7, 33, "Branding failed" )
   ENDIF
   RETURN
