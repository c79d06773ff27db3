/*
 * The light-bar menu with hot letters: items declared one by one with XM_PROMPT, each hot
 * letter marked by a tilde before it, then run by XM_MENU under the cursor keys. SAYCOLOR draws
 * an item, SAYMESSAGE its message, and RECOVERERR is the error hook of the variable probe.
 */

#include "set.ch"
#include "inkey.ch"

/* One pending item: row, column, text, hot letter, message, colours when declared. */
#define P_ROW     1
#define P_COL     2
#define P_TEXT    3
#define P_HOT     4
#define P_MSG     5
#define P_COLOR   6

STATIC s_aPending := {}
STATIC s_cMarker := "~"

/* Declares an item at (nRow, nCol) and draws it at once in the colours in force. */
FUNCTION XM_PROMPT( nRow, nCol, cText, cMessage )
   LOCAL nAt := At( s_cMarker, cText )

   AAdd( s_aPending, { nRow, nCol, cText, ;
                       iif( nAt > 0, AsciiLower( SubStr( cText, nAt + 1, 1 ) ), "" ), ;
                       cMessage, SetColor() } )
   SAYCOLOR( nRow, nCol, cText, SetColor() )
   RETURN NIL

/* Runs the items declared since the last menu; the chosen item's number, or 0 for Esc or when
   none was declared. bVar reads the menu variable without an argument and assigns it with one;
   a variable that does not exist is created public under the name cVar. Keys in aExit choose
   the highlighted item; a key with a SETKEY handler runs it. */
FUNCTION XM_MENU( bVar, cVar, aExit )
   LOCAL aItems := s_aPending
   LOCAL bOldError, nCurrent, nLast := 0, nResult := 0, nKey, bHandler, aItem, nCount

   s_aPending := {}
   IF Len( aItems ) == 0
      RETURN 0
   ENDIF
   nCount := Len( aItems )

   bOldError := ErrorBlock( {|| RECOVERERR() } )
   BEGIN SEQUENCE
      Eval( bVar )
   RECOVER
      __mvPublic( cVar )
   END SEQUENCE
   ErrorBlock( bOldError )

   nCurrent := InitialChoice( Eval( bVar ), nCount )
   DO WHILE nCurrent > 0
      IF nCurrent != nLast
         aItem := aItems[ nCurrent ]
         SAYCOLOR( aItem[ P_ROW ], aItem[ P_COL ], aItem[ P_TEXT ], ;
                   HiliteColor( aItem[ P_COLOR ] ) )
         SAYMESSAGE( aItem[ P_MSG ] )
         nLast := nCurrent
      ENDIF
      aItem := aItems[ nCurrent ]
      SetPos( aItem[ P_ROW ], aItem[ P_COL ] )
      nKey := Inkey( 0 )
      IF ( bHandler := SetKey( nKey ) ) != NIL
         Eval( bVar, nCurrent )
         Eval( bHandler, ProcName( 1 ), ProcLine( 1 ) )
      ELSEIF aExit != NIL .AND. AScan( aExit, nKey ) > 0
         nResult := nCurrent
         nCurrent := 0
      ELSEIF nKey == K_ENTER .OR. nKey == K_PGUP .OR. nKey == K_PGDN
         nResult := nCurrent
         nCurrent := 0
      ELSEIF nKey == K_ESC
         nResult := 0
         nCurrent := 0
      ELSEIF nKey == K_UP .OR. nKey == K_LEFT
         nCurrent := iif( nCurrent > 1, nCurrent - 1, iif( Set( _SET_WRAP ), nCount, 1 ) )
      ELSEIF nKey == K_DOWN .OR. nKey == K_RIGHT
         nCurrent := iif( nCurrent < nCount, nCurrent + 1, iif( Set( _SET_WRAP ), 1, nCount ) )
      ELSEIF nKey == K_HOME
         nCurrent := 1
      ELSEIF nKey == K_END
         nCurrent := nCount
      ELSEIF nKey >= 32 .AND. nKey <= 127
         nKey := AScan( aItems, {| a | a[ P_HOT ] == AsciiLower( Chr( nKey ) ) } )
         IF nKey > 0
            nResult := nKey
            nCurrent := 0
         ENDIF
      ENDIF
      IF nCurrent != nLast
         aItem := aItems[ nLast ]
         SAYCOLOR( aItem[ P_ROW ], aItem[ P_COL ], aItem[ P_TEXT ], aItem[ P_COLOR ] )
         IF aItem[ P_MSG ] != NIL
            SAYMESSAGE( Space( Len( aItem[ P_MSG ] ) ) )
         ENDIF
      ENDIF
   ENDDO
   RETURN nResult

/* Writes cText without its tildes at (nRow, nCol) in cColor, and the character after the first
   tilde again in entry 5 of cColor and what follows it, when there is one. The colours in
   force afterwards are those before the call. */
FUNCTION SAYCOLOR( nRow, nCol, cText, cColor )
   LOCAL cOld := SetColor( cColor )
   LOCAL nAt, cHot, i

   DevPos( nRow, nCol )
   DevOut( StrTran( cText, s_cMarker ) )
   IF ( nAt := At( s_cMarker, cText ) ) > 0
      cHot := cColor
      FOR i := 1 TO 4
         cHot := AfterComma( cHot )
      NEXT
      IF ! Empty( cHot )
         SetColor( cHot )
         DevPos( nRow, nCol + nAt - 1 )
         DevOut( SubStr( cText, nAt + 1, 1 ) )
      ENDIF
   ENDIF
   SetColor( cOld )
   RETURN NIL

/* Writes cMessage on the message row (setting 36; 0 shows nothing), centred when setting 37 is
   on, in the colours in force. */
FUNCTION SAYMESSAGE( cMessage )
   LOCAL nRow := Set( _SET_MESSAGE )

   IF cMessage == NIL .OR. nRow == 0
      RETURN NIL
   ENDIF
   DevPos( nRow, iif( Set( _SET_MCENTER ), Int( ( MaxCol() - Len( cMessage ) ) / 2 ), 0 ) )
   DevOut( cMessage )
   RETURN NIL

/* Ends the innermost recovery sequence with NIL; never returns. */
PROCEDURE RECOVERERR()
   Break( NIL )

/* The highlight: entry 2 and its comma, so that the hot letter takes no colour of its own. */
STATIC FUNCTION HiliteColor( cColor )
   LOCAL cRest := AfterComma( cColor )
   LOCAL nComma := At( ",", cRest )

   RETURN iif( nComma == 0, "", Left( cRest, nComma ) )

/* What follows the first comma, or nothing when there is none. */
STATIC FUNCTION AfterComma( cColor )
   LOCAL nComma := At( ",", cColor )

   RETURN iif( nComma == 0, "", SubStr( cColor, nComma + 1 ) )

/* The first item on a number from 1 to nCount (fractions cut off), else item 1. */
STATIC FUNCTION InitialChoice( xValue, nCount )
   IF ValType( xValue ) != "N"
      RETURN 1
   ENDIF
   xValue := Int( xValue )
   RETURN iif( xValue < 1 .OR. xValue > nCount, 1, xValue )

/* Lower case for "A" to "Z" only. */
STATIC FUNCTION AsciiLower( c )
   IF c >= "A" .AND. c <= "Z" .AND. Len( c ) == 1
      RETURN Chr( Asc( c ) + 32 )
   ENDIF
   RETURN c
