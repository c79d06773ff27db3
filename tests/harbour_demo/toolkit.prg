/*
 * The toolkit from a program of its own: the menu's choices, keys and probe, the coloured item
 * texts and messages, and windows that put everything back. Keys come from the keyboard buffer,
 * cells are read back with SAVESCREEN. Prints one line per failed check and "ok N" at the end.
 */

#include "inkey.ch"
#include "set.ch"

MEMVAR nUndecl

STATIC s_nChecks := 0
STATIC s_nFailed := 0

PROCEDURE Main()
   SetColor( "W/N,N/W,N,N,N/W" )
   CLS
   Menus()
   Probe()
   Handler()
   Colours()
   Messages()
   Windows()
   OutStd( iif( s_nFailed == 0, "ok ", "failed " ) + hb_ntos( s_nChecks ) + hb_eol() )
   ErrorLevel( iif( s_nFailed == 0, 0, 1 ) )
   RETURN

STATIC PROCEDURE Check( cWhat, xGot, xWanted )
   ++s_nChecks
   IF ! ValType( xGot ) == ValType( xWanted ) .OR. ! xGot == xWanted
      ++s_nFailed
      OutStd( "FAIL " + cWhat + ": got " + hb_ValToExp( xGot ) + ", wanted " + ;
              hb_ValToExp( xWanted ) + hb_eol() )
   ENDIF
   RETURN

/* Four items on row 5; the menu's result for the keys (a string, or an array of key codes),
   the variable starting at xStart. */
STATIC FUNCTION Run( xStart, cKeys, aExit, aTexts )
   LOCAL xVar := xStart, i

   hb_default( @aTexts, { " ~One ", " ~Two ", " T~hree ", " e~Xit " } )
   FOR i := 1 TO Len( aTexts )
      XM_PROMPT( 5, 10 * i, aTexts[ i ] )
   NEXT
   KEYBOARD ""
   hb_keyPut( cKeys )
   RETURN XM_MENU( {| x | iif( x == NIL, xVar, xVar := x ) }, "xVar", aExit )

STATIC PROCEDURE Menus()
   LOCAL aCase

   /* start value, keys, result */
   FOR EACH aCase IN { ;
      { 0, Chr( K_ENTER ), 1 }, { 2.7, Chr( K_ENTER ), 2 }, { "x", Chr( K_ENTER ), 1 }, ;
      { 99, Chr( K_ENTER ), 1 }, { 1, Chr( K_ESC ), 0 }, { 3, Chr( K_PGUP ), 3 }, ;
      { 3, Chr( K_PGDN ), 3 }, { 2, Chr( K_HOME ) + Chr( K_ENTER ), 1 }, ;
      { 2, Chr( K_END ) + Chr( K_ENTER ), 4 }, { 2, "x", 4 }, { 2, "X", 4 }, { 1, "h", 3 }, ;
      { 2, "q" + Chr( K_ENTER ), 2 }, { 1, Chr( K_RIGHT ) + Chr( K_DOWN ) + Chr( K_ENTER ), 3 } }
      Check( "menu from " + hb_ValToExp( aCase[ 1 ] ) + " keys " + hb_StrToExp( aCase[ 2 ] ), ;
             Run( aCase[ 1 ], aCase[ 2 ] ), aCase[ 3 ] )
   NEXT
   Set( _SET_WRAP, .T. )
   Check( "up wraps", Run( 1, Chr( K_UP ) + Chr( K_ENTER ) ), 4 )
   Check( "down wraps", Run( 4, Chr( K_DOWN ) + Chr( K_ENTER ) ), 1 )
   Set( _SET_WRAP, .F. )
   Check( "up stays", Run( 1, Chr( K_UP ) + Chr( K_ENTER ) ), 1 )
   Check( "down stays", Run( 4, Chr( K_DOWN ) + Chr( K_ENTER ) ), 4 )
   Check( "exit key", Run( 2, { K_F10 }, { K_F10 } ), 2 )
   Check( "first of two hot letters", Run( 4, "t" ), 2 )
   Check( "a tilde at the end is no hot letter", ;
          Run( 1, "a" + Chr( K_ENTER ), NIL, { " A~", " ~B" } ), 1 )
   Check( "two tildes, the first counts", Run( 2, "c", NIL, { " ~C~D", " ~E" } ), 1 )
   Check( "two tildes, the second is none", ;
          Run( 2, "d" + Chr( K_ENTER ), NIL, { " ~C~D", " ~E" } ), 2 )
   Check( "two tildes show neither", Cells( 5, 10, 3 ), " CD" )
   KEYBOARD ""
   Check( "no items", XM_MENU( {|| 1 }, "x", NIL ), 0 )
   RETURN

/* A menu variable that does not exist is created public; the menu starts on item 1. */
STATIC PROCEDURE Probe()
   XM_PROMPT( 5, 10, " ~A " )
   XM_PROMPT( 5, 20, " ~B " )
   KEYBOARD Chr( K_ENTER )
   Check( "undeclared variable", ;
          XM_MENU( {| x | iif( x == NIL, nUndecl, nUndecl := x ) }, "nUndecl", NIL ), 1 )
   Check( "it is public now", Type( "nUndecl" ), "L" )
   RETURN

/* A bound key runs before every other rule, with the highlighted number in the variable and the
   caller's procedure name; the menu then goes on. */
STATIC PROCEDURE Handler()
   LOCAL nVar := 2, nSeen := 0, cProc := ""

   SetKey( K_ENTER, {| p | nSeen := nVar, cProc := p, hb_keyPut( K_ESC ) } )
   XM_PROMPT( 5, 10, " ~A " )
   XM_PROMPT( 5, 20, " ~B " )
   XM_PROMPT( 5, 30, " ~C " )
   KEYBOARD Chr( K_DOWN ) + Chr( K_ENTER )
   Check( "handler before Enter", ;
          XM_MENU( {| x | iif( x == NIL, nVar, nVar := x ) }, "nVar", NIL ), 0 )
   SetKey( K_ENTER, NIL )
   Check( "variable during the handler", nSeen, 3 )
   Check( "handler's procedure name", cProc, "HANDLER" )
   RETURN

/* The characters of n cells from (nRow, nCol), and the attribute of one cell. */
STATIC FUNCTION Cells( nRow, nCol, n )
   LOCAL cImage := SaveScreen( nRow, nCol, nRow, nCol + n - 1 ), cText := "", i

   FOR i := 1 TO n
      cText += SubStr( cImage, 2 * i - 1, 1 )
   NEXT
   RETURN cText

STATIC FUNCTION Attr( nRow, nCol )
   RETURN Asc( SubStr( SaveScreen( nRow, nCol, nRow, nCol ), 2, 1 ) )

/* Item texts: the hot letter in entry 5, the colours as before; none under fewer entries. */
STATIC PROCEDURE Colours()
   SAYCOLOR( 7, 54, " ~Edit ", "W/N,N/W,N,N,N/W" )
   Check( "item text", Cells( 7, 54, 6 ), " Edit " )
   Check( "standard colour", Attr( 7, 54 ), 0x07 )
   Check( "hot letter in entry 5", Attr( 7, 55 ), 0x70 )
   Check( "colours kept", SetColor(), "W/N,N/W,N/N,N/N,N/W" )
   SAYCOLOR( 8, 54, " ~Edit ", "W+/B,N/W,N,N" )
   Check( "four entries: no hot colour", Attr( 8, 55 ), 0x1F )
   SAYCOLOR( 9, 54, " Edit ", "W/N,N/W,N,N,GR+/R" )
   Check( "no tilde: written once", Attr( 9, 55 ), 0x07 )
   SetColor( "W/N,N/W,N,N,N/W" )
   XM_PROMPT( 10, 10, " ~One " )
   XM_PROMPT( 10, 20, " ~Two " )
   KEYBOARD Chr( K_RIGHT ) + Chr( K_ESC )
   XM_MENU( {|| 1 }, "x", NIL )
   Check( "plain again after the menu", Attr( 10, 20 ), 0x07 )
   Check( "hot letter again after the menu", Attr( 10, 21 ), 0x70 )
   RETURN

/* Messages on the message row, centred or not, blanked when the menu moves on or ends. */
STATIC PROCEDURE Messages()
   Set( _SET_MESSAGE, 20 )
   Set( _SET_MCENTER, .T. )
   XM_PROMPT( 12, 10, " ~One ", "twenty characters..." )
   XM_PROMPT( 12, 20, " ~Two " )
   KEYBOARD Chr( K_ENTER )
   XM_MENU( {|| 1 }, "x", NIL )
   Check( "message blanked", Cells( 20, 29, 20 ), Space( 20 ) )
   SAYMESSAGE( "twenty characters..." )
   Check( "centred at column 29", Cells( 20, 29, 20 ), "twenty characters..." )
   Set( _SET_MCENTER, .F. )
   SAYMESSAGE( "left" )
   Check( "at column 0", Cells( 20, 0, 4 ), "left" )
   Set( _SET_MESSAGE, 0 )
   SAYMESSAGE( "none" )
   Check( "no message row", Cells( 20, 0, 4 ), "left" )
   RETURN

/* Windows put back the screen, colours, cursor shape and position, nested or not. */
STATIC PROCEDURE Windows()
   LOCAL cBefore, aOuter, aInner

   SetColor( "GR+/B" )
   SetCursor( 0 )
   SetPos( 2, 3 )
   cBefore := SaveScreen( 0, 0, MaxRow(), MaxCol() )
   aOuter := TW_MAKEWND( 4, 10, 12, 60, "Title", "W+/R" )
   Check( "frame corner", Cells( 4, 10, 1 ), Chr( 201 ) )
   Check( "title", Cells( 4, 11, 7 ), "[Title]" )
   Check( "frame colour", Attr( 5, 10 ), 0x4F )
   Check( "cursor on", SetCursor(), 1 )
   aInner := TW_MAKEWND( 6, 20, 9, 40, 12, NIL )
   Check( "no title for a number", Cells( 6, 21, 1 ), Chr( 205 ) )
   Check( "inner in the colours in force", Attr( 7, 20 ), 0x4F )
   SetColor( "N/W" )
   SetCursor( 2 )
   SetPos( 0, 0 )
   TW_CLOSWND( aInner )
   TW_CLOSWND( aOuter )
   Check( "screen back", SaveScreen( 0, 0, MaxRow(), MaxCol() ) == cBefore, .T. )
   Check( "colours back", SetColor(), "GR+/B,N/W,N/N,N/N,N/W" )
   Check( "cursor shape back", SetCursor(), 0 )
   Check( "cursor place back", hb_ntos( Row() ) + "," + hb_ntos( Col() ), "2,3" )
   RETURN
