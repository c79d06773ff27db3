/*
 * Framed windows that put back the screen, the colours, the cursor shape and the cursor
 * position when they are closed. The caller keeps each window record and closes nested
 * windows innermost first.
 */

#include "set.ch"

/* The double frame clockwise from the top-left corner, then the blank that clears the inside. */
#define WND_FRAME  ( Chr( 201 ) + Chr( 205 ) + Chr( 187 ) + Chr( 186 ) + ;
                     Chr( 188 ) + Chr( 205 ) + Chr( 200 ) + Chr( 186 ) + " " )

/* The window record: what closing puts back, taken before anything is drawn. */
FUNCTION TW_WNDREC( nTop, nLeft, nBottom, nRight )
   RETURN { Set( _SET_CURSOR ), Set( _SET_COLOR ), Row(), Col(), ;
            nTop, nLeft, nBottom, nRight, SaveScreen( nTop, nLeft, nBottom, nRight ) }

/* The frame string of the windows, for windows drawn in a way of their own. */
FUNCTION TW_FRAME()
   RETURN WND_FRAME

/* Opens a window: "[title]" on the top edge when cTitle is a string, in cColor when it is a
   string (else the colours in force), with the cursor switched on. */
FUNCTION TW_MAKEWND( nTop, nLeft, nBottom, nRight, cTitle, cColor )
   LOCAL aWnd := TW_WNDREC( nTop, nLeft, nBottom, nRight )

   IF ValType( cColor ) == "C"
      SetColor( cColor )
   ENDIF
   SetCursor( 1 )
   DispBox( nTop, nLeft, nBottom, nRight, WND_FRAME )
   IF ValType( cTitle ) == "C"
      SetPos( nTop, nLeft + 1 )
      DispOut( "[" + cTitle + "]" )
   ENDIF
   RETURN aWnd

/* Closes a window: cursor shape, colours, cursor position and the screen as they were. */
FUNCTION TW_CLOSWND( aWnd )
   Set( _SET_CURSOR, aWnd[ 1 ] )
   Set( _SET_COLOR, aWnd[ 2 ] )
   SetPos( aWnd[ 3 ], aWnd[ 4 ] )
   RestScreen( aWnd[ 5 ], aWnd[ 6 ], aWnd[ 7 ], aWnd[ 8 ], aWnd[ 9 ] )
   RETURN NIL
